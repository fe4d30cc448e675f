#pragma once

#include <QEventLoop>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

// Waits of the benchmark on the browser engine, each ended by the engine's own signal or
// callback, so that no polling adds to the figures.

inline constexpr int EngineTimeoutMs = 30000;

// Runs the event loop until `quit` is called from a signal or callback.
template <class Start> void runUntil(Start start)
{
    QEventLoop loop;
    QTimer::singleShot(EngineTimeoutMs, &loop, &QEventLoop::quit);
    bool done = false;
    start([&] {
        done = true;
        loop.quit();
    });
    if (!done)
        loop.exec();
}

// Loads `url` into the view; true when the engine says the load succeeded.
inline bool loadPage(QWebEngineView* view, const QUrl& url)
{
    bool ok = false;
    runUntil([&](auto quit) {
        QObject::connect(
            view, &QWebEngineView::loadFinished, view,
            [&ok, quit](bool success) { ok = success, quit(); }, Qt::SingleShotConnection);
        view->load(url);
    });
    return ok;
}

// The value of a script run in the page's own world.
inline QVariant evaluate(QWebEngineView* view, const QString& script)
{
    QVariant result;
    runUntil([&](auto quit) {
        view->page()->runJavaScript(script, [&result, quit](const QVariant& value) {
            result = value;
            quit();
        });
    });
    return result;
}
