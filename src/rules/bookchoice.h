#pragma once

#include "rules/bookselection.h"
#include "rules/bookstore.h"

#include <QString>

// What the book window hands on: a chosen entry to the main window, a row to the entry editor,
// and the editor's fields back to a row.

// The ten characters after "+7" of a stored phone, fewer when the phone is shorter.
QString numberOfPhone(const QString& phone);

// The record a chosen entry fills for the main window.
TBookSelection selectionOf(const BookEntry& entry);

// The main window's caption for a chosen entry's name: the name in brackets, cut to its first
// 14 characters and "..." when it has more than 16.
QString bookNameCaption(const QString& name);

// The row an accepted editor makes of its fields.
BookEntry entryOf(const QString& name, const QString& number, int operatorIndex, int regionIndex);
