#pragma once

#include <QString>

#include <functional>

// A message the program tells the user once, outside any window's own status line: a message
// box by default. Tests and tools put their own sink in its place.
using NoticeSink = std::function<void(const QString& text)>;

void showNotice(const QString& text);
// An empty sink brings the message box back.
void setNoticeSink(NoticeSink sink);
