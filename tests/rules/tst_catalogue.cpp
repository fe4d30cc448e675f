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
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("region");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("accepted");
    const auto row = [](const char* name, int op, int region, const char* number, bool accepted) {
        QTest::newRow(name) << op << region << QString::fromLatin1(number) << accepted;
    };
    row("922 Volga: first two found", 2, 4, "9221234567", true);
    row("931 Volga", 2, 4, "9311234567", true);
    row("942 Volga", 2, 4, "9421234567", false);
    row("922 Urals", 2, 5, "9221234567", true);
    row("922 Centre", 2, 1, "9221234567", false);
    row("920 Centre", 2, 1, "9201234567", true);
    row("812 MTS", 0, -1, "8121234567", true);
    row("987 MTS, last code", 0, -1, "9871234567", true);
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
    const Gateway* gateway = findGateway(op, region);
    QVERIFY(gateway);
    QCOMPARE(gateway->acceptsNumber(number), accepted);
}

void CatalogueTest::keysWithoutGateway_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("region");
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
void CatalogueTest::rowsAreConsistent()
{
    QSet<QString> zoneKeys;
    for (const Gateway& row : GatewayCatalogue()) {
        QCOMPARE(findGateway(row.operatorIndex, row.regionIndex), &row);
        const QUrl start(row.startPage());
        QVERIFY(start.isValid());
        QCOMPARE(start.scheme(), QStringLiteral("http"));
        QCOMPARE(start.host(), row.host());
        QVERIFY2(row.host().endsWith(QString::fromUtf16(row.domain)), qPrintable(row.host()));
        QVERIFY2(row.host().contains(u'.'), "the engine proxies dotted host names only");
        if (row.captchaAbsolute)
            QVERIFY(row.captchaPattern().startsWith(QStringLiteral("http://") + row.host() + u'/'));
        const QString zoneKey = row.zoneMapKey();
        QVERIFY(zoneKey.startsWith(QStringLiteral(
            "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap\\Domains\\")));
        const QStringList hostParts = row.host().split(u'.');
        const QString tail = zoneKey.section(u'\\', 7);
        QCOMPARE(tail, hostParts.size() > 2 ? QString::fromUtf16(row.domain) + u'\\' + hostParts[0]
                                            : QString::fromUtf16(row.domain));
        zoneKeys.insert(zoneKey.toUpper());
    }
    QCOMPARE(zoneKeys.size(), 11);
}

void CatalogueTest::listItems()
{
    QCOMPARE(operatorListItems(), (QStringList{QStringLiteral("1. МТС"), QStringLiteral("2. БИЛАЙН"),
                                               QStringLiteral("3. МЕГАФОН"), QStringLiteral("4. TELE2")}));
    const QStringList regions = regionListItems();
    QCOMPARE(regions.size(), 8);
    QCOMPARE(regions.first(), QStringLiteral("1. Московский регион"));
    QCOMPARE(regions.last(), QStringLiteral("8. Дальневосточный регион"));
}

// One scheme, in catalogue order: the operator, for MegaFon a dash and the region in one word.
void CatalogueTest::names()
{
    QStringList names;
    for (const Gateway& row : GatewayCatalogue())
        names << QString::fromUtf16(row.name);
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
    QCOMPARE(findGatewayByName(name), op < 0 ? nullptr : findGateway(op, region));
}

QTEST_GUILESS_MAIN(CatalogueTest)
#include "tst_catalogue.moc"
