/*
 * Checks the gateway catalogue as a table: lookup by operator and region index, lookup by name,
 * each row's addresses, the numbered list texts for choosing an operator and region, and each
 * gateway's test of a phone number. Data-driven slots pair a _data method that adds rows with a
 * slot of the same name that reads one row at a time through QFETCH, so each table's columns must
 * match the QFETCH order. Where identity matters, the checks compare row pointers rather than
 * copies, so both lookups must return the very same catalogue row.
 */
#include "rules/catalogue.h"

#include <QSet>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

class CatalogueTest : public QObject
{
    Q_OBJECT
private slots:
    void numberTests_data();
    void numberTests();
    void keysWithoutGateway_data();
    void keysWithoutGateway();
    void rowsAreConsistent();
    void listItems();
    void names();
    void findByName_data();
    void findByName();
};

void CatalogueTest::numberTests_data()
{
    // Region -1 is the key part for an operator whose gateway has no region; accepted is the
    // expected result of acceptsNumber for that gateway and number.
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("region");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("accepted");
    // Each row name becomes a QtTest row tag and must be unique in this table; Latin-1 conversion
    // is enough because every number here is ASCII.
    const auto row = [](const char* name, int op, int region, const char* number, bool accepted) {
        QTest::newRow(name) << op << region << QString::fromLatin1(number) << accepted;
    };
    // The same number, 9221234567, passes at operator 2 regions 4 and 5 but fails at region 1, so
    // each region's gateway tests the number against its own codes.
    row("922 Volga: first two found", 2, 4, "9221234567", true);
    row("931 Volga", 2, 4, "9311234567", true);
    row("942 Volga", 2, 4, "9421234567", false);
    row("922 Urals", 2, 5, "9221234567", true);
    row("922 Centre", 2, 1, "9221234567", false);
    row("920 Centre", 2, 1, "9201234567", true);
    row("812 MTS", 0, -1, "8121234567", true);
    row("987 MTS, last code", 0, -1, "9871234567", true);
    // The checked characters need not be digits: here a dot among the leading characters still
    // matches, and a later row shows a gateway accepting ten letters.
    row("12. MTS: found across a dot", 0, -1, "12.4567890", true);
    row("900 MTS", 0, -1, "9001234567", false);
    row("812 North-West", 2, 2, "8121234567", true);
    row("812 TELE2", 3, -1, "8121234567", false);
    row("905 TELE2", 3, -1, "9051234567", true);
    row("BeeLine any ten characters", 1, -1, "abcdefghij", true);
    row("928 North Caucasus", 2, 3, "9281234567", true);
    row("city code North Caucasus", 2, 3, "8652123456", false);
    row("495 Moscow", 2, 0, "4951234567", true);
    row("923 Siberia", 2, 6, "9231234567", true);
    row("924 Siberia", 2, 6, "9241234567", false);
    row("924 Far East", 2, 7, "9241234567", true);
}

void CatalogueTest::numberTests()
{
    QFETCH(int, op);
    QFETCH(int, region);
    QFETCH(QString, number);
    QFETCH(bool, accepted);
    // findGateway gives a pointer into the catalogue or null; QVERIFY ends the row before a null
    // pointer would be dereferenced.
    const Gateway* gateway = findGateway(op, region);
    QVERIFY(gateway);
    QCOMPARE(gateway->acceptsNumber(number), accepted);
}

void CatalogueTest::keysWithoutGateway_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("region");
    // Each key has no row: operator -1, operator 2 without a region although its rows all carry
    // one, region 8 one past the eight regions, and operator 4 one past the four operators.
    QTest::newRow("no operator") << -1 << -1;
    QTest::newRow("MegaFon without region") << 2 << -1;
    QTest::newRow("region past the list") << 2 << 8;
    QTest::newRow("operator past the list") << 4 << -1;
}

void CatalogueTest::keysWithoutGateway()
{
    QFETCH(int, op);
    QFETCH(int, region);
    QCOMPARE(findGateway(op, region), nullptr);
}

// A row's zone-map entry, start page and absolute captcha pattern all name the same host.
// Every gateway's addresses and trusted-zone key, as the operators' sites have them.
void CatalogueTest::rowsAreConsistent()
{
    // Each expected zone key below is only the part under this Windows registry path; the check
    // prepends the path, so zoneMapKey must return the full key.
    const QString zones =
        u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap\\Domains\\"_s;
    // name, start page, captcha pattern, zone key under `zones`
    const QList<QStringList> expected{
        {u"mts"_s, u"http://sms.mtsnet.ru/"_s, u"http://sms.mtsnet.ru/pic.aspx"_s,
         u"mtsnet.ru\\sms"_s},
        {u"beeline"_s, u"http://www.beelinegsm.ru/portal/comm/send_sms/simple_send_sms.sms"_s,
         u"/send/confirm_code/"_s, u"beelinegsm.ru\\www"_s},
        {u"megafon-moscow"_s, u"http://sms.megafonmoscow.ru/"_s, u"/captcha/"_s,
         u"megafonmoscow.ru\\sms"_s},
        {u"megafon-centre"_s, u"http://www.megafoncenter.ru/center/sms_gate/"_s,
         u"http://www.megafoncenter.ru/info.php"_s, u"megafoncenter.ru\\www"_s},
        {u"megafon-northwest"_s, u"http://www.megafonnw.ru/info/rus/sms"_s, u"/smspic"_s,
         u"megafonnw.ru\\www"_s},
        {u"megafon-caucasus"_s, u"http://sms.megafonkavkaz.ru/sms"_s, u"/svg-images/"_s,
         u"megafonkavkaz.ru\\sms"_s},
        {u"megafon-volga"_s, u"http://www.megafonvolga.ru/sms/"_s, u"/sms_code.php"_s,
         u"megafonvolga.ru\\www"_s},
        {u"megafon-ural"_s, u"http://www.megafonural.ru/sms/"_s, u"/sms.gif"_s,
         u"megafonural.ru\\www"_s},
        {u"megafon-siberia"_s, u"http://megafonsib.ru/sendsms/"_s, u"/antirobot/"_s,
         u"megafonsib.ru"_s},
        {u"megafon-fareast"_s, u"http://www.megafondv.ru/prim/sms/"_s, u"/sms/code/"_s,
         u"megafondv.ru\\www"_s},
        {u"tele2"_s, u"http://tele2sms.ru/956/Article.aspx"_s,
         u"http://tele2sms.ru/controls/ImageCode.aspx"_s, u"tele2sms.ru"_s},
    };
    // Comparing sizes first keeps the index loop from reading past either list.
    QCOMPARE(GatewayCatalogue().size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const Gateway& row = GatewayCatalogue()[i];
        // Looking a row up by its own indices must give back that same row, so no two rows may
        // share an operator and region pair.
        QCOMPARE(findGateway(row.operatorIndex, row.regionIndex), &row);
        // Captcha patterns that start with a slash are expected exactly as written, while absolute
        // ones name the same host as the start page.
        QCOMPARE(
            (QStringList{row.name, row.startPage(), row.captchaPattern(), row.zoneMapKey()}),
            (QStringList{expected[i][0], expected[i][1], expected[i][2], zones + expected[i][3]}));
        // Every start page in the table uses http, so every row's zone-map scheme must be http.
        QCOMPARE(row.zoneMapScheme(), u"http"_s);
        QVERIFY2(row.host().contains(u'.'), "the engine proxies dotted host names only");
    }
}

void CatalogueTest::listItems()
{
    // List items are numbered from 1 while operator indices start at 0, so item 1 is operator
    // index 0.
    QCOMPARE(operatorListItems(), (QStringList{QStringLiteral("1. МТС"), QStringLiteral("2. БИЛАЙН"),
                                               QStringLiteral("3. МЕГАФОН"), QStringLiteral("4. TELE2")}));
    // An operator without regions gives an empty region list.
    QCOMPARE(regionListItems(Operator::Mts), QStringList());
    QCOMPARE(firstOperatorWithRegions(), Operator::Megafon);
    const QStringList regions = regionListItems(Operator::Megafon);
    // Eight items for regions 0 to 7, matching the region-8 key that finds no gateway.
    QCOMPARE(regions.size(), 8);
    QCOMPARE(regions.first(), QStringLiteral("1. Московский регион"));
    QCOMPARE(regions.last(), QStringLiteral("8. Дальневосточный регион"));
}

// One scheme, in catalogue order: the operator, for MegaFon a dash and the region in one word.
void CatalogueTest::names()
{
    QStringList names;
    // The loop walks the rows in catalogue order, the same order the row checks index.
    for (const Gateway& row : GatewayCatalogue())
        names << row.name;
    QCOMPARE(names, (QStringList{u"mts"_s, u"beeline"_s, u"megafon-moscow"_s, u"megafon-centre"_s,
                                 u"megafon-northwest"_s, u"megafon-caucasus"_s, u"megafon-volga"_s,
                                 u"megafon-ural"_s, u"megafon-siberia"_s, u"megafon-fareast"_s,
                                 u"tele2"_s}));
}

void CatalogueTest::findByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("op"); // -1: no gateway
    QTest::addColumn<int>("region");
    QTest::newRow("operator") << u"tele2"_s << 3 << -1;
    QTest::newRow("region") << u"megafon-ural"_s << 2 << 5;
    // Letter case is ignored, but the rows after this show no trimming of spaces, no prefix match
    // and no match on an operator's list text.
    QTest::newRow("letter case ignored") << u"MegaFon-FarEast"_s << 2 << 7;
    QTest::newRow("MegaFon alone") << u"megafon"_s << -1 << -1;
    QTest::newRow("part of a name") << u"megafon-"_s << -1 << -1;
    QTest::newRow("spaces around") << u" mts"_s << -1 << -1;
    QTest::newRow("empty") << QString() << -1 << -1;
    QTest::newRow("list item") << u"1. МТС"_s << -1 << -1;
}

void CatalogueTest::findByName()
{
    QFETCH(QString, name);
    QFETCH(int, op);
    QFETCH(int, region);
    // An op of -1 expects null; otherwise the expected pointer comes from the key lookup, so both
    // lookups must agree on the same row.
    QCOMPARE(findGatewayByName(name), op < 0 ? nullptr : findGateway(op, region));
}

// Runs the slots with a non-GUI application object.
QTEST_GUILESS_MAIN(CatalogueTest)
#include "tst_catalogue.moc"
