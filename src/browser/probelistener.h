#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <optional>

class QTcpSocket;

// A stand-in proxy on loopback, for telling which way the engine sends a request. It answers
// every request at once with "502 Bad Gateway" and a marker cookie, and notes the path of each
// one that reached it and whether it carried the marker: a request without it comes from a
// network context that has never been here.
class ProbeListener : public QObject
{
    Q_OBJECT
public:
    static inline const QByteArray MarkerCookie = QByteArrayLiteral("zovrik-probe=1");

    explicit ProbeListener(QObject* parent = nullptr);

    // False when no loopback port can be had.
    bool listen();
    quint16 port() const { return m_server.serverPort(); }

    // Whether a request for `path` has reached the listener: none when not, otherwise whether it
    // carried the marker.
    std::optional<bool> arrival(const QString& path) const;

signals:
    void arrived();

private:
    void serve(QTcpSocket* socket);

    QTcpServer m_server;
    QHash<QString, bool> m_arrivals;
};
