#pragma once

class QString;

// Starts a fresh copy of this program's executable, detached, without arguments, with one
// environment variable added. The copy inherits none of this process's open files: the browser
// engine's helper processes, for one, end only when the last copy of their sockets is closed, so
// an inherited socket would keep them running after this process is gone.
bool startOwnExecutable(const QString& variable, const QString& value);
