#pragma once

#include "rules/bookstore.h"

#include <QString>

#include <memory>

class TfmBook;
class QWidget;

// One run of each side of the address book at scale, in ms.
struct BookRun
{
    double programOpenMs = 0, bareOpenMs = 0, programCloseMs = 0, bareCloseMs = 0;
};

// The address book at scale: opening the book window on a book of 10,000 entries and closing it
// (which saves the whole book), against a bare program that reads the same 30,000 values from
// SQLite and puts 10,000 rows into the same kind of list view, and that writes the same values
// in one SQLite transaction. Runs in this process on settings files of its own in `folder`.
class BookBench
{
public:
    BookBench(const QString& folder, QWidget* owner);
    ~BookBench();
    BookRun runOnce();

private:
    QString m_folder;
    QWidget* m_owner;
    QList<BookEntry> m_book;
    std::unique_ptr<TfmBook> m_window;
};
