/*
 * Answers the simulator's control requests. It returns the journal and switches as JSON, resets
 * them, changes switches, and for any other path returns a help text listing each gateway site's
 * start page and the switch syntax. The whole handler runs under the server's lock, the same lock
 * the gateway handlers take around the captcha store, journal and switches.
 */
#include "gatesim/gatewaysites.h"
#include "gatesim/server.h"
#include "rules/homesite.h"

#include <QJsonDocument>
#include <QUrlQuery>

namespace {

Reply jsonReply(int status, const QJsonObject& json)
{
    return {status, QByteArrayLiteral("application/json"), QJsonDocument(json).toJson(), {}};
}

QString help()
{
    QString text = QStringLiteral(
        "zovrik-gatesim: a stand-in for the operators' SMS gateways and the home site.\n"
        "Use this address as the HTTP proxy; these sites answer through it:\n\n");
    // A width of -9 left-aligns the site id in nine characters, so the start pages line up in one
    // column.
    for (const GatewaySite& site : gatewaySites())
        text += QStringLiteral("  %1  %2\n").arg(site.siteId(), -9).arg(site.gateway().startPage());
    text += QStringLiteral("  home       http://%1/\n\n").arg(QString::fromUtf16(HomeSite::Host));
    text += QStringLiteral(
        "Control (directly on this port, or http://control.gatesim.test through the proxy):\n"
        "  GET /control/state                  codes, submissions, requests and switches as JSON\n"
        "  GET /control/set?name=value&...     change switches (all or none), answers the "
        "switches\n"
        "  GET /control/reset                  forget everything, switches back to the start "
        "values\n"
        "Switches: proxy_auth=user:pass, submit_delay_ms=N, submit_never=0|1, page_delay_ms=N,\n"
        "  page_never=0|1, refuse_host=host,..., framed=id,..., update_build=N|none, popups=0|1,\n"
        "  error=id:N|id:off|off (N >= 1: the gateway's N-th other error phrase, 0: no known "
        "phrase),\n"
        "  change=id:KIND|id:off|off, the gateway's page changed as operators changed theirs:\n"
        "    renamed   the code field has another class\n"
        "    removed   the phone field is gone\n"
        "    inframe   the form and its captcha moved into a frame of the page\n"
        "    captcha   the captcha picture has an address outside the gateway's pattern\n"
        "    redirect  the start page only redirects to a notice that the service has moved\n"
        "    answers   a success is worded as none of the gateway's phrases\n"
        "    hostile   file: and javascript: pictures matching the captcha pattern before it\n"
        "A phone number ending in six zeros and a digit N asks for answer N as well.\n");
    return text;
}

} // namespace

Reply GateServer::serveControl(const httplib::Request& request, const QUrl& url)
{
    const QString path = url.path();
    std::lock_guard lock(m_lock);
    // State and reset share one reply: reset first restores the start switches and empties the
    // codes and journal, then reports the emptied state.
    if (path == u"/control/state" || path == u"/control/reset") {
        if (path == u"/control/reset") {
            m_switches = m_initial;
            m_captchas.clear();
            m_journal.clear();
        }
        QJsonObject state = m_journal.toJson();
        state.insert(QStringLiteral("switches"), m_switches.toJson());
        return jsonReply(200, state);
    }
    if (path == u"/control/set") {
        // Switches may come in the query and, for a POST, also in a urlencoded body; the body's
        // items are applied after the query's.
        QList<QPair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
        if (request.method == "POST")
            items += QUrlQuery(QString::fromStdString(request.body)).queryItems(QUrl::FullyDecoded);
        // Items are applied to a copy that replaces the switches only after every item is
        // accepted, so one bad item returns 400 and leaves all switches as they were.
        Switches changed = m_switches;
        for (const auto& [name, value] : items) {
            const QString error = changed.apply(name, value);
            if (!error.isEmpty())
                return jsonReply(400, {{QStringLiteral("error"), error}});
        }
        m_switches = changed;
        return jsonReply(200, m_switches.toJson());
    }
    // The root path gets the help text with 200, and any other unknown path gets it with 404.
    return textReply(path == u"/" ? 200 : 404, help());
}
