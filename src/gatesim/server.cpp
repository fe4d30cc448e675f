#include "gatesim/server.h"

#include "gatesim/connection.h"
#include "gatesim/gatewaysites.h"
#include "gatesim/homepages.h"
#include "rules/homesite.h"

namespace {

// Browsers keep many proxy connections open, each holding a worker thread while it idles, and
// held requests occupy theirs: more workers than cpp-httplib's default.
constexpr size_t workerThreads = 64;
// A form post is a few hundred bytes; anything far bigger is refused unread.
constexpr size_t maxBody = 1 << 20;

constexpr char16_t controlHost[] = u"control.gatesim.test";

QString header(const httplib::Request& request, const char* name)
{
    return QString::fromStdString(request.get_header_value(name));
}

// The address asked for: a proxy request names it in full; a direct one by path and Host header.
QUrl requestUrl(const httplib::Request& request, bool proxied)
{
    QUrl url = proxied ? QUrl(QString::fromStdString(request.target))
                       : QUrl(QStringLiteral("http://") + header(request, "Host") +
                              QString::fromStdString(request.target));
    if (url.port() == 80)
        url.setPort(-1);
    return url;
}

void send(const Reply& reply, httplib::Response& response)
{
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers)
        response.set_header(name.toStdString(), value.toStdString());
    response.set_content(reply.body.toStdString(), reply.contentType.toStdString());
}

} // namespace

GateServer::GateServer(const Switches& initial) : m_initial(initial), m_switches(initial)
{
    m_http.new_task_queue = [] { return new httplib::ThreadPool(workerThreads); };
    m_http.set_payload_max_length(maxBody);
    // cpp-httplib writes an answer's headers and its body apart. With Nagle's algorithm on, the
    // body waits for the browser to acknowledge the headers, which it delays by 40 ms on a
    // connection it reuses: every page and picture would take 0 or 40 ms more, by chance.
    m_http.set_tcp_nodelay(true);
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
    };
    m_http.Get(".*", handler);
    m_http.Post(".*", handler);
}

int GateServer::bind(int port)
{
    const std::string loopback = "127.0.0.1";
    if (port == 0)
        return m_http.bind_to_any_port(loopback);
    return m_http.bind_to_port(loopback, port) ? port : -1;
}

bool GateServer::run()
{
    return m_http.listen_after_bind();
}

void GateServer::stop()
{
    {
        std::lock_guard lock(m_lock);
        m_stopped = true;
    }
    m_stopping.notify_all();
    m_http.stop();
}

void GateServer::handle(const httplib::Request& request, httplib::Response& response)
{
    const bool proxied = QByteArray::fromStdString(request.target).toLower().startsWith("http://");
    const QUrl url = requestUrl(request, proxied);
    const QString host = url.host(); // QUrl gives host names in lower case
    const GatewaySite* site = siteForHost(host);
    const bool home = host == QString::fromUtf16(HomeSite::Host);
    if (host == QString::fromUtf16(controlHost) || (!proxied && !site && !home)) {
        send(serveControl(request, url), response);
        return;
    }
    {
        std::lock_guard lock(m_lock);
        m_journal.requested(QString::fromStdString(request.method), url.toString());
    }
    if (proxied) {
        if (const std::optional<Reply> refusal = checkProxyAuth(request, host)) {
            send(*refusal, response);
            return;
        }
    }
    bool refused = false;
    Switches switches;
    {
        std::lock_guard lock(m_lock);
        refused = m_switches.refusedHosts.contains(host);
        switches = m_switches;
    }
    if (refused) {
        dropConnection(findConnectionSocket(request.local_port, request.remote_port));
        send(textReply(503, QStringLiteral("refused")), response); // goes nowhere: closed above
        return;
    }
    if (site)
        send(serveGateway(*site, request, url), response);
    else if (home)
        send(homeSiteReply(url.path(), switches), response);
    else
        send(textReply(502, QStringLiteral("zovrik-gatesim: no such host: %1").arg(host)),
             response);
}

std::optional<Reply> GateServer::checkProxyAuth(const httplib::Request& request,
                                                const QString& host)
{
    std::lock_guard lock(m_lock);
    if (m_switches.proxyAuth.isEmpty())
        return std::nullopt;
    const QByteArray credentials =
        QByteArray::fromStdString(request.get_header_value("Proxy-Authorization"));
    if (credentials.startsWith("Basic ") &&
        QString::fromUtf8(QByteArray::fromBase64(credentials.mid(6).trimmed())) ==
            m_switches.proxyAuth)
        return std::nullopt;
    m_journal.proxyAuthRejected(host);
    Reply reply = textReply(407, QStringLiteral("zovrik-gatesim: proxy authentication required"));
    reply.headers.append({QByteArrayLiteral("Proxy-Authenticate"),
                          QByteArrayLiteral("Basic realm=\"zovrik-gatesim\"")});
    return reply;
}

void GateServer::hold(const httplib::Request& request,
                      std::optional<std::chrono::milliseconds> delay)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto poll = std::chrono::milliseconds(100);
    const int socket = findConnectionSocket(request.local_port, request.remote_port);
    const Clock::time_point deadline = delay ? Clock::now() + *delay : Clock::time_point::max();
    std::unique_lock lock(m_lock);
    while (!m_stopped && Clock::now() < deadline && !peerClosed(socket))
        m_stopping.wait_until(lock, std::min(deadline, Clock::now() + poll));
}
