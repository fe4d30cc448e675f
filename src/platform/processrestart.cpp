/*
 * Restarts the program: every inherited descriptor above 2 is marked close-on-exec, then the
 * executable starts detached with this process's environment plus one variable.
 */
#include "platform/processrestart.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <fcntl.h>

using namespace Qt::StringLiterals;

namespace {

// Libraries open files without close-on-exec; mark every one but the standard three.
void keepOpenFilesFromChildren()
{
    const QDir open(u"/proc/self/fd"_s);
    // Entries here are links; QDir::System keeps those whose target is no file, such as sockets.
    const auto entries = open.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const int fd = entry.toInt(&ok);
        // Entries that are not numbers are skipped; descriptors 0 to 2 stay open in the child.
        if (!ok || fd <= 2)
            continue;
        const int flags = fcntl(fd, F_GETFD);
        if (flags != -1)
            fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

} // namespace

bool startOwnExecutable(const QString& variable, const QString& value)
{
    keepOpenFilesFromChildren();
    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(variable, value);
    process.setProcessEnvironment(environment);
    return process.startDetached();
}
