#pragma once

class QKeySequence;
class QLabel;
class QString;
class QWidget;

// What a screen reader says of the windows' controls.

// Names a control after the label in front of it: the label's text without its closing colon.
// The label becomes the control's buddy too.
void nameAfterLabel(QWidget* control, QLabel* label);

// Names a control by `name`; where its hint says more than the name (a shortcut, say), the hint
// becomes its description.
void nameAndDescribe(QWidget* control, const QString& name);

// A control's hint with the key that works it, as the desktop writes the key: "Настройки (F3)".
QString hintWithKey(const QString& hint, const QKeySequence& key);

// Makes the label a status line: it reports itself as a status bar named by its text.
void makeStatusLine(QLabel* label);
// Shows a new text on a status line and tells screen readers, which read it out.
void showOnStatusLine(QLabel* label, const QString& text);
