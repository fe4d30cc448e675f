/*
 * Checks when a failing program may restart itself, first by feeding RestartGuard::decide an
 * inherited failure count and an uptime, then end to end with a detached probe program. The probe
 * gets a fresh temporary folder through an environment variable and writes its record files there:
 * budget, starts, normal, notices, refused and inherited. Each end-to-end test waits for one
 * record to appear, then waits until no process with that folder in its environment is left, and
 * only then compares the records. The cleanup step kills any probe still running before the folder
 * is removed.
 */
#include "rules/restartguard.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

using namespace Qt::StringLiterals;

namespace {

QStringList lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList result = QString::fromUtf8(file.readAll()).split(u'\n');
    // Split leaves one empty string after a final newline, which is dropped here: "\n1\n" gives
    // {"", "1"} and an empty file gives {}.
    result.removeLast(); // after the last line's end
    return result;
}

} // namespace

class RestartTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void guard_data();
    void guard();
    void escapedError_restartsOnceThenRunsNormally();
    void recurringError_stopsAtTheLimitAndTellsOnce();

private:
    bool startProbe(int budget);
    // Probes still running from this test's folder, found by the folder in their environment.
    QList<pid_t> runningProbes() const;
    QString file(const QString& name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void RestartTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void RestartTest::cleanup()
{
    // Probes are detached, so any still running after a failed wait are found through /proc and
    // killed here, before their folder is deleted.
    for (const pid_t pid : runningProbes())
        ::kill(pid, SIGKILL);
    m_dir.reset();
}

void RestartTest::guard_data()
{
    QTest::addColumn<QByteArray>("inherited");
    QTest::addColumn<qint64>("uptimeMs");
    QTest::addColumn<bool>("restart");
    QTest::addColumn<int>("failures");

    // Columns are the inherited count, the uptime in milliseconds, and the expected decision and
    // failure count. Uptime below 10000 ms extends the streak, so "2" at 300 ms gives 3 and no
    // restart, while the same count at 10000 ms starts a new streak of 1.
    QTest::newRow("first failure, right after a start") << QByteArray() << 300LL << true << 1;
    QTest::newRow("first failure, after a long run") << QByteArray() << 3600000LL << true << 1;
    QTest::newRow("second quick failure in a row") << "1"_ba << 300LL << true << 2;
    QTest::newRow("third quick failure: give up") << "2"_ba << 300LL << false << 3;
    QTest::newRow("just before the quick limit") << "2"_ba << 9999LL << false << 3;
    QTest::newRow("at the quick limit the streak ends") << "2"_ba << 10000LL << true << 1;
    QTest::newRow("a long run ends the streak") << "2"_ba << 60000LL << true << 1;
    QTest::newRow("an inflated count still gives up") << "1000"_ba << 300LL << false << 4;
    QTest::newRow("a negative count starts afresh") << "-5"_ba << 300LL << true << 1;
    QTest::newRow("garbage starts afresh") << "two"_ba << 300LL << true << 1;
    QTest::newRow("an overflowing count starts afresh")
        << "99999999999999999999"_ba << 300LL << true << 1;
}

void RestartTest::guard()
{
    QFETCH(QByteArray, inherited);
    QFETCH(qint64, uptimeMs);
    QFETCH(bool, restart);
    QFETCH(int, failures);

    const RestartGuard::Decision decision = RestartGuard::decide(inherited, uptimeMs);
    QCOMPARE(decision.restart, restart);
    QCOMPARE(decision.failures, failures);
}

bool RestartTest::startProbe(int budget)
{
    QFile budgetFile(file(u"budget"_s));
    // The budget is written as decimal text; the start is refused if the file cannot be opened or
    // written.
    if (!budgetFile.open(QIODevice::WriteOnly) || budgetFile.write(QByteArray::number(budget)) < 0)
        return false;
    budgetFile.close();

    QProcess probe;
    probe.setProgram(QStringLiteral(RESTART_PROBE));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without the inherited variable, the first probe start sees no earlier failures, which is the
    // empty first line of "starts".
    environment.remove(QString::fromLatin1(RestartGuard::EnvironmentVariable));
    // This variable is both the probe's folder and the marker runningProbes searches for.
    environment.insert(u"ZOVRIK_PROBE_DIR"_s, m_dir->path());
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    probe.setProcessEnvironment(environment);
    return probe.startDetached();
}

QList<pid_t> RestartTest::runningProbes() const
{
    // Entries in environ are separated by NUL bytes. Ending the marker with one, and prefixing a
    // NUL to both sides below, makes only a whole entry match, so a folder whose path merely
    // begins with this one is not counted.
    const QByteArray marker = "ZOVRIK_PROBE_DIR=" + QFile::encodeName(m_dir->path()) + '\0';
    QList<pid_t> pids;
    const QDir proc(u"/proc"_s);
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        // Non-numeric entries such as "self" are not processes and are skipped.
        const pid_t pid = entry.toInt(&numeric);
        if (!numeric)
            continue;
        QFile environ(proc.filePath(entry + u"/environ"_s));
        // An environ that cannot be opened is skipped rather than failing the search.
        if (environ.open(QIODevice::ReadOnly) && ('\0' + environ.readAll()).contains('\0' + marker))
            pids << pid;
    }
    return pids;
}

void RestartTest::escapedError_restartsOnceThenRunsNormally()
{
    QVERIFY(startProbe(1));
    QTRY_COMPARE_WITH_TIMEOUT(lines(file(u"normal"_s)).size(), 1, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(runningProbes().isEmpty(), 30000);

    // The failing first start, then the restart: it learned of the one failure before it.
    QCOMPARE(lines(file(u"starts"_s)), QStringList({QString(), u"1"_s}));
    QVERIFY(!QFile::exists(file(u"notices"_s)));
    QVERIFY(!QFile::exists(file(u"refused"_s))); // the failing copy handed its settings file on
    QCOMPARE(lines(file(u"inherited"_s)), QStringList());
}

void RestartTest::recurringError_stopsAtTheLimitAndTellsOnce()
{
    QVERIFY(startProbe(100));
    QTRY_COMPARE_WITH_TIMEOUT(lines(file(u"notices"_s)).size(), 1, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(runningProbes().isEmpty(), 30000);

    // A budget of 100 means every start fails. The third start inherits "2", the same case as the
    // guard row that gives up, so there are exactly three starts.
    QCOMPARE(lines(file(u"starts"_s)), QStringList({QString(), u"1"_s, u"2"_s}));
    QVERIFY(!QFile::exists(file(u"refused"_s)));
    QCOMPARE(lines(file(u"notices"_s)),
             QStringList{u"Zovrik остановлен: ошибка повторяется при каждом запуске.\\n\\n"
                         u"probe failure"_s});
    QFile budget(file(u"budget"_s));
    QVERIFY(budget.open(QIODevice::ReadOnly));
    // Three starts use up one unit each: 100 becomes 97.
    QCOMPARE(budget.readAll(), "97"_ba); // one failure per start
    QVERIFY(!QFile::exists(file(u"normal"_s)));
}

QTEST_GUILESS_MAIN(RestartTest)
#include "tst_restart.moc"
