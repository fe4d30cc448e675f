#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

// Runs the event loop until `done` holds, looking again every `lookMs` milliseconds. QTest's own
// waits sleep between passes of the event loop instead, which slows the browser engine down many
// times.
template <class Condition> bool waitFor(Condition done, int timeoutMs = 30000, int lookMs = 10)
{
    if (done())
        return true;
    const QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    look.start(lookMs);
    loop.exec();
    return done();
}
