/*
 * Tests the byte-string helpers that work on code page 1251 text: Russian upper and lower casing,
 * transliteration to Latin, removal of spaces, conversion between bytes and hex, and the text
 * scrambling pair. cp() turns the Unicode literals into the byte rows that the functions take.
 */
#include "cp1251.h"
#include "rules/textutil.h"

#include <QTest>

class TextUtilTest : public QObject
{
    Q_OBJECT
private slots:
    void casing_data();
    void casing();
    void casing_changesOnlyItsRanges();
    void translit_data();
    void translit();
    void deleteSpaces_data();
    void deleteSpaces();
    // Each byte becomes two upper-case hex digits, so 0xFF gives "FF".
    void bytesToHex() { QCOMPARE(BytesToHex("abc\xFF"), QByteArray("616263FF")); }
    void hexToBytes_data();
    void hexToBytes();
    void scrambling_data();
    void scrambling();
};

void TextUtilTest::casing_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("upper");
    QTest::addColumn<QByteArray>("lower");
    // ё and Ё lie outside both casing ranges, so neither function changes them.
    QTest::newRow("yo is never changed") << cp(u"ёлка") << cp(u"ёЛКА") << cp(u"ёлка");
    QTest::newRow("capital Yo neither") << cp(u"ЁЛКА") << cp(u"ЁЛКА") << cp(u"Ёлка");
    QTest::newRow("latin and cyrillic") << cp(u"Abz Яя") << cp(u"ABZ ЯЯ") << cp(u"abz яя");
    // The length argument keeps the zero byte, which both functions pass through and then carry on
    // after.
    QTest::newRow("zero byte kept") << QByteArray("a\0b", 3) << QByteArray("A\0B", 3)
                                    << QByteArray("a\0b", 3);
    QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray();
}

void TextUtilTest::casing()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, upper);
    QFETCH(QByteArray, lower);
    QCOMPARE(UpperCaseRu(text), upper);
    QCOMPARE(LowerCaseRu(text), lower);
}

// Every byte outside a-z / а-я (upper) and A-Z / А-Я (lower) stays as it is.
void TextUtilTest::casing_changesOnlyItsRanges()
{
    // All 256 byte values are tried. Upper casing lowers a-z and 0xE0-0xFF by 0x20, and lower
    // casing raises A-Z and 0xC0-0xDF by 0x20; for instance, 0x61 becomes 0x41.
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, static_cast<char>(b));
        const bool upperChanges = (b >= 0x61 && b <= 0x7A) || b >= 0xE0;
        const bool lowerChanges = (b >= 0x41 && b <= 0x5A) || (b >= 0xC0 && b <= 0xDF);
        // The quint8 casts compare bytes as 0 to 255, since char may be signed.
        QCOMPARE(quint8(UpperCaseRu(one)[0]), quint8(upperChanges ? b - 0x20 : b));
        QCOMPARE(quint8(LowerCaseRu(one)[0]), quint8(lowerChanges ? b + 0x20 : b));
    }
}

void TextUtilTest::translit_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    // A capital letter gives its whole Latin entry in capitals, so Щ becomes "SCH", not "Sch".
    QTest::newRow("capital of a three-letter entry") << cp(u"Щука") << QByteArray("SCHuka");
    // The expected text goes through cp() because ё passes through as its own byte.
    QTest::newRow("yo passes unchanged") << cp(u"Жёлтый") << cp(u"ZHёltyiy");
    QTest::newRow("hard sign") << cp(u"объявление") << QByteArray("ob\"yavlenie");
    // Capital hard and soft signs give the same marks as the small ones.
    QTest::newRow("capital signs stay marks") << cp(u"ЪЬ") << QByteArray("\"'");
    QTest::newRow("whole alphabet")
        << cp(u"абвгдежзийклмнопрстуфхцчшщъыьэюя")
        << QByteArray("abvgdezhziyklmnoprstufhcchshsch\"yi'yeyuya");
    QTest::newRow("capital pairs") << cp(u"ЖЧШЫЭЮЯ") << QByteArray("ZHCHSHYIYEYUYA");
    QTest::newRow("no cyrillic unchanged") << QByteArray("Hello, 2 lines\r\nok!")
                                           << QByteArray("Hello, 2 lines\r\nok!");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TextUtilTest::translit()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(Translit(text), expected);
}

void TextUtilTest::deleteSpaces_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    // Only the plain space byte is removed.
    QTest::newRow("number in groups") << QByteArray(" +7 916 123 45 67 ") << QByteArray("+79161234567");
    QTest::newRow("spaces only") << QByteArray("    ") << QByteArray();
    QTest::newRow("tab, line break, no-break space stay")
        << QByteArray("a\tb\r\nc\xA0 d") << QByteArray("a\tb\r\nc\xA0" "d");
}

void TextUtilTest::deleteSpaces()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(DeleteSpaces(text), expected);
}

void TextUtilTest::hexToBytes_data()
{
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain") << QByteArray("616263") << QByteArray("abc");
    // Only 0-9 and A-F count as digits, and any other character, such as a lower-case a or a G,
    // reads as 0: "4a" gives 0x40 and "G1" gives 0x01.
    QTest::newRow("lower-case digit reads as 0") << QByteArray("4a") << QByteArray("\x40");
    // An odd length gets a leading 0, so "ABC" is read as "0ABC".
    QTest::newRow("odd length padded in front") << QByteArray("ABC") << QByteArray("\x0A\xBC");
    QTest::newRow("invalid character reads as 0") << QByteArray("G1") << QByteArray("\x01");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TextUtilTest::hexToBytes()
{
    QFETCH(QByteArray, hex);
    QFETCH(QByteArray, bytes);
    QCOMPARE(HexToBytes(hex), bytes);
}

void TextUtilTest::scrambling_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("latin") << QByteArray("abc");
    QTest::newRow("cyrillic and zero byte") << cp(u"пароль") + QByteArray(1, '\0');
    QTest::newRow("the scramble byte itself") << QByteArray(2, static_cast<char>(ScrambleByte));
}

void TextUtilTest::scrambling()
{
    QFETCH(QByteArray, text);
    const QByteArray encoded = EncodeText(text);
    // Each byte encodes to exactly two upper-case hex digits, so the length doubles.
    QCOMPARE(encoded.size(), text.size() * 2);
    for (const char c : encoded)
        QVERIFY2(QByteArray("0123456789ABCDEF").contains(c), encoded.constData());
    QCOMPARE(DecodeText(encoded), text);
    // A first byte equal to ScrambleByte encodes as "00".
    if (text.startsWith(static_cast<char>(ScrambleByte)))
        QVERIFY(encoded.startsWith("00"));
}

QTEST_GUILESS_MAIN(TextUtilTest)
#include "tst_textutil.moc"
