#pragma once

#include <QString>

// The about window's mail link: a new message to `address` whose subject names the program and
// its version, Программа "Zovrik 1.4", the blanks written as %20 and the quotes as they are.
QString mailLinkText(const QString& address);
