/*
 * Runs work on a new QThread while a local event loop keeps the windows painting and holds back
 * user input until the thread finishes.
 */
#include "widgets/offthread.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QThread>

#include <memory>

void runOffThread(const std::function<void()>& work)
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // The unique_ptr deletes the thread on return, which comes only after wait has seen it end.
    const std::unique_ptr<QThread> thread(QThread::create(work));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait(); // the loop ends early when the application quits
    QGuiApplication::restoreOverrideCursor();
}
