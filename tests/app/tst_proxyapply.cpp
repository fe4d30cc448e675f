// The proxy settings end to end: the real main window and its settings dialog with the real
// browser engine, reaching the gateway simulator (a loopback proxy) through the stored settings.
// No secret store is reachable here, so the password is kept scrambled in the hive. The changes
// are saved while every core is kept busy, where a change that only waits a while goes wrong.

#include "app/mainwindow.h"
#include "browser/embeddedwb.h"
#include "browser/enginestart.h"
#include "gatesim/gatewaysites.h"
#include "gatesimprocess.h"
#include "platform/hive.h"
#include "proxy/optionprompts.h"
#include "proxy/optionwindow.h"
#include "rules/catalogue.h"
#include "rules/proxypassword.h"
#include "rules/proxysettings.h"
#include "rules/registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <optional>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int LoadTimeoutMs = 30000;
const QString GeneralError = u"Общая ошибка."_s;
const QString NotConfirmed = u"Не удалось проверить новые настройки прокси."_s;
const QString SecuredLogin = u"zovrik"_s;
const QString SecuredPassword = u"пароль 1"_s;

// A busy loop on every core for as long as it lives.
class BusyCores
{
public:
    BusyCores()
    {
        for (int i = 0; i < QThread::idealThreadCount(); ++i) {
            auto& loop = m_loops.emplace_back(std::make_unique<QProcess>());
            loop->setStandardOutputFile(QProcess::nullDevice());
            // Ends with the test even when the test itself ends abruptly.
            loop->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
            loop->start(u"yes"_s, {});
        }
    }
    ~BusyCores()
    {
        for (auto& loop : m_loops) {
            loop->kill();
            loop->waitForFinished();
        }
    }
    bool running() const
    {
        return std::ranges::all_of(m_loops, [](auto& loop) { return loop->waitForStarted(); });
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_loops;
};

// The dialog's questions are never expected here: any one is answered No and counted.
class NoPrompts : public OptionPrompts
{
public:
    int asked = 0;
    bool confirm(QWidget*, const QString&) override { return ++asked, false; }
    QString currentPassword(QWidget*) override { return ++asked, QString(); }
    void wrongPassword(QWidget*) override { ++asked; }
};

} // namespace

class ProxyApplyTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void credentials_everyControlGoesThroughTheProxy_data();
    void credentials_everyControlGoesThroughTheProxy();
    void savedChanges_nextLoadGoesTheNewWay();
    void unanswered_saysTheChangeIsNotConfirmed();

private:
    QJsonObject simulatorState();
    int gatewayCount(const QString& id, const QString& what)
    {
        return simulatorState()[u"gateways"][id][what].toVariant().toInt();
    }
    int mtsPageLoads(const GateSimProcess& simulator)
    {
        return simulator.state()[u"gateways"][u"mts"][u"pageLoads"].toInt();
    }
    template <class T = QWidget> T* find(const QString& name) const
    {
        return m_window->findChild<T*>(name);
    }
    // Captcha codes issued for MTS, by both simulators.
    int codesIssued()
    {
        const auto codes = [](const QJsonObject& state) {
            return state[u"gateways"][u"mts"][u"codes"].toArray().size();
        };
        return codes(simulatorState()) + codes(m_secured.state());
    }
    QLabel* status() const { return find<QLabel>(u"STATUS"_s); }
    void openWindow();
    // Opens the dialog with the settings button, lets `edit` change it and saves it.
    bool saveInDialog(const std::function<void(TfmOption*)>& edit);
    // Loads MTS's page by leaving the operator list: true when its captcha came in PIC, false
    // when the load ended with the general error, empty when neither happened in time.
    std::optional<bool> loadGatewayPage();

    GateSimProcess m_simulator;
    GateSimProcess m_secured; // wants SecuredLogin and SecuredPassword
    QTemporaryDir m_dir;
    int m_hives = 0;
    std::unique_ptr<TfmMain> m_window;
    NoPrompts* m_prompts = nullptr;
};

void ProxyApplyTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(m_simulator.start(QStringLiteral(ZOVRIK_GATESIM), &error), qPrintable(error));
    QVERIFY2(m_secured.start(QStringLiteral(ZOVRIK_GATESIM), &error,
                             {u"--proxy-auth"_s, SecuredLogin + u':' + SecuredPassword}),
             qPrintable(error));
}

void ProxyApplyTest::cleanupTestCase()
{
    m_window.reset();
    QVERIFY(m_simulator.stop());
    QVERIFY(m_secured.stop());
}

void ProxyApplyTest::init()
{
    QVERIFY(m_simulator.reset());
    QVERIFY(m_secured.reset());
    Hive::openCurrent(m_dir.filePath(u"hive%1.sqlite"_s.arg(++m_hives)));
}

void ProxyApplyTest::cleanup()
{
    m_window.reset();
}

QJsonObject ProxyApplyTest::simulatorState()
{
    return m_simulator.state();
}


void ProxyApplyTest::openWindow()
{
    m_window = std::make_unique<TfmMain>();
    auto* option = new TfmOption(m_window.get());
    auto prompts = std::make_unique<NoPrompts>();
    m_prompts = prompts.get();
    option->setPrompts(std::move(prompts));
    m_window->setOptionWindow(option);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

bool ProxyApplyTest::saveInDialog(const std::function<void(TfmOption*)>& edit)
{
    auto* dialog = m_window->findChild<TfmOption*>();
    bool saved = false;
    // The dialog runs its own loop: the edits happen inside it, once it is up. A mouse click
    // processes events itself, so the edits wait for the dialog rather than for the next turn.
    QTimer poll;
    connect(&poll, &QTimer::timeout, dialog, [&] {
        if (QApplication::activeModalWidget() != dialog)
            return;
        poll.stop();
        edit(dialog);
        QSignalSpy spy(dialog, &TfmOption::saved);
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"bSave"_s), Qt::LeftButton);
        saved = spy.count() == 1;
        if (dialog->isVisible())
            dialog->reject();
    });
    poll.start(20);
    QTest::mouseClick(find<QPushButton>(u"bOption"_s), Qt::LeftButton);
    // The main window comes back to the front.
    return saved && !dialog->isVisible() && m_prompts->asked == 0 &&
           QTest::qWaitForWindowActive(m_window.get());
}

std::optional<bool> ProxyApplyTest::loadGatewayPage()
{
    auto* op = find<QComboBox>(u"OP"_s);
    op->setFocus(Qt::OtherFocusReason);
    if (!QTest::qWaitFor([op] { return QApplication::focusWidget() == op; }, LoadTimeoutMs))
        return std::nullopt;
    const int codesBefore = codesIssued();
    status()->clear(); // the outcome of the load before must not count for this one
    op->setCurrentIndex(Operator::Mts);
    QTest::keyClick(op, Qt::Key_Tab);
    // Either a picture came through the proxy for that page or the load ended with the general
    // error.
    if (!QTest::qWaitFor(
            [&] { return status()->text() == GeneralError || codesIssued() > codesBefore; },
            LoadTimeoutMs))
        return std::nullopt;
    return codesIssued() > codesBefore;
}

void ProxyApplyTest::credentials_everyControlGoesThroughTheProxy_data()
{
    QTest::addColumn<bool>("login"); // the program has a login for the proxy
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("loads");
    QTest::newRow("right") << true << u"пароль 1"_s << true;
    QTest::newRow("wrong") << true << u"пароль 2"_s << false;
    QTest::newRow("none given") << false << QString() << false;
}

void ProxyApplyTest::credentials_everyControlGoesThroughTheProxy()
{
    QFETCH(bool, login);
    QFETCH(QString, password);
    QFETCH(bool, loads);
    QVERIFY(m_simulator.set(u"proxy_auth=zovrik:"_s +
                            QString::fromLatin1(QUrl::toPercentEncoding(u"пароль 1"_s))));
    RegWriteString(ProxySettingsKey, u"proxyaddr"_s, u"127.0.0.1"_s);
    RegWriteString(ProxySettingsKey, u"proxyport"_s, QString::number(m_simulator.port()));
    RegWriteString(ProxySettingsKey, u"proxyuser"_s, u"zovrik"_s);
    saveProxyPassword(password);
    RegWriteBool(ProxySettingsKey, u"EnableProxy"_s, true);
    RegWriteBool(ProxySettingsKey, u"ProxyAuth"_s, login);
    openWindow();

    // WB and PIC through the gateway page and its captcha.
    QVERIFY(loadGatewayPage() == loads);
    QCOMPARE(gatewayCount(u"mts"_s, u"pageLoads"_s), loads ? 1 : 0);
    const QJsonObject mts = simulatorState()[u"gateways"][u"mts"].toObject();
    QCOMPARE(mts[u"codes"].toArray().size(), loads ? 1 : 0);
    if (!loads) { // refused: the load ends as for an unreachable page
        QCOMPARE(status()->text(), GeneralError);
        QCOMPARE(status()->palette().color(QPalette::WindowText), QColor(Qt::red));
    }

    // The four side controls, each on a gateway page of its own.
    const QStringList sides{u"BAN"_s, u"BANTEXT"_s, u"WBInternetCounter"_s, u"WBUPDATE"_s};
    const QStringList ids{u"beeline"_s, u"tele2"_s, u"megafon-centre"_s, u"megafon-northwest"_s};
    for (int i = 0; i < sides.size(); ++i) {
        auto* wb = find<TEmbeddedWB>(sides[i]);
        QTRY_VERIFY_WITH_TIMEOUT(!wb->Busy(), LoadTimeoutMs);
        QSignalSpy completed(wb, &TEmbeddedWB::DocumentComplete);
        wb->Navigate(siteForId(ids[i])->gateway().startPage());
        QTRY_VERIFY_WITH_TIMEOUT(!completed.isEmpty() && !wb->Busy(), LoadTimeoutMs);
        if (loads)
            QVERIFY(!wb->pageText().contains(TEmbeddedWB::ErrorPageText));
        else // not the proxy's refusal page: a side page that cannot load shows nothing
            QCOMPARE(wb->pageText(), QString());
        QCOMPARE(gatewayCount(ids[i], u"pageLoads"_s), loads ? 1 : 0);
    }
    // Turned-down credentials are not tried again and again (the engine would try some thirty
    // times per request): a few refusals per load at most.
    const int rejected = simulatorState()[u"proxyAuthRejected"].toInt();
    QVERIFY2(rejected <= 4 * 6, qPrintable(QString::number(rejected)));
    QVERIFY(loads || rejected >= 5);
}

void ProxyApplyTest::savedChanges_nextLoadGoesTheNewWay()
{
#ifdef ZOVRIK_SANITIZED
    QSKIP("twenty changes with every core kept busy need the engine at its own speed; the "
          "sanitized build runs it several times slower (the other proxy tests still run)");
#endif
    QTcpServer closed; // a port nothing answers on
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const int closedPort = closed.serverPort();
    closed.close();

    BusyCores busy;
    QVERIFY(busy.running());
    openWindow(); // first run: no proxy
    QVERIFY(loadGatewayPage() != true);

    enum Route { Off, Open, Secured, Closed };
    enum Arrives { Nowhere, AtOpen, AtSecured };
    struct Step
    {
        Route route;
        bool login;
        QString user;
        QString password;
        Arrives arrives;
    };
    const QString wrong = u"пароль 2"_s;
    const Step steps[] = {
        {Open, false, {}, {}, AtOpen},
        {Off, false, {}, {}, Nowhere},
        {Secured, true, SecuredLogin, SecuredPassword, AtSecured},
        {Secured, true, SecuredLogin, wrong, Nowhere}, // the accepted login is not kept
        {Secured, true, SecuredLogin, SecuredPassword, AtSecured},
        {Open, false, {}, {}, AtOpen},
        {Secured, true, SecuredLogin, SecuredPassword, AtSecured},
        {Secured, false, SecuredLogin, SecuredPassword, Nowhere}, // no login sent at all
        {Secured, true, SecuredLogin, SecuredPassword, AtSecured},
        {Closed, false, {}, {}, Nowhere},
        {Open, false, {}, {}, AtOpen},
        {Off, false, {}, {}, Nowhere},
        {Secured, true, SecuredLogin, SecuredPassword, AtSecured},
        {Open, true, SecuredLogin, SecuredPassword, AtOpen}, // a login nobody asks for
        {Secured, true, u"другой"_s, SecuredPassword, Nowhere},
        {Off, false, {}, {}, Nowhere},
        {Open, false, {}, {}, AtOpen},
        {Secured, true, SecuredLogin, SecuredPassword, AtSecured},
        {Closed, true, SecuredLogin, SecuredPassword, Nowhere},
        {Open, false, {}, {}, AtOpen},
    };
    const auto portOf = [&](Route route) {
        return route == Open      ? m_simulator.port()
               : route == Secured ? m_secured.port()
                                  : closedPort;
    };
    int number = 0;
    for (const Step& step : steps) {
        ++number;
        QVERIFY2(saveInDialog([&](TfmOption* dialog) {
                     auto* enable = dialog->findChild<QCheckBox*>(u"EnableProxy"_s);
                     if (enable->isChecked() != (step.route != Off))
                         QTest::mouseClick(enable, Qt::LeftButton, {}, QPoint(5, 10));
                     dialog->findChild<QLineEdit*>(u"ProxyAddr"_s)->setText(u"127.0.0.1"_s);
                     dialog->findChild<QLineEdit*>(u"ProxyPort"_s)
                         ->setText(QString::number(portOf(step.route)));
                     auto* auth = dialog->findChild<QCheckBox*>(u"ProxyAuth"_s);
                     if (step.route != Off && auth->isChecked() != step.login)
                         QTest::mouseClick(auth, Qt::LeftButton, {}, QPoint(5, 10));
                     dialog->findChild<QLineEdit*>(u"ProxyUser"_s)->setText(step.user);
                     dialog->findChild<QLineEdit*>(u"ProxyPass"_s)->setText(step.password);
                 }),
                 qPrintable(u"step %1: not saved"_s.arg(number)));
        QCOMPARE(RegReadBool(ProxySettingsKey, u"EnableProxy"_s), step.route != Off);
        QVERIFY2(status()->text() != NotConfirmed, qPrintable(u"step %1"_s.arg(number)));
        const int openBefore = mtsPageLoads(m_simulator);
        const int securedBefore = mtsPageLoads(m_secured);
        const std::optional<bool> loaded = loadGatewayPage();
        const QString where =
            u"step %1: open %2 -> %3, secured %4 -> %5, status \"%6\", engine error %7, "
            u"logins refused %8"_s.arg(
                QString::number(number), QString::number(openBefore),
                QString::number(mtsPageLoads(m_simulator)), QString::number(securedBefore),
                QString::number(mtsPageLoads(m_secured)), status()->text(),
                QString::number(find<TEmbeddedWB>(u"WB"_s)->lastLoadError()),
                QString::number(m_secured.state()[u"proxyAuthRejected"].toInt()));
        // A load that goes nowhere ends in the general error, or in no outcome at all when the
        // machine is so busy that reading the engine's error page times out; either way no
        // simulator sees it.
        QVERIFY2(step.arrives == Nowhere ? loaded != true : loaded == true, qPrintable(where));
        QVERIFY2(mtsPageLoads(m_simulator) == openBefore + (step.arrives == AtOpen),
                 qPrintable(where));
        QVERIFY2(mtsPageLoads(m_secured) == securedBefore + (step.arrives == AtSecured),
                 qPrintable(where));
    }
}

// A proxy that takes connections and never answers: the change cannot be seen to hold, and the
// save ends all the same, saying so.
void ProxyApplyTest::unanswered_saysTheChangeIsNotConfirmed()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    openWindow();
    QVERIFY(saveInDialog([&](TfmOption* dialog) {
        QTest::mouseClick(dialog->findChild<QCheckBox*>(u"EnableProxy"_s), Qt::LeftButton, {},
                          QPoint(5, 10));
        dialog->findChild<QLineEdit*>(u"ProxyAddr"_s)->setText(u"127.0.0.1"_s);
        dialog->findChild<QLineEdit*>(u"ProxyPort"_s)
            ->setText(QString::number(silent.serverPort()));
    }));
    QVERIFY(silent.hasPendingConnections() || silent.waitForNewConnection(0));
    QCOMPARE(status()->text(), NotConfirmed);
    QCOMPARE(status()->palette().color(QPalette::WindowText), QColor(Qt::red));
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Chromium refuses to run as root with its sandbox on.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zovrik-bus");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    startBrowserEngine();
    ProxyApplyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_proxyapply.moc"
