/*
 * Installs a catch around every event delivery: notify catches whatever escapes and hands it, with
 * a message, to the one process-wide error handler. The uptime clock starts when the application
 * object is built.
 */
#include "app/application.h"

#include <QElapsedTimer>

#include <exception>

using namespace Qt::StringLiterals;

namespace {
Application::ErrorHandler installedHandler = nullptr;
QElapsedTimer sinceStart;
} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    sinceStart.start();
}

void Application::setErrorHandler(ErrorHandler handler)
{
    installedHandler = handler;
}

Application::ErrorHandler Application::errorHandler()
{
    return installedHandler;
}

void Application::handleCurrentException(QObject* sender)
{
    // A bare throw rethrows the exception in flight, which is why this must run inside a catch
    // block.
    if (!installedHandler)
        throw;
    QString error;
    try {
        // Rethrowing only to sort the exception and get its text.
        throw;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        // Exceptions not derived from std::exception get a fixed message.
        error = u"Неизвестная ошибка."_s;
    }
    installedHandler(sender, error);
}

qint64 Application::uptimeMs()
{
    return sinceStart.isValid() ? sinceStart.elapsed() : 0;
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        handleCurrentException(receiver);
        // Reports the event as unhandled once the handler has run.
        return false;
    }
}
