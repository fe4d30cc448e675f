/*
 * Sets owner-only modes explicitly, whatever the umask. makePrivateFolders walks up to the nearest
 * existing folder, then creates each missing level on the way back down, with mkdir and then chmod
 * to 0700. createPrivateFile only creates a file that is absent and gives it 0600. narrowToOwner
 * strips group and other bits from an existing regular file.
 */
#include "platform/privatefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t OwnerOnlyFolder = 0700;
constexpr mode_t OwnerOnlyFile = 0600;

} // namespace

bool makePrivateFolders(const QString& folder)
{
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QFileInfo(absolute).isDir())
        return true;
    const QString parent = QFileInfo(absolute).path();
    // Parents are made before the child, so each mkdir finds its folder; the recursion ends at the
    // root, whose parent path is itself.
    if (parent != absolute && !makePrivateFolders(parent))
        return false;
    const QByteArray name = QFile::encodeName(absolute);
    if (::mkdir(name.constData(), OwnerOnlyFolder) != 0)
        return errno == EEXIST && QFileInfo(absolute).isDir(); // made by someone else meanwhile
    // mkdir's mode passes through the umask; chmod's does not.
    return ::chmod(name.constData(), OwnerOnlyFolder) == 0;
}

void createPrivateFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes open fail on an existing file, so an existing file's mode is never changed
    // here.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, OwnerOnlyFile);
    if (fd < 0)
        return; // there already, or the caller's own open reports why it cannot be made
    ::fchmod(fd, OwnerOnlyFile);
    ::close(fd);
}

void narrowToOwner(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    // lstat does not follow links, so a link at the path is left alone; 0644 & S_IRWXU gives 0600.
    if (::lstat(name.constData(), &info) == 0 && S_ISREG(info.st_mode)
        && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        ::chmod(name.constData(), info.st_mode & S_IRWXU);
}
