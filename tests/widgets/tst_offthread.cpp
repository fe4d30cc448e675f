// Slow work off the user-interface thread: it runs elsewhere while this thread's events go on.

#include "widgets/offthread.h"

#include <QApplication>
#include <QCursor>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>

class TestOffThread : public QObject
{
    Q_OBJECT

private slots:
    void eventsGoOnWhileTheWorkRuns();
};

// The work waits for a timer of this thread, which could never fire were this thread blocked;
// the busy cursor shows meanwhile and is gone afterwards.
void TestOffThread::eventsGoOnWhileTheWorkRuns()
{
    QSemaphore timerFired;
    bool busyCursorShown = false;
    QTimer::singleShot(0, this, [&] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        busyCursorShown = cursor && cursor->shape() == Qt::WaitCursor;
        timerFired.release();
    });
    bool waitedForTheTimer = false;
    QThread* workThread = nullptr;
    runOffThread([&] {
        workThread = QThread::currentThread();
        waitedForTheTimer = timerFired.tryAcquire(1, 30000);
    });
    QVERIFY(waitedForTheTimer);
    QVERIFY(workThread != thread());
    QVERIFY(busyCursorShown);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

QTEST_MAIN(TestOffThread)
#include "tst_offthread.moc"
