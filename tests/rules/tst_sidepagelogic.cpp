// The pure rules of the peripheral features: the banner rotation over a real hive, the update
// page's digit rule, the mail link text and the test panel's line positions.

#include "platform/hive.h"
#include "rules/aboutlinks.h"
#include "rules/homesite.h"
#include "rules/product.h"
#include "rules/proxysettings.h"
#include "rules/registry.h"
#include "rules/sidepagelogic.h"
#include "rules/testpanellines.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class SidePageLogicTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void bannerCounter_loadsAndStores_data();
    void bannerCounter_loadsAndStores();
    void bannerCounter_cyclesThroughFourPages();
    void bannerCounter_otherValueType_raises();
    void bannerUrl_isHomeSitePath();

    void updateRule_data();
    void updateRule();

    void mailLink_subjectNamesProductAndVersion();

    void linePosition_data();
    void linePosition();

private:
    QTemporaryDir m_dir;
    int m_hive = 0;
};

void SidePageLogicTest::init()
{
    QVERIFY(m_dir.isValid());
    // A new file for every test and data row means the banner counter starts absent unless a row
    // writes it.
    Hive::openCurrent(m_dir.filePath(u"hive%1.sqlite"_s.arg(++m_hive)));
}

void SidePageLogicTest::bannerCounter_loadsAndStores_data()
{
    QTest::addColumn<int>("stored"); // -1000: no value
    QTest::addColumn<int>("loaded");
    QTest::addColumn<int>("storedAfter");
    // A missing value, or one outside 1 to 4, loads as page 1, and the stored value becomes the
    // next page.
    QTest::newRow("missing") << -1000 << 1 << 2;
    QTest::newRow("1") << 1 << 1 << 2;
    QTest::newRow("3") << 3 << 3 << 4;
    // After page 4 the stored value wraps back to 1.
    QTest::newRow("4 wraps") << 4 << 4 << 1;
    QTest::newRow("0") << 0 << 1 << 2;
    QTest::newRow("5") << 5 << 1 << 2;
    QTest::newRow("-3") << -3 << 1 << 2;
}

void SidePageLogicTest::bannerCounter_loadsAndStores()
{
    QFETCH(int, stored);
    QFETCH(int, loaded);
    QFETCH(int, storedAfter);
    if (stored != -1000)
        RegWriteInteger(ProxySettingsKey, BannerCounterValue, stored);
    QCOMPARE(advanceBannerCounter(), loaded);
    // The value left behind is the page that the next call will return.
    QCOMPARE(RegReadInteger(ProxySettingsKey, BannerCounterValue), storedAfter);
}

void SidePageLogicTest::bannerCounter_cyclesThroughFourPages()
{
    QList<int> pages;
    for (int i = 0; i < 6; ++i)
        pages.append(advanceBannerCounter());
    // Starting from an absent value, six calls show pages 1 to 4 and then the wrap back to 1.
    QCOMPARE(pages, (QList<int>{1, 2, 3, 4, 1, 2}));
}

void SidePageLogicTest::bannerCounter_otherValueType_raises()
{
    RegWriteString(ProxySettingsKey, BannerCounterValue, u"2"_s);
    // A counter stored as text is not reset to 1; the read raises RegistryError out of
    // advanceBannerCounter.
    QVERIFY_THROWS_EXCEPTION(RegistryError, advanceBannerCounter());
}

void SidePageLogicTest::bannerUrl_isHomeSitePath()
{
    QCOMPARE(bannerUrl(3), u"http://"_s + QString::fromUtf16(HomeSite::Host) + u"/zvrk/rb3.html"_s);
}

void SidePageLogicTest::updateRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("newer");
    const QString m = QString::fromUtf16(HomeSite::UpdateMarker);
    QTest::newRow("131") << m + u"131"_s << true;
    // As the row name says, 130 is Product::BuildNumber itself, and an equal build is not
    // announced as newer.
    QTest::newRow("130, our own") << m + u"130"_s << false;
    QTest::newRow("12") << m + u"12"_s << false;
    // Digits before the marker join those after it: "2" and "99" read as 299, above 130, while "1"
    // and "29" read as 129, below it.
    QTest::newRow("2 before, 99 after: 299") << u"версия 2\n"_s + m + u"99"_s << true;
    QTest::newRow("1 before, 29 after: 129") << u"1 "_s + m + u"29"_s << false;
    QTest::newRow("leading zeros") << m + u"000131"_s << true;
    QTest::newRow("text around") << u"Новая сборка: "_s + m + u"200 (бета)"_s << true;
    QTest::newRow("marker alone") << m << false;
    QTest::newRow("no marker, big digits") << u"APP_BUILT_VERSION 999"_s << false;
    // The marker must match its case exactly.
    QTest::newRow("marker in lower case") << m.toLower() + u"999"_s << false;
    QTest::newRow("only the first marker goes") << m + m + u"131"_s << true;
    QTest::newRow("largest 32-bit") << m + u"2147483647"_s << true;
    // A number that overflows a signed 32-bit integer reads as 0, so it never counts as newer.
    QTest::newRow("beyond 32 bits reads 0") << m + u"2147483648"_s << false;
    QTest::newRow("far beyond") << m + u"99999999999999999999"_s << false;
    // Only ASCII digits count toward the build number.
    QTest::newRow("other scripts' digits do not count") << m + u"١٣١"_s << false;
    QTest::newRow("empty page") << QString() << false;
}

void SidePageLogicTest::updateRule()
{
    QFETCH(QString, text);
    QFETCH(bool, newer);
    QCOMPARE(announcesNewerBuild(text, Product::BuildNumber), newer);
}

void SidePageLogicTest::mailLink_subjectNamesProductAndVersion()
{
    // Spaces in the subject become %20, while the double quotes stay literal.
    QCOMPARE(mailLinkText(u"author@example.ru"_s),
             u"mailto:author@example.ru?subject=Программа%20\"Zovrik%201.4\""_s);
}

void SidePageLogicTest::linePosition_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("position");
    // The position is the number before the first " : ". It is 0 when that field is not a number
    // or there is no separator, and later fields may hold anything.
    QTest::newRow("element 7") << u"7 : t : c : INPUT : [object HTMLInputElement]"_s << 7;
    QTest::newRow("empty parts") << u"12 :  :  : P : [object HTMLParagraphElement]"_s << 12;
    QTest::newRow("no number") << u"x : : : P : p"_s << 0;
    QTest::newRow("no separator") << u"7"_s << 0;
    QTest::newRow("title with a separator") << u"3 : a : b : c : DIV : d"_s << 3;
}

void SidePageLogicTest::linePosition()
{
    QFETCH(QString, line);
    QFETCH(int, position);
    // The global scope qualifier reaches the free function, which the slot of the same name would
    // otherwise hide.
    QCOMPARE(::linePosition(line), position);
}

QTEST_GUILESS_MAIN(SidePageLogicTest)
#include "tst_sidepagelogic.moc"
