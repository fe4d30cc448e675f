#include "cachepause.h"

#include "browser/embeddedwb.h"
#include "gatesim/gatewaysites.h"
#include "gatesimprocess.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkProxy>
#include <QTimer>
#include <QWebEngineProfile>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// A load that has not ended after this long counts as hung; the program's loads of a gateway
// page through the simulator end in tens of milliseconds.
constexpr int HungAfterMs = 3000;

// Runs the event loop for `ms`, input included (nothing here takes any).
void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// True when the control's load ended within the limit.
bool loadEnds(TEmbeddedWB& browser, const QString& url)
{
    QEventLoop loop;
    bool ended = false;
    QObject::connect(&browser, &TEmbeddedWB::idle, &loop, [&] {
        ended = true;
        loop.quit();
    });
    QTimer::singleShot(HungAfterMs, &loop, &QEventLoop::quit);
    browser.Navigate(url);
    loop.exec();
    return ended;
}

} // namespace

void runCachePause(GateSimProcess& simulator, int loads)
{
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, quint16(simulator.port())));
    const QString page = siteForId(u"mts"_s)->gateway().startPage();
    std::printf("%-10s %6s %6s %6s\n", "pause ms", "loads", "ended", "hung");
    for (const int pauseMs : {0, 5, 10, 20, 50, 100, 200}) {
        int ended = 0;
        for (int i = 0; i < loads; ++i) {
            // A fresh profile and control for each try: a hung load stays hung.
            QWebEngineProfile* profile = createBrowserProfile(nullptr);
            TEmbeddedWB browser;
            browser.configure(profile, {.loadImages = false, .refuseNewWindows = true});
            if (!loadEnds(browser, page)) {
                std::fprintf(stderr, "zovrik-bench: the first load did not end\n");
                std::exit(EXIT_FAILURE);
            }
            profile->clearHttpCache();
            pause(pauseMs);
            ended += loadEnds(browser, page);
        }
        std::printf("%-10d %6d %6d %6d\n", pauseMs, loads, ended, loads - ended);
        std::fflush(stdout);
    }
}
