#pragma once

#include <QChar>

class QKeyEvent;
class QLineEdit;
class QWidget;

// What every dialog of the program does the same way.

// Centres the dialog over the window it belongs to (its parent widget), frame over frame.
void centreOverOwner(QWidget* dialog);

// Raises the window above the others and makes it the active one.
void bringToFront(QWidget* window);

// The form sees every key before its controls: it becomes the event filter of itself and of
// every control it holds now.
void previewKeys(QWidget* form);

// The character a key press types, as the KeyPress handlers see it. Keys that type nothing
// (arrows, Home, End) give none and keep their own handling; so do Delete and Shift+Tab, which
// some platforms give a text. Ctrl with a letter types its control character (Ctrl+V is 0x16).
QChar typedCharacter(const QKeyEvent* event);

inline constexpr QChar EnterKey = u'\r';
inline constexpr QChar EscapeKey = u'\x1B';
inline constexpr QChar BackspaceKey = u'\b';
inline constexpr QChar TabKey = u'\t';

// The two keys every text field handles alike: Enter moves the focus on to `next` and Escape
// empties the field. True when the key was one of them, which the field then does not get.
bool enterOrEscapeInField(QChar key, QLineEdit* field, QWidget* next);

// A field for digits takes typed digits, Backspace and Tab and drops every other character.
inline bool digitFieldTakes(QChar key)
{
    return (key >= u'0' && key <= u'9') || key == BackspaceKey || key == TabKey;
}
