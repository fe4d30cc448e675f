#include "rules/bookstore.h"

#include "platform/codepage.h"
#include "platform/hive.h"
#include "rules/catalogue.h"
#include "rules/registry.h"
#include "rules/textutil.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Far beyond any real book. A damaged or hostile count (an imported file can say 2^31 - 1) is
// read as this many entries, so that the window opens instead of reading forever; the values
// beyond it stay in the key untouched.
constexpr qint32 MaxLoadedEntries = 100000;

qint32 loadedCount(qint32 itemsCount)
{
    return std::min(itemsCount, MaxLoadedEntries);
}

QString bookKey()
{
    return QString::fromUtf16(BookKey);
}

enum class EntryValue { No, Read, Unread };

// Whether a value of the book key holds a part of an entry, and whether a load of a book of
// `entryCount` entries reads it: "name5" is read, "NAME5" too (names match in any case), but not
// "name05" nor "name5" of a book of five.
EntryValue entryValue(const QString& valueName, qint32 entryCount)
{
    static const QRegularExpression pattern(u"^(?:NAME|PHONE|OPERATOR)([0-9]+)$"_s);
    const QRegularExpressionMatch match = pattern.match(Hive::foldName(valueName));
    if (!match.hasMatch())
        return EntryValue::No;
    const QStringView digits = match.capturedView(1);
    bool ok = false;
    const qint64 index = digits.toLongLong(&ok);
    const bool asWritten = digits.size() == 1 || digits.front() != u'0';
    return ok && asWritten && index < entryCount ? EntryValue::Read : EntryValue::Unread;
}

// The name as the book orders it: its code page 1251 bytes with a..z as A..Z. QByteArray
// compares bytes unsigned and puts a prefix first, which is the order wanted.
QByteArray sortKey(const QString& name)
{
    QByteArray bytes = toCp1251(name);
    for (char& c : bytes) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return bytes;
}

// The values of the book key that keep the book window's last choice.
const QString LastChoiceValues[] = {u"BookLastNameSelect"_s, u"BookLastTelSelect"_s};

// Whether the book key holds nothing but the `stored` entries just written, their count and the
// last choice: then it holds no value a load does not read, and the close of a book need not read
// every value of the key (30,000 for 10,000 entries) to find one.
bool holdsOnlyTheBook(qint32 stored)
{
    const Hive& hive = Hive::current();
    qsizetype others = hive.valueCount(bookKey()) - (3 * qsizetype(stored) + 1);
    for (const QString& choice : LastChoiceValues)
        others -= hive.value(bookKey(), choice).has_value();
    return others == 0;
}

} // namespace

QString StripLineBreaks(const QString& text)
{
    const auto isLineBreak = [](QChar c) { return c == u'\r' || c == u'\n'; };
    if (std::ranges::none_of(text, isLineBreak))
        return text; // shared, not copied: a book of thousands loads this way
    QString result = text;
    result.removeIf(isLineBreak);
    return result;
}

void sortBook(QList<BookEntry>& entries)
{
    QList<std::pair<QByteArray, BookEntry>> keyed;
    keyed.reserve(entries.size());
    for (BookEntry& entry : entries)
        keyed.append({sortKey(entry.Name), std::move(entry)});
    // Stable, so that equal names keep the order the key gives them.
    std::ranges::stable_sort(keyed, {}, &std::pair<QByteArray, BookEntry>::first);
    entries.clear();
    for (auto& [key, entry] : keyed)
        entries.append(std::move(entry));
}

QList<BookEntry> LoadBook()
{
    const RegKeyReader book(bookKey());
    const qint32 count = loadedCount(book.readInteger(u"ItemsCount"_s));
    QList<BookEntry> entries;
    entries.reserve(std::max(count, 0));
    for (qint32 i = 0; i < count; ++i) {
        // An entry goes in even when all three values are missing: it shows as an empty row.
        const QString number = QString::number(i);
        entries.append({StripLineBreaks(book.readString(u"name"_s + number)),
                        StripLineBreaks(book.readString(u"phone"_s + number)),
                        StripLineBreaks(book.readString(u"operator"_s + number))});
    }
    sortBook(entries);
    return entries;
}

void SaveBook(const QList<BookEntry>& entries)
{
    // All values in one change: a save cut short, by an error or by the process being killed,
    // leaves the previous book whole.
    Hive::Transaction transaction(Hive::current());
    RegKeyWriter book(bookKey());
    qint32 stored = 0;
    for (const BookEntry& entry : entries) {
        if (DeleteSpaces(toCp1251(entry.Phone)).isEmpty())
            continue;
        book.writeString(u"name%1"_s.arg(stored), entry.Name);
        book.writeString(u"phone%1"_s.arg(stored), entry.Phone);
        book.writeString(u"operator%1"_s.arg(stored), entry.Operator);
        ++stored;
    }
    book.writeInteger(u"ItemsCount"_s, stored);
    book.commit();
    if (!holdsOnlyTheBook(stored))
        removeUnreadEntryValues(stored);
    transaction.commit();
}

qint32 storedEntryCount()
{
    return loadedCount(RegReadInteger(bookKey(), u"ItemsCount"_s));
}

bool isBookValue(const QString& valueName, qint32 entryCount)
{
    const QString folded = Hive::foldName(valueName);
    return entryValue(valueName, entryCount) == EntryValue::Read || folded == u"ITEMSCOUNT" ||
           std::ranges::any_of(LastChoiceValues, [&folded](const QString& choice) {
               return Hive::foldName(choice) == folded;
           });
}

void removeUnreadEntryValues(qint32 entryCount)
{
    Hive& hive = Hive::current();
    QStringList unread;
    for (const RegValue& value : hive.values(bookKey(), Hive::Order::Whole))
        if (entryValue(value.name, entryCount) == EntryValue::Unread)
            unread.append(value.name);
    hive.removeValues(bookKey(), unread);
}

BookGateway bookGatewayOf(const QString& operatorText)
{
    for (const Gateway& row : GatewayCatalogue()) {
        if (operatorText == row.bookName)
            return {row.operatorIndex, row.regionIndex};
    }
    return {};
}

QString bookNameOf(int operatorIndex, int regionIndex)
{
    const Gateway* row = findGateway(operatorIndex, regionIndex);
    return row ? row->bookName : QString();
}
