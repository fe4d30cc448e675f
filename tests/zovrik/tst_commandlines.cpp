// Every program's --help and --version, and the browser engine's refusal to start as root with
// its sandbox on, as a user meets them in a terminal.

#include "rules/product.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The result of one run; the defaults double as the outcome of a run that timed out, so its exit
// code is -1 and both outputs are empty.
struct Outcome
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the program with the given environment and waits up to a minute; a crash also yields exit
// code -1, so any test expecting 0 or 3 fails on it.
Outcome run(const QString& program, const QStringList& arguments,
            const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // On a timeout the process is killed and reaped before returning, so the hung program does not
    // outlive the test.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    // Both channels are read only after the process has ended, so each holds everything it wrote.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

class CommandLinesTest : public QObject
{
    Q_OBJECT

private slots:
    void helpAndVersion_onStandardOutput_data();
    void helpAndVersion_onStandardOutput();
    void asRootWithTheSandboxOn_oneLineAndItsOwnStatus_data();
    void asRootWithTheSandboxOn_oneLineAndItsOwnStatus();
};

void CommandLinesTest::helpAndVersion_onStandardOutput_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("name");
    const std::pair<const char*, QString> programs[] = {
        {ZOVRIK_PROGRAM, u"zovrik"_s},
        {ZOVRIK_REGEDIT, u"zovrik-regedit"_s},
        {ZOVRIK_GATESIM, u"zovrik-gatesim"_s},
        {ZOVRIK_GATECHECK, u"zovrik-gatecheck"_s},
    };
    for (const auto& [program, name] : programs)
        QTest::newRow(qPrintable(name)) << QString::fromUtf8(program) << name;
}

// No display is needed for either: the main program answers without opening a window.
void CommandLinesTest::helpAndVersion_onStandardOutput()
{
    QFETCH(QString, program);
    QFETCH(QString, name);
    // With the display variables gone, a program that tried to open a window would find no
    // display, so a passing row shows it answered without one.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(variable));

    const Outcome version = run(program, {u"--version"_s}, environment);
    QCOMPARE(version.exitCode, 0);
    // For example, the row zovrik-regedit with a build number of 57 expects exactly
    // "zovrik-regedit 1.4 (build 57)\n".
    QCOMPARE(version.out, name + u" 1.4 (build %1)\n"_s.arg(Product::BuildNumber));

    const Outcome help = run(program, {u"--help"_s}, environment);
    QCOMPARE(help.exitCode, 0);
    QVERIFY2(help.out.startsWith(u"usage: "_s, Qt::CaseInsensitive), qPrintable(help.out));
    // The text before the first newline, the usage line, must name the program itself.
    QVERIFY2(help.out.section(u'\n', 0, 0).contains(name), qPrintable(help.out));
    QVERIFY2(help.out.contains(u"--version"_s), qPrintable(help.out));
}

void CommandLinesTest::asRootWithTheSandboxOn_oneLineAndItsOwnStatus_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("name");
    QTest::newRow("zovrik") << QStringLiteral(ZOVRIK_PROGRAM) << u"zovrik"_s;
    QTest::newRow("zovrik-gatecheck") << QStringLiteral(ZOVRIK_GATECHECK) << u"zovrik-gatecheck"_s;
}

void CommandLinesTest::asRootWithTheSandboxOn_oneLineAndItsOwnStatus()
{
    QFETCH(QString, program);
    QFETCH(QString, name);
    // The refusal is checked only when running as root; for other users the row is skipped.
    if (geteuid() != 0)
        QSKIP("the engine's sandbox refuses only root");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The caller's sandbox overrides are dropped so the engine's own check is what decides, and
    // the offscreen platform keeps a missing display from being the reason it ends.
    environment.remove(u"QTWEBENGINE_DISABLE_SANDBOX"_s);
    environment.remove(u"QTWEBENGINE_CHROMIUM_FLAGS"_s);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    // The hive points into the empty temporary folder, so the check after the run can tell whether
    // the program got as far as creating it.
    environment.insert(u"ZOVRIK_HIVE"_s, dir.filePath(u"hive.sqlite"_s));
    const Outcome refused = run(program, {}, environment);
    QCOMPARE(refused.exitCode, 3);
    const QString line =
        name + u": the browser engine does not run as root with its sandbox on: run it as your "
               u"own user, or set QTWEBENGINE_DISABLE_SANDBOX=1 knowing that it turns off the "
               u"sandbox that keeps web pages away from the rest of the system\n"_s;
    // Only the end of the error output is pinned, since other output may come before the one line.
    QVERIFY2(refused.err.endsWith(line), qPrintable(refused.err));
    QCOMPARE(refused.out, QString());
    QVERIFY(!QFile::exists(dir.filePath(u"hive.sqlite"_s))); // nothing was started
}

QTEST_GUILESS_MAIN(CommandLinesTest)
#include "tst_commandlines.moc"
