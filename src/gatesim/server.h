#pragma once

#include "gatesim/captchastore.h"
#include "gatesim/journal.h"
#include "gatesim/reply.h"
#include "gatesim/switches.h"

#include <QUrl>

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

struct GatewaySite;

// The gateway simulator: an HTTP forward proxy on loopback that answers itself for the
// catalogue's gateway hosts and the home site, and a control address for tests (any other host
// asked directly, not through the proxy, such as http://127.0.0.1:PORT/control/state, or the host
// control.gatesim.test through the proxy).
class GateServer
{
public:
    explicit GateServer(const Switches& initial);

    // Binds to 127.0.0.1 and the port (0: any free one); returns the port, or -1.
    int bind(int port);
    // Serves until stop(); false when serving failed.
    bool run();
    // Makes run() return soon, held requests included. Any thread.
    void stop();

private:
    void handle(const httplib::Request& request, httplib::Response& response);
    std::optional<Reply> checkProxyAuth(const httplib::Request& request, const QString& host);
    Reply serveGateway(const GatewaySite& site, const httplib::Request& request, const QUrl& url);
    Reply serveStartPage(const GatewaySite& site, const httplib::Request& request,
                         std::optional<PageChange> change);
    Reply serveCaptcha(const GatewaySite& site, const httplib::Request& request);
    Reply serveAnswer(const GatewaySite& site, const httplib::Request& request, const QUrl& url);
    Reply serveControl(const httplib::Request& request, const QUrl& url);
    // Returns when the delay has passed (never, without one), the server stops or the client
    // closes the connection.
    void hold(const httplib::Request& request, std::optional<std::chrono::milliseconds> delay);

    httplib::Server m_http;
    const Switches m_initial;

    std::mutex m_lock; // guards everything below; handlers run on the server's worker threads
    std::condition_variable m_stopping;
    bool m_stopped = false;
    Switches m_switches;
    CaptchaStore m_captchas;
    Journal m_journal;
};
