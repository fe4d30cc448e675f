// The send end to end: the real main window with the real browser engine, reaching the gateway
// simulator through the stored proxy setting, typed into and clicked as a user does; the
// simulator's record shows what each gateway received.

#include "app/mainwindow.h"
#include "browser/browserprofile.h"
#include "browser/embeddedwb.h"
#include "browsertestmain.h"
#include "eventwait.h"
#include "gatesim/gatewaysites.h"
#include "gatesimprocess.h"
#include "platform/hive.h"
#include "rules/catalogue.h"
#include "rules/proxysettings.h"
#include "rules/registry.h"
#include "userinput.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

constexpr int LoadTimeoutMs = 30000;

const QString Sent = u"Сообщение отправлено."_s;
const QString SendFailed = u"Ошибка при отправке сообщения."_s;
const QString Sending = u"Подождите, идет отправка сообщения..."_s;
const QString Message = u"Привет, мир"_s;
const QString MessageSent = u"Privet, mir"_s;

// Until the browser has finished what it was doing, told by the browser itself.
bool waitUntilIdle(TEmbeddedWB* browser)
{
    const QDeadlineTimer deadline(LoadTimeoutMs);
    QSignalSpy idle(browser, &TEmbeddedWB::idle);
    while (browser->Busy())
        if (deadline.hasExpired() || !idle.wait(int(deadline.remainingTime())))
            return false;
    return true;
}

// Counts every enabling and disabling of the watched controls.
class EnabledWatch : public QObject
{
public:
    explicit EnabledWatch(std::initializer_list<QWidget*> controls)
    {
        for (QWidget* control : controls)
            control->installEventFilter(this);
    }
    int changes = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        changes += event->type() == QEvent::EnabledChange;
        return false;
    }
};

} // namespace

class SendTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void send_gatewayReceivesNumberMessageAndCode_data();
    void send_gatewayReceivesNumberMessageAndCode();
    void failedSend_showsReasonInRed_data();
    void failedSend_showsReasonInRed();
    void unansweredSend_failsAfterLimitAndEnablesPanel();
    void sendWhileLoadingPollRuns_keepsItsTexts();
    void fieldsNotFound_returnsBeforeAnythingChanges_data();
    void fieldsNotFound_returnsBeforeAnythingChanges();
    void failureWhileSending_restoresPanel_data();
    void failureWhileSending_restoresPanel();
    void sendChecks_inOrder_data();
    void sendChecks_inOrder();
    void purge_clearsWhenAnAddressContainsTheDomain_data();
    void purge_clearsWhenAnAddressContainsTheDomain();
    void purge_loadRightAfterwardsCompletes();

private:
    // The simulator
    QJsonObject simulatorState();
    bool setSwitch(const QString& nameAndValue);
    QJsonObject gatewayRecord(const QString& id)
    {
        return simulatorState()[u"gateways"][id].toObject();
    }
    // The code of the picture the captcha pane shows: the last one issued for the gateway.
    QString issuedCode(const QString& id)
    {
        return gatewayRecord(id)[u"codes"].toArray().last()[u"code"].toString();
    }

    // The window
    void openWindow();
    template <class T = QWidget> T* control(const QString& name) const
    {
        return m_window->findChild<T*>(name);
    }
    TEmbeddedWB* wb() const { return control<TEmbeddedWB>(u"WB"_s); }
    TEmbeddedWB* pic() const { return control<TEmbeddedWB>(u"PIC"_s); }
    QLabel* status() const { return control<QLabel>(u"STATUS"_s); }
    QColor statusColour() const { return status()->palette().color(QPalette::WindowText); }
    BrowserProfile* gatewayProfile() const
    {
        return qobject_cast<BrowserProfile*>(m_window->m_gatewayProfile);
    }
    bool choose(const QString& list, int index);
    // Chooses the gateway in the lists, leaves them with Tab and waits for its captcha.
    bool openGateway(const GatewaySite& site);
    // Types the number, the message and the code into their fields, moving on with Tab.
    void typeInput(const QString& number, const QString& message, const QString& code);
    // The send runs to its end inside the click, as the button's handler.
    void clickSend() { QTest::mouseClick(control(u"SEND"_s), Qt::LeftButton); }
    // The state a send leaves behind on every path that began sending.
    void verifySendEnded();
    bool showInGatewayBrowser(const QString& html, const Gateway& gateway);

    GateSimProcess m_simulator;
    QTemporaryDir m_dir;
    std::unique_ptr<TfmMain> m_window;
};

void SendTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("ZOVRIK_HIVE", QFile::encodeName(m_dir.filePath(u"default.sqlite"_s)));

    QString error;
    QVERIFY2(m_simulator.start(QStringLiteral(ZOVRIK_GATESIM), &error), qPrintable(error));
    openWindow();
}

void SendTest::cleanupTestCase()
{
    m_window.reset();
    QVERIFY(m_simulator.stop());
}

void SendTest::init()
{
    QVERIFY(m_simulator.reset());
    control<QLineEdit>(u"TEL"_s)->clear();
    control<QPlainTextEdit>(u"MSG"_s)->clear();
    control<QLineEdit>(u"COD"_s)->clear();
    QVERIFY(focusOn(control(u"OP"_s)));
}

void SendTest::cleanup()
{
    m_window->WBLoading->stop();
    wb()->Stop();
}

QJsonObject SendTest::simulatorState()
{
    return m_simulator.state();
}

bool SendTest::setSwitch(const QString& nameAndValue)
{
    return m_simulator.set(nameAndValue);
}

// A fresh hive whose proxy values lead to the simulator, and a window started on it.
void SendTest::openWindow()
{
    Hive::openCurrent(m_dir.filePath(u"hive.sqlite"_s));
    RegWriteString(ProxySettingsKey, u"proxyaddr"_s, u"127.0.0.1"_s);
    RegWriteString(ProxySettingsKey, u"proxyport"_s, QString::number(m_simulator.port()));
    RegWriteBool(ProxySettingsKey, u"EnableProxy"_s, true);
    m_window = std::make_unique<TfmMain>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

// With the arrow keys on the focused list, as a user does.
bool SendTest::choose(const QString& name, int index)
{
    return chooseWithArrows(control<QComboBox>(name), index);
}

bool SendTest::openGateway(const GatewaySite& site)
{
    if (!choose(u"OP"_s, site.operatorIndex) || !pressTab())
        return false;
    if (site.operatorIndex == Operator::Megafon &&
        !(choose(u"AR_MEGAFON"_s, site.regionIndex) && pressTab()))
        return false;
    return waitFor([this] {
        return !m_window->CaptchaUrl.isEmpty() && pic()->url() == QUrl(m_window->CaptchaUrl) &&
               !pic()->Busy() && !m_window->WBLoading->isActive();
    });
}

void SendTest::typeInput(const QString& number, const QString& message, const QString& code)
{
    QCOMPARE(focusName(), u"TEL"_s);
    strike(number + u'\t');
    QCOMPARE(focusName(), u"MSG"_s);
    strike(message + u'\t');
    QCOMPARE(focusName(), u"COD"_s);
    strike(code);
}

void SendTest::verifySendEnded()
{
    QVERIFY(control(u"MainPan"_s)->isEnabled());
    QVERIFY(control(u"SEND"_s)->isEnabled());
    QVERIFY(!m_window->SendInProgress);
    // The page and its captcha are spent: the pane is blank, its cached pages gone, and the
    // focus in the operator list, so that leaving it loads a fresh page.
    QVERIFY(waitFor([this] { return pic()->url() == QUrl(u"about:blank"_s); }));
    QCOMPARE(focusName(), u"OP"_s);
    const QString domain = findGateway(control<QComboBox>(u"OP"_s)->currentIndex(),
                                       control<QComboBox>(u"AR_MEGAFON"_s)->currentIndex())
                               ->domain();
    for (const QString& address : gatewayProfile()->fetchedAddresses())
        QVERIFY2(!address.contains(domain, Qt::CaseInsensitive), qPrintable(address));
}

bool SendTest::showInGatewayBrowser(const QString& html, const Gateway& gateway)
{
    QSignalSpy completed(wb(), &TEmbeddedWB::DocumentComplete);
    wb()->setHtml(html, QUrl(gateway.startPage()));
    return completed.wait(LoadTimeoutMs) && waitUntilIdle(wb());
}

void SendTest::send_gatewayReceivesNumberMessageAndCode_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("prefix"); // empty: the gateway has no prefix field
    QTest::addColumn<QString>("phone");

    QTest::newRow("MTS") << u"mts"_s << u"9161234567"_s << u"7916"_s << u"1234567"_s;
    QTest::newRow("BeeLine") << u"beeline"_s << u"9031234567"_s << QString() << u"9031234567"_s;
    QTest::newRow("MegaFon Moscow")
        << u"megafon-moscow"_s << u"9261234567"_s << u"7926"_s << u"1234567"_s;
    QTest::newRow("MegaFon Centre")
        << u"megafon-centre"_s << u"9201234567"_s << QString() << u"+79201234567"_s;
    // Always 921, whatever the number's first digits.
    QTest::newRow("MegaFon North-West")
        << u"megafon-northwest"_s << u"8121234567"_s << u"921"_s << u"1234567"_s;
    QTest::newRow("MegaFon North Caucasus")
        << u"megafon-caucasus"_s << u"9281234567"_s << QString() << u"9281234567"_s;
    QTest::newRow("MegaFon Volga")
        << u"megafon-volga"_s << u"9271234567"_s << u"792"_s << u"71234567"_s;
    QTest::newRow("MegaFon Urals")
        << u"megafon-ural"_s << u"9221234567"_s << u"922"_s << u"1234567"_s;
    QTest::newRow("MegaFon Siberia")
        << u"megafon-siberia"_s << u"9231234567"_s << QString() << u"1234567"_s;
    QTest::newRow("MegaFon Far East")
        << u"megafon-fareast"_s << u"9241234567"_s << QString() << u"1234567"_s;
    QTest::newRow("TELE2") << u"tele2"_s << u"9021234567"_s << u"902"_s << u"1234567"_s;
}

void SendTest::send_gatewayReceivesNumberMessageAndCode()
{
    QFETCH(QString, id);
    QFETCH(QString, number);
    QFETCH(QString, prefix);
    QFETCH(QString, phone);
    const GatewaySite& site = *siteForId(id);

    QVERIFY(openGateway(site));
    const QString code = issuedCode(id);
    QVERIFY(!code.isEmpty());
    typeInput(number, Message, code);
    clickSend();

    QCOMPARE(status()->text(), Sent);
    QCOMPARE(statusColour(), QColor(Qt::blue));
    verifySendEnded();
    QCOMPARE(control<QLineEdit>(u"COD"_s)->text(), code);

    const QJsonArray submissions = gatewayRecord(id)[u"submissions"].toArray();
    QCOMPARE(submissions.size(), 1);
    const QJsonObject received = submissions[0].toObject();
    QCOMPARE(received[u"answer"].toString(), u"success"_s);
    QVERIFY(received[u"codeOk"].toBool());
    QCOMPARE(received[u"prefix"].toString(), prefix);
    QCOMPARE(received.contains(u"prefix"), !prefix.isEmpty());
    QCOMPARE(received[u"phone"].toString(), phone);
    QCOMPARE(received[u"message"].toString(), MessageSent);
    QCOMPARE(received[u"code"].toString(), code);
    if (site.operatorIndex == Operator::Beeline) // sent by the page's own onSend()
        QCOMPARE(received[u"fields"][u"via"].toString(), u"onSend"_s);
}

void SendTest::failedSend_showsReasonInRed_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("switches"); // empty: none
    QTest::addColumn<bool>("rightCode");
    QTest::addColumn<QString>("shown");

    QTest::newRow("wrong code") << u"megafon-ural"_s << u"9221234567"_s << QString() << false
                                << u"Неверно введен защитный код."_s;
    QTest::newRow("TELE2 message limit") << u"tele2"_s << u"9051234567"_s << u"error=tele2:2"_s
                                         << true << u"Ошибка: превышен лимит сообщений."_s;
    // A number the gateway refuses (the simulator's reserved number ending in six zeros and 2).
    QTest::newRow("Volga, three in ten minutes")
        << u"megafon-volga"_s << u"9270000002"_s << QString() << true
        << u"Ошибка: не более 3-х сообщений за 10 минут."_s;
    QTest::newRow("answer without a known phrase")
        << u"mts"_s << u"9161234567"_s << u"error=mts:0"_s << true
        << u"Ошибка при отправке сообщения.."_s;
}

void SendTest::failedSend_showsReasonInRed()
{
    QFETCH(QString, id);
    QFETCH(QString, number);
    QFETCH(QString, switches);
    QFETCH(bool, rightCode);
    QFETCH(QString, shown);
    if (!switches.isEmpty())
        QVERIFY(setSwitch(switches));

    QVERIFY(openGateway(*siteForId(id)));
    const QString code = rightCode ? issuedCode(id) : issuedCode(id) + u'7';
    typeInput(number, Message, code);
    clickSend();

    QCOMPARE(status()->text(), shown);
    QCOMPARE(statusColour(), QColor(Qt::red));
    verifySendEnded();
    QCOMPARE(gatewayRecord(id)[u"submissions"].toArray().size(), 1);
}

// The gateway takes the form and never answers: the send gives up after its limit. While it
// waits, the window handles its events with the panel and the send button disabled.
void SendTest::unansweredSend_failsAfterLimitAndEnablesPanel()
{
    const QString id = u"megafon-fareast"_s;
    QVERIFY(setSwitch(u"submit_never=1"_s));
    QVERIFY(openGateway(*siteForId(id)));
    typeInput(u"9241234567"_s, Message, issuedCode(id));

    // Looks at the window once the gateway holds the submission, from the window's own event
    // loop: the send is still waiting then.
    QWidget* panel = control(u"MainPan"_s);
    QWidget* send = control(u"SEND"_s);
    bool seen = false, panelEnabled = true, sendEnabled = true, inProgress = false;
    QString statusWhileWaiting;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (seen || gatewayRecord(id)[u"submissions"].toArray().isEmpty())
            return;
        seen = true;
        panelEnabled = panel->isEnabled();
        sendEnabled = send->isEnabled();
        inProgress = m_window->SendInProgress;
        statusWhileWaiting = status()->text();
    });
    watch.start(200);
    clickSend();
    watch.stop();

    QVERIFY(seen);
    QVERIFY(!panelEnabled);
    QVERIFY(!sendEnabled);
    QVERIFY(inProgress);
    QCOMPARE(statusWhileWaiting, Sending);

    QCOMPARE(status()->text(), SendFailed);
    QCOMPARE(statusColour(), QColor(Qt::red));
    verifySendEnded();
    QVERIFY(!wb()->Busy()); // the held submission was stopped
}

// A quick hand sends while the page's loading poll still runs: its first tick comes a second
// after the load began. The poll must not write over the send's texts, the outcome included.
void SendTest::sendWhileLoadingPollRuns_keepsItsTexts()
{
    const QString id = u"mts"_s;
    QVERIFY(choose(u"OP"_s, Operator::Mts) && pressTab());
    QVERIFY(waitFor([this] {
        return !m_window->CaptchaUrl.isEmpty() && pic()->url() == QUrl(m_window->CaptchaUrl) &&
               !pic()->Busy();
    }));
    typeInput(u"9161234567"_s, Message, issuedCode(id));
    // A machine slower than the poll's first second gets it started again, as a page load does.
    if (!m_window->WBLoading->isActive())
        m_window->WBLoading->start();
    // The answer comes late enough for the poll to tick while the send waits.
    QVERIFY(setSwitch(u"submit_delay_ms=1500"_s));

    QStringList statusTexts; // while the send is under way
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (m_window->SendInProgress && !statusTexts.contains(status()->text()))
            statusTexts << status()->text();
    });
    watch.start(50);
    clickSend();
    watch.stop();

    QCOMPARE(statusTexts, QStringList{Sending});
    QCOMPARE(status()->text(), Sent);
    QVERIFY(waitFor([this] { return !m_window->WBLoading->isActive(); }));
    QCoreApplication::processEvents();
    QCOMPARE(status()->text(), Sent);
    QCOMPARE(m_window->WBLoading->interval(), 1000);
}

void SendTest::fieldsNotFound_returnsBeforeAnythingChanges_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("region");
    QTest::addColumn<QString>("body");

    const QString mtsForm =
        u"<form><select><option value=\"7916\">916</option></select><input name=\"p\">"
        u"<textarea></textarea><input name=\"c\"><input class=\"aspbutton\" type=\"submit\">"
        u"</form>"_s;
    QTest::newRow("complete form, no operator") << -1 << -1 << mtsForm;
    QTest::newRow("complete form, MegaFon without region") << 2 << -1 << mtsForm;
    QTest::newRow("no message area") << 0 << -1 << u"<p>Сервис закрыт</p><input>"_s;
    QTest::newRow("message area first: no phone field before it")
        << 0 << -1 << u"<textarea></textarea><input><input><input class=\"aspbutton\">"_s;
    QTest::newRow("too few inputs after the message area")
        << 0 << -1 << u"<select></select><input><textarea></textarea><input>"_s;
    QTest::newRow("submit button of another class")
        << 0 << -1
        << u"<select></select><input><textarea></textarea><input><input>"
           u"<input class=\"aspbutton extra\">"_s;
}

// A page on which the recipe finds nothing: the send ends before anything on screen changed.
void SendTest::fieldsNotFound_returnsBeforeAnythingChanges()
{
    QFETCH(int, op);
    QFETCH(int, region);
    QFETCH(QString, body);
    QVERIFY(showInGatewayBrowser(u"<html><body>"_s + body + u"</body></html>"_s,
                                 *findGateway(Operator::Mts, -1)));
    const QString before = u"Страница не та"_s;
    m_window->ShowStatus(0, before);

    EnabledWatch watch({control(u"MainPan"_s), control(u"SEND"_s)});

    QString statusText = u"page text"_s;
    QVERIFY(!m_window->SubmitMessage(op, region, statusText));
    QCOMPARE(statusText, SendFailed);
    QCOMPARE(watch.changes, 0);
    QCOMPARE(status()->text(), before);
    QVERIFY(!m_window->SendInProgress);
}

void SendTest::failureWhileSending_restoresPanel_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("statusText");

    // BeeLine's layout, whose own send function fails.
    QTest::newRow("page script fails")
        << int(Operator::Beeline)
        << uR"(<script>function onSend() { throw new Error('out of order'); }</script>
<input class="btext"><input><input><input><input><textarea class="stext"></textarea>)"_s
        << SendFailed;
    // A key outside the lists: nothing to fill or submit, the page there is classified.
    QTest::newRow("no recipe") << 7 << u"<p>Форма</p>"_s << u"Ошибка при отправке сообщения.."_s;
}

// Once sending has begun, every way out enables the panel and the button again.
void SendTest::failureWhileSending_restoresPanel()
{
    QFETCH(int, op);
    QFETCH(QString, body);
    QFETCH(QString, statusText);
    QVERIFY(showInGatewayBrowser(u"<html><body>"_s + body + u"</body></html>"_s,
                                 *findGateway(Operator::Beeline, -1)));
    control<QLineEdit>(u"TEL"_s)->setText(u"9031234567"_s);
    control<QPlainTextEdit>(u"MSG"_s)->setPlainText(Message);
    control<QLineEdit>(u"COD"_s)->setText(u"1234"_s);
    EnabledWatch watch({control(u"MainPan"_s), control(u"SEND"_s)});

    QString text;
    QVERIFY(!m_window->SubmitMessage(op, -1, text));
    QCOMPARE(text, statusText);
    QCOMPARE(watch.changes, 4); // both disabled, both enabled again
    QVERIFY(control(u"MainPan"_s)->isEnabled());
    QVERIFY(control(u"SEND"_s)->isEnabled());
    QVERIFY(!m_window->SendInProgress);
}

void SendTest::sendChecks_inOrder_data()
{
    QTest::addColumn<bool>("unreachable"); // WB shows the engine's page for an unreachable address
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("region");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("focus");

    // 42 letters that become 126 after transliteration, one past MTS's limit.
    const QString longMessage = QString(42, u'щ');
    QTest::newRow("unreachable page before anything else")
        << true << -1 << -1 << QString() << QString() << QString() << u"Ошибка при подключении."_s
        << u"OP"_s;
    QTest::newRow("everything empty") << false << -1 << -1 << QString() << QString() << QString()
                                      << u"Не выбран оператор."_s << u"OP"_s;
    QTest::newRow("MegaFon without region") << false << 2 << -1 << u"12"_s << QString() << QString()
                                            << u"Не выбран регион."_s << u"AR_MEGAFON"_s;
    QTest::newRow("nine digits") << false << 0 << -1 << u"916123456"_s << Message << u"1"_s
                                 << u"В поле \"Номер телефона\" введите последние 10 цифр"_s
                                 << u"TEL"_s;
    QTest::newRow("number of another operator")
        << false << 3 << -1 << u"9161234567"_s << Message << u"1"_s
        << u"Неверно введен номер или оператор."_s << u"OP"_s;
    QTest::newRow("empty message") << false << 0 << -1 << u"9161234567"_s << QString() << QString()
                                   << u"Поле сообщения не может быть пустым."_s << u"MSG"_s;
    QTest::newRow("too long after transliteration")
        << false << 0 << -1 << u"9161234567"_s << longMessage << QString()
        << u"Максимальная длина сообщения: 125 символов."_s << u"MSG"_s;
    QTest::newRow("empty code") << false << 0 << -1 << u"9161234567"_s << Message << QString()
                                << u"Не введен защитный код."_s << u"COD"_s;
}

// The send's checks, with the input already in place as a user left it: the first failing one
// shows its text in red and moves the focus; nothing is submitted.
void SendTest::sendChecks_inOrder()
{
    QFETCH(bool, unreachable);
    QFETCH(int, op);
    QFETCH(int, region);
    QFETCH(QString, number);
    QFETCH(QString, message);
    QFETCH(QString, code);
    QFETCH(QString, shown);
    QFETCH(QString, focus);

    if (unreachable) {
        wb()->Navigate(u"http://"_s);
        QVERIFY(waitUntilIdle(wb()));
    } else {
        QVERIFY(showInGatewayBrowser(u"<html><body><p>Форма</p></body></html>"_s,
                                     *findGateway(Operator::Mts, -1)));
    }
    // Chosen as from the book: the lists' selection handlers run, the focus stays put.
    auto* operators = control<QComboBox>(u"OP"_s);
    operators->setCurrentIndex(op);
    emit operators->activated(op);
    control<QComboBox>(u"AR_MEGAFON"_s)->setCurrentIndex(region);
    m_window->MaxMsgLen = 125;
    auto* tel = control<QLineEdit>(u"TEL"_s);
    tel->setText(number);
    tel->setCursorPosition(0);
    control<QPlainTextEdit>(u"MSG"_s)->setPlainText(message);
    control<QLabel>(u"CharLimit"_s)->hide();
    control<QLineEdit>(u"COD"_s)->setText(code);
    // The last field typed into; leaving it for the button runs only its own check.
    QVERIFY(focusOn(control(u"COD"_s)));

    clickSend();
    QCOMPARE(status()->text(), shown);
    QCOMPARE(statusColour(), QColor(Qt::red));
    QCOMPARE(focusName(), focus);
    if (focus == u"TEL")
        QCOMPARE(tel->cursorPosition(), number.size());
    QCOMPARE(control<QLabel>(u"CharLimit"_s)->isVisible(), message == QString(42, u'щ'));
    QVERIFY(control(u"MainPan"_s)->isEnabled());
    const QJsonObject gateways = simulatorState()[u"gateways"].toObject();
    for (const QJsonValue& record : gateways)
        QVERIFY(record[u"submissions"].toArray().isEmpty());
}

void SendTest::purge_clearsWhenAnAddressContainsTheDomain_data()
{
    QTest::addColumn<QString>("fetched");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<bool>("purged");

    QTest::newRow("the gateway's own page")
        << u"http://www.megafonural.ru/sms/"_s << u"megafonural.ru"_s << true;
    QTest::newRow("another site, the domain in its address, other letter case")
        << u"http://www.orvanta.ru/zvrk/stat/popup.html?from=MegafonUral.RU"_s
        << u"megafonural.ru"_s << true;
    QTest::newRow("nothing of that domain")
        << u"http://www.megafonural.ru/sms/"_s << u"megafonvolga.ru"_s << false;
}

void SendTest::purge_clearsWhenAnAddressContainsTheDomain()
{
    QFETCH(QString, fetched);
    QFETCH(QString, domain);
    QFETCH(bool, purged);
    BrowserProfile* profile = gatewayProfile();
    profile->forgetFetchedAddresses();
    wb()->Navigate(fetched);
    QVERIFY(waitUntilIdle(wb()));
    QVERIFY(profile->fetchedAddresses().contains(fetched));

    m_window->PurgeUrlCache(domain);
    QCOMPARE(profile->fetchedAddresses().isEmpty(), purged);
}

// The engine may hang a load begun while it starts clearing a cache: the purge leaves the
// profile ready to load again.
void SendTest::purge_loadRightAfterwardsCompletes()
{
    const Gateway& urals = *findGateway(Operator::Megafon, 5);
    const Gateway& volga = *findGateway(Operator::Megafon, 4);
    for (int i = 0; i < 8; ++i) {
        wb()->Navigate(urals.startPage());
        QVERIFY(waitUntilIdle(wb()));
        m_window->PurgeUrlCache(urals.domain());
        QVERIFY(gatewayProfile()->fetchedAddresses().isEmpty());
        wb()->Navigate(volga.startPage());
        QVERIFY2(waitUntilIdle(wb()), qPrintable(u"load %1 after the purge hangs"_s.arg(i + 1)));
        QCOMPARE(wb()->url(), QUrl(volga.startPage()));
    }
}

ZOVRIK_BROWSER_TEST_MAIN(SendTest)

#include "tst_send.moc"
