// A definitions file beside the hive, end to end: pages changed as operators changed theirs fail
// the gateway check with the built-in definitions, pass it with a file written for them, and the
// main window, started with that file, sends through them; gateways a file adds show in the lists
// and send; a broken file is told once and changes nothing.

#include "app/mainwindow.h"
#include "app/notice.h"
#include "app/startup.h"
#include "browser/embeddedwb.h"
#include "browsertestmain.h"
#include "eventwait.h"
#include "gatesim/answers.h"
#include "gatesim/gatewaypages.h"
#include "gatesim/gatewaysites.h"
#include "gatesimprocess.h"
#include "platform/hive.h"
#include "rules/bookstore.h"
#include "rules/catalogue.h"
#include "rules/definitions.h"
#include "rules/proxysettings.h"
#include "rules/registry.h"
#include "userinput.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The status line's text after a send the program counts as successful; each send test compares
// with it.
const QString Sent = u"Сообщение отправлено."_s;
// The status colour of a successful send.
const QColor Blue(0, 0, 255);

// Finds a built-in gateway's definition by serialising the built-in catalogue with
// writeDefinitions and searching its "gateways" array by "name"; an unknown name gives an empty
// object. Rows start from it so that a file changes only one field of a known definition.
QJsonObject builtIn(const QString& name)
{
    const QJsonObject all =
        QJsonDocument::fromJson(writeDefinitions(builtInGateways(), {})).object();
    for (const QJsonValue& gateway : all[u"gateways"].toArray())
        if (gateway[u"name"] == name)
            return gateway.toObject();
    return {};
}

// QJsonObject and QJsonArray hold values, so each level is read out, changed and written back in
// turn: steps into form, then form into gateway. The result is a changed copy.
QJsonObject withSteps(QJsonObject gateway, const std::function<void(QJsonArray&)>& change)
{
    QJsonObject form = gateway[u"form"].toObject();
    QJsonArray steps = form[u"steps"].toArray();
    change(steps);
    form[u"steps"] = steps;
    gateway[u"form"] = form;
    return gateway;
}

// The outcome of one run of the gateway-check program.
struct CheckRun
{
    // Stays -1, with an empty gateway, when the run does not finish within two minutes.
    int exitCode = -1;
    QJsonObject gateway; // the report of the one gateway checked
};

} // namespace

class GatewayDefinitionsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void changedPage_fixedByAFile_data();
    void changedPage_fixedByAFile();
    void changedAnswers_fixedByAFile();
    void addedGateways_listedAndSending();
    void brokenFile_toldOnceAndBuiltInUsed_data();
    void brokenFile_toldOnceAndBuiltInUsed();

private:
    // The tests write gateways.json beside the hive in the same temporary folder and hand
    // useGatewayDefinitions the hive's path.
    QString hivePath() const { return m_dir.filePath(u"hive.sqlite"_s); }
    QString definitionsPath() const { return m_dir.filePath(u"gateways.json"_s); }
    // QVERIFY and QCOMPARE return only from this helper, so a failed write marks the test failed
    // but the caller goes on.
    void writeDefinitionsFile(const QByteArray& bytes);
    // Wraps the gateways in the top-level object with "format" 1, the shape the broken-file rows
    // also use.
    void writeDefinitionsFile(const QJsonArray& gateways)
    {
        writeDefinitionsFile(
            QJsonDocument(QJsonObject{{u"format"_s, 1}, {u"gateways"_s, gateways}}).toJson());
    }
    CheckRun check(const QString& name, bool withFile);
    // Starts the window as the program starts: the hive, then the definitions beside it.
    QString openWindow();
    // Controls are found by object name among the window's children; a missing one gives nullptr.
    template <class T = QWidget> T* control(const QString& name) const
    {
        return m_window->findChild<T*>(name);
    }
    bool choose(const QString& list, int index);
    // Chooses the gateway as a user does, waits for its captcha, types the number, a message
    // and the picture's code, and sends; the status line's text and colour after.
    std::pair<QString, QColor> send(const Gateway& gateway, const QString& siteId,
                                    const QString& number);

    // A separate simulator process serving the gateways' pages; it is started once for the whole
    // test case and reset before each test.
    GateSimProcess m_simulator;
    // Holds the hive and gateways.json for every test; the folder and its files go when the test
    // object is destroyed.
    QTemporaryDir m_dir;
    // The window under test, replaced by each openWindow and destroyed in cleanup.
    std::unique_ptr<TfmMain> m_window;
};

void GatewayDefinitionsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Points ZOVRIK_HIVE at the test's hive for this process and for the processes it starts;
    // check overrides it for the checker.
    qputenv("ZOVRIK_HIVE", QFile::encodeName(hivePath()));
    QString error;
    // ZOVRIK_GATESIM is a macro that expands to the simulator program's path as a string literal.
    QVERIFY2(m_simulator.start(QStringLiteral(ZOVRIK_GATESIM), &error), qPrintable(error));
}

void GatewayDefinitionsTest::init()
{
    // Each test begins with fresh simulator state, which the submission counts the tests compare
    // rely on.
    QVERIFY(m_simulator.reset());
}

void GatewayDefinitionsTest::cleanup()
{
    // Undoes what a test may have left behind: the window, a notice sink, a definitions file, and
    // a catalogue read from that file. The next test then starts from the built-in gateways.
    m_window.reset();
    setNoticeSink({});
    QFile::remove(definitionsPath());
    useGateways(builtInGateways());
}

void GatewayDefinitionsTest::writeDefinitionsFile(const QByteArray& bytes)
{
    QFile file(definitionsPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

CheckRun GatewayDefinitionsTest::check(const QString& name, bool withFile)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The checker gets a hive inside a folder the tests never create, so it never opens the test's
    // hive.
    environment.insert(u"ZOVRIK_HIVE"_s, m_dir.filePath(u"none/hive.sqlite"_s));
    // When running as root, QtWebEngine's sandbox is turned off through its environment variable.
    if (geteuid() == 0)
        environment.insert(u"QTWEBENGINE_DISABLE_SANDBOX"_s, u"1"_s);
    process.setProcessEnvironment(environment);
    // --proxy sends the checker's loads to the simulator on loopback, and the gateway's name goes
    // last. The report is read from standard output as JSON.
    QStringList arguments{u"--json"_s, u"--proxy"_s, u"127.0.0.1:%1"_s.arg(m_simulator.port())};
    if (withFile)
        arguments << u"--definitions"_s << definitionsPath();
    process.start(QStringLiteral(ZOVRIK_GATECHECK), arguments << name);
    // Two minutes without an end gives the empty CheckRun: exitCode -1 and no gateway report.
    if (!process.waitForFinished(120000))
        return {};
    const QJsonObject report = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    // One name was checked, so only the first entry under "gateways" is kept.
    return {process.exitCode(), report[u"gateways"][0].toObject()};
}

QString GatewayDefinitionsTest::openWindow()
{
    // The old window is destroyed before the catalogue and the hive change under it.
    m_window.reset();
    // Each openWindow starts from the built-in gateways, so a file read by an earlier call in the
    // same test does not linger.
    useGateways(builtInGateways());
    Hive::openCurrent(hivePath());
    // The window's loads go to the simulator as a proxy on loopback.
    RegWriteString(ProxySettingsKey, u"proxyaddr"_s, u"127.0.0.1"_s);
    RegWriteString(ProxySettingsKey, u"proxyport"_s, QString::number(m_simulator.port()));
    RegWriteBool(ProxySettingsKey, u"EnableProxy"_s, true);
    // Read after the hive and before the window, as main does, so the window's lists are built
    // from the catalogue this call leaves.
    const QString fault = useGatewayDefinitions(hivePath());
    m_window = std::make_unique<TfmMain>();
    m_window->show();
    // A window that never comes up is reported as a fault text, so a caller comparing with an
    // empty fault fails.
    if (!QTest::qWaitForWindowActive(m_window.get()))
        return u"the window never came up"_s;
    // Told only once the window is up; a test that sets a notice sink receives the text there.
    tellDefinitionsFault(m_window.get(), fault);
    return fault;
}

bool GatewayDefinitionsTest::choose(const QString& name, int index)
{
    return chooseWithArrows(control<QComboBox>(name), index);
}

std::pair<QString, QColor>
GatewayDefinitionsTest::send(const Gateway& gateway, const QString& siteId, const QString& number)
{
    auto* pic = control<TEmbeddedWB>(u"PIC"_s);
    // Each step runs only if the one before succeeded: the operator, Tab to leave the list, the
    // region only for a gateway with one, then a wait. The wait ends when the captcha address is
    // known, the picture shows it and has finished loading, and WBLoading is no longer active.
    const bool opened =
        choose(u"OP"_s, gateway.operatorIndex) && pressTab() &&
        (gateway.regionIndex < 0 || (choose(u"AR_MEGAFON"_s, gateway.regionIndex) && pressTab())) &&
        waitFor([&] {
            return !m_window->CaptchaUrl.isEmpty() && pic->url() == QUrl(m_window->CaptchaUrl) &&
                   !pic->Busy() && !m_window->WBLoading->isActive();
        });
    if (!opened)
        return {u"the gateway's page and captcha never came"_s, {}};
    // The simulator lists the captcha codes it issued for the site, and the last one is taken as
    // the code of the picture now shown.
    const QJsonArray codes = m_simulator.state()[u"gateways"][siteId][u"codes"].toArray();
    // Number, message and code, separated by tabs that move the focus from field to field.
    strike(number + u'\t' + u"Privet\t"_s + codes.last()[u"code"].toString());
    QTest::mouseClick(control(u"SEND"_s), Qt::LeftButton);
    auto* status = control<QLabel>(u"STATUS"_s);
    return {status->text(), status->palette().color(QPalette::WindowText)};
}

// Each row changes one page in the simulator and supplies a definition written for that change.
void GatewayDefinitionsTest::changedPage_fixedByAFile_data()
{
    QTest::addColumn<QString>("siteId");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QJsonObject>("definition"); // written for the changed page
    QTest::addColumn<QString>("number");

    QTest::newRow("code field renamed") << u"megafon-volga"_s << u"renamed"_s
                                        << withSteps(builtIn(u"megafon-volga"_s),
                                                     [](QJsonArray& steps) {
                                                         // steps[3] is the fourth form step; its "class"
                                                         // becomes "captcha".
                                                         QJsonObject code = steps[3].toObject();
                                                         code[u"class"] = u"captcha"_s;
                                                         steps[3] = code;
                                                     })
                                        << u"9271234567"_s;
    QTest::newRow("phone field removed")
        << u"megafon-centre"_s << u"removed"_s
        << withSteps(builtIn(u"megafon-centre"_s), [](QJsonArray& steps) { steps.removeAt(2); })
        << u"9201234567"_s;
    QJsonObject tele2 = builtIn(u"tele2"_s);
    // The captcha is found by a pattern for the moved path rather than by a whole address.
    tele2[u"captcha"] = QJsonObject{{u"pattern"_s, QString::fromUtf16(MovedCaptchaPath)},
                                    {u"wholeAddress"_s, false}};
    QTest::newRow("captcha moved") << u"tele2"_s << u"captcha"_s << tele2 << u"9021234567"_s;
    QJsonObject urals = builtIn(u"megafon-ural"_s);
    // The start address points at the moved form.
    urals[u"start"] = u"http://www.megafonural.ru"_s + QString::fromUtf16(MovedFormPath);
    QTest::newRow("page moved") << u"megafon-ural"_s << u"redirect"_s << urals << u"9221234567"_s;
}

void GatewayDefinitionsTest::changedPage_fixedByAFile()
{
    QFETCH(QString, siteId);
    QFETCH(QString, change);
    QFETCH(QJsonObject, definition);
    QFETCH(QString, number);
    // The definition's name identifies the gateway to the program; siteId identifies the same
    // gateway in the simulator.
    const QString name = definition[u"name"].toString();
    QVERIFY(m_simulator.set(u"change=%1:%2"_s.arg(siteId, change)));
    writeDefinitionsFile(QJsonArray{definition});

    // Without the file, the checker exits 1 and reports that the gateway does not fit.
    // toBool(true) makes a missing "fits" fail the comparison too.
    const CheckRun builtInCheck = check(name, false);
    QCOMPARE(builtInCheck.exitCode, 1);
    QCOMPARE(builtInCheck.gateway[u"fits"].toBool(true), false);
    const CheckRun fileCheck = check(name, true);
    // With the file, the same check passes and exits 0.
    QCOMPARE(fileCheck.gateway[u"verdict"].toString(), u"OK"_s);
    QCOMPARE(fileCheck.exitCode, 0);

    QCOMPARE(openWindow(), QString());
    const auto [text, colour] = send(*findGatewayByName(name), siteId, number);
    QCOMPARE(text, Sent);
    QCOMPARE(colour, Blue);
    const QJsonArray submissions =
        m_simulator.state()[u"gateways"][siteId][u"submissions"].toArray();
    // Exactly one submission, which the simulator answered as a success.
    QCOMPARE(submissions.size(), 1);
    QCOMPARE(submissions[0][u"answer"].toString(), u"success"_s);
}

// The operator words its success anew: built in, the send cannot tell it; with the phrase in a
// file, it can.
void GatewayDefinitionsTest::changedAnswers_fixedByAFile()
{
    // The mts page words its success anew; the first send runs with the built-in answers only.
    QVERIFY(m_simulator.set(u"change=mts:answers"_s));
    QCOMPARE(openWindow(), QString());
    std::pair<QString, QColor> outcome =
        send(*findGatewayByName(u"mts"), u"mts"_s, u"9161234567"_s);
    // The built-in answers do not know the new phrase, so the send reads as an error.
    QCOMPARE(outcome.first, u"Ошибка при отправке сообщения.."_s);

    QJsonObject mts = builtIn(u"mts"_s);
    QJsonArray answers = mts[u"answers"].toArray();
    // The new phrase is added after the built-in answers, which stay as they are.
    answers.append(
        QJsonObject{{u"phrase"_s, u"передано оператору"_s}, {u"effect"_s, u"success"_s}});
    mts[u"answers"] = answers;
    writeDefinitionsFile(QJsonArray{mts});
    QCOMPARE(openWindow(), QString());
    outcome = send(*findGatewayByName(u"mts"), u"mts"_s, u"9161234567"_s);
    QCOMPARE(outcome.first, Sent);
    QCOMPARE(outcome.second, Blue);
    const QJsonArray submissions =
        m_simulator.state()[u"gateways"][u"mts"][u"submissions"].toArray();
    // Two submissions: the first from the run without the file, the second judged a success.
    QCOMPARE(submissions.size(), 2);
    QCOMPARE(submissions[1][u"answer"].toString(), u"success"_s);
}

// A new operator after the built-in ones, a new region after MegaFon's, each with the address of
// a page the simulator serves.
void GatewayDefinitionsTest::addedGateways_listedAndSending()
{
    // Copies of existing definitions under new names. yota keeps mts's pages, so its send lands on
    // the simulator's mts site.
    QJsonObject yota = builtIn(u"mts"_s);
    yota[u"name"] = u"yota"_s;
    yota[u"operator"] = u"5. YOTA"_s;
    yota[u"bookName"] = u"YOTA"_s;
    QJsonObject crimea = builtIn(u"megafon-ural"_s);
    crimea[u"name"] = u"megafon-crimea"_s;
    crimea[u"region"] = u"9. Крымский регион"_s;
    crimea[u"bookName"] = u"МегаФон - Крым"_s;
    writeDefinitionsFile(QJsonArray{yota, crimea});
    QCOMPARE(openWindow(), QString());

    auto* op = control<QComboBox>(u"OP"_s);
    // The file's operator comes fifth, after the four built-in ones.
    QCOMPARE(op->count(), 5);
    QCOMPARE(op->itemText(4), u"5. YOTA"_s);
    QVERIFY(choose(u"OP"_s, Operator::Megafon));
    auto* regions = control<QComboBox>(u"AR_MEGAFON"_s);
    // Nine regions, the file's at index 8, so the list held eight before it.
    QCOMPARE(regions->count(), 9);
    QCOMPARE(regions->itemText(8), u"9. Крымский регион"_s);
    // The book names lead to the same indices that the lists show.
    QCOMPARE(bookGatewayOf(u"МегаФон - Крым"_s).regionIndex, 8);
    QCOMPARE(bookGatewayOf(u"YOTA"_s).operatorIndex, 4);

    const auto [text, colour] = send(*findGatewayByName(u"yota"), u"mts"_s, u"9161234567"_s);
    // yota has no regions, so choosing it hides the region list.
    QVERIFY(!regions->isVisible());
    QCOMPARE(text, Sent);
    QCOMPARE(colour, Blue);
    // One submission on mts shows that yota's send went to mts's page.
    QCOMPARE(m_simulator.state()[u"gateways"][u"mts"][u"submissions"].toArray().size(), 1);
}

void GatewayDefinitionsTest::brokenFile_toldOnceAndBuiltInUsed_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("fault");
    QTest::newRow("not JSON") << QByteArray("{\"format\": 1,\n\"gateways\": [")
                              << u"line 2, column 14: "_s;
    QJsonObject local = builtIn(u"mts"_s);
    // A file: start address is refused, since only http and https starts are taken.
    local[u"start"] = u"file:///etc/passwd"_s;
    QTest::newRow("a local start address")
        << QJsonDocument(QJsonObject{{u"format"_s, 1}, {u"gateways"_s, QJsonArray{local}}}).toJson()
        << u"gateway \"mts\".start: not an http or https address"_s;
}

void GatewayDefinitionsTest::brokenFile_toldOnceAndBuiltInUsed()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, fault);
    writeDefinitionsFile(file);
    QStringList told;
    setNoticeSink([&told](const QString& text) { told << text; });
    const QString found = openWindow();
    // The fault text begins with the file's path and ": "; startsWith leaves room for anything
    // after it.
    QVERIFY2(found.startsWith(definitionsPath() + u": "_s + fault), qPrintable(found));
    // A broken file leaves the built-in catalogue, and with it the four operators in the list.
    QCOMPARE(GatewayCatalogue(), builtInGateways());
    QCOMPARE(control<QComboBox>(u"OP"_s)->count(), 4);
    // The notice is waited for rather than expected the moment openWindow returns.
    QVERIFY(waitFor([&told] { return !told.isEmpty(); }));
    // Exactly one notice, built around the fault that openWindow returned.
    QCOMPARE(told, QStringList{u"Файл описаний шлюзов не использован: в нём ошибка.\n\n"_s + found +
                               u"\n\nZovrik работает со встроенными описаниями шлюзов."_s});
}

ZOVRIK_BROWSER_TEST_MAIN(GatewayDefinitionsTest)

#include "tst_gatewaydefinitions.moc"
