/*
 * Tests that the phone book can be exported to a registry-style exchange file and imported back,
 * each test working in a fresh SQLite-backed hive. A test fills the hive through SaveBook and the
 * RegWrite helpers, then runs ExportBook or ImportBook. It checks the written bytes against
 * fixtures, or compares snapshots of every key and value under Software taken before and after the
 * call. A refused import must return false, give a Russian message that starts with a fixed
 * prefix, and leave the snapshot unchanged. initTestCase builds, once for the whole run, the files
 * that lie past the reader's limits.
 */
#include "platform/codepage.h"
#include "platform/hive.h"
#include "platform/regfile.h"
#include "returnswithin.h"
#include "rules/bookstore.h"
#include "rules/exchange.h"
#include "rules/registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Serves both as the key name for the RegWrite and RegRead calls and as the key text that
// linesOutsideBook strips from a snapshot.
const QString Book = QString::fromUtf16(BookKey);

// Gives an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one; the export test therefore asserts that its fixture is not empty.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString fixture(const QString& name)
{
    // ZOVRIK_TEST_DATA is pasted in as a string literal next to "/book/", so it must be a literal
    // known when the test is built.
    return QStringLiteral(ZOVRIK_TEST_DATA "/book/") + name;
}

QList<BookEntry> entries(const QStringList& lines)
{
    // Each line reads as "name|phone|operator". value() fills missing parts with empty strings and
    // drops parts past the third, so "x|y" gives an empty operator.
    QList<BookEntry> result;
    for (const QString& line : lines) {
        const QStringList parts = line.split(u'|');
        result.append({parts.value(0), parts.value(1), parts.value(2)});
    }
    return result;
}

QStringList lines(const QList<BookEntry>& entries)
{
    // The inverse of entries, so that QCOMPARE of two books prints readable lines instead of
    // opaque structs.
    QStringList result;
    for (const BookEntry& e : entries)
        result.append(e.Name + u'|' + e.Phone + u'|' + e.Operator);
    return result;
}

// Every key and value under Software, one line each, keys spelled as stored.
QStringList hiveLines()
{
    // For each exported section, it lists the key alone and then one line per value as "key | name
    // | type | hex bytes". An export that yields nothing makes the list empty.
    QStringList result;
    const Hive& hive = Hive::current();
    for (const RegFile::Section& section :
         RegFile::exportKey(hive, u"Software"_s).value_or(QList<RegFile::Section>())) {
        result.append(section.key);
        for (const RegValue& value : section.values)
            result.append(u"%1 | %2 | %3 | %4"_s.arg(section.key, value.name)
                              .arg(value.type)
                              .arg(QString::fromLatin1(value.data.toHex(' '))));
    }
    return result;
}

// The same without the book key itself.
QStringList linesOutsideBook()
{
    QStringList result = hiveLines();
    // Drops the book key's own line and its value lines, in any letter case. A subkey line such as
    // Book\Sub is neither equal to Book nor starts with Book followed by " |", so it stays.
    result.removeIf([](const QString& line) {
        return line.compare(Book, Qt::CaseInsensitive) == 0 ||
               line.startsWith(Book + u" |"_s, Qt::CaseInsensitive);
    });
    return result;
}

// What the program keeps beside the book, which no book file may touch.
void storeOtherSettings()
{
    // Settings under the program's key but beside BOOK, plus a zone-map key elsewhere under
    // Software, so that imports can be shown to leave them alone.
    const QString settings = u"Software\\Orvanta\\ZVRK"_s;
    RegWriteString(settings, u"proxyaddr"_s, u"proxy.local"_s);
    RegWriteString(settings, u"proxyport"_s, u"8080"_s);
    RegWriteBool(settings, u"EnableProxy"_s, false);
    RegWriteInteger(settings, u"RBCOUNTER"_s, 3);
    RegWriteInteger(u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap\\"
                    u"Domains\\example.net"_s,
                    u"http"_s, 2);
}

// The book of export.zvrk: five saved, an entry chosen, three saved over them.
void storeExportedBook()
{
    // Five entries are saved and a choice is written, then three are saved over them. The export
    // fixture records what this sequence leaves, including a spaced phone and an operator with a
    // trailing blank.
    SaveBook(entries({u"Борис \"Бритва\"|+79161234567|МТС"_s, u"boris|+79031112233|БИЛАЙН"_s,
                      u"Ёлкин C:\\Temp|+79261234567|МегаФон - Москва"_s,
                      u"Старый|+79210000000|МегаФон - Северо-Запад"_s,
                      u"Очень старый|+79500000000|TELE2"_s}));
    RegWriteString(Book, u"BookLastNameSelect"_s, u"Борис \"Бритва\""_s);
    RegWriteString(Book, u"BookLastTelSelect"_s, u"9161234567"_s);
    SaveBook(entries({u"Андрей|+79161112233|МТС"_s,
                      u"Борис \"Бритва\"|+7 916 123 45 67|МегаФон - Урал "_s,
                      u"C:\\Книги\\Ёлка|+79221234567|МегаФон - Урал"_s}));
}

} // namespace

// Covers file naming, exact export bytes, the round trip, merging and refusals. No test's hive
// outlives it, because init replaces the directory before each test.
class TestExchange : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void fileName_data();
    void fileName();
    void exportMatchesWindowsEditor_data();
    void exportMatchesWindowsEditor();
    void exportOfMissingKeyIsEmptyBook();
    void exportToUnwritablePlaceSaysSo();
    void roundTripKeepsEveryValue();
    void importMergesOverLongerBook();
    void exportCarriesOnlyTheBook();
    void bookKeyMatchedAsTheHiveMatchesIt();
    void fileNamingOtherKeysChangesOnlyBook();
    void unreadableFileChangesNothing_data();
    void unreadableFileChangesNothing();
    void fileBeyondTheReadersBoundsChangesNothing_data();
    void fileBeyondTheReadersBoundsChangesNothing();

private:
    QTemporaryDir m_bounds; // files beyond what the reader takes
    // Held in a unique_ptr so init can replace it, which deletes the previous test's directory
    // together with its hive.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestExchange::initTestCase()
{
    QVERIFY(m_bounds.isValid());
    // Opening a FIFO for reading blocks until a writer appears, so the bounds test needs the
    // reader to refuse it before opening it.
    QCOMPARE(mkfifo(QFile::encodeName(m_bounds.filePath(u"fifo.zvrk"_s)).constData(), 0600), 0);

    const QByteArray head =
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Orvanta\\ZVRK\\BOOK]\r\n";
    QFile large(m_bounds.filePath(u"large.zvrk"_s));
    QVERIFY(large.open(QIODevice::WriteOnly));
    QCOMPARE(large.write(head), head.size());
    // resize pads with a hole of NULs, making the file one byte over maxFileSize without writing
    // that many bytes.
    QVERIFY(large.resize(RegFile::maxFileSize + 1)); // the rest a hole of NULs
    large.close();

    QByteArray values = head;
    // One section plus maxKeysAndValues values gives one item more than the reader's bound.
    for (qsizetype i = 0; i < RegFile::maxKeysAndValues; ++i)
        values += "\"name" + QByteArray::number(i) + "\"=\"\"\r\n";
    QFile many(m_bounds.filePath(u"many.zvrk"_s));
    QVERIFY(many.open(QIODevice::WriteOnly));
    QCOMPARE(many.write(values), values.size());
}

void TestExchange::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Switches the process-wide current hive that RegWrite, SaveBook, LoadBook, ImportBook and
    // ExportBook all act on.
    Hive::openCurrent(m_dir->filePath(u"hive.sqlite"_s));
}

void TestExchange::fileName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("target");
    // Only the ending is checked, in any case. Any other name gets ".zvrk" appended, so "book.txt"
    // becomes "book.txt.zvrk" and a trailing blank defeats the match.
    QTest::newRow("ending in any case") << u"/home/u/Книга.ZvRk"_s << u"/home/u/Книга.ZvRk"_s;
    QTest::newRow("lower case") << u"book.zvrk"_s << u"book.zvrk"_s;
    QTest::newRow("the ending alone") << u".zvrk"_s << u".zvrk"_s;
    QTest::newRow("other extension") << u"book.txt"_s << u"book.txt.zvrk"_s;
    QTest::newRow("no extension") << u"book"_s << u"book.zvrk"_s;
    QTest::newRow("shorter than the ending") << u"zvrk"_s << u"zvrk.zvrk"_s;
    QTest::newRow("no dot") << u"book_zvrk"_s << u"book_zvrk.zvrk"_s;
    QTest::newRow("blank after") << u"book.zvrk "_s << u"book.zvrk .zvrk"_s;
}

void TestExchange::fileName()
{
    QFETCH(QString, chosen);
    QFETCH(QString, target);
    QCOMPARE(exchangeFileName(chosen), target);
}

void TestExchange::exportMatchesWindowsEditor_data()
{
    QTest::addColumn<QString>("firstSpelling");
    QTest::newRow("key made by the program") << QString();
    // A file merged into an empty hive may have made the key with its own spelling.
    QTest::newRow("key made in lower case") << u"software\\orvanta\\zvrk\\book"_s;
}

void TestExchange::exportMatchesWindowsEditor()
{
    QFETCH(QString, firstSpelling);
    // A key first created in lower case must still export byte for byte like the fixture.
    if (!firstSpelling.isEmpty())
        QVERIFY(Hive::current().createKey(firstSpelling));
    storeExportedBook();
    const QString file = m_dir->filePath(u"book.zvrk"_s);
    QString error;
    QVERIFY2(ExportBook(file, &error), qPrintable(error));

    const QByteArray exported = readBytes(file);
    const QByteArray expected = readBytes(fixture(u"export.zvrk"_s));
    QVERIFY(!expected.isEmpty());
    // Compared line by line first so a failure names the first differing line; each line keeps its
    // "\r".
    QCOMPARE(exported.split('\n'), expected.split('\n')); // shows the first differing line
    QCOMPARE(exported, expected);
}

void TestExchange::exportOfMissingKeyIsEmptyBook()
{
    const QString file = m_dir->filePath(u"empty.zvrk"_s);
    {
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Stale content longer than the export, so any leftover tail would break the exact
        // comparison below.
        old.write(QByteArray(4000, 'x'));
    }
    QString error;
    QVERIFY2(ExportBook(file, &error), qPrintable(error));
    // A missing key still exports the header and the book section with no values.
    QCOMPARE(
        readBytes(file),
        QByteArray("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Orvanta\\ZVRK\\BOOK]\r\n\r\n"));

    storeExportedBook();
    const QStringList before = hiveLines();
    // That empty section names no value, so merging it into a filled hive changes nothing.
    QVERIFY2(ImportBook(file, &error), qPrintable(error));
    QCOMPARE(hiveLines(), before);
}

void TestExchange::exportToUnwritablePlaceSaysSo()
{
    storeExportedBook();
    // The parent folder does not exist. The export must fail with the prefixed message and create
    // no file.
    const QString file = m_dir->filePath(u"missing folder/book.zvrk"_s);
    QString error;
    QVERIFY(!ExportBook(file, &error));
    QVERIFY2(error.startsWith(u"Не удалось записать файл телефонной книги: "_s), qPrintable(error));
    QVERIFY(!QFile::exists(file));
}

void TestExchange::roundTripKeepsEveryValue()
{
    // Values with quotes, backslashes (one trailing), a semicolon and a section-like bracket, a
    // spaced phone, a trailing blank and an empty operator.
    const QStringList book{u"Борис \"Бритва\"|+79161234567|МТС"_s,
                           u"C:\\Книги\\Ёлка\\|+7 916 123 45 67|МегаФон - Урал "_s,
                           u"'; [HKEY_CURRENT_USER\\X]|+79031234567|"_s,
                           u"anna|+79261234567|Оператор \"Свой\""_s};
    SaveBook(entries(book));
    RegWriteString(Book, u"BookLastNameSelect"_s, u"Борис \"Бритва\""_s);
    RegWriteString(Book, u"BookLastTelSelect"_s, u"9161234567"_s);
    const QString file = m_dir->filePath(u"book.zvrk"_s);
    QString error;
    QVERIFY2(ExportBook(file, &error), qPrintable(error));

    // A second, empty hive, so everything that LoadBook sees after this comes from the file.
    Hive::openCurrent(m_dir->filePath(u"other.sqlite"_s));
    QVERIFY2(ImportBook(file, &error), qPrintable(error));
    QList<BookEntry> expected = entries(book);
    // The book comes back in sortBook's order, not in the order given to SaveBook.
    sortBook(expected);
    QCOMPARE(lines(LoadBook()), lines(expected));
    QCOMPARE(RegReadString(Book, u"BookLastNameSelect"_s), u"Борис \"Бритва\""_s);

    const QString again = m_dir->filePath(u"again.zvrk"_s);
    QVERIFY2(ExportBook(again, &error), qPrintable(error));
    // Exporting the imported hive gives the same bytes, so nothing was lost or altered.
    QCOMPARE(readBytes(again), readBytes(file));
}

// The editor merges: what the file names is created or replaced, the rest stays, but for the
// longer book's entries past the file's count, which no load would read again.
void TestExchange::importMergesOverLongerBook()
{
    SaveBook(entries({u"Старый 0|+79160000000|МТС"_s, u"Старый 1|+79160000001|МТС"_s,
                      u"Старый 2|+79160000002|МТС"_s, u"Старый 3|+79160000003|МТС"_s}));
    RegWriteString(Book, u"BookLastNameSelect"_s, u"Старый 3"_s);

    QString error;
    QVERIFY2(ImportBook(fixture(u"unicode.zvrk"_s), &error), qPrintable(error));
    // Per these checks, unicode.zvrk holds two entries and its own last choice; all of them
    // replace the four-entry book's values.
    QCOMPARE(lines(LoadBook()), (QStringList{u"anna|+79031234567|МегаФон - Дальний Восток"_s,
                                             u"Ёжик \"в тумане\"|+79161234567|МТС"_s}));
    QCOMPARE(RegReadInteger(Book, u"ItemsCount"_s), 2);
    QCOMPARE(RegReadString(Book, u"BookLastNameSelect"_s), u"anna"_s);
    QCOMPARE(RegReadString(Book, u"BookLastTelSelect"_s), u"9031234567"_s);
    // Entries 2 and 3 of the old book lie past the new count and must be removed; one field of
    // each is sampled.
    for (const QString& gone : {u"name2"_s, u"phone2"_s, u"operator3"_s})
        QVERIFY2(!Hive::current().value(Book, gone), qPrintable(gone));
}

// An older hive may still hold what its saves left: the file carries only what a load reads and
// the last choice, and importing it brings nothing more.
void TestExchange::exportCarriesOnlyTheBook()
{
    // Leftovers written directly: an entry past the count, a misspelled operator name, an unknown
    // value and a subkey. The export keeps only the count, the entries below it and the last
    // choice.
    RegWriteInteger(Book, u"ItemsCount"_s, 1);
    for (const auto& [name, text] :
         std::initializer_list<std::pair<QString, QString>>{{u"name0"_s, u"Анна"_s},
                                                            {u"phone0"_s, u"+79161234567"_s},
                                                            {u"operator0"_s, u"МТС"_s},
                                                            {u"name1"_s, u"Удалённый"_s},
                                                            {u"phone1"_s, u"+79030000000"_s},
                                                            {u"operator01"_s, u"TELE2"_s},
                                                            {u"Note"_s, u"заметка"_s},
                                                            {u"BookLastNameSelect"_s, u"Анна"_s}})
        RegWriteString(Book, name, text);
    RegWriteString(Book + u"\\Sub"_s, u"x"_s, u"y"_s);
    const QString file = m_dir->filePath(u"book.zvrk"_s);
    QString error;
    QVERIFY2(ExportBook(file, &error), qPrintable(error));
    // The export is REGEDIT4 text in Windows-1251, with the count as an eight-digit hex dword.
    QCOMPARE(readBytes(file), toCp1251(u"REGEDIT4\r\n\r\n"
                                       u"[HKEY_CURRENT_USER\\Software\\Orvanta\\ZVRK\\BOOK]\r\n"
                                       u"\"ItemsCount\"=dword:00000001\r\n"
                                       u"\"name0\"=\"Анна\"\r\n"
                                       u"\"phone0\"=\"+79161234567\"\r\n"
                                       u"\"operator0\"=\"МТС\"\r\n"
                                       u"\"BookLastNameSelect\"=\"Анна\"\r\n\r\n"_s));
}

// Key names match by one rule everywhere: a section that names the book in a spelling the hive
// would take for another key (a Kelvin sign for the K) is no book section.
void TestExchange::bookKeyMatchedAsTheHiveMatchesIt()
{
    SaveBook(entries({u"Анна|+79161234567|МТС"_s}));
    const QStringList before = hiveLines();
    QFile file(m_dir->filePath(u"kelvin.zvrk"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A version 5 file whose section ends in U+212A instead of K; the hive treats that name as
    // another key.
    const QString text = u"Windows Registry Editor Version 5.00\r\n\r\n"
                         u"[HKEY_CURRENT_USER\\Software\\Orvanta\\ZVRK\\BOO\u212A]\r\n"
                         u"\"ItemsCount\"=dword:00000001\r\n\"name0\"=\"Борис\"\r\n"
                         u"\"phone0\"=\"+79031234567\"\r\n\r\n"_s;
    // A little-endian byte order mark, then the text's UTF-16 code units written raw.
    file.write("\xff\xfe");
    file.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    file.close();
    QString error;
    QVERIFY(!ImportBook(file.fileName(), &error));
    // The section counts as absent, so the import fails as though the file had no book section at
    // all.
    QCOMPARE(error, u"Не удалось прочитать файл телефонной книги: в нём нет раздела "
                    u"[HKEY_CURRENT_USER\\Software\\Orvanta\\ZVRK\\BOOK]."_s);
    QCOMPARE(hiveLines(), before);
}

void TestExchange::fileNamingOtherKeysChangesOnlyBook()
{
    storeOtherSettings();
    storeExportedBook();
    const QStringList outside = linesOutsideBook();

    QString error;
    // Per the checks below, this file also names other keys and a book subkey; only the book's
    // values are applied.
    QVERIFY2(ImportBook(fixture(u"with-proxy.zvrk"_s), &error), qPrintable(error));
    QCOMPARE(linesOutsideBook(), outside);
    QVERIFY(!Hive::current().keyExists(Book + u"\\Sub"_s));
    QCOMPARE(lines(LoadBook()), QStringList{u"Мария|+79031234567|БИЛАЙН"_s});
    // The section spelled in lower case is the book key too.
    QCOMPARE(RegReadString(Book, u"BookLastNameSelect"_s), u"Мария"_s);
}

void TestExchange::unreadableFileChangesNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    // When whole is true, the message must equal the expected text. Otherwise it must begin with
    // that text and carry more after it.
    QTest::addColumn<bool>("whole"); // else the message goes on with the reason of the reader

    const QString prefix = u"Не удалось прочитать файл телефонной книги: "_s;
    QTest::newRow("wrong header") << u"wrong-header.zvrk"_s << prefix << false;
    QTest::newRow("junk") << u"junk.zvrk"_s << prefix << false;
    QTest::newRow("missing file") << u"no-such-file.zvrk"_s << prefix << false;
    QTest::newRow("truncated Unicode") << u"truncated-unicode.zvrk"_s << prefix << false;
    // Both truncation and an unparsed line are reported with the number of the file line where
    // reading failed.
    QTest::newRow("truncated") << u"truncated.zvrk"_s << prefix + u"ошибка в строке 8."_s << true;
    QTest::newRow("a line not understood")
        << u"bad-line.zvrk"_s << prefix + u"ошибка в строке 8."_s << true;
    // ItemsCount stored as text is rejected as a value of the wrong type, followed by details.
    QTest::newRow("count as text")
        << u"text-count.zvrk"_s << prefix + u"значение неверного типа ("_s << false;
    QTest::newRow("no book key")
        << u"no-book.zvrk"_s
        << prefix + u"в нём нет раздела [HKEY_CURRENT_USER\\Software\\Orvanta\\ZVRK\\BOOK]."_s
        << true;
}

void TestExchange::unreadableFileChangesNothing()
{
    QFETCH(QString, file);
    QFETCH(QString, message);
    QFETCH(bool, whole);

    storeOtherSettings();
    storeExportedBook();
    const QStringList before = hiveLines();

    QString error;
    QVERIFY(!ImportBook(fixture(file), &error));
    if (whole) {
        QCOMPARE(error, message);
    } else {
        QVERIFY2(error.startsWith(message), qPrintable(error));
        QVERIFY2(error.size() > message.size(), "no reason given");
    }
    // Every refusal happens before the hive is touched, so even the unrelated settings stay the
    // same.
    QCOMPARE(hiveLines(), before);
}

// Files the reader refuses whole, each told in the user's words: a FIFO, which would wait for a
// writer, and /dev/zero, which never ends, at once and unread.
void TestExchange::fileBeyondTheReadersBoundsChangesNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");

    // A FIFO, a character device and a folder are all refused as not being regular files.
    const QString notRegular = u"это не обычный файл."_s;
    QTest::newRow("FIFO") << m_bounds.filePath(u"fifo.zvrk"_s) << notRegular;
    QTest::newRow("endless device") << u"/dev/zero"_s << notRegular;
    QTest::newRow("folder") << m_bounds.path() << notRegular;
    QTest::newRow("over 64 MiB") << m_bounds.filePath(u"large.zvrk"_s) << u"он больше 64 МБ."_s;
    QTest::newRow("too many values")
        << m_bounds.filePath(u"many.zvrk"_s)
        << u"в нём больше 100\u00A0000 разделов и значений."_s; // as Russian groups digits
}

void TestExchange::fileBeyondTheReadersBoundsChangesNothing()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    storeOtherSettings();
    storeExportedBook();
    const QStringList before = hiveLines();

    using namespace std::chrono_literals;
    // returnsWithin gives an empty optional if the call does not return within 30 seconds. A
    // successful import yields an empty string, which then fails the comparison below.
    const std::optional<QString> error = returnsWithin(30s, [file] {
        QString message;
        return ImportBook(file, &message) ? QString() : message;
    });
    QVERIFY2(error, "the import is stuck");
    QCOMPARE(*error, u"Не удалось прочитать файл телефонной книги: "_s + reason);
    QCOMPARE(hiveLines(), before);
}

QTEST_GUILESS_MAIN(TestExchange)

#include "tst_exchange.moc"
