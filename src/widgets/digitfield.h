#pragma once

#include <QString>

#include <functional>

class QLineEdit;

// The editing keys people expect in a field for digits: select all, copy, cut, paste, undo and
// redo work as the field's context menu does, ahead of the field's own key handling, which drops
// every typed character but digits. With `pasted`, the paste of the keys and of the context menu
// both take the clipboard's text through it. Install after the window's own event filters.
void keepEditingKeys(QLineEdit* field, std::function<QString(const QString&)> pasted = {});
