#include "platform/onecopy.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// How long a start waits for a running copy to take its request, and for a copy that is ending
// (the restart's predecessor) to let go of the name.
constexpr int AnswerTimeoutMs = 1000;
constexpr int HandOverTimeoutMs = 3000;
// As many links as the system follows in one path.
constexpr int MaxLinkHops = 40;

QLocalServer* server = nullptr;

// The user the other end of a local connection runs as, or -1 when it cannot be told.
qint64 peerUser(qintptr socket)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (socket < 0 || getsockopt(int(socket), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return -1;
    return credentials.uid;
}

enum class Running { Nobody, ThisUser, AnotherUser };

// Asks the copy that listens on `name` to come to the front.
Running askRunningCopy(const QString& name)
{
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(name);
    if (!socket.waitForConnected(AnswerTimeoutMs))
        return Running::Nobody;
    if (peerUser(socket.socketDescriptor()) != qint64(getuid()))
        return Running::AnotherUser;
    socket.write("front\n");
    socket.waitForBytesWritten(AnswerTimeoutMs);
    return Running::ThisUser;
}

// The file the path names, however it is spelled: links, "." and ".." resolved, relative to the
// working folder. A hive that does not exist yet (a first start) is named by its nearest existing
// folder's real path and the rest of the path, so a start before and one after its creation
// agree.
QString realHivePath(const QString& hivePath)
{
    QString path =
        QDir::isAbsolutePath(hivePath) ? hivePath : QDir::currentPath() + u'/' + hivePath;
    // A link to a file not made yet: where it points is where the hive will be.
    for (int hops = 0; hops < MaxLinkHops && QFileInfo(path).isSymLink(); ++hops)
        path = QFileInfo(path).symLinkTarget();
    QStringList missing;
    QString existing = path;
    for (;;) {
        const QString real = QFileInfo(existing).canonicalFilePath();
        if (!real.isEmpty())
            return QDir::cleanPath((QStringList{real} + missing).join(u'/'));
        const qsizetype slash = existing.lastIndexOf(u'/');
        if (slash <= 0)
            return QDir::cleanPath(path);
        missing.prepend(existing.mid(slash + 1));
        existing = existing.left(slash);
    }
}

} // namespace

namespace OneCopy {

QString serverName(const QString& hivePath)
{
    const QByteArray hive = realHivePath(hivePath).toUtf8();
    return u"zovrik-%1-%2"_s.arg(getuid()).arg(QString::fromLatin1(
        QCryptographicHash::hash(hive, QCryptographicHash::Sha256).toHex().left(32)));
}

bool claim(const QString& hivePath, std::function<void()> bringToFront)
{
    release();
    const QString name = serverName(hivePath);
    auto* listening = new QLocalServer;
    listening->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    const QDeadlineTimer handOver(HandOverTimeoutMs);
    while (!listening->listen(name)) {
        switch (askRunningCopy(name)) {
        case Running::ThisUser:
            delete listening;
            return false;
        case Running::AnotherUser: // not ours to heed: run unguarded
            delete listening;
            return true;
        case Running::Nobody: // the holder is going away; try again shortly
            if (handOver.hasExpired()) {
                delete listening;
                return true;
            }
            QThread::msleep(20);
        }
    }
    QObject::connect(listening, &QLocalServer::newConnection, listening, [listening, bringToFront] {
        while (QLocalSocket* asking = listening->nextPendingConnection()) {
            const bool sameUser = peerUser(asking->socketDescriptor()) == qint64(getuid());
            asking->disconnectFromServer();
            asking->deleteLater();
            if (sameUser && bringToFront)
                bringToFront();
        }
    });
    server = listening;
    return true;
}

void release()
{
    delete server;
    server = nullptr;
}

} // namespace OneCopy
