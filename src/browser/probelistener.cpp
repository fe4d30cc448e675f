/*
 * Records each absolute-form HTTP request a local client sends to a loopback server: its path, and
 * whether its Cookie headers held the marker cookie. Every complete request gets an empty 502
 * reply that sets that cookie. The constructor routes each connection's readyRead to serve(),
 * which waits until the header block is whole. arrival() reads what was recorded, and arrived()
 * fires after each record.
 */
#include "browser/probelistener.h"

#include <QTcpSocket>
#include <QUrl>

namespace {

// A request line and a browser's headers fit many times over; anything longer is no probe.
constexpr qint64 MaxHeaderBytes = 16 * 1024;

// The path of an absolute-form request line, "GET http://host/path HTTP/1.1"; empty otherwise.
QString requestPath(const QByteArray& head)
{
    // Only the first line is split; an origin-form "GET /p HTTP/1.1" also gives three parts, but
    // its URL has no http scheme, so the path comes back empty.
    const QList<QByteArray> parts = head.left(head.indexOf("\r\n")).split(' ');
    if (parts.size() != 3)
        return {};
    const QUrl url(QString::fromLatin1(parts.at(1)), QUrl::StrictMode);
    return url.isValid() && url.scheme() == u"http" ? url.path() : QString();
}

bool carriesMarker(const QByteArray& head)
{
    // Splitting on '\n' leaves the '\r' on each line, which trimmed() removes; the header name is
    // matched without case, each cookie exactly.
    for (const QByteArray& line : head.split('\n')) {
        const QByteArray header = line.trimmed();
        if (!header.toLower().startsWith("cookie:"))
            continue;
        for (const QByteArray& cookie : header.mid(7).split(';'))
            if (cookie.trimmed() == ProbeListener::MarkerCookie)
                return true;
    }
    return false;
}

} // namespace

ProbeListener::ProbeListener(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // Drains every queued connection, since one newConnection signal can stand for several.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool ProbeListener::listen()
{
    return m_server.listen(QHostAddress::LocalHost);
}

std::optional<bool> ProbeListener::arrival(const QString& path) const
{
    const auto found = m_arrivals.constFind(path);
    if (found == m_arrivals.cend())
        return std::nullopt;
    return *found;
}

void ProbeListener::serve(QTcpSocket* socket)
{
    // Peeking leaves a partial header block buffered, so the next readyRead sees it whole; 16 KiB
    // without the blank line aborts the connection.
    const QByteArray head = socket->peek(MaxHeaderBytes);
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (head.size() >= MaxHeaderBytes)
            socket->abort();
        return;
    }
    // Consumes the headers and the blank line; left(end + 2) keeps the last header's CRLF.
    socket->read(end + 4);
    const QString path = requestPath(head.left(end + 2));
    if (!path.isEmpty()) {
        // A repeated path overwrites its earlier entry.
        m_arrivals.insert(path, carriesMarker(head.left(end + 2)));
        emit arrived();
    }
    // Every complete request gets this reply, recorded or not.
    socket->write("HTTP/1.1 502 Bad Gateway\r\nSet-Cookie: " + MarkerCookie +
                  "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
}
