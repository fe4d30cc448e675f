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
// count, as one all-or-nothing change of the hive. The values of a longer earlier book go: a
// deleted contact leaves nothing behind.
void SaveBook(const QList<BookEntry>& entries);

// How many entries a load reads: ItemsCount, within a bound that a damaged count cannot pass.
// Throws RegistryError for a count that is not an integer.
qint32 storedEntryCount();
// Whether a value of the book key is part of the book as a load reads it (given its entry
// count): ItemsCount, the last choice's two values, and each entry's name, phone and operator.
bool isBookValue(const QString& valueName, qint32 entryCount);
// Removes the entries' values that no load reads: a name, phone or operator whose index is at or
// past the count, or spelled otherwise than the book writes it (a leading zero).
void removeUnreadEntryValues(qint32 entryCount);

struct BookGateway
{
    int operatorIndex = -1;
    int regionIndex = -1;
};
// The gateway an Operator text names exactly, or -1/-1.
BookGateway bookGatewayOf(const QString& operatorText);
// The book name of a gateway; empty for a key without a gateway.
QString bookNameOf(int operatorIndex, int regionIndex);
