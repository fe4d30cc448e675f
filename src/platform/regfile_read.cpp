// Reading an exchange file from the disk: a regular file only, never more than maxFileSize bytes
// of it.

#include "platform/regfile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace RegFile {
namespace {

// The file's bytes, or nothing with *error and *refusal set.
std::optional<QByteArray> readBytes(const QString& path, QString* error, Refusal* refusal)
{
    const auto refuse = [&](Refusal why, const QString& message) {
        *error = message;
        *refusal = why;
        return std::nullopt;
    };
    const auto notRegular = [&] {
        return refuse(Refusal::NotRegularFile, u"%1 is not a regular file"_s.arg(path));
    };
    // Opening a FIFO waits for a writer, and opening a device can act on it (a tape rewinds when
    // closed): neither is opened. O_NONBLOCK keeps the open from waiting should the name become
    // a FIFO in between; what was opened is checked again.
    const QByteArray name = QFile::encodeName(path);
    struct stat info = {};
    if (::stat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode))
        return notRegular();
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return refuse(Refusal::CannotRead, u"cannot open %1: %2"_s.arg(path, qt_error_string()));
    QFile file;
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return notRegular();

    const auto tooLarge = [&] {
        return refuse(Refusal::TooLarge,
                      u"%1 is too large for a registry file (more than %2 MiB)"_s.arg(path).arg(
                          maxFileSize / (1024 * 1024)));
    };
    if (info.st_size > maxFileSize)
        return tooLarge();
    // One byte more than allowed tells a file that grew past the bound since it was measured.
    QByteArray bytes = file.read(maxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return refuse(Refusal::CannotRead, u"cannot read %1: %2"_s.arg(path, file.errorString()));
    if (bytes.size() > maxFileSize)
        return tooLarge();
    return bytes;
}

} // namespace

std::optional<Document> readFile(const QString& path, QString* error, Refusal* refusal)
{
    Refusal why = Refusal::None;
    std::optional<Document> document;
    if (const std::optional<QByteArray> bytes = readBytes(path, error, &why)) {
        QString reason;
        document = parse(*bytes, &reason, &why);
        if (!document)
            *error = u"%1: %2"_s.arg(path, reason);
    }
    if (refusal)
        *refusal = why;
    return document;
}

} // namespace RegFile
