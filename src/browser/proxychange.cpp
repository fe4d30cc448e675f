#include "browser/proxychange.h"

#include "browser/probelistener.h"
#include "browser/proxyuse.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkProxy>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A request that has not ended by then may be stuck: on the old way (a proxy that never answers),
// in a context the engine has just replaced, or sent just as the engine took the new setting,
// which on a busy machine leaves it hanging now and then. Another one is sent, each given twice
// as long as the one before up to MaxRetryMs, so that a slow proxy still gets to answer. The
// stand-in answers in a few milliseconds.
constexpr int RetryMs = 500;
constexpr int MaxRetryMs = 2000;

enum class Phase {
    Detour, // the stand-in is set: until a request reaches it and ends
    Fresh,  // the contexts are made afresh: until a request reaches it without its cookie
    Target, // the new setting is made: until a request ends without reaching the stand-in
};

// The engine's error pages write to the console, which nobody reads here.
class QuietPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override
    {
    }
};

// A throwaway page on one profile that sends one request after another. A name that resolves
// nowhere: a proxy turns it down, without one its lookup fails. Loopback addresses would bypass
// the proxy altogether.
class Probe
{
public:
    Probe(QWebEngineProfile* profile, int id) : m_page(profile), m_id(id)
    {
        QObject::connect(&m_page, &QWebEnginePage::loadingChanged, &m_page,
                         [this](const QWebEngineLoadingInfo& info) {
                             if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus &&
                                 info.url().path() == m_path)
                                 m_ended = true;
                         });
    }

    QWebEnginePage* page() { return &m_page; }

    // Sends the next request; `again` when the last one is given up as stuck.
    void send(bool again = false)
    {
        m_patienceMs = again ? std::min(2 * m_patienceMs, MaxRetryMs) : RetryMs;
        m_path = u"/%1-%2"_s.arg(m_id).arg(++m_sent);
        m_ended = false;
        m_satisfied = false;
        m_since.start();
        m_page.load(QUrl(u"http://zovrik-proxy-check.invalid"_s + m_path));
    }

    // Whether the phase has seen what it waits for on this profile; sends the next request when
    // the last one can no longer show it.
    bool advance(Phase phase, const ProbeListener& listener)
    {
        if (m_satisfied)
            return true;
        const std::optional<bool> arrival = listener.arrival(m_path);
        switch (phase) {
        case Phase::Detour:
            m_satisfied = arrival && m_ended; // ended: the stand-in's cookie is in
            break;
        case Phase::Fresh:
            m_satisfied = arrival && !*arrival;
            break;
        case Phase::Target:
            m_satisfied = !arrival && m_ended;
            break;
        }
        // Once a request has ended, or reached the stand-in where that is not what is waited
        // for, it shows nothing more (the engine may even drop it unended with its old context).
        const bool spent = m_ended || (phase != Phase::Detour && arrival);
        if (!m_satisfied && (spent || m_since.hasExpired(m_patienceMs)))
            send(!spent);
        return m_satisfied;
    }

private:
    QuietPage m_page;
    int m_id;
    int m_sent = 0;
    QString m_path;
    bool m_ended = false;
    bool m_satisfied = false;
    QElapsedTimer m_since;
    int m_patienceMs = RetryMs;
};

using Probes = std::vector<std::unique_ptr<Probe>>;

bool runPhase(Phase phase, Probes& probes, ProbeListener& listener, const QDeadlineTimer& deadline)
{
    if (deadline.hasExpired())
        return false;
    QEventLoop loop;
    bool satisfied = false;
    const auto look = [&] {
        satisfied = true;
        for (auto& probe : probes) // each one, so that each sends its next request
            satisfied = probe->advance(phase, listener) && satisfied;
        if (satisfied)
            loop.quit();
    };
    // Looked at from the event loop, never inside the engine's own report of a load.
    const auto lookSoon = [&] { QMetaObject::invokeMethod(&loop, look, Qt::QueuedConnection); };
    QObject::connect(&listener, &ProbeListener::arrived, &loop, lookSoon);
    for (auto& probe : probes) {
        QObject::connect(probe->page(), &QWebEnginePage::loadingChanged, &loop, lookSoon);
        probe->send();
    }
    QTimer retry;
    QObject::connect(&retry, &QTimer::timeout, &loop, look);
    retry.start(RetryMs);
    QTimer::singleShot(std::max<qint64>(deadline.remainingTime(), 0), &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return satisfied;
}

} // namespace

bool changeProxy(const ProxyChoice& proxy, std::initializer_list<TEmbeddedWB*> controls,
                 std::initializer_list<QWebEngineProfile*> profiles, bool forgetCredentials,
                 int timeoutMs)
{
    ProbeListener listener;
    if (!listener.listen()) {
        useProxy(proxy, controls);
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    Probes probes;
    for (QWebEngineProfile* profile : profiles)
        probes.push_back(std::make_unique<Probe>(profile, int(probes.size()) + 1));

    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, listener.port()));
    bool seen = runPhase(Phase::Detour, probes, listener, deadline);
    if (seen && forgetCredentials) {
        for (QWebEngineProfile* profile : profiles)
            profile->clearHttpCache();
        seen = runPhase(Phase::Fresh, probes, listener, deadline);
    }
    useProxy(proxy, controls);
    return runPhase(Phase::Target, probes, listener, deadline) && seen;
}
