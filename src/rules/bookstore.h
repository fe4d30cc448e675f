#pragma once

#include <QList>
#include <QString>

// The address book's only home: the BOOK key of the settings hive, one name/phone/operator
// triple per entry and their count.

inline constexpr char16_t BookKey[] = u"Software\\Orvanta\\ZVRK\\BOOK";

struct BookEntry
{
    QString Name;
    QString Phone;     // "+7" and ten characters, or whatever an imported key holds
    QString Operator;  // a book name of the catalogue, or any other text, kept as it is
};

QString StripLineBreaks(const QString& text);

// Orders entries by name on their code page 1251 codes, Latin letters folded to upper case.
void sortBook(QList<BookEntry>& entries);

// The stored book, sorted.
QList<BookEntry> LoadBook();
// Writes the entries with a phone in list order (entries without one are dropped) and their
// count, as one all-or-nothing change of the hive. Values of a longer earlier book stay.
void SaveBook(const QList<BookEntry>& entries);

struct BookGateway
{
    int operatorIndex = -1;
    int regionIndex = -1;
};
// The gateway an Operator text names exactly, or -1/-1.
BookGateway bookGatewayOf(const QString& operatorText);
// The book name of a gateway; empty for a key without a gateway.
QString bookNameOf(int operatorIndex, int regionIndex);
