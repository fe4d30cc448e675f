#pragma once

#include <QString>

// The browser engine refuses to run as root with its sandbox on, and ends the whole process when
// it tries. The programs that use it look first, and say so in a line of their own.
bool engineRefusesToStart();
// "PROGRAM: ... what to do", in one line.
QString engineRefusal(const QString& program);
// The exit status of a program that did not start for it.
inline constexpr int EngineRefusedExit = 3;
