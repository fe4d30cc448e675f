// A stand-in program for the restart tests. It runs the real application object and the real
// restart handler and fails in an event handler while the budget file in its folder
// ($ZOVRIK_PROBE_DIR) lasts. Each start is recorded in "starts" (one line: the failure streak it
// inherited), each notice in "notices" (one line), a run without failure in "normal", and a file
// its predecessor held open, found open in this process, in "inherited". Like the program it
// claims its settings file first; a start refused for another running copy goes to "refused".

#include "app/application.h"
#include "app/notice.h"
#include "app/restartonerror.h"
#include "platform/onecopy.h"
#include "rules/restartguard.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <fcntl.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

QString folder;

void appendLine(const QString& name, QString line)
{
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::Append))
        std::abort();
    file.write(line.replace(u'\n', u"\\n"_s).toUtf8() + '\n');
}

int takeFromBudget()
{
    QFile file(QDir(folder).filePath(u"budget"_s));
    if (!file.open(QIODevice::ReadWrite))
        return 0;
    const int budget = file.readAll().trimmed().toInt();
    if (budget > 0) {
        file.resize(0);
        file.write(QByteArray::number(budget - 1));
    }
    return budget;
}

// Holds a file open without close-on-exec, as the browser engine holds its sockets; a restarted
// copy must not find it open.
void checkAndHoldFile()
{
    const QString held = QDir(folder).canonicalPath() + u"/held"_s;
    const QDir open(u"/proc/self/fd"_s);
    for (const QString& fd : open.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (QFile::symLinkTarget(open.filePath(fd)) == held)
            appendLine(u"inherited"_s, fd);
    if (::open(QFile::encodeName(held).constData(), O_RDONLY | O_CREAT, 0600) < 0)
        std::abort();
}

} // namespace

int main(int argc, char* argv[])
{
    Application app(argc, argv);
    folder = qEnvironmentVariable("ZOVRIK_PROBE_DIR");
    if (folder.isEmpty())
        return 2;
    // As the program does: one copy per settings file, handed over by the restart.
    if (!OneCopy::claim(QDir(folder).filePath(u"hive.sqlite"_s), {})) {
        appendLine(u"refused"_s, u"another copy runs"_s);
        return 0;
    }
    appendLine(u"starts"_s, QString::fromLatin1(qgetenv(RestartGuard::EnvironmentVariable)));
    checkAndHoldFile();
    setNoticeSink([](const QString& text) { appendLine(u"notices"_s, text); });
    Application::setErrorHandler(&RestartOnError);

    QTimer::singleShot(0, &app, [] {
        if (takeFromBudget() > 0)
            throw std::runtime_error("probe failure");
        appendLine(u"normal"_s, u"ran"_s);
        QCoreApplication::quit();
    });
    return app.exec();
}
