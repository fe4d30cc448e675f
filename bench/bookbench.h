#pragma once

#include <QList>

// The address book at scale: opening the book window on a book of 10,000 entries and closing it
// (which saves the whole book), against a bare program that reads the same 30,000 values from
// SQLite and puts 10,000 rows into the same kind of list view, and that writes the same values
// in one SQLite transaction. Runs in this process on settings files of its own in `folder`.
struct BookFigures
{
    QList<double> programOpenMs, bareOpenMs, programCloseMs, bareCloseMs;
};

class QString;
class QWidget;
BookFigures runBookBench(int runs, const QString& folder, QWidget* owner);
