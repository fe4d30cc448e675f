// The home site's pages and the developer test panel end to end: the real main window with the
// real browser engine, reaching the simulator's home site through the stored proxy setting.
// The simulator starts with an update page that announces build 131, one newer than ours.

#include "app/mainwindow.h"
#include "browser/embeddedwb.h"
#include "eventwait.h"
#include "extras/aboutwindow.h"
#include "gatesimprocess.h"
#include "platform/hive.h"
#include "rules/proxysettings.h"
#include "rules/registry.h"
#include "rules/sidepagelogic.h"
#include "systembrowser.h"
#include "userinput.h"
#include "widgets/shellopen.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

class RecordingOpener : public ShellOpener
{
public:
    explicit RecordingOpener(QStringList* opened) : m_opened(opened) {}
    void open(const QString& address) override { m_opened->append(address); }

private:
    QStringList* m_opened;
};

} // namespace

class SidePagesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    // First: it counts from the window's start.
    void startAndTwoSends_loadBannerPagesInTurn();
    void newerBuild_showsUpdateLinkThatOpensDownload();
    void updatePage_data();
    void updatePage();
    void counterPopups_openNothing();
    void homePagePopups_openOnlyWhatTheUserClicks();
    void unreachableBanner_showsNoErrorPage();
    void testPanel_rightClickListsElements();
    void testPanel_setsValueAndClicksByLine();
    void aboutButton_opensAboutWindowModally();

private:
    QJsonObject simulatorState();
    bool setSwitch(const QString& nameAndValue);
    // The home-site paths asked for so far, in order, those matching `pattern` only.
    QStringList homePaths(const QString& pattern);
    int rbcounter() { return RegReadInteger(ProxySettingsKey, BannerCounterValue); }
    template <class T = QWidget> T* control(const QString& name) const
    {
        return m_window->findChild<T*>(name);
    }
    TEmbeddedWB* browser(const QString& name) const { return control<TEmbeddedWB>(name); }
    QListWidget* list() const { return control<QListWidget>(u"ListBox1"_s); }
    bool sendToMts();
    bool showInGatewayBrowser(const QString& html);
    QStringList listLines() const;
    void rightClickList();

    GateSimProcess m_simulator;
    QTemporaryDir m_dir;
    std::unique_ptr<TfmMain> m_window;
    QStringList m_opened;
};

void SidePagesTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(m_simulator.start(QStringLiteral(ZOVRIK_GATESIM), &error,
                               {u"--update-build"_s, u"131"_s}),
             qPrintable(error));

    // A fresh hive: no RBCOUNTER yet.
    Hive::openCurrent(m_dir.filePath(u"hive.sqlite"_s));
    RegWriteString(ProxySettingsKey, u"proxyaddr"_s, u"127.0.0.1"_s);
    RegWriteString(ProxySettingsKey, u"proxyport"_s, QString::number(m_simulator.port()));
    RegWriteBool(ProxySettingsKey, u"EnableProxy"_s, true);
    m_window = std::make_unique<TfmMain>();
    m_window->m_shellOpener = std::make_unique<RecordingOpener>(&m_opened);
    m_window->setAboutWindow(new TfmAbout(m_window.get()));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void SidePagesTest::cleanupTestCase()
{
    m_window.reset();
    QVERIFY(m_simulator.stop());
}

QJsonObject SidePagesTest::simulatorState()
{
    return m_simulator.state();
}

bool SidePagesTest::setSwitch(const QString& nameAndValue)
{
    return m_simulator.set(nameAndValue);
}

QStringList SidePagesTest::homePaths(const QString& pattern)
{
    const QRegularExpression wanted(pattern);
    QStringList paths;
    for (const QJsonValue& request : simulatorState()[u"requests"].toArray()) {
        const QUrl url(request[u"url"].toString());
        if (url.host() == homeSiteUrl({}).mid(7) && wanted.match(url.path()).hasMatch())
            paths.append(url.path());
    }
    return paths;
}

// A whole send to an MTS number with the right code, as a user makes it.
bool SidePagesTest::sendToMts()
{
    auto* op = control<QComboBox>(u"OP"_s);
    op->setFocus(Qt::OtherFocusReason);
    if (!waitFor([op] { return QApplication::focusWidget() == op; }))
        return false;
    op->setCurrentIndex(-1);
    QTest::keyClick(op, Qt::Key_Down);
    if (op->currentIndex() != 0)
        return false;
    QTest::keyClick(op, Qt::Key_Tab);
    if (!waitFor([this] {
            return !m_window->CaptchaUrl.isEmpty() &&
                   browser(u"PIC"_s)->url() == QUrl(m_window->CaptchaUrl) &&
                   !browser(u"PIC"_s)->Busy() && !m_window->WBLoading->isActive();
        }))
        return false;
    const QString code =
        simulatorState()[u"gateways"][u"mts"][u"codes"].toArray().last()[u"code"].toString();
    if (focusName() != u"TEL")
        return false;
    control<QLineEdit>(u"TEL"_s)->clear();
    control<QPlainTextEdit>(u"MSG"_s)->clear();
    control<QLineEdit>(u"COD"_s)->clear();
    strike(u"9161234567\tPrivet\t"_s + code);
    QTest::mouseClick(control<QPushButton>(u"SEND"_s), Qt::LeftButton);
    return control<QLabel>(u"STATUS"_s)->text() == u"Сообщение отправлено."_s;
}

void SidePagesTest::startAndTwoSends_loadBannerPagesInTurn()
{
    const QString counterPath = u"^/zvrk/stat/index\\.html$"_s;
    const auto bannerShown = [this](int n) {
        return waitFor([this, n] { return browser(u"BAN"_s)->url() == QUrl(bannerUrl(n)); });
    };
    QVERIFY(bannerShown(1));
    QCOMPARE(rbcounter(), 2);
    QVERIFY(waitFor([&] { return homePaths(counterPath).size() == 1; }));

    QVERIFY(sendToMts());
    QVERIFY(bannerShown(2));
    QCOMPARE(rbcounter(), 3);
    QVERIFY(sendToMts());
    QVERIFY(bannerShown(3));
    QCOMPARE(rbcounter(), 4);

    QVERIFY(waitFor([&] { return homePaths(counterPath).size() == 3; }));
    QCOMPARE(homePaths(u"^/zvrk/rb\\d"_s),
             (QStringList{u"/zvrk/rb1.html"_s, u"/zvrk/rb2.html"_s, u"/zvrk/rb3.html"_s}));
    // Loaded once per run; the controls load side by side, so their requests come in any order.
    QStringList once = homePaths(u"^/zvrk/(rbtxt|update)\\.html$"_s);
    once.sort();
    QCOMPARE(once, (QStringList{u"/zvrk/rbtxt.html"_s, u"/zvrk/update.html"_s}));
}

void SidePagesTest::newerBuild_showsUpdateLinkThatOpensDownload()
{
    QVERIFY(waitFor([this] { return control<QLabel>(u"bUpdate"_s)->isVisible(); }));
    QCOMPARE(control<QLabel>(u"bUpdate"_s)->text(), u"Обновите программу"_s);
    QVERIFY(control<QLabel>(u"bUpdate"_s)->geometry().bottom() <
            m_window->height()); // on the visible area
    QTest::mouseClick(control<QLabel>(u"bUpdate"_s), Qt::LeftButton);
    QCOMPARE(m_opened, QStringList{homeSiteUrl(u"/zvrk/zvrk.exe"_s)});
}

void SidePagesTest::updatePage_data()
{
    QTest::addColumn<QString>("build"); // none: a page without the marker
    QTest::addColumn<bool>("shown");
    QTest::newRow("130, our own") << u"130"_s << false;
    QTest::newRow("12") << u"12"_s << false;
    QTest::newRow("no marker") << u"none"_s << false;
    QTest::newRow("beyond 32 bits") << u"99999999999"_s << false;
    QTest::newRow("200") << u"200"_s << true;
}

// The page loaded again, as at a start, with the link hidden first.
void SidePagesTest::updatePage()
{
    QFETCH(QString, build);
    QFETCH(bool, shown);
    QVERIFY(setSwitch(u"update_build="_s + build));
    control<QLabel>(u"bUpdate"_s)->hide();
    QSignalSpy completed(browser(u"WBUPDATE"_s), &TEmbeddedWB::DocumentComplete);
    m_window->LoadUpdatePage();
    // The handler runs before the spy: it was connected first.
    QVERIFY(waitFor([&] { return !completed.isEmpty() && !browser(u"WBUPDATE"_s)->Busy(); }));
    QCOMPARE(control<QLabel>(u"bUpdate"_s)->isVisible(), shown);
}

void SidePagesTest::counterPopups_openNothing()
{
    QList<bool> cancelled;
    // Connected last, so it sees the flag as the control's handlers left it.
    connect(browser(u"WBInternetCounter"_s), &TEmbeddedWB::NewWindow, this,
            [&cancelled](const QUrl&, bool* cancel) { cancelled.append(*cancel); });
    const int windowsBefore = int(QApplication::topLevelWidgets().size());
    m_window->LoadBannerAndCounter();
    // The page tries by script and by a link with a new-window target.
    QVERIFY(
        waitFor([&] { return !cancelled.isEmpty() && !browser(u"WBInternetCounter"_s)->Busy(); }));
    QVERIFY(!cancelled.contains(false));
    QCOMPARE(int(QApplication::topLevelWidgets().size()), windowsBefore);
    QVERIFY(homePaths(u"popup"_s).isEmpty());
    disconnect(browser(u"WBInternetCounter"_s), &TEmbeddedWB::NewWindow, this, nullptr);
}

// Home-site pages that open a window as they load open nothing; the user's click on the banner
// opens its link in the desktop's browser, once.
void SidePagesTest::homePagePopups_openOnlyWhatTheUserClicks()
{
    SystemBrowser systemBrowser;
    TEmbeddedWB* banner = browser(u"BAN"_s);
    const QPoint onPicture(100, 50);
    // A banner of an earlier test stays on screen until the new page's first frame, and the
    // engine drops clicks until then: a blank page first, so the wait below sees the new one.
    banner->Navigate(u"about:blank"_s);
    QVERIFY(waitFor([&] {
        return !banner->Busy() && banner->grab().toImage().pixelColor(onPicture) == Qt::white;
    }));
    QVERIFY(setSwitch(u"popups=1"_s));
    QStringList asked; // the controls whose page asked for a new window
    for (const QString& name : {u"BAN"_s, u"BANTEXT"_s, u"WBUPDATE"_s})
        connect(browser(name), &TEmbeddedWB::NewWindow, this,
                [&asked, name](const QUrl& url, bool*) {
                    if (url.path() == u"/zvrk/ad.html")
                        asked.append(name);
                });
    m_window->LoadSidePages();
    m_window->LoadUpdatePage();
    QVERIFY(waitFor([&] { return asked.size() == 3; }));
    QCOMPARE(systemBrowser.opened, QList<QUrl>());
    QVERIFY(homePaths(u"ad"_s).isEmpty());

    // The engine takes a click once the banner's picture is on screen.
    QVERIFY(waitFor([&] {
        return !banner->Busy() && banner->grab().toImage().pixelColor(onPicture) != Qt::white;
    }));
    QTest::mouseClick(banner->focusProxy(), Qt::LeftButton, {}, onPicture);
    QVERIFY(waitFor([&] { return !systemBrowser.opened.isEmpty(); }));
    QCOMPARE(systemBrowser.opened, QList<QUrl>{QUrl(homeSiteUrl(u"/zvrk/"_s))});
    banner->pageText(); // a round trip to the page: a second opening would be in by now
    QCOMPARE(systemBrowser.opened.size(), 1);
    QVERIFY(setSwitch(u"popups=0"_s));
    for (const QString& name : {u"BAN"_s, u"BANTEXT"_s, u"WBUPDATE"_s})
        disconnect(browser(name), &TEmbeddedWB::NewWindow, this, nullptr);
}

void SidePagesTest::unreachableBanner_showsNoErrorPage()
{
    QVERIFY(setSwitch(u"refuse_host="_s + homeSiteUrl({}).mid(7)));
    QSignalSpy idle(browser(u"BAN"_s), &TEmbeddedWB::idle);
    m_window->LoadBannerAndCounter();
    QVERIFY(waitFor([&] { return !idle.isEmpty() && !browser(u"BAN"_s)->Busy(); }));
    QVERIFY(!browser(u"BAN"_s)->pageText().contains(TEmbeddedWB::ErrorPageText));
    QVERIFY(!browser(u"WBInternetCounter"_s)->pageText().contains(TEmbeddedWB::ErrorPageText));
    QVERIFY(setSwitch(u"refuse_host="_s));
}

bool SidePagesTest::showInGatewayBrowser(const QString& html)
{
    QSignalSpy completed(browser(u"WB"_s), &TEmbeddedWB::DocumentComplete);
    browser(u"WB"_s)->setHtml(html, QUrl(u"http://test.example.ru/"_s));
    return waitFor([&] { return !completed.isEmpty() && !browser(u"WB"_s)->Busy(); });
}

QStringList SidePagesTest::listLines() const
{
    QStringList lines;
    for (int i = 0; i < list()->count(); ++i)
        lines.append(list()->item(i)->text());
    return lines;
}

void SidePagesTest::rightClickList()
{
    QTest::mouseClick(list()->viewport(), Qt::RightButton, Qt::ShiftModifier, QPoint(5, 5));
}

void SidePagesTest::testPanel_rightClickListsElements()
{
    QVERIFY(showInGatewayBrowser(
        u"<html><head></head><body><p title=\"tip\" class=\"c\">x</p><input></body></html>"_s));
    rightClickList();
    const QStringList five{
        u"0 :  :  : HTML : [object HTMLHtmlElement]"_s,
        u"1 :  :  : HEAD : [object HTMLHeadElement]"_s,
        u"2 :  :  : BODY : [object HTMLBodyElement]"_s,
        u"3 : tip : c : P : [object HTMLParagraphElement]"_s,
        u"4 :  :  : INPUT : [object HTMLInputElement]"_s,
    };
    QCOMPARE(listLines(), five);

    // Another page: other buttons leave the list alone, the right one rebuilds it from scratch.
    QVERIFY(showInGatewayBrowser(u"<html><head></head><body></body></html>"_s));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(list()->viewport(), Qt::MiddleButton, {}, QPoint(5, 5));
    QCOMPARE(listLines(), five);
    rightClickList();
    QCOMPARE(listLines().size(), 3);
}

void SidePagesTest::testPanel_setsValueAndClicksByLine()
{
    QVERIFY(showInGatewayBrowser(
        u"<html><head></head><body><input id=\"a\"><input id=\"b\">"
        "<button onclick=\"document.getElementById('a').value='clicked'\">go</button>"
        "</body></html>"_s));
    rightClickList();
    QCOMPARE(listLines().size(), 6);

    list()->setCurrentRow(4); // the second input
    QCOMPARE(control<QLineEdit>(u"Edit2"_s)->text(), u"ПРОВЕРКА"_s);
    QTest::mouseClick(control<QPushButton>(u"Button3"_s), Qt::LeftButton);
    QCOMPARE(browser(u"WB"_s)->execScript(u"document.getElementById('b').value"_s).toString(),
             u"ПРОВЕРКА"_s);

    const QRect buttonLine = list()->visualItemRect(list()->item(5));
    // As the platform delivers a double click: the first click selects the line.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, buttonLine.center());
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, buttonLine.center());
    QCOMPARE(list()->currentRow(), 5);
    QVERIFY(waitFor([this] {
        return browser(u"WB"_s)->execScript(u"document.getElementById('a').value"_s).toString() ==
               u"clicked"_s;
    }));
}

void SidePagesTest::aboutButton_opensAboutWindowModally()
{
    auto* about = m_window->findChild<TfmAbout*>();
    bool modal = false;
    QTimer::singleShot(0, about, [&] {
        if (QTest::qWaitFor([about] { return about->isVisible(); }, 5000)) {
            modal = QApplication::activeModalWidget() == about;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }
        if (about->isVisible()) // the test has failed: not left hanging
            about->reject();
    });
    QTest::mouseClick(control<QPushButton>(u"bAbout"_s), Qt::LeftButton);
    QVERIFY(modal);
    QVERIFY(!about->isVisible());
    QTRY_VERIFY(m_window->isActiveWindow());
}

QTEST_MAIN(SidePagesTest)
#include "tst_sidepages.moc"
