#include "rules/registry.h"

#include "cp1251.h"
#include "platform/hive.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// BookKey lies under SettingsKey; writeCreatesPathWithParents relies on this when it expects BOOK
// to be the only subkey of SettingsKey.
const QString SettingsKey = u"Software\\Orvanta\\ZVRK"_s;
const QString BookKey = u"Software\\Orvanta\\ZVRK\\BOOK"_s;

// Picks which reader a readsByStoredType row calls, and which writer a writesStoreRegistryTypes
// row calls.
enum class Read { String, Integer, Bool };

// The value's stored data as the registry would show it.
QByteArray hex(const char* digits)
{
    return QByteArray::fromHex(digits);
}

} // namespace

// Registers Read with the meta-type system, which QTest::addColumn<Read> and QFETCH need to carry
// it in rows.
Q_DECLARE_METATYPE(Read)

class TestRegistry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void readsByStoredType_data();
    void readsByStoredType();
    void missingKeyReadsDefaultsAndStaysAbsent();
    void writesStoreRegistryTypes_data();
    void writesStoreRegistryTypes();
    void writeCreatesPathWithParents();
    void writeReplacesValueOfOtherType();
    void keyAndValueNamesMatchCaseInsensitively();
    void writeToRefusedKeyDoesNothing();
    void otherConnectionsWriteSeenAtNextRead();

private:
    // Holds every hive file of the run; the directory is removed together with the test object.
    QTemporaryDir m_dir;
    QString m_path;
    // Counts opened hives so that each init picks an unused file name: hive1.sqlite, hive2.sqlite
    // and so on.
    int m_hives = 0;
};

void TestRegistry::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The first use opens the hive that the environment names.
    const QString first = m_dir.filePath(u"first.sqlite"_s);
    // The variable must be set before any registry call, since only the first use opens the hive
    // it names; the write below is that first use.
    qputenv("ZOVRIK_HIVE", QFile::encodeName(first));
    RegWriteInteger(SettingsKey, u"RBCOUNTER"_s, 1);
    QCOMPARE(Hive::current().path(), first);
    // A separate Hive on the same file, asked with a lower-case name, sees the value, so names
    // match regardless of case, and the integer 1 is stored as four little-endian bytes.
    QCOMPARE(Hive(first).value(SettingsKey, u"rbcounter"_s)->data, hex("01000000"));
}

void TestRegistry::init()
{
    // QtTest calls init before every data row as well as every test, so each row writes into an
    // empty hive.
    m_path = m_dir.filePath(u"hive%1.sqlite"_s.arg(++m_hives));
    Hive::openCurrent(m_path);
}

void TestRegistry::readsByStoredType_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<quint32>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<Read>("read");
    QTest::addColumn<QVariant>("expected");  // invalid: the read raises RegistryError

    // A default-constructed QVariant is invalid, which marks the rows whose read must throw.
    const QVariant raises;
    QTest::newRow("string") << true << RegType::String << cp(u"Прокси: Ёж") << Read::String
                            << QVariant(u"Прокси: Ёж"_s);
    QTest::newRow("expandable string") << true << RegType::ExpandString << QByteArray("%TEMP%")
                                       << Read::String << QVariant(u"%TEMP%"_s);
    // The data holds a zero byte in third place, and the read stops there, giving "ab" and
    // dropping the byte after it.
    QTest::newRow("string ends at terminator") << true << RegType::String << hex("61620063")
                                               << Read::String << QVariant(u"ab"_s);
    QTest::newRow("empty string") << true << RegType::String << QByteArray() << Read::String
                                  << QVariant(QString());
    // Empty data of a non-string type reads as an empty string, while the non-empty DWORD and
    // binary rows below raise.
    QTest::newRow("empty DWORD as string") << true << RegType::DWord << QByteArray()
                                           << Read::String << QVariant(QString());
    QTest::newRow("empty binary as string") << true << RegType::Binary << QByteArray()
                                            << Read::String << QVariant(QString());
    QTest::newRow("DWORD as string") << true << RegType::DWord << hex("03000000") << Read::String
                                     << raises;
    QTest::newRow("binary as string") << true << RegType::Binary << QByteArray("ab")
                                      << Read::String << raises;
    QTest::newRow("missing value as string") << false << RegType::None << QByteArray()
                                             << Read::String << QVariant(QString());

    // DWORD data is little-endian and read as signed, so f9ffffff gives -7.
    QTest::newRow("negative integer") << true << RegType::DWord << hex("f9ffffff")
                                      << Read::Integer << QVariant(-7);
    // Data shorter than four bytes gets zero high bytes: ffff gives 65535, not -1.
    QTest::newRow("short DWORD is zero-extended") << true << RegType::DWord << hex("ffff")
                                                  << Read::Integer << QVariant(65535);
    QTest::newRow("empty DWORD") << true << RegType::DWord << QByteArray() << Read::Integer
                                 << QVariant(0);
    // Integer and bool reads never parse text; any string value raises, even an empty one.
    QTest::newRow("string \"3\" as integer") << true << RegType::String << QByteArray("3")
                                             << Read::Integer << raises;
    QTest::newRow("empty string as integer") << true << RegType::String << QByteArray()
                                             << Read::Integer << raises;
    QTest::newRow("binary of four bytes as integer") << true << RegType::Binary << hex("03000000")
                                                     << Read::Integer << raises;
    // A raw type number of 5 is refused, although its four bytes alone would form a valid integer.
    QTest::newRow("big-endian DWORD as integer") << true << quint32(5) << hex("00000003")
                                                 << Read::Integer << raises;
    QTest::newRow("DWORD of eight bytes") << true << RegType::DWord << hex("0300000000000000")
                                          << Read::Integer << raises;
    QTest::newRow("missing value as integer") << false << RegType::None << QByteArray()
                                              << Read::Integer << QVariant(0);

    QTest::newRow("bool of 5") << true << RegType::DWord << hex("05000000") << Read::Bool
                               << QVariant(true);
    // Any non-zero DWORD reads as true; 00000100 is 65536, whose only set bit lies in the third
    // byte.
    QTest::newRow("bool of a high byte") << true << RegType::DWord << hex("00000100")
                                         << Read::Bool << QVariant(true);
    QTest::newRow("bool of 0") << true << RegType::DWord << hex("00000000") << Read::Bool
                               << QVariant(false);
    QTest::newRow("string \"1\" as bool") << true << RegType::String << QByteArray("1")
                                          << Read::Bool << raises;
    QTest::newRow("bool of eight bytes") << true << RegType::DWord << hex("0100000000000000")
                                         << Read::Bool << raises;
    QTest::newRow("missing value as bool") << false << RegType::None << QByteArray() << Read::Bool
                                           << QVariant(false);
}

void TestRegistry::readsByStoredType()
{
    QFETCH(bool, present);
    QFETCH(quint32, type);
    QFETCH(QByteArray, data);
    QFETCH(Read, read);
    QFETCH(QVariant, expected);

    // Writing a second value makes the key exist in every row, so the "missing value" rows test an
    // absent value in a present key; an absent key is covered by
    // missingKeyReadsDefaultsAndStaysAbsent.
    Hive::current().setValue(SettingsKey, u"other"_s, RegType::DWord, hex("01000000"));
    if (present)
        QVERIFY(Hive::current().setValue(SettingsKey, u"value"_s, type, data));

    const auto readIt = [read]() -> QVariant {
        switch (read) {
        case Read::String:
            return RegReadString(SettingsKey, u"value"_s);
        case Read::Integer:
            return RegReadInteger(SettingsKey, u"value"_s);
        case Read::Bool:
            return RegReadBool(SettingsKey, u"value"_s);
        }
        return {};
    };
    if (!expected.isValid()) {
        QVERIFY_THROWS_EXCEPTION(RegistryError, readIt());
    } else {
        const QVariant result = readIt();
        // Comparing type ids first makes a row fail when a reader returns another type, even where
        // QVariant would still call the values equal.
        QCOMPARE(result.typeId(), expected.typeId());
        QCOMPARE(result, expected);
    }
    // A read never changes what is stored.
    const std::optional<RegValue> after = Hive::current().value(SettingsKey, u"value"_s);
    // Neither failing nor succeeding reads may add, remove or rewrite the value.
    QCOMPARE(after.has_value(), present);
    if (present)
        QCOMPARE(after->data, data);
}

void TestRegistry::missingKeyReadsDefaultsAndStaysAbsent()
{
    QCOMPARE(RegReadString(BookKey, u"Name1"_s), QString());
    QCOMPARE(RegReadInteger(BookKey, u"ItemsCount"_s), 0);
    QCOMPARE(RegReadBool(BookKey, u"Flag"_s), false);
    // A path with an empty segment still reads as the default rather than raising.
    QCOMPARE(RegReadString(u"a\\\\b"_s, u"x"_s), QString());
    // None of the reads above created any key, not even the top one.
    QVERIFY(!Hive::current().keyExists(u"Software"_s));
}

void TestRegistry::writesStoreRegistryTypes_data()
{
    QTest::addColumn<Read>("kind");
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<quint32>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QVariant>("readBack");

    QTest::newRow("Russian text") << Read::String << QVariant(u"Иванов Пётр"_s) << RegType::String
                                  << cp(u"Иванов Пётр") << QVariant(u"Иванов Пётр"_s);
    // Characters that code page 1251 lacks are stored as '?', and the read returns '?', not the
    // original character.
    QTest::newRow("text outside 1251") << Read::String << QVariant(u"a日b"_s) << RegType::String
                                       << QByteArray("a?b") << QVariant(u"a?b"_s);
    // Empty text still creates a value of string type with no bytes.
    QTest::newRow("empty text") << Read::String << QVariant(QString()) << RegType::String
                                << QByteArray() << QVariant(QString());
    QTest::newRow("negative integer") << Read::Integer << QVariant(-2) << RegType::DWord
                                      << hex("feffffff") << QVariant(-2);
    // Integers are stored least significant byte first: 0x12345678 becomes 78 56 34 12.
    QTest::newRow("integer byte order") << Read::Integer << QVariant(0x12345678) << RegType::DWord
                                        << hex("78563412") << QVariant(0x12345678);
    QTest::newRow("true") << Read::Bool << QVariant(true) << RegType::DWord << hex("01000000")
                          << QVariant(true);
    QTest::newRow("false") << Read::Bool << QVariant(false) << RegType::DWord << hex("00000000")
                           << QVariant(false);
}

void TestRegistry::writesStoreRegistryTypes()
{
    QFETCH(Read, kind);
    QFETCH(QVariant, written);
    QFETCH(quint32, type);
    QFETCH(QByteArray, data);
    QFETCH(QVariant, readBack);

    const QString name = u"value"_s;
    switch (kind) {
    case Read::String:
        RegWriteString(SettingsKey, name, written.toString());
        QCOMPARE(RegReadString(SettingsKey, name), readBack.toString());
        break;
    case Read::Integer:
        RegWriteInteger(SettingsKey, name, written.toInt());
        QCOMPARE(RegReadInteger(SettingsKey, name), readBack.toInt());
        break;
    case Read::Bool:
        RegWriteBool(SettingsKey, name, written.toBool());
        QCOMPARE(RegReadBool(SettingsKey, name), readBack.toBool());
        break;
    }
    // Besides the round trip, the stored type and bytes are checked, since a reader and writer
    // that agree with each other could still share a wrong layout.
    const std::optional<RegValue> stored = Hive::current().value(SettingsKey, name);
    QVERIFY(stored.has_value());
    QCOMPARE(stored->type, type);
    QCOMPARE(stored->data, data);
}

void TestRegistry::writeCreatesPathWithParents()
{
    RegWriteInteger(BookKey, u"ItemsCount"_s, 2);
    Hive& hive = Hive::current();
    // Writing to a deep key creates each missing parent key but gives those parents no values.
    QVERIFY(hive.keyExists(u"Software"_s));
    QVERIFY(hive.keyExists(u"Software\\Orvanta"_s));
    QCOMPARE(hive.subkeys(SettingsKey), QStringList{u"BOOK"_s});
    QVERIFY(hive.values(SettingsKey).isEmpty());
    QCOMPARE(RegReadInteger(BookKey, u"ItemsCount"_s), 2);
}

void TestRegistry::writeReplacesValueOfOtherType()
{
    RegWriteInteger(SettingsKey, u"proxyport"_s, 3128);
    // A name that differs only in case addresses the same value, so this write replaces the DWORD
    // with a string and the integer read below raises.
    RegWriteString(SettingsKey, u"ProxyPort"_s, u"три"_s);
    QCOMPARE(RegReadString(SettingsKey, u"proxyport"_s), u"три"_s);
    QVERIFY_THROWS_EXCEPTION(RegistryError, RegReadInteger(SettingsKey, u"proxyport"_s));

    // Bool writes store a DWORD, so afterwards the value reads as a bool and a string read raises.
    RegWriteBool(SettingsKey, u"PROXYPORT"_s, true);
    QVERIFY(RegReadBool(SettingsKey, u"proxyport"_s));
    QVERIFY_THROWS_EXCEPTION(RegistryError, RegReadString(SettingsKey, u"proxyport"_s));

    const QList<RegValue> values = Hive::current().values(SettingsKey);
    // Three writes under three spellings leave one value, still named in the spelling of the first
    // write.
    QCOMPARE(values.size(), 1);
    QCOMPARE(values[0].name, u"proxyport"_s);
}

void TestRegistry::keyAndValueNamesMatchCaseInsensitively()
{
    RegWriteString(SettingsKey, u"proxyaddr"_s, u"proxy.example.ru"_s);
    RegWriteInteger(BookKey, u"Имя1"_s, 11);
    QCOMPARE(RegReadString(u"SOFTWARE\\orvanta\\zvrk"_s, u"ProxyAddr"_s), u"proxy.example.ru"_s);
    QCOMPARE(RegReadInteger(u"software\\ORVANTA\\Zvrk\\book"_s, u"ИМЯ1"_s), 11);
    // A write through an all upper-case path updates the existing value instead of adding a key
    // beside it.
    RegWriteInteger(u"SOFTWARE\\ORVANTA\\ZVRK\\BOOK"_s, u"имя1"_s, 12);
    QCOMPARE(RegReadInteger(BookKey, u"Имя1"_s), 12);
    // The key keeps the spelling it was created with, whatever spelling is used to look it up.
    QCOMPARE(Hive::current().storedKeyPath(u"SOFTWARE\\ORVANTA\\ZVRK\\BOOK"_s), BookKey);
}

void TestRegistry::writeToRefusedKeyDoesNothing()
{
    // Paths with an empty segment, a segment of 256 characters, or no text at all are refused
    // without throwing, since an exception here would fail the test; nothing is created.
    RegWriteString(u"Software\\\\ZVRK"_s, u"x"_s, u"y"_s);
    RegWriteInteger(u"Software\\"_s + QString(256, u'k'), u"x"_s, 1);
    RegWriteBool(QString(), u"x"_s, true);
    QVERIFY(!Hive::current().keyExists(u"Software"_s));
}

void TestRegistry::otherConnectionsWriteSeenAtNextRead()
{
    QCOMPARE(RegReadString(BookKey, u"BookLastNameSelect"_s), QString());
    // A second connection to the same file; the registry's own connection sees each of its writes
    // at the next read, with no reopen.
    Hive other(m_path);
    other.setValue(BookKey, u"BookLastNameSelect"_s, RegType::String, cp(u"Анна"));
    QCOMPARE(RegReadString(BookKey, u"BookLastNameSelect"_s), u"Анна"_s);
    other.setValue(BookKey, u"BookLastNameSelect"_s, RegType::String, cp(u"Борис"));
    QCOMPARE(RegReadString(BookKey, u"BookLastNameSelect"_s), u"Борис"_s);
}

QTEST_GUILESS_MAIN(TestRegistry)

#include "tst_registry.moc"
