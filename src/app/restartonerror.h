#pragma once

class QObject;
class QString;

// The program-wide handler of errors that escape an event handler: starts a fresh process of the
// program's own executable and ends this one at once, without running any window's close
// handling. When the error has come back right after each of the last few starts, it stops
// restarting, tells the user once and ends. Returns only for an error raised while an earlier
// one is already ending the process.
void RestartOnError(QObject* sender, const QString& error);
