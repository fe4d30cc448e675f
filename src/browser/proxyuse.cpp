/*
 * Sets the process-wide proxy from a ProxyChoice and hands its user and password to each control
 * given.
 */
#include "browser/proxyuse.h"

#include "browser/embeddedwb.h"

#include <QNetworkProxy>

void useProxy(const ProxyChoice& proxy, std::initializer_list<TEmbeddedWB*> controls)
{
    // Out-of-range ports become 0 instead of wrapping in the cast; 70000 would otherwise become
    // 4464.
    const quint16 port = proxy.port <= 65535 ? quint16(proxy.port) : 0;
    QNetworkProxy::setApplicationProxy(
        proxy.on ? QNetworkProxy(QNetworkProxy::HttpProxy, proxy.host, port)
                 : QNetworkProxy(QNetworkProxy::NoProxy));
    for (TEmbeddedWB* control : controls)
        control->setProxyCredentials(proxy.user, proxy.password);
}
