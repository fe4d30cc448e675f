/*
 * Tests RegFile's parsing, formatting and merging of registry export text against the
 * sqlite-backed Hive. Hives are filled either directly with setValue or by merging parsed
 * documents. They are then compared through describe(), which flattens an export into one line per
 * key and value, or byte for byte against fixture files. Parsing is checked for accepted and
 * refused value syntax, headers and encodings, and for the bounds on file size and on the count of
 * keys and values. readFile is checked to refuse anything but regular files without blocking.
 * init() gives each test a fresh temporary directory, while the FIFO and link from initTestCase()
 * last for the whole run.
 */
#include "cp1251.h"
#include "platform/hive.h"
#include "platform/regfile.h"
#include "returnswithin.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <sqlite3.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Key path shared by fillBook, the merge filter and lookups; tests also pass it in other letter
// cases to check that lookups ignore case.
const QString book = u"Software\\Orvanta\\ZVRK\\BOOK"_s;

// Packs a number as four little-endian bytes, the data layout of a DWord value: dword(2) gives 02
// 00 00 00 and dword(42) gives 2a 00 00 00, as seen in describe() output.
QByteArray dword(quint32 number)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(number, bytes.data());
    return bytes;
}

// Returns an empty array when the file can't be opened, so callers check isEmpty() or let the
// parse fail with its reason.
QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(ZOVRIK_TEST_DATA "/regfile/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The book key that tests/data/regfile/export4.reg is the Windows editor's export of.
void fillBook(Hive& hive)
{
    // Every text value is stored as a String with its data taken from cp(), the same conversion
    // the expectations below use.
    const auto text = [&](const QString& key, const QString& name, const char16_t* value) {
        hive.setValue(key, name, RegType::String, cp(value));
    };
    hive.setValue(book, u"ItemsCount"_s, RegType::DWord, dword(2));
    text(book, u"name0"_s, u"Борис \"Бритва\" Петров");
    text(book, u"phone0"_s, u"+79161234567");
    text(book, u"operator0"_s, u"МТС");
    text(book, u"name1"_s, u"C:\\Книги\\Ёлка");
    text(book, u"phone1"_s, u"");
    text(book, u"operator1"_s, u"МегаФон - Москва");
    text(book, u"BookLastNameSelect"_s, u"Борис \"Бритва\" Петров");
    // Created before "alpha": the export orders subkeys by name, not by creation.
    const QString extra = book + u"\\Extra"_s;
    // An empty name sets the key's default value; writing it also creates Extra before alpha
    // exists.
    text(extra, QString(), u"По умолчанию");
    hive.createKey(book + u"\\alpha"_s);
    // The largest DWord, so the export must print all eight hex digits.
    hive.setValue(extra, u"Count"_s, RegType::DWord, dword(0xffffffff));
    QByteArray blob;
    // Sixty bytes 00 to 3b are too many for one line, so the exported hex has to wrap.
    for (char byte = 0; byte < 60; ++byte)
        blob.append(byte);
    hive.setValue(extra, u"Blob"_s, RegType::Binary, blob);
    hive.setValue(extra, u"Path"_s, RegType::ExpandString, cp(u"%TEMP%\\Папка"));
    // Each string of a MultiString ends in a NUL, and one more NUL ends the list.
    hive.setValue(extra, u"List"_s, RegType::MultiString,
                  QByteArray("a\0", 2) + cp(u"я") + QByteArray(2, '\0'));
}

// One line per key and value, for comparisons that show what differs.
QStringList describe(const QList<RegFile::Section>& sections)
{
    // Each value prints as name, type number and hex data; a DWord 1 named n gives "n 4 01 00 00
    // 00", and a default value starts the line with a space because its name is empty.
    QStringList lines;
    for (const RegFile::Section& section : sections) {
        lines.append(u"[%1]"_s.arg(section.key));
        for (const RegValue& value : section.values)
            lines.append(u"%1 %2 %3"_s.arg(value.name)
                             .arg(value.type)
                             .arg(QString::fromLatin1(value.data.toHex(' '))));
    }
    return lines;
}

// A missing key exports to nothing, which becomes an empty list so comparisons show the difference
// instead of dereferencing an empty optional.
QStringList describe(const Hive& hive, const QString& key = u"Software"_s)
{
    return describe(RegFile::exportKey(hive, key).value_or(QList<RegFile::Section>()));
}

// A refused document prints its reason and yields an empty Document, so the test's next checks
// fail with the cause already in the log.
RegFile::Document parsed(const QByteArray& bytes)
{
    QString error;
    std::optional<RegFile::Document> document = RegFile::parse(bytes, &error);
    if (!document)
        qWarning("%s", qPrintable(error));
    return document.value_or(RegFile::Document());
}

// True only when the file opened and every byte was written.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What readFile() gave, taken on a thread of its own so that a reader stuck on a FIFO fails at
// once.
struct ReadOutcome
{
    // Stays false unless readFile returned a document.
    bool read = false;
    RegFile::Refusal refusal = RegFile::Refusal::None;
    QString error;
};

// The lambda captures the path by value; if it doesn't return within 30 seconds, the outcome is
// unread with refusal None and error "stuck", so each test that expects a refusal fails instead of
// hanging.
ReadOutcome readOnItsOwn(const QString& path)
{
    using namespace std::chrono_literals;
    const std::optional<ReadOutcome> outcome = returnsWithin(30s, [path] {
        ReadOutcome result;
        result.read = RegFile::readFile(path, &result.error, &result.refusal).has_value();
        return result;
    });
    if (!outcome)
        qWarning("the reader of %s is stuck", qPrintable(path));
    return outcome.value_or(ReadOutcome{false, RegFile::Refusal::None, u"stuck"_s});
}

} // namespace

// QTest runs initTestCase once, then init before each private slot; every slot builds its own Hive
// on m_path, and the data-driven slots get one run per row of their _data slot.
class TestRegFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void exportMatchesWindowsEditor();
    void exportOfMissingKeyIsNothing();
    void importOfWindowsExport();
    void importOfUnicodeFile();
    void valueLines_data();
    void valueLines();
    void hexWrapping_data();
    void hexWrapping();
    void unquotableStringsRoundTrip_data();
    void unquotableStringsRoundTrip();
    void valueNameWithLineBreaksRoundTrips();
    void unreadableFiles_data();
    void unreadableFiles();
    void invalidLinesSkippedAndCounted();
    void mergeReplacesNamedValuesOnly();
    void mergeFilterAndInvalidKeys();
    void failedMergeChangesNothing();
    void repeatedKeysAndNamesReadAsMerged();
    void fileAtTheSizeBoundReadsIntoWhatItsLinesLeave();
    void keysAndValuesBound_data();
    void keysAndValuesBound();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();

private:
    // Made once in initTestCase and kept for every test, since only onlyRegularFilesAreRead reads
    // it.
    QTemporaryDir m_fifos; // a FIFO and a link to it
    // Held by pointer so init() can replace it; the replaced directory is removed, so no hive
    // carries over between tests.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void TestRegFile::initTestCase()
{
    QVERIFY(m_fifos.isValid());
    const QString fifo = m_fifos.filePath(u"book.zvrk"_s);
    // POSIX mkfifo with owner-only access; nothing ever writes to it, so any reader that opens and
    // reads it would block.
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A symbolic link lets the test check that the refusal looks through links to what they point
    // at.
    QVERIFY(QFile::link(fifo, m_fifos.filePath(u"link.zvrk"_s)));
}

void TestRegFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(u"hive.sqlite"_s);
}

void TestRegFile::exportMatchesWindowsEditor()
{
    Hive hive(m_path);
    fillBook(hive);
    // The lower-case spelling must still find the key fillBook stored in mixed case.
    const auto sections = RegFile::exportKey(hive, u"software\\orvanta\\zvrk\\book"_s);
    QVERIFY(sections);
    const QByteArray exported = RegFile::formatRegedit4(*sections);
    const QByteArray expected = fixture(u"export4.reg"_s);
    QVERIFY(!expected.isEmpty());
    // Comparing line lists first makes a failure report the first differing line rather than two
    // large byte arrays.
    QCOMPARE(exported.split('\n'), expected.split('\n')); // shows the first differing line
    QCOMPARE(exported, expected);
}

void TestRegFile::exportOfMissingKeyIsNothing()
{
    Hive hive(m_path);
    fillBook(hive);
    QVERIFY(!RegFile::exportKey(hive, book + u"\\Missing"_s));
}

void TestRegFile::importOfWindowsExport()
{
    const RegFile::Document document = parsed(fixture(u"export4.reg"_s));
    QCOMPARE(document.skippedCount(), 0);
    Hive imported(m_path);
    const RegFile::MergeResult result = RegFile::merge(imported, document.sections);
    QVERIFY(result.ok);
    // Thirteen is every value fillBook sets: eight in the book key and five in Extra; alpha has no
    // values.
    QCOMPARE(result.valuesWritten, 13);

    Hive expected(m_dir->filePath(u"expected.sqlite"_s));
    fillBook(expected);
    // Comparing the whole Software tree also checks that the empty alpha key came through.
    QCOMPARE(describe(imported), describe(expected));
    // Backslashes and non-ASCII letters in a quoted string must survive the import unchanged.
    QCOMPARE(imported.value(book, u"name1"_s)->data, cp(u"C:\\Книги\\Ёлка"));
    // Exported again, the import is the same file.
    QCOMPARE(RegFile::formatRegedit4(*RegFile::exportKey(imported, book)),
             fixture(u"export4.reg"_s));
}

void TestRegFile::importOfUnicodeFile()
{
    const RegFile::Document document = parsed(fixture(u"unicode5.reg"_s));
    // An empty list means every line was understood, even though some sections are deletions or
    // under other roots and are only counted.
    QCOMPARE(document.invalidLines, QList<int>());
    QCOMPARE(document.deletions, 2);
    QCOMPARE(document.otherRoots, 1);

    Hive hive(m_path);
    QVERIFY(RegFile::merge(hive, document.sections).ok);
    const auto value = [&](const QString& key, const QString& name) {
        const std::optional<RegValue> found = hive.value(key, name);
        // A missing value reads as type 99 with no data, which no expected pair uses, so the
        // comparison shows it as absent.
        return found ? std::pair{found->type, found->data} : std::pair{quint32(99), QByteArray()};
    };
    using V = std::pair<quint32, QByteArray>;
    QCOMPARE(value(book, u"ItemsCount"_s), V(RegType::DWord, dword(1)));
    QCOMPARE(value(book, u"name0"_s), V(RegType::String, cp(u"Анна \"Ёлка\" C:\\dir")));
    QCOMPARE(value(book, u"operator0"_s), V(RegType::String, cp(u"БИЛАЙН")));
    // The expected bytes show the first letter of this value replaced by '?'.
    QCOMPARE(value(book, u"Greek"_s), V(RegType::String, QByteArray("?mega")));
    QCOMPARE(value(book, QString()), V(RegType::String, cp(u"по умолчанию")));
    const QString sub = book + u"\\Sub"_s;
    QCOMPARE(value(sub, u"Path"_s), V(RegType::ExpandString, QByteArray("%TEMP%")));
    QCOMPARE(value(sub, u"List"_s),
             V(RegType::MultiString, QByteArray("a\0", 2) + cp(u"П") + QByteArray(2, '\0')));
    QCOMPARE(value(sub, u"Raw"_s), V(RegType::Binary, QByteArray::fromHex("deadbeef")));
    // After the merge, neither Software\Other nor any subkey of the book other than Sub may exist.
    QVERIFY(!hive.keyExists(u"Software\\Other"_s));
    QCOMPARE(hive.subkeys(book), QStringList{u"Sub"_s});
}

void TestRegFile::valueLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint32>("type");
    QTest::addColumn<QByteArray>("data");

    // Valid rows give the expected name, type and data; bad rows give only a line that must be
    // listed as invalid.
    const auto row = [](const char* tag, const QByteArray& line, const QString& name, quint32 type,
                        const QByteArray& data) {
        QTest::newRow(tag) << line << true << name << type << data;
    };
    const auto bad = [](const char* tag, const QByteArray& line) {
        QTest::newRow(tag) << line << false << QString() << quint32(0) << QByteArray();
    };
    const QString x = u"x"_s;
    row("escapes", R"("x"="a\\b\"c")", x, RegType::String, R"(a\b"c)");
    row("escaped name", R"("a\"b\\c"="v")", uR"(a"b\c)"_s, RegType::String, "v");
    // An unknown escape drops the backslash and keeps the character.
    row("other escape keeps the character", R"("x"="a\qb")", x, RegType::String, "aqb");
    row("blanks around =", "\"x\" =\t\"v\"  ", x, RegType::String, "v");
    row("comment after data", R"("x"="v" ; note)", x, RegType::String, "v");
    // Bytes at or above 0x80 pass through as they are, without any conversion.
    row("1251 bytes kept", "\"x\"=\"\x98\xff\"", x, RegType::String, "\x98\xff");
    row("default value", R"(@="d")", QString(), RegType::String, "d");
    // Fewer than eight hex digits are accepted and padded to a full DWord.
    row("short dword", "\"x\"=dword:1", x, RegType::DWord, dword(1));
    row("upper-case dword", "\"x\"=dword:FFFFFFFE", x, RegType::DWord, dword(0xfffffffe));
    row("empty binary", "\"x\"=hex:", x, RegType::Binary, QByteArray());
    // One-digit bytes and blanks around commas are accepted: "1, 2 ,a" gives 01 02 0a.
    row("one-digit bytes", "\"x\"=hex:1, 2 ,a", x, RegType::Binary, "\x01\x02\x0a");
    // The trailing NUL of hex(2) data is dropped, so 41,42,00 stores "AB".
    row("expand string terminator dropped", "\"x\"=hex(2):41,42,00", x, RegType::ExpandString,
        "AB");
    // Missing terminators are added: 41,00,42 becomes A NUL B NUL.
    row("multi string terminator supplied", "\"x\"=hex(7):41,00,42", x, RegType::MultiString,
        QByteArray("A\0B\0", 4));
    // Any hex type number is kept as a raw type; b is 11.
    row("any type number", "\"x\"=hex(b):01,02", x, 11, "\x01\x02");
    // Nine digits can't fit in 32 bits, so the line is refused rather than truncated.
    bad("dword too long", "\"x\"=dword:123456789");
    bad("dword empty", "\"x\"=dword:");
    bad("dword junk", "\"x\"=dword:12z");
    bad("byte too big", "\"x\"=hex:100");
    bad("hex type with 0x", "\"x\"=hex(0x1):00");
    // An empty item between two commas makes the whole line invalid.
    bad("trailing comma and junk", "\"x\"=hex:01,,02");
    bad("text after string", R"("x"="v" w)");
    bad("unclosed name", R"("x="v")");
    // A \0 escape is refused, since string data can't hold a NUL through quoting.
    bad("escaped NUL", R"("x"="a\0")");
    bad("no equals sign", R"("x" "v")");
    bad("unknown type", "\"x\"=str:\"v\"");
}

void TestRegFile::valueLines()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, valid);
    const RegFile::Document document =
        parsed("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n" + line + "\r\n");
    QCOMPARE(document.sections.size(), 1);
    const QList<RegValue> values = document.sections[0].values;
    QCOMPARE(document.invalidLines, valid ? QList<int>() : QList<int>{4});
    QCOMPARE(values.size(), valid ? 1 : 0);
    if (!valid)
        return;
    QTEST(values[0].name, "name");
    QTEST(values[0].type, "type");
    QTEST(values[0].data, "data");
}

void TestRegFile::hexWrapping_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("expected");

    // Lists the bytes from..to-1 as two-digit lower-case hex joined by commas, the same form the
    // formatter writes.
    const auto bytes = [](int from, int to) {
        QByteArrayList list;
        for (int i = from; i < to; ++i)
            list.append(QByteArray::number(i, 16).rightJustified(2, '0'));
        return list.join(',');
    };
    // The comma that reaches column 77 ends the line; the last byte never gets a comma.
    QTest::newRow("fills the line exactly") << u"Blob"_s << 22 << "\"Blob\"=hex:" + bytes(0, 22);
    QTest::newRow("one byte over")
        << u"Blob"_s << 23 << "\"Blob\"=hex:" + bytes(0, 22) + ",\\\r\n  " + bytes(22, 23);
    QTest::newRow("comma past the column")
        << u"Blo"_s << 24 << "\"Blo\"=hex:" + bytes(0, 23) + ",\\\r\n  " + bytes(23, 24);
    QTest::newRow("default value")
        << QString() << 25 << "@=hex:" + bytes(0, 24) + ",\\\r\n  " + bytes(24, 25);
    QTest::newRow("name past the column")
        << QString(80, u'n') << 2 << "\"" + QByteArray(80, 'n') + "\"=hex:00,\\\r\n  01";
}

void TestRegFile::hexWrapping()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(QByteArray, expected);
    QByteArray data;
    for (int i = 0; i < size; ++i)
        data.append(char(i));
    // Formats a single section K holding one Binary value with bytes 0 to size-1.
    const QByteArray text = RegFile::formatRegedit4({{u"K"_s, {{name, RegType::Binary, data}}}});
    QCOMPARE(text, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n" + expected + "\r\n\r\n");
    // Parsing the wrapped text must rebuild the same bytes, joining the continuation lines.
    QCOMPARE(parsed(text).sections.value(0).values.value(0).data, data);
}

void TestRegFile::unquotableStringsRoundTrip_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("line");

    // Data a String can't carry in quotes is written as hex(1), with one terminating 00 added.
    QTest::newRow("line break") << QByteArray("a\r\nb")
                                << QByteArray("\"x\"=hex(1):61,0d,0a,62,00");
    QTest::newRow("lone LF") << QByteArray("\n") << QByteArray("\"x\"=hex(1):0a,00");
    // The data's own NUL stays, and the added terminator follows it: 61,00,00.
    QTest::newRow("NUL at the end") << QByteArray("a\0", 2) << QByteArray("\"x\"=hex(1):61,00,00");
    QTest::newRow("plain text stays quoted")
        << cp(u"\"Ё\" \\") << "\"x\"=\"\\\"" + cp(u"Ё") + "\\\" \\\\\"";
}

void TestRegFile::unquotableStringsRoundTrip()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, line);
    const QByteArray text = RegFile::formatRegedit4({{u"K"_s, {{u"x"_s, RegType::String, data}}}});
    // Element 3 is the value line, after the header, the blank line and the key; splitting on LF
    // leaves its CR at the end.
    QCOMPARE(text.split('\n').value(3), line + '\r');
    const RegFile::Document document = parsed(text);
    // The hex(1) form must read back as a String with the exact original data, with the added
    // terminator removed.
    QCOMPARE(document.skippedCount(), 0);
    const RegValue value = document.sections.value(0).values.value(0);
    QCOMPARE(value.type, RegType::String);
    QCOMPARE(value.data, data);
}

// Found by fuzzing: a name read from a "\r\n" escape was written with the line break itself, and
// the exported file no longer read.
void TestRegFile::valueNameWithLineBreaksRoundTrips()
{
    const RegFile::Document read = parsed("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n"
                                          "\"a\\r\\nb\\n\"=\"x\"\r\n");
    // The escapes \r and \n in a quoted name are read as the control characters themselves.
    QCOMPARE(read.sections.value(0).values.value(0).name, u"a\r\nb\n"_s);
    const QByteArray text = RegFile::formatRegedit4(read.sections);
    // Written back, the name's control characters must be escapes again, or the name would split
    // the line.
    QCOMPARE(text.split('\n').value(3), QByteArray("\"a\\r\\nb\\n\"=\"x\"\r"));
    const RegFile::Document again = parsed(text);
    QCOMPARE(again.skippedCount(), 0);
    QCOMPARE(again.sections.value(0).values.value(0).name, u"a\r\nb\n"_s);
}

void TestRegFile::unreadableFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");

    // Each row names a substring the refusal message must contain.
    const QString header = u"neither REGEDIT4"_s;
    QTest::newRow("wrong header") << fixture(u"wrong-header.reg"_s) << header;
    QTest::newRow("binary junk") << fixture(u"junk.reg"_s) << u"binary"_s;
    QTest::newRow("empty") << QByteArray() << header;
    // REGEDIT with no version is refused with the same header message.
    QTest::newRow("old REGEDIT") << QByteArray("REGEDIT\r\n[HKEY_CURRENT_USER\\K]\r\n") << header;
    // The header line must match exactly; a trailing blank is enough to refuse it.
    QTest::newRow("blank after header") << QByteArray("REGEDIT4 \r\n") << header;
    // A UTF-8 byte order mark before REGEDIT4 is not accepted as the header.
    QTest::newRow("UTF-8 byte order mark") << QByteArray("\xef\xbb\xbfREGEDIT4\r\n") << header;
    // The explicit length keeps the NUL inside the array; any NUL in 8-bit text marks the file as
    // binary.
    QTest::newRow("NUL inside") << QByteArray("REGEDIT4\r\n\"x\"=\"a\0b\"\r\n", 21) << u"binary"_s;
    // Nineteen bytes after a UTF-16 byte order mark can't be whole 16-bit units, so the file is
    // refused as UTF-16.
    QTest::newRow("odd UTF-16") << QByteArray("\xff\xfeR\0E\0G\0E\0D\0I\0T\0"
                                              "4\0\r",
                                              19)
                                << u"UTF-16"_s;
}

void TestRegFile::unreadableFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QString why;
    // parse must return nothing and set the reason.
    QVERIFY(!RegFile::parse(bytes, &why));
    QVERIFY2(why.contains(error), qPrintable(why));
}

void TestRegFile::invalidLinesSkippedAndCounted()
{
    const RegFile::Document document = parsed(fixture(u"invalid-lines.reg"_s));
    // Numbers count from 1 over the fixture's lines, in file order.
    QCOMPARE(document.invalidLines, (QList<int>{2, 6, 7, 8, 10, 11, 15, 16, 17, 18}));
    // Only the four good values are kept, all in the one Software\Test section.
    QCOMPARE(describe(document.sections),
             (QStringList{
                 u"[Software\\Test]"_s,
                 u"good1 1 "_s + QString::fromLatin1(cp(u"один").toHex(' ')),
                 u"good2 4 2a 00 00 00"_s,
                 u"good3 3 01 02 03 04"_s,
                 u"good4 1 "_s + QString::fromLatin1(QByteArray("still in Test").toHex(' ')),
             }));
}

void TestRegFile::mergeReplacesNamedValuesOnly()
{
    Hive hive(m_path);
    const QString key = u"Software\\Test"_s;
    hive.setValue(key, u"Name"_s, RegType::DWord, dword(7));
    hive.setValue(key, u"kept"_s, RegType::String, "old");
    hive.setValue(u"Software\\Other"_s, u"v"_s, RegType::String, "untouched");
    // The section names the key in other letter cases; it must merge into the existing
    // Software\Test and keep that spelling.
    const RegFile::Document document =
        parsed("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\software\\TEST]\r\n"
               "\"NAME\"=\"text now\"\r\n"
               "\"new\"=dword:00000001\r\n"
               "\r\n[HKEY_CURRENT_USER\\Software\\Made\\Deep]\r\n");
    const RegFile::MergeResult result = RegFile::merge(hive, document.sections);
    QVERIFY(result.ok);
    // Both values in the file are written: NAME replaces Name under the stored spelling and turns
    // it into a String, new is added, and kept is left alone.
    QCOMPARE(result.valuesWritten, 2);
    // Made and Made\Deep are created although the file gives them no values, and Software\Other
    // stays untouched.
    QCOMPARE(describe(hive), (QStringList{
                                 u"[Software]"_s,
                                 u"[Software\\Made]"_s,
                                 u"[Software\\Made\\Deep]"_s,
                                 u"[Software\\Other]"_s,
                                 u"v 1 75 6e 74 6f 75 63 68 65 64"_s,
                                 u"[Software\\Test]"_s,
                                 u"Name 1 74 65 78 74 20 6e 6f 77"_s,
                                 u"kept 1 6f 6c 64"_s,
                                 u"new 4 01 00 00 00"_s,
                             }));
}

void TestRegFile::mergeFilterAndInvalidKeys()
{
    Hive hive(m_path);
    const RegFile::Document document =
        parsed("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Orvanta\\ZVRK\\BOOK]\r\n"
               "\"ItemsCount\"=dword:00000000\r\n"
               "\r\n[HKEY_CURRENT_USER\\Software\\Elsewhere]\r\n\"v\"=\"x\"\r\n"
               "\r\n[HKEY_CURRENT_USER\\Software\\\\Orvanta\\ZVRK\\BOOK]\r\n\"v\"=\"x\"\r\n"
               "\r\n[HKEY_CURRENT_USER]\r\n\"v\"=\"x\"\r\n");
    QCOMPARE(document.sections.size(), 4);
    const RegFile::MergeResult result =
        RegFile::merge(hive, document.sections, [](const QString& key) {
            // The filter accepts the book, the key with an empty component and the bare root, but
            // not Elsewhere.
            return key.compare(book, Qt::CaseInsensitive) == 0 || key.contains(u"\\\\"_s) ||
                   key.isEmpty();
        });
    QVERIFY(result.ok);
    QCOMPARE(result.valuesWritten, 1);
    // Merge itself skips the two malformed keys the filter accepted; every skipped key, filtered
    // or not, is listed in file order, the bare root as an empty string.
    QCOMPARE(result.skippedKeys, (QStringList{u"Software\\Elsewhere"_s,
                                              u"Software\\\\Orvanta\\ZVRK\\BOOK"_s, QString()}));
    QCOMPARE(hive.values(book).size(), 1);
    QVERIFY(!hive.keyExists(u"Software\\Elsewhere"_s));
}

void TestRegFile::failedMergeChangesNothing()
{
    {
        // The scope closes this Hive before sqlite opens the same file to change it.
        Hive hive(m_path);
        hive.setValue(u"Software\\Test"_s, u"a"_s, RegType::String, "before");
    }
    // A hive that refuses one value, as a full disk or a broken file would refuse a write.
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(m_path).constData(), &db), SQLITE_OK);
    // The trigger aborts the insert of any row named refused into the hive's value table.
    const int rc = sqlite3_exec(db,
                                "CREATE TRIGGER refuse BEFORE INSERT ON hive_values "
                                "WHEN NEW.name = 'refused' BEGIN SELECT RAISE(ABORT, 'no'); END",
                                nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QCOMPARE(rc, SQLITE_OK);

    Hive hive(m_path);
    const QStringList before = describe(hive);
    const RegFile::Document document =
        parsed("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Test]\r\n\"a\"=\"after\"\r\n"
               "\"b\"=\"new\"\r\n\r\n[HKEY_CURRENT_USER\\Software\\Late]\r\n\"refused\"=\"x\"\r\n");
    const RegFile::MergeResult result = RegFile::merge(hive, document.sections);
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    // A failed merge reports no values written, and the hive must match its state before the
    // merge.
    QCOMPARE(result.valuesWritten, 0);
    QCOMPARE(describe(hive), before);
}

// A key or a value name given again, in any case, lands where its first line put it, with the
// data of its last line: what merging the lines one after the other leaves in the hive.
void TestRegFile::repeatedKeysAndNamesReadAsMerged()
{
    // The third section repeats the first key in other letter cases, with a new type for Name, a
    // new default value, Имя in upper case and one new value.
    const QByteArrayList sections{
        "[HKEY_CURRENT_USER\\Software\\Test]\r\n\"Name\"=\"first\"\r\n\"other\"=dword:1\r\n"
        "@=\"d1\"\r\n\"" +
            cp(u"Имя") + "\"=\"a\"\r\n",
        "[HKEY_CURRENT_USER\\Software\\Elsewhere]\r\n\"x\"=\"y\"\r\n",
        "[hkey_current_user\\SOFTWARE\\test]\r\n\"NAME\"=hex:01,02\r\n@=\"d2\"\r\n\"" + cp(u"ИМЯ") +
            "\"=\"b\"\r\n\"new\"=\"n\"\r\n",
    };
    const RegFile::Document document = parsed("REGEDIT4\r\n\r\n" + sections.join("\r\n"));
    QCOMPARE(document.skippedCount(), 0);
    // Software\Test keeps its first place and first spellings but takes the later data; new comes
    // after the values already there.
    QCOMPARE(describe(document.sections), (QStringList{
                                              u"[Software\\Test]"_s,
                                              u"Name 3 01 02"_s,
                                              u"other 4 01 00 00 00"_s,
                                              u" 1 64 32"_s,
                                              u"Имя 1 62"_s,
                                              u"new 1 6e"_s,
                                              u"[Software\\Elsewhere]"_s,
                                              u"x 1 79"_s,
                                          }));

    Hive oneByOne(m_path);
    for (const QByteArray& section : sections)
        QVERIFY(RegFile::merge(oneByOne, parsed("REGEDIT4\r\n\r\n" + section).sections).ok);
    Hive whole(m_dir->filePath(u"whole.sqlite"_s));
    QVERIFY(RegFile::merge(whole, document.sections).ok);
    QCOMPARE(describe(whole), describe(oneByOne));
}

// The worst a file within the size bound can be: millions of short lines, here four kinds over
// and over. They read into the two values they leave and a count of the lines not understood,
// not into a record each. One byte more and the file is refused.
void TestRegFile::fileAtTheSizeBoundReadsIntoWhatItsLinesLeave()
{
    // The head is 44 bytes over three lines, and each repeat is 36 bytes over four lines, so
    // repeats is how many whole repeats fit; line feeds alone end the lines.
    const QByteArray head = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Test]\n";
    const QByteArray lines = "@=hex:0\n\"n\"=dword:1\nnot understood\n\n";
    const qsizetype repeats = (RegFile::maxFileSize - head.size()) / lines.size();
    const QString path = m_dir->filePath(u"big.reg"_s);
    {
        QByteArray bytes = head + lines.repeated(repeats);
        // Pads with blank lines to exactly maxFileSize bytes, the largest size still read.
        bytes += QByteArray(RegFile::maxFileSize - bytes.size(), '\n');
        QVERIFY(writeFile(path, bytes));
    }
    QString error;
    const std::optional<RegFile::Document> document = RegFile::readFile(path, &error);
    QVERIFY2(document, qPrintable(error));
    QCOMPARE(describe(document->sections),
             (QStringList{u"[Software\\Test]"_s, u" 3 00"_s, u"n 4 01 00 00 00"_s}));
    // Every "not understood" line is counted, while invalidLines lists only the first
    // listedInvalidLines of them.
    QCOMPARE(document->invalidLineCount, repeats);
    QList<int> firstInvalid;
    for (int i = 0; i < RegFile::listedInvalidLines; ++i)
        firstInvalid.append(6 + 4 * i); // the third of the four lines, after three of the head
    QCOMPARE(document->invalidLines, firstInvalid);

    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    // One more byte makes the file maxFileSize+1 bytes long.
    QCOMPARE(file.write("\n"), 1);
    file.close();
    const ReadOutcome tooLarge = readOnItsOwn(path);
    QVERIFY(!tooLarge.read);
    QCOMPARE(tooLarge.refusal, RegFile::Refusal::TooLarge);
    QVERIFY2(tooLarge.error.contains(u"too large"_s), qPrintable(tooLarge.error));
}

void TestRegFile::keysAndValuesBound_data()
{
    QTest::addColumn<int>("keys");
    QTest::addColumn<int>("values"); // in the first key, each on `times` lines
    QTest::addColumn<int>("times");
    QTest::addColumn<bool>("read");

    // Keys and values are counted together against one bound.
    const int bound = int(RegFile::maxKeysAndValues);
    // One key and bound-1 values total exactly the bound, which is still read.
    QTest::newRow("at the bound") << 1 << bound - 1 << 1 << true;
    QTest::newRow("a value over") << 1 << bound << 1 << false;
    // Only key lines, one more than the bound.
    QTest::newRow("a key over") << bound + 1 << 0 << 1 << false;
    QTest::newRow("keys and values over") << bound / 2 << bound / 2 + 1 << 1 << false;
    // Each value written three times still counts once, so this stays at the bound.
    QTest::newRow("lines repeated count once") << 1 << bound - 1 << 3 << true;
}

void TestRegFile::keysAndValuesBound()
{
    QFETCH(int, keys);
    QFETCH(int, values);
    QFETCH(int, times);
    QFETCH(bool, read);
    // There is no blank line after the header; parsing accepts it.
    QByteArray bytes = "REGEDIT4\r\n[HKEY_CURRENT_USER\\K0]\r\n";
    for (int i = 0; i < values; ++i)
        bytes += ("\"v" + QByteArray::number(i) + "\"=\"\"\r\n").repeated(times);
    // K0 already opens the text, so the loop adds K1 to K(keys-1).
    for (int i = 1; i < keys; ++i)
        bytes += "[HKEY_CURRENT_USER\\K" + QByteArray::number(i) + "]\r\n";

    QString error;
    RegFile::Refusal refusal = RegFile::Refusal::None;
    const std::optional<RegFile::Document> document = RegFile::parse(bytes, &error, &refusal);
    QCOMPARE(bool(document), read);
    if (read) {
        QCOMPARE(document->sections.size(), keys);
        QCOMPARE(document->sections[0].values.size(), values);
        return;
    }
    // A refusal must name the bound in its message and report the matching Refusal.
    QCOMPARE(refusal, RegFile::Refusal::TooManyKeysAndValues);
    QCOMPARE(error, u"too many keys and values (more than %1)"_s.arg(RegFile::maxKeysAndValues));
}

// A FIFO waits for a writer and a device may never end: the reader refuses both, and a folder,
// at once and without reading.
void TestRegFile::onlyRegularFilesAreRead_data()
{
    QTest::addColumn<QString>("path");
    // Both FIFO rows read entries made in initTestCase.
    QTest::newRow("FIFO") << m_fifos.filePath(u"book.zvrk"_s);
    QTest::newRow("link to a FIFO") << m_fifos.filePath(u"link.zvrk"_s);
    // /dev/zero never ends, so only a refusal made before reading returns.
    QTest::newRow("endless device") << u"/dev/zero"_s;
    QTest::newRow("folder") << m_fifos.path();
}

void TestRegFile::onlyRegularFilesAreRead()
{
    QFETCH(QString, path);
    const ReadOutcome outcome = readOnItsOwn(path);
    QVERIFY(!outcome.read);
    QCOMPARE(outcome.refusal, RegFile::Refusal::NotRegularFile);
    // The message is exactly the path given, followed by the reason, with the link not resolved in
    // it.
    QCOMPARE(outcome.error, path + u" is not a regular file"_s);
}

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestRegFile)
#include "tst_regfile.moc"
