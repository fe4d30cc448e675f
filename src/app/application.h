#pragma once

#include <QApplication>

// The application object. An error that escapes an event handler of any window is caught where
// Qt delivers the event and goes to the installed error handler, never through Qt's own frames.
class Application : public QApplication
{
public:
    // sender: the object whose event was being handled; nullptr outside event delivery.
    using ErrorHandler = void (*)(QObject* sender, const QString& error);

    Application(int& argc, char** argv);

    static void setErrorHandler(ErrorHandler handler);
    static ErrorHandler errorHandler();

    // Hands the exception being handled (call it in a catch block) to the error handler, or
    // rethrows it while none is installed.
    static void handleCurrentException(QObject* sender);

    // Milliseconds since the application object was created; 0 without one.
    static qint64 uptimeMs();

    bool notify(QObject* receiver, QEvent* event) override;
};
