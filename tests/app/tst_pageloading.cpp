// Page loading end to end: the real main window with the real browser engine, reaching the
// gateway simulator through the stored proxy setting, driven by key presses, focus moves and
// mouse presses as a user drives it.

#include "app/mainwindow.h"
#include "browser/embeddedwb.h"
#include "browsertestmain.h"
#include "gatesim/gatewaypages.h"
#include "gatesim/gatewaysites.h"
#include "gatesimprocess.h"
#include "platform/codepage.h"
#include "platform/hive.h"
#include "rules/catalogue.h"
#include "rules/proxysettings.h"
#include "rules/registry.h"
#include "rules/textutil.h"
#include "userinput.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

constexpr int LoadTimeoutMs = 30000;

const QString Loading = u"...ждите, загрузка..."_s;
const QString GeneralError = u"Общая ошибка."_s;

} // namespace

class PageLoadingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void leavingList_loadsPageAndShowsItsCaptcha_data();
    void leavingList_loadsPageAndShowsItsCaptcha();
    void leavingList_withoutChoice_loadsNothing_data();
    void leavingList_withoutChoice_loadsNothing();
    void leavingAgain_reloadsAndEmptiesCode();
    void unreachableGateway_generalError();
    void captchaSearch_firstMatchIgnoringCase_data();
    void captchaSearch_firstMatchIgnoringCase();
    void leavingField_searchesAgainWhileNotFound_data();
    void leavingField_searchesAgainWhileNotFound();
    void framedPage_countsFramesAndFindsCaptcha();
    void hostilePage_onlyItsWebCaptchaIsLoaded();
    void heldPage_showsLoadingUntilItCompletes();
    void completedLoad_restoresFocusForSomeRegions_data();
    void completedLoad_restoresFocusForSomeRegions();
    void proxyAuthentication_storedCredentials_data();
    void proxyAuthentication_storedCredentials();

private:
    // The simulator
    QJsonObject simulatorState();
    bool setSwitch(const QString& nameAndValue);
    QJsonObject gatewayRecord(const QString& id)
    {
        return simulatorState()[u"gateways"][id].toObject();
    }

    // The window
    void openWindow(const QString& proxyUser = {}, const QString& proxyPassword = {});
    template <class T = QWidget> T* control(const QString& name) const
    {
        return m_window->findChild<T*>(name);
    }
    TEmbeddedWB* pic() const { return control<TEmbeddedWB>(u"PIC"_s); }
    QLabel* status() const { return control<QLabel>(u"STATUS"_s); }
    QColor statusColour() const { return status()->palette().color(QPalette::WindowText); }
    bool choose(const QString& list, int index);
    // Chooses the gateway in the lists and leaves them with Tab, as a user does.
    bool chooseAndLeave(int op, int region);
    // True once the captcha address is found and the pane has finished loading it.
    bool captchaShown() const;
    // Puts a page of the test's own into WB as if it came from the gateway's address.
    bool showInGatewayBrowser(const QString& html, const Gateway& gateway);

    GateSimProcess m_simulator;
    QTemporaryDir m_dir;
    int m_hives = 0;
    std::unique_ptr<TfmMain> m_window;
};

void PageLoadingTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("ZOVRIK_HIVE", QFile::encodeName(m_dir.filePath(u"default.sqlite"_s)));

    QString error;
    QVERIFY2(m_simulator.start(QStringLiteral(ZOVRIK_GATESIM), &error), qPrintable(error));
    openWindow();
}

void PageLoadingTest::cleanupTestCase()
{
    m_window.reset();
    QVERIFY(m_simulator.stop());
}

void PageLoadingTest::init()
{
    QVERIFY(m_simulator.reset());
    // Each test starts from the operator list, as the window's first show leaves it.
    QVERIFY(focusOn(control(u"OP"_s)));
}

void PageLoadingTest::cleanup()
{
    // A load a test left behind ends here, so the next test's record starts empty.
    control<TEmbeddedWB>(u"WB"_s)->Stop();
}

QJsonObject PageLoadingTest::simulatorState()
{
    return m_simulator.state();
}

bool PageLoadingTest::setSwitch(const QString& nameAndValue)
{
    return m_simulator.set(nameAndValue);
}

// A fresh hive whose proxy values lead to the simulator, and a window started on it.
void PageLoadingTest::openWindow(const QString& proxyUser, const QString& proxyPassword)
{
    m_window.reset();
    Hive::openCurrent(m_dir.filePath(u"hive%1.sqlite"_s.arg(++m_hives)));
    RegWriteString(ProxySettingsKey, u"proxyaddr"_s, u"127.0.0.1"_s);
    RegWriteString(ProxySettingsKey, u"proxyport"_s, QString::number(m_simulator.port()));
    RegWriteBool(ProxySettingsKey, u"EnableProxy"_s, true);
    RegWriteString(ProxySettingsKey, u"proxyuser"_s, proxyUser);
    RegWriteString(ProxySettingsKey, u"proxypass"_s,
                   QString::fromLatin1(EncodeText(toCp1251(proxyPassword))));
    RegWriteBool(ProxySettingsKey, u"ProxyAuth"_s, !proxyUser.isEmpty());
    m_window = std::make_unique<TfmMain>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

// With the arrow keys on the focused list, as a user does.
bool PageLoadingTest::choose(const QString& name, int index)
{
    return chooseWithArrows(control<QComboBox>(name), index);
}

bool PageLoadingTest::chooseAndLeave(int op, int region)
{
    if (!choose(u"OP"_s, op) || !pressTab())
        return false;
    if (op != Operator::Megafon)
        return true;
    return choose(u"AR_MEGAFON"_s, region) && pressTab();
}

bool PageLoadingTest::captchaShown() const
{
    return !m_window->CaptchaUrl.isEmpty() && pic()->url() == QUrl(m_window->CaptchaUrl) &&
           !pic()->Busy();
}

void PageLoadingTest::leavingList_loadsPageAndShowsItsCaptcha_data()
{
    QTest::addColumn<QString>("id");
    for (const GatewaySite& site : gatewaySites())
        QTest::newRow(qPrintable(site.siteId())) << site.siteId();
}

void PageLoadingTest::leavingList_loadsPageAndShowsItsCaptcha()
{
    QFETCH(QString, id);
    const GatewaySite& site = *siteForId(id);
    const Gateway& gateway = site.gateway();
    control<QLineEdit>(u"COD"_s)->setText(u"old"_s);

    QVERIFY(chooseAndLeave(site.operatorIndex, site.regionIndex));
    QCOMPARE(focusName(), u"TEL"_s);
    QCOMPARE(m_window->MaxMsgLen, gateway.maxLength);
    QVERIFY(control<QLineEdit>(u"COD"_s)->text().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(captchaShown(), LoadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->WBLoading->isActive(), LoadTimeoutMs);
    QCOMPARE(status()->text(), QString());

    // The address found is the page's captcha, in the page's own case.
    const QString captchaUrl = m_window->CaptchaUrl;
    QVERIFY2(captchaUrl.contains(gateway.captchaPattern(), Qt::CaseInsensitive),
             qPrintable(captchaUrl));
    QCOMPARE(
        captchaUrl,
        QUrl(gateway.startPage()).resolved(QUrl(QString::fromUtf16(site.captchaSrc))).toString());

    // One page load, and one code issued to the pane's request, in the session that page load
    // began: the pane fetched the picture with the page's cookie.
    QJsonObject record = gatewayRecord(id);
    QCOMPARE(record[u"pageLoads"].toInt(), 1);
    const QString session = record[u"pageSessions"][0].toString();
    QVERIFY(!session.isEmpty());
    QJsonArray codes = record[u"codes"].toArray();
    QCOMPARE(codes.size(), 1);
    QCOMPARE(codes[0][u"session"].toString(), session);

    // The picture at its natural size in the top-left corner of a white page.
    const QVariantList layout =
        pic()
            ->execScript(u"var i = document.images[0], r = i.getBoundingClientRect();"
                         u"[document.images.length, r.left, r.top, r.width, r.height,"
                         u" i.naturalWidth, i.naturalHeight,"
                         u" getComputedStyle(document.body).backgroundColor]"_s)
            .toList();
    QCOMPARE(layout.size(), 8);
    QCOMPARE(layout[0].toInt(), 1);
    QCOMPARE(layout[1].toDouble(), 0.0);
    QCOMPARE(layout[2].toDouble(), 0.0);
    QVERIFY(layout[5].toInt() > 0);
    QCOMPARE(layout[3].toInt(), layout[5].toInt());
    QCOMPARE(layout[4].toInt(), layout[6].toInt());
    QCOMPARE(layout[7].toString(), u"rgb(255, 255, 255)"_s);

    // "обновить": the same address again, a new code for the same session.
    const QUrl before = pic()->url();
    QTest::mousePress(control(u"NEWPIC"_s), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(gatewayRecord(id)[u"codes"].toArray().size(), 2, LoadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(captchaShown(), LoadTimeoutMs);
    QCOMPARE(pic()->url(), before);
    record = gatewayRecord(id);
    codes = record[u"codes"].toArray();
    QCOMPARE(codes.size(), 2);
    QCOMPARE(codes[1][u"session"].toString(), session);
    QCOMPARE(record[u"pageLoads"].toInt(), 1);
    QCOMPARE(m_window->CaptchaUrl, captchaUrl);

    // F5 does the same from the keyboard, wherever the focus is in the window.
    QTest::keyClick(control(u"MSG"_s), Qt::Key_F5);
    QTRY_COMPARE_WITH_TIMEOUT(gatewayRecord(id)[u"codes"].toArray().size(), 3, LoadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(captchaShown(), LoadTimeoutMs);
    QCOMPARE(pic()->url(), before);
}

void PageLoadingTest::leavingList_withoutChoice_loadsNothing_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("leaving");
    QTest::addColumn<QString>("shown"); // in red; empty: the line is left empty

    QTest::newRow("no operator") << -1 << u"OP"_s << u"Не выбран оператор."_s;
    QTest::newRow("MegaFon, leaving the operator list")
        << int(Operator::Megafon) << u"OP"_s << QString();
    QTest::newRow("MegaFon, leaving the region list")
        << int(Operator::Megafon) << u"AR_MEGAFON"_s << u"Не выбран регион."_s;
}

void PageLoadingTest::leavingList_withoutChoice_loadsNothing()
{
    QFETCH(int, op);
    QFETCH(QString, leaving);
    QFETCH(QString, shown);

    auto* list = control<QComboBox>(u"OP"_s);
    if (op < 0) {
        list->setCurrentIndex(-1); // as at start: no user can unselect a list
    } else {
        QVERIFY(choose(u"OP"_s, op));
    }
    const int maxLength = m_window->MaxMsgLen;
    const QUrl page = control<TEmbeddedWB>(u"WB"_s)->url();
    m_window->ShowStatus(1, u"before"_s);
    if (leaving == u"AR_MEGAFON")
        QVERIFY(focusOn(control(leaving)));
    QVERIFY(pressTab());

    QCOMPARE(status()->text(), shown);
    if (!shown.isEmpty())
        QCOMPARE(statusColour(), QColor(Qt::red));
    QVERIFY(!m_window->WBLoading->isActive());
    QCOMPARE(m_window->MaxMsgLen, maxLength);
    QCOMPARE(control<TEmbeddedWB>(u"WB"_s)->url(), page);
}

void PageLoadingTest::leavingAgain_reloadsAndEmptiesCode()
{
    const GatewaySite& site = *siteForId(u"beeline"_s);
    QVERIFY(chooseAndLeave(site.operatorIndex, site.regionIndex));
    QTRY_VERIFY_WITH_TIMEOUT(captchaShown(), LoadTimeoutMs);
    const QString firstSession = gatewayRecord(site.siteId())[u"pageSessions"][0].toString();

    auto* code = control<QLineEdit>(u"COD"_s);
    QVERIFY(focusOn(code));
    QTest::keyClicks(code, u"1234"_s);
    QVERIFY(focusOn(control(u"OP"_s)));
    QVERIFY(pressTab());
    QVERIFY(code->text().isEmpty());
    QVERIFY(m_window->CaptchaUrl.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(captchaShown(), LoadTimeoutMs);

    // The second load kept the page's session: its code belongs to it too.
    const QJsonObject record = gatewayRecord(site.siteId());
    QCOMPARE(record[u"pageLoads"].toInt(), 2);
    const QJsonArray codes = record[u"codes"].toArray();
    QCOMPARE(codes.size(), 2);
    QCOMPARE(codes[1][u"session"].toString(), record[u"pageSessions"][1].toString());
    QCOMPARE(record[u"pageSessions"][1].toString(), firstSession);
}

void PageLoadingTest::unreachableGateway_generalError()
{
    const GatewaySite& site = *siteForId(u"tele2"_s);
    QVERIFY(setSwitch(u"refuse_host="_s + site.gateway().host()));
    QVERIFY(chooseAndLeave(site.operatorIndex, site.regionIndex));
    QTRY_COMPARE_WITH_TIMEOUT(status()->text(), GeneralError, LoadTimeoutMs);
    QCOMPARE(statusColour(), QColor(Qt::red));
    QVERIFY(!m_window->WBLoading->isActive());
    QVERIFY(m_window->CaptchaUrl.isEmpty());
    QCOMPARE(gatewayRecord(site.siteId())[u"codes"].toArray().size(), 0);

    // Without a captcha address "обновить" has nothing to load.
    QTRY_VERIFY_WITH_TIMEOUT(!pic()->Busy(), LoadTimeoutMs);
    const QUrl shown = pic()->url();
    QTest::mousePress(control(u"NEWPIC"_s), Qt::LeftButton);
    QVERIFY(!pic()->Busy());
    QCOMPARE(pic()->url(), shown);
}

bool PageLoadingTest::showInGatewayBrowser(const QString& html, const Gateway& gateway)
{
    TEmbeddedWB* wb = control<TEmbeddedWB>(u"WB"_s);
    QSignalSpy completed(wb, &TEmbeddedWB::DocumentComplete);
    wb->setHtml(html, QUrl(gateway.startPage()));
    return completed.wait(LoadTimeoutMs);
}

void PageLoadingTest::captchaSearch_firstMatchIgnoringCase_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("found"); // empty: none

    QTest::newRow("first of two, in the page's case")
        << u"megafon-ural"_s
        << u"<img src=\"/logo.png\"><p><img src=\"/Sms.Gif?n=1\"></p><img src=\"/sms.gif?n=2\">"_s
        << u"http://www.megafonural.ru/Sms.Gif?n=1"_s;
    QTest::newRow("full address pattern, upper-case path")
        << u"mts"_s << u"<img src=\"/PIC.ASPX?ID=7\">"_s << u"http://sms.mtsnet.ru/PIC.ASPX?ID=7"_s;
    QTest::newRow("pattern on another host")
        << u"mts"_s << u"<img src=\"http://www.mtsnet.ru/pic.aspx\">"_s << QString();
    QTest::newRow("local file and script passed over")
        << u"megafon-ural"_s
        << u"<img src=\"file:///etc/hostname?sms.gif\"><img src=\"javascript:void(0)//sms.gif\">"
           u"<img src=\"/sms.gif?n=3\">"_s
        << u"http://www.megafonural.ru/sms.gif?n=3"_s;
    QTest::newRow("only a data address")
        << u"megafon-ural"_s << u"<img src=\"data:image/gif;base64,R0lGODlh//sms.gif\">"_s
        << QString();
    QTest::newRow("no match") << u"megafon-ural"_s << u"<img src=\"/sms.png\">"_s << QString();
    QTest::newRow("no images") << u"megafon-ural"_s << u"<p>sms.gif</p>"_s << QString();
}

void PageLoadingTest::captchaSearch_firstMatchIgnoringCase()
{
    QFETCH(QString, id);
    QFETCH(QString, body);
    QFETCH(QString, found);
    const GatewaySite& site = *siteForId(id);
    QVERIFY(showInGatewayBrowser(u"<html><body>"_s + body + u"</body></html>"_s, site.gateway()));
    QCOMPARE(m_window->FindCaptchaUrl(site.operatorIndex, site.regionIndex), found);
    QCOMPARE(m_window->FindCaptchaUrl(Operator::Megafon, -1), QString()); // no gateway
}

void PageLoadingTest::leavingField_searchesAgainWhileNotFound_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("number") << u"TEL"_s;
    QTest::newRow("message") << u"MSG"_s;
}

// A page whose captcha comes in after the page has loaded: the search at its completion finds
// nothing, and leaving the number or the message searches again.
void PageLoadingTest::leavingField_searchesAgainWhileNotFound()
{
    QFETCH(QString, field);
    const GatewaySite& site = *siteForId(u"megafon-ural"_s);
    // A failed load empties the captcha address, and its page finds none.
    QVERIFY(setSwitch(u"refuse_host="_s + site.gateway().host()));
    QVERIFY(chooseAndLeave(site.operatorIndex, site.regionIndex));
    QTRY_COMPARE_WITH_TIMEOUT(status()->text(), GeneralError, LoadTimeoutMs);
    QVERIFY(setSwitch(u"refuse_host="_s));

    QVERIFY(showInGatewayBrowser(uR"(<html><body><img src="/logo.png"><script>
addEventListener('load', function () {
  setTimeout(function () {
    var img = document.createElement('img');
    img.src = '/sms.gif?late';
    document.body.appendChild(img);
  }, 300);
});
</script></body></html>)"_s,
                                 site.gateway()));
    QVERIFY(m_window->CaptchaUrl.isEmpty());
    TEmbeddedWB* wb = control<TEmbeddedWB>(u"WB"_s);
    QTRY_COMPARE_WITH_TIMEOUT(wb->imageCount(), 2, LoadTimeoutMs);
    QVERIFY(m_window->CaptchaUrl.isEmpty());

    control<QLineEdit>(u"TEL"_s)->setText(u"9221234567"_s); // a number of the Urals
    QVERIFY(focusOn(control(field)));
    QVERIFY(pressTab());
    const QString expected = u"http://www.megafonural.ru/sms.gif?late"_s;
    QCOMPARE(m_window->CaptchaUrl, expected);
    QTRY_VERIFY_WITH_TIMEOUT(captchaShown(), LoadTimeoutMs);
    QCOMPARE(gatewayRecord(site.siteId())[u"codes"].toArray().size(), 1);
}

void PageLoadingTest::framedPage_countsFramesAndFindsCaptcha()
{
    const GatewaySite& site = *siteForId(u"megafon-caucasus"_s);
    QVERIFY(setSwitch(u"framed="_s + site.siteId()));
    QVERIFY(chooseAndLeave(site.operatorIndex, site.regionIndex));
    QTRY_VERIFY_WITH_TIMEOUT(captchaShown(), LoadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->WBLoading->isActive(), LoadTimeoutMs);
    // Two frame documents and the top one.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->DocsCompleted, 3, LoadTimeoutMs);
    QCOMPARE(m_window->DocsExpected, 2);
    QVERIFY(m_window->CaptchaUrl.contains(site.gateway().captchaPattern(), Qt::CaseInsensitive));
    QCOMPARE(gatewayRecord(site.siteId())[u"codes"].toArray().size(), 1);
}

// A page altered on its way offers, ahead of its captcha, a local file and a script at addresses
// that contain the captcha pattern: the pane loads the captcha and nothing else, each time the
// list is left, and nothing reaches the script's host.
void PageLoadingTest::hostilePage_onlyItsWebCaptchaIsLoaded()
{
    const GatewaySite& site = *siteForId(u"megafon-siberia"_s);
    const QString captcha = QUrl(site.gateway().startPage())
                                .resolved(QUrl(QString::fromUtf16(site.captchaSrc)))
                                .toString();
    QVERIFY(setSwitch(u"change=megafon-siberia:hostile"_s));
    for (int leaving = 1; leaving <= 2; ++leaving) {
        QVERIFY(focusOn(control(u"OP"_s)));
        QVERIFY(chooseAndLeave(site.operatorIndex, site.regionIndex));
        QTRY_VERIFY_WITH_TIMEOUT(captchaShown(), LoadTimeoutMs);
        QCOMPARE(m_window->CaptchaUrl, captcha);
        QCOMPARE(pic()->shownPicture()->type, u"image/png"_s);
        QTRY_COMPARE_WITH_TIMEOUT(gatewayRecord(site.siteId())[u"codes"].toArray().size(), leaving,
                                  LoadTimeoutMs);
    }
    for (const QJsonValue& request : simulatorState()[u"requests"].toArray())
        QVERIFY2(!request.toObject()[u"url"].toString().contains(QString::fromUtf16(ExfilHost)),
                 qPrintable(request.toObject()[u"url"].toString()));
}

void PageLoadingTest::heldPage_showsLoadingUntilItCompletes()
{
    const GatewaySite& site = *siteForId(u"mts"_s);
    QVERIFY(setSwitch(u"page_delay_ms=4000"_s));
    QVERIFY(chooseAndLeave(site.operatorIndex, site.regionIndex));
    QTRY_COMPARE_WITH_TIMEOUT(status()->text(), Loading, LoadTimeoutMs);
    QCOMPARE(statusColour(), QGuiApplication::palette().color(QPalette::WindowText));
    QVERIFY(m_window->CaptchaUrl.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(captchaShown(), LoadTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(status()->text(), QString(), LoadTimeoutMs);
    QCOMPARE(m_window->WBLoading->interval(), 1000);
}

void PageLoadingTest::completedLoad_restoresFocusForSomeRegions_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("caretToEnd");
    QTest::newRow("Volga") << u"megafon-volga"_s << true;
    QTest::newRow("Far East") << u"megafon-fareast"_s << true;
    QTest::newRow("Moscow") << u"megafon-moscow"_s << false;
}

// The user types into the number field while the page loads, then moves the caret to the
// start; only the regions that give the focus back put it at the end again.
void PageLoadingTest::completedLoad_restoresFocusForSomeRegions()
{
    QFETCH(QString, id);
    QFETCH(bool, caretToEnd);
    const GatewaySite& site = *siteForId(id);
    QVERIFY(setSwitch(u"page_delay_ms=1500"_s));
    QVERIFY(chooseAndLeave(site.operatorIndex, site.regionIndex));
    auto* tel = control<QLineEdit>(u"TEL"_s);
    QCOMPARE(QApplication::focusWidget(), tel);
    tel->clear();
    QTest::keyClicks(tel, u"916"_s);
    QTest::keyClick(tel, Qt::Key_Home);
    QCOMPARE(tel->cursorPosition(), 0);
    QVERIFY(m_window->CaptchaUrl.isEmpty()); // still loading

    QTRY_VERIFY_WITH_TIMEOUT(captchaShown(), LoadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->WBLoading->isActive(), LoadTimeoutMs);
    QCOMPARE(QApplication::focusWidget(), tel);
    QCOMPARE(tel->cursorPosition(), caretToEnd ? 3 : 0);
}

void PageLoadingTest::proxyAuthentication_storedCredentials_data()
{
    QTest::addColumn<QString>("storedUser");
    QTest::addColumn<QString>("storedPassword");
    QTest::addColumn<bool>("loads");
    // Requests the proxy turned down: the first goes without credentials, as every browser's
    // does; turned-down credentials are not tried again and again.
    QTest::addColumn<int>("rejected");

    QTest::newRow("right, spaces in the stored user name")
        << u" zov rik "_s << u"пароль 1"_s << true << 1;
    QTest::newRow("wrong password") << u"zovrik"_s << u"guess"_s << false << 2;
    QTest::newRow("none stored") << QString() << QString() << false << 1;
}

void PageLoadingTest::proxyAuthentication_storedCredentials()
{
    QFETCH(QString, storedUser);
    QFETCH(QString, storedPassword);
    QFETCH(bool, loads);
    QFETCH(int, rejected);
    QVERIFY(setSwitch(u"proxy_auth=zovrik:"_s +
                      QString::fromLatin1(QUrl::toPercentEncoding(u"пароль 1"_s))));
    openWindow(storedUser, storedPassword);
    QVERIFY(focusOn(control(u"OP"_s)));

    const GatewaySite& site = *siteForId(u"megafon-ural"_s);
    QVERIFY(chooseAndLeave(site.operatorIndex, site.regionIndex));
    if (loads) {
        QTRY_VERIFY_WITH_TIMEOUT(captchaShown(), LoadTimeoutMs);
        QCOMPARE(gatewayRecord(site.siteId())[u"codes"].toArray().size(), 1);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->WBLoading->isActive(), LoadTimeoutMs);
        QVERIFY(m_window->CaptchaUrl.isEmpty());
        QCOMPARE(gatewayRecord(site.siteId())[u"pageLoads"].toInt(), 0);
    }
    // The side pages of the window's start meet the same proxy: only the gateway's host counts.
    QCOMPARE(simulatorState()[u"proxyAuthRejectedByHost"][QUrl(site.gateway().startPage()).host()]
                 .toInt(),
             rejected);
    openWindow(); // the other tests' window, without credentials
}

ZOVRIK_BROWSER_TEST_MAIN(PageLoadingTest)

#include "tst_pageloading.moc"
