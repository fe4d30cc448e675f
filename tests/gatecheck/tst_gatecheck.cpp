// zovrik-gatecheck as a user runs it, as its own process against the gateway simulator: its JSON
// report, its exit status, and what the simulator saw meanwhile.

#include "gatesim/gatewaypages.h"
#include "gatesim/gatewaysites.h"
#include "gatesimprocess.h"
#include "platform/codepage.h"
#include "platform/hive.h"
#include "rules/catalogue.h"
#include "rules/proxysettings.h"
#include "rules/recipes.h"
#include "rules/registry.h"
#include "rules/textutil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Far above what eleven pages take; a check that has not ended by then hangs.
constexpr int RunTimeoutMs = 180000;

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
    // Empty unless the arguments contained --json; output that does not parse as a JSON object
    // also leaves it empty, so every lookup on it then fails its comparison.
    QJsonObject report; // of --json
};

// Looks a gateway up by its name field, whatever order the report lists gateways in; a name the
// report lacks gives an empty object, so the caller's comparisons fail rather than crash.
QJsonObject gatewayReport(const Run& run, const QString& name)
{
    for (const QJsonValue& gateway : run.report[u"gateways"].toArray())
        if (gateway[u"gateway"].toString() == name)
            return gateway.toObject();
    return {};
}

// Maps a gateway name to the simulator's site id, which keys the gateways object of the
// simulator's state; the map is filled once, on the first call, from every simulated site.
const QString& siteId(const QString& name)
{
    static std::map<QString, QString> ids;
    if (ids.empty())
        for (const GatewaySite& site : gatewaySites())
            ids[site.gateway().name] = site.siteId();
    // An unknown name is inserted with an empty id and that id is returned; std::map keeps the
    // reference valid, and looking it up in the simulator's state finds no record.
    return ids[name];
}

} // namespace

// Runs the built check tool as a child process against one simulator process that lives for the
// whole test case and is reset before each test.
class GateCheckTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void allGateways_fitOnTheSimulator();
    void pageChanges_eachReportedAsTheFailureItIs();
    void silentGateway_failsAtTheLimitAndTheNextIsChecked();
    void recordedExpectations_catchAWrongField();
    void proxyNotThere_namedAsTheFault();
    void proxy_storedOrGiven_data();
    void proxy_storedOrGiven();
    void usageAndSetUpErrors_data();
    void usageAndSetUpErrors();
    void asRootWithTheSandboxOn_refused();
    void list_namesEveryGateway();

private:
    QProcessEnvironment environment() const;
    Run run(const QStringList& arguments, const QProcessEnvironment& environment);
    // Each call builds a fresh environment, so what one test inserts never carries over to the
    // next.
    Run run(const QStringList& arguments) { return run(arguments, environment()); }
    // Sends the tool through the simulator as its proxy; the port is only known once initTestCase
    // has started the simulator.
    QStringList viaSimulator() const
    {
        return {u"--proxy"_s, u"127.0.0.1:%1"_s.arg(m_simulator.port())};
    }
    // A settings file with a proxy setting; empty values stay unwritten.
    QString hiveWithProxy(const QString& address, const QString& port, const QString& user = {},
                          const QString& password = {});
    // Every gateway's record: no form ever reached the simulator.
    void verifyNothingSubmitted();

    // Shared by every test; its records of page loads, requests, codes and submissions, and any
    // page changes set, are cleared by init.
    GateSimProcess m_simulator;
    QTemporaryDir m_dir;
    // Numbers each settings file hiveWithProxy writes (hive1.sqlite, hive2.sqlite, …), so no run
    // reads a file left by another.
    int m_hives = 0;
};

void GateCheckTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    // The simulator's program path comes from a build definition; a failed start ends the whole
    // test case with the simulator's own error text.
    QVERIFY2(m_simulator.start(QStringLiteral(ZOVRIK_GATESIM), &error), qPrintable(error));
}

void GateCheckTest::init()
{
    // A failed reset fails the test before it runs, so no test sees the previous one's records or
    // page changes.
    QVERIFY(m_simulator.reset());
}

// The check as a user runs it: no settings file of the user's, no secret store, and where the
// tests run as root, the engine's sandbox off (as for every test that runs the engine).
QProcessEnvironment GateCheckTest::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points the tool at a settings file that no test writes, so no stored proxy applies unless a
    // test puts its own file in this variable.
    environment.insert(u"ZOVRIK_HIVE"_s, m_dir.filePath(u"none.sqlite"_s));
    // A bus address that cannot be reached, so the tool finds no secret store.
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/nonexistent/zovrik-bus"_s);
    // Keeps a password from the test's own environment out of every run; the tests that need one
    // insert it again.
    environment.remove(u"ZOVRIK_PROXY_PASSWORD"_s);
    environment.insert(u"XDG_RUNTIME_DIR"_s, m_dir.path()); // as a desktop session has it
    if (geteuid() == 0)
        environment.insert(u"QTWEBENGINE_DISABLE_SANDBOX"_s, u"1"_s);
    return environment;
}

// Starts the tool, waits up to RunTimeoutMs and kills it if it has not ended; stdout and stderr
// are read as UTF-8 only after it has ended.
Run GateCheckTest::run(const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ZOVRIK_GATECHECK), arguments);
    Run result;
    if (!process.waitForStarted()) {
        result.err = process.errorString();
        return result;
    }
    if (!process.waitForFinished(RunTimeoutMs)) {
        process.kill();
        // Waits for the killed process to go, so none is left running into the next test.
        process.waitForFinished();
        result.err = u"hung"_s;
        return result;
    }
    // A crash gives -1, so it can never pass for an expected status of 0 to 3.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    if (arguments.contains(u"--json"_s))
        result.report = QJsonDocument::fromJson(result.out.toUtf8()).object();
    return result;
}

// Hive::openCurrent makes the new file the current hive of this test process, so the following Reg
// writes land in it; the returned path is then handed to the child through ZOVRIK_HIVE.
QString GateCheckTest::hiveWithProxy(const QString& address, const QString& port,
                                     const QString& user, const QString& password)
{
    const QString path = m_dir.filePath(u"hive%1.sqlite"_s.arg(++m_hives));
    Hive::openCurrent(path);
    // The proxy is always switched on and its address and port written as given; the login entries
    // only when a user is given.
    RegWriteBool(ProxySettingsKey, u"EnableProxy"_s, true);
    RegWriteString(ProxySettingsKey, u"proxyaddr"_s, address);
    RegWriteString(ProxySettingsKey, u"proxyport"_s, port);
    if (!user.isEmpty()) {
        RegWriteBool(ProxySettingsKey, u"ProxyAuth"_s, true);
        RegWriteString(ProxySettingsKey, u"proxyuser"_s, user);
        // The password goes through toCp1251 and EncodeText, and the resulting bytes are stored as
        // Latin-1 text, one character per byte.
        RegWriteString(ProxySettingsKey, u"proxypass"_s,
                       QString::fromLatin1(EncodeText(toCp1251(password))));
    }
    return path;
}

void GateCheckTest::verifyNothingSubmitted()
{
    const QJsonObject state = m_simulator.state();
    // No gateway's record holds a submission, and below, every request the simulator saw was a
    // GET.
    for (const QJsonValue& record : state[u"gateways"].toObject())
        QCOMPARE(record[u"submissions"].toArray().size(), 0);
    for (const QJsonValue& request : state[u"requests"].toArray())
        QCOMPARE(request[u"method"].toString(), u"GET"_s);
}

// Every gateway, every step of its recipe found on an element of the tag the step looks for,
// the captcha picture fetched in the page's own session.
void GateCheckTest::allGateways_fitOnTheSimulator()
{
    const Run result = run(viaSimulator() << u"--json"_s);
    QVERIFY2(result.exitCode == 0, qPrintable(result.err + result.out));
    // An empty error stream is needed for exit status 0 to count as a fit.
    QCOMPARE(result.err, QString()); // the report alone, none of the engine's start-up notes
    QCOMPARE(result.report[u"fits"].toBool(), true);
    const QJsonArray gateways = result.report[u"gateways"].toArray();
    // The report lists every catalogue gateway in catalogue order; the loop below relies on that
    // order, matching by index.
    QCOMPARE(gateways.size(), qsizetype(GatewayCatalogue().size()));

    const QJsonObject simulated = m_simulator.state()[u"gateways"].toObject();
    for (qsizetype i = 0; i < gateways.size(); ++i) {
        const Gateway& gateway = GatewayCatalogue()[i];
        const QJsonObject report = gateways[i].toObject();
        const QString name = gateway.name;
        QCOMPARE(report[u"gateway"].toString(), name);
        QCOMPARE(report[u"verdict"].toString(), u"OK"_s);
        // A null value, not an absent key: an absent key reads as undefined and would fail this
        // comparison.
        QCOMPARE(report[u"failedStage"], QJsonValue(QJsonValue::Null));
        const QJsonObject page = report[u"page"].toObject();
        QVERIFY(page[u"loaded"].toBool() && !page[u"errorPage"].toBool());
        QCOMPARE(page[u"url"].toString(), gateway.startPage());
        QCOMPARE(page[u"frames"].toInt(), 0);

        // Dereferenced unchecked, so every catalogue gateway needs a recipe for its operator and
        // region.
        const Recipe& recipe = *findRecipe(gateway.operatorIndex, gateway.regionIndex);
        const QJsonArray steps = report[u"fields"][u"steps"].toArray();
        QCOMPARE(steps.size(), qsizetype(recipe.steps.size()));
        for (qsizetype s = 0; s < steps.size(); ++s) {
            QVERIFY2(steps[s][u"found"].toBool(), qPrintable(name));
            // The reported tag is upper-cased before comparison with the recipe's tag, so the
            // page's letter case does not matter.
            QCOMPARE(steps[s][u"tag"].toString().toUpper(), recipe.steps[s].criterion.tag);
            QCOMPARE(steps[s][u"search"].toString(), describeStep(recipe.steps[s]));
        }

        const QJsonObject captcha = report[u"captcha"].toObject();
        // Both sides are upper-cased, so the captcha address matches its pattern regardless of
        // case.
        QVERIFY(captcha[u"url"].toString().toUpper().contains(gateway.captchaPattern().toUpper()));
        QCOMPARE(captcha[u"type"].toString(), u"image/png"_s);
        QVERIFY(captcha[u"width"].toInt() > 0 && captcha[u"height"].toInt() > 0);
        const QJsonObject record = simulated[siteId(name)].toObject();
        // Exactly one page load per gateway, and one code fetched, in the same session as that
        // page.
        QCOMPARE(record[u"pageLoads"].toInt(), 1);
        const QJsonArray codes = record[u"codes"].toArray();
        QCOMPARE(codes.size(), 1);
        QCOMPARE(codes[0][u"session"].toString(), record[u"pageSessions"][0].toString());
    }
    verifyNothingSubmitted();
}

// One run with every change at once, each on another gateway; the rest still fit, frames counted.
void GateCheckTest::pageChanges_eachReportedAsTheFailureItIs()
{
    // Dereferenced unchecked; each of these names must be in the catalogue.
    const Gateway& tele2 = *findGatewayByName(u"tele2");
    const Gateway& urals = *findGatewayByName(u"megafon-ural");
    const Gateway& mts = *findGatewayByName(u"mts");
    // One settings string for the simulator: a change per gateway, frames added to another
    // gateway, and the proxy told to refuse one gateway's host.
    QVERIFY(m_simulator.set(
        u"change=megafon-volga:renamed,megafon-centre:removed,megafon-northwest:inframe,"
        u"tele2:captcha,megafon-ural:redirect,megafon-siberia:hostile&framed=megafon-fareast&"
        u"refuse_host="_s +
        mts.host()));
    const QString fromTop = u"the first TEXTAREA forward from the top of the page"_s;
    // Gateway name to the pair of failed stage and verdict; any gateway not listed must still
    // report OK.
    const std::map<QString, std::pair<QString, QString>> failures{
        {u"mts"_s,
         {u"page"_s, u"page not reached: the gateway did not answer through the proxy "
                     u"127.0.0.1:%1 (the browser's error -324)"_s.arg(m_simulator.port())}},
        {u"megafon-volga"_s,
         {u"fields"_s, u"code field not found: step 4, the first INPUT of class inputtext "
                       u"forward from the message field"_s}},
        {u"megafon-centre"_s,
         {u"fields"_s, u"phone field not found: step 3, the first INPUT of class input back from "
                       u"1 before the code field"_s}},
        {u"megafon-northwest"_s,
         {u"fields"_s, u"message field not found: step 1, "_s + fromTop +
                           u"; the page has 1 frame, which the search does not enter"_s}},
        {u"tele2"_s,
         {u"captcha"_s,
          u"captcha not found: no address of the page's 3 pictures contains \"%1\""_s.arg(
              tele2.captchaPattern())}},
        {u"megafon-ural"_s,
         {u"fields"_s, u"message field not found: step 1, "_s + fromTop +
                           u"; the start page redirected to http://%1/moved/"_s.arg(urals.host())}},
    };

    const Run result = run(viaSimulator() << u"--json"_s);
    // A single failing gateway makes the run exit 1, yet every catalogue gateway is still
    // reported.
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.report[u"fits"].toBool(), false);
    QCOMPARE(result.report[u"gateways"].toArray().size(), qsizetype(GatewayCatalogue().size()));
    for (const Gateway& gateway : GatewayCatalogue()) {
        const QString name = gateway.name;
        const QJsonObject report = gatewayReport(result, name);
        const auto failure = failures.find(name);
        if (failure == failures.end()) {
            QCOMPARE(report[u"verdict"].toString(), u"OK"_s);
            continue;
        }
        QCOMPARE(report[u"fits"].toBool(), false);
        QCOMPARE(report[u"failedStage"].toString(), failure->second.first);
        QCOMPARE(report[u"verdict"].toString(), failure->second.second);
    }
    const QJsonObject framed = gatewayReport(result, u"megafon-fareast"_s)[u"page"].toObject();
    // Two frames and three documents: the top page plus one per frame.
    QCOMPARE(framed[u"frames"].toInt(), 2);
    QCOMPARE(framed[u"documents"].toInt(), 3);
    // The hostile page fits: its captcha is the real one, and its file and script addresses were
    // never loaded.
    const GatewaySite& siberia = *siteForId(siteId(u"megafon-siberia"_s));
    // The captcha reported is the simulator's own picture source resolved against the start page,
    // so none of the hostile page's decoy pictures was taken.
    QCOMPARE(gatewayReport(result, u"megafon-siberia"_s)[u"captcha"][u"url"].toString(),
             QUrl(siberia.gateway().startPage())
                 .resolved(QUrl(QString::fromUtf16(siberia.captchaSrc)))
                 .toString());
    // No request the simulator saw was addressed to ExfilHost.
    for (const QJsonValue& request : m_simulator.state()[u"requests"].toArray())
        QVERIFY2(!request[u"url"].toString().contains(QString::fromUtf16(ExfilHost)),
                 qPrintable(request[u"url"].toString()));
    verifyNothingSubmitted();
}

// The phone field gone, the search finds the search box in its place: the built-in definitions
// pass that; a file with the attributes recorded on yesterday's page does not. A broken file is
// a set-up error with its fault.
void GateCheckTest::recordedExpectations_catchAWrongField()
{
    const QString file = m_dir.filePath(u"gateways.json"_s);
    // The built-in definitions, dumped to a file, are the starting point the recording adds to.
    const Run dump = run({u"--dump-definitions"_s});
    QCOMPARE(dump.exitCode, 0);
    QFile written(file);
    QVERIFY(written.open(QIODevice::WriteOnly));
    written.write(dump.out.toUtf8());
    written.close();

    const QStringList siberia{u"--json"_s, u"megafon-siberia"_s};
    // Recording on the unchanged page writes the attributes found there into the file.
    const Run recorded = run(viaSimulator() << u"--record"_s << file << siberia);
    QCOMPARE(recorded.exitCode, 0);
    QVERIFY(m_simulator.set(u"change=megafon-siberia:removed"_s));
    const Run builtIn = run(viaSimulator() << siberia);
    // The built-in definitions carry no recorded attributes, so the search box found in the phone
    // field's place still passes.
    QCOMPARE(builtIn.exitCode, 0);
    const Run withFile = run(viaSimulator() << u"--definitions"_s << file << siberia);
    QCOMPARE(withFile.exitCode, 1);
    // With the recorded file, the name attribute of the element found at step 2 is compared with
    // the recorded one.
    QCOMPARE(gatewayReport(withFile, u"megafon-siberia"_s)[u"verdict"].toString(),
             u"phone field found is not the expected one: step 2 found INPUT with name=\"q\", "
             u"not name=\"phone\""_s);

    QVERIFY(written.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // JSON cut short; a definitions file that does not parse is a set-up error, status 2, naming
    // the file with its line and column.
    written.write("{\"format\": 1,");
    written.close();
    const Run broken = run(viaSimulator() << u"--definitions"_s << file);
    QCOMPARE(broken.exitCode, 2);
    QVERIFY2(broken.err.contains(u"zovrik-gatecheck: "_s + file + u": line 1, column "_s),
             qPrintable(broken.err));
}

void GateCheckTest::silentGateway_failsAtTheLimitAndTheNextIsChecked()
{
    // The simulator stops answering page requests; with a 2 s limit both gateways fail, and each
    // still got its one page load, so the first hang did not stop the second check.
    QVERIFY(m_simulator.set(u"page_never=1"_s));
    const Run result = run(viaSimulator() << u"--json"_s << u"--timeout"_s << u"2"_s
                                          << u"megafon-centre"_s << u"beeline"_s);
    // Set back right after the run, before any comparison can return early.
    QVERIFY(m_simulator.set(u"page_never=0"_s));
    QCOMPARE(result.exitCode, 1);
    const QJsonArray gateways = result.report[u"gateways"].toArray();
    QCOMPARE(gateways.size(), 2);
    for (const QJsonValue& gateway : gateways) {
        QCOMPARE(gateway[u"verdict"].toString(), u"page not loaded within the 2 s limit"_s);
        QCOMPARE(gateway[u"page"][u"loaded"].toBool(), false);
    }
    const QJsonObject simulated = m_simulator.state()[u"gateways"].toObject();
    QCOMPARE(simulated[u"megafon-centre"][u"pageLoads"].toInt(), 1);
    QCOMPARE(simulated[u"beeline"][u"pageLoads"].toInt(), 1);
}

void GateCheckTest::proxy_storedOrGiven_data()
{
    // Four rows: the proxy stored in the settings file or given with --proxy, with the right or
    // wrong password for the simulator's login zovrik:secret.
    QTest::addColumn<bool>("stored"); // the proxy from the settings file, else --proxy
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("verdict");

    // A refused login shows as the browser's error 407 and is reported as a proxy fault, not a
    // gateway fault.
    const QString refused =
        u"page not reached: the proxy 127.0.0.1:%1 cannot be reached or "
        u"refused the request (the browser's error 407)"_s.arg(m_simulator.port());
    QTest::newRow("stored, with its login") << true << u"secret"_s << 0 << u"OK"_s;
    QTest::newRow("stored, wrong password") << true << u"guess"_s << 1 << refused;
    QTest::newRow("given, password from the environment") << false << u"secret"_s << 0 << u"OK"_s;
    QTest::newRow("given, wrong password") << false << u"guess"_s << 1 << refused;
}

// Nothing listens where the proxy should be: the proxy is named, not the gateway.
void GateCheckTest::proxyNotThere_namedAsTheFault()
{
    // Listening picks a free port; closing it leaves nothing listening there, so connections to it
    // are refused.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const QString closed = u"127.0.0.1:%1"_s.arg(probe.serverPort());
    probe.close();
    // No viaSimulator here: the closed port is the only proxy given.
    const Run result = run({u"--json"_s, u"--proxy"_s, closed, u"mts"_s});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(gatewayReport(result, u"mts"_s)[u"verdict"].toString(),
             u"page not reached: the proxy %1 cannot be reached or refused the request (the "
             u"browser's error -130)"_s.arg(closed));
}

void GateCheckTest::proxy_storedOrGiven()
{
    QFETCH(bool, stored);
    QFETCH(QString, password);
    QFETCH(int, exitCode);
    QFETCH(QString, verdict);
    // The simulator's proxy then asks for this login.
    QVERIFY(m_simulator.set(u"proxy_auth=zovrik:secret"_s));
    QProcessEnvironment environment = this->environment();
    QStringList arguments{u"--json"_s, u"megafon-siberia"_s};
    // Stored: a settings file with proxy and login. Given: --proxy and --proxy-user, with the
    // password taken from the environment.
    if (stored) {
        environment.insert(u"ZOVRIK_HIVE"_s,
                           hiveWithProxy(u"127.0.0.1"_s, QString::number(m_simulator.port()),
                                         u"zovrik"_s, password));
    } else {
        environment.insert(u"ZOVRIK_PROXY_PASSWORD"_s, password);
        arguments << viaSimulator() << u"--proxy-user"_s << u"zovrik"_s;
    }
    const Run result = run(arguments, environment);
    QVERIFY2(result.exitCode == exitCode, qPrintable(result.err + result.out));
    QCOMPARE(gatewayReport(result, u"megafon-siberia"_s)[u"verdict"].toString(), verdict);
    // Through the proxy only with the right login.
    QCOMPARE(m_simulator.state()[u"gateways"][u"megafon-siberia"][u"pageLoads"].toInt(),
             exitCode == 0 ? 1 : 0);
}

void GateCheckTest::usageAndSetUpErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Rows with a hive value get a settings file with that address and port; the others keep the
    // file no test writes.
    QTest::addColumn<QString>("hive"); // "address:port" stored and switched on; empty: no file
    QTest::addColumn<QString>("said"); // in the error message

    const auto row = [](const char* name, const QStringList& arguments, const QString& said,
                        const QString& hive = {}) {
        QTest::newRow(name) << arguments << hive << said;
    };
    // One unknown name among known ones still refuses the whole run, and the message lists the
    // gateways.
    row("unknown gateway", {u"mts"_s, u"megafon"_s},
        u"no gateway is named \"megafon\"; the gateways are mts, beeline, megafon-moscow, "
        u"megafon-centre, megafon-northwest, megafon-caucasus, megafon-volga, megafon-ural, "
        u"megafon-siberia, megafon-fareast, tele2"_s);
    row("unknown option", {u"--bogus"_s}, u"bogus"_s);
    row("timeout 0", {u"--timeout"_s, u"0"_s}, u"--timeout takes whole seconds"_s);
    row("timeout not a number", {u"--timeout"_s, u"5s"_s}, u"--timeout takes whole seconds"_s);
    row("proxy without port", {u"--proxy"_s, u"127.0.0.1"_s}, u"--proxy takes HOST:PORT"_s);
    row("proxy port 0", {u"--proxy"_s, u"127.0.0.1:0"_s}, u"--proxy takes HOST:PORT"_s);
    row("proxy port past 65535", {u"--proxy"_s, u"127.0.0.1:65536"_s},
        u"--proxy takes HOST:PORT"_s);
    row("proxy without host", {u"--proxy"_s, u":8080"_s}, u"--proxy takes HOST:PORT"_s);
    row("proxy with a path", {u"--proxy"_s, u"proxy.lan:8080/x"_s}, u"--proxy takes HOST:PORT"_s);
    row("proxy user without proxy", {u"--proxy-user"_s, u"me"_s},
        u"--proxy-user goes with --proxy"_s);
    // --proxy-user needs its password in the environment, which environment() has removed.
    row("proxy user without password",
        {u"--proxy"_s, u"proxy.lan:3128"_s, u"--proxy-user"_s, u"me"_s},
        u"$ZOVRIK_PROXY_PASSWORD, which is not set"_s);
    // Split at the first colon, ":8080" stores an empty address.
    row("stored proxy without address", {}, u"stored proxy setting is switched on"_s, u":8080"_s);
    row("stored proxy port unreadable", {}, u"stored proxy setting is switched on"_s,
        u"127.0.0.1:80a"_s);
    row("stored proxy port past 65535", {}, u"stored proxy setting is switched on"_s,
        u"127.0.0.1:70000"_s);
    row("stored proxy port 0", {}, u"stored proxy setting is switched on"_s, u"127.0.0.1:0"_s);
}

// Told on the error stream before any page is asked for.
void GateCheckTest::usageAndSetUpErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, hive);
    QFETCH(QString, said);
    QProcessEnvironment environment = this->environment();
    if (!hive.isEmpty())
        environment.insert(u"ZOVRIK_HIVE"_s,
                           hiveWithProxy(hive.section(u':', 0, 0), hive.section(u':', 1)));
    const Run result = run(arguments, environment);
    // Every set-up error gives status 2, a message on the error stream, nothing on stdout, and no
    // request to the simulator.
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(said), qPrintable(result.err));
    QCOMPARE(result.out, QString());
    QCOMPARE(m_simulator.state()[u"requests"].toArray().size(), 0);
}

// The engine's refusal has a status of its own, and nothing goes out.
void GateCheckTest::asRootWithTheSandboxOn_refused()
{
    if (geteuid() != 0)
        QSKIP("only root meets the engine's refusal");
    QProcessEnvironment environment = this->environment();
    // Both variables are removed so the engine's sandbox stays on.
    environment.remove(u"QTWEBENGINE_DISABLE_SANDBOX"_s);
    environment.remove(u"QTWEBENGINE_CHROMIUM_FLAGS"_s);
    const Run result = run(viaSimulator() << u"mts"_s, environment);
    // Status 3, apart from set-up errors (2) and failing gateways (1).
    QCOMPARE(result.exitCode, 3);
    QVERIFY2(result.err.contains(u"QTWEBENGINE_DISABLE_SANDBOX=1"_s), qPrintable(result.err));
    QCOMPARE(m_simulator.state()[u"requests"].toArray().size(), 0);
}

void GateCheckTest::list_namesEveryGateway()
{
    const Run result = run({u"--list"_s});
    QCOMPARE(result.exitCode, 0);
    // One line per gateway in catalogue order: its name first, its start page last.
    const QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), qsizetype(GatewayCatalogue().size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Gateway& gateway = GatewayCatalogue()[i];
        QCOMPARE(lines[i].section(u' ', 0, 0), gateway.name);
        QVERIFY(lines[i].endsWith(gateway.startPage()));
    }
}

QTEST_GUILESS_MAIN(GateCheckTest)
#include "tst_gatecheck.moc"
