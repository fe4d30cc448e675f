// One running copy per settings file, with the real program started as a user starts it.

#include "eventwait.h"
#include "platform/onecopy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// Whether a copy of the program holds the hive: something listens on its name.
bool claimed(const QString& hive)
{
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(OneCopy::serverName(hive));
    return socket.waitForConnected(1000);
}

} // namespace

class OneCopyTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void secondStart_bringsTheFirstToTheFrontAndEnds_data();
    void secondStart_bringsTheFirstToTheFrontAndEnds();
    void killedCopy_blocksNoLaterStart();
    void otherHive_startsItsOwnCopy();

private:
    void startProgram(QProcess& program, const QString& hive, const QString& workingFolder = {});

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_hive;
};

void OneCopyTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_hive = m_dir->filePath(u"hive.sqlite"_s);
}

void OneCopyTest::cleanup()
{
    OneCopy::release();
}

void OneCopyTest::startProgram(QProcess& program, const QString& hive, const QString& workingFolder)
{
    program.setWorkingDirectory(workingFolder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"ZOVRIK_HIVE"_s, hive);
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(ZOVRIK_PROGRAM), {});
    QVERIFY(program.waitForStarted());
}

void OneCopyTest::secondStart_bringsTheFirstToTheFrontAndEnds_data()
{
    // The hive's path as the second start is given it, and its working folder: "DIR" stands for
    // the temporary folder, which holds the hive, a folder "sub" and links to both.
    QTest::addColumn<QString>("spelling");
    QTest::addColumn<QString>("workingFolder");
    QTest::newRow("the same path") << u"DIR/hive.sqlite"_s << QString();
    QTest::newRow("through a linked folder") << u"DIR/linked/hive.sqlite"_s << QString();
    QTest::newRow("with . and ..") << u"DIR/sub/../sub/./../hive.sqlite"_s << QString();
    QTest::newRow("relative") << u"../hive.sqlite"_s << u"DIR/sub"_s;
    QTest::newRow("a link to the file not made yet") << u"DIR/link.sqlite"_s << QString();
}

// The first copy is this test process, holding the hive as the program does.
void OneCopyTest::secondStart_bringsTheFirstToTheFrontAndEnds()
{
    QFETCH(QString, spelling);
    QFETCH(QString, workingFolder);
    QVERIFY(QDir(m_dir->path()).mkdir(u"sub"_s));
    QVERIFY(QFile::link(m_dir->path(), m_dir->filePath(u"linked"_s)));
    QVERIFY(QFile::link(m_hive, m_dir->filePath(u"link.sqlite"_s)));
    spelling.replace(u"DIR"_s, m_dir->path());
    workingFolder.replace(u"DIR"_s, m_dir->path());

    int broughtToFront = 0;
    QVERIFY(OneCopy::claim(m_hive, [&] { ++broughtToFront; }));

    QProcess second;
    QElapsedTimer clock;
    clock.start();
    startProgram(second, spelling, workingFolder);
    QVERIFY(second.waitForFinished(30000));
    qInfo("the second start ended after %lld ms", clock.elapsed());
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(waitFor([&] { return broughtToFront == 1; }));
    QVERIFY(!QFile::exists(m_hive)); // it ended before touching the settings
    QVERIFY(claimed(m_hive));
}

void OneCopyTest::killedCopy_blocksNoLaterStart()
{
    QProcess first;
    startProgram(first, m_hive);
    QVERIFY(waitFor([&] { return claimed(m_hive); }));
    ::kill(pid_t(first.processId()), SIGKILL);
    QVERIFY(first.waitForFinished());

    QProcess next;
    startProgram(next, m_hive);
    QVERIFY(waitFor([&] { return claimed(m_hive) || next.state() == QProcess::NotRunning; }));
    QCOMPARE(next.state(), QProcess::Running);
    // And it is the one copy now: a start after it ends at once.
    QProcess third;
    startProgram(third, m_hive);
    QVERIFY(third.waitForFinished(30000));
    QCOMPARE(third.exitCode(), 0);
    QCOMPARE(next.state(), QProcess::Running);
    next.kill();
    QVERIFY(next.waitForFinished());
}

void OneCopyTest::otherHive_startsItsOwnCopy()
{
    QVERIFY(OneCopy::claim(m_hive, {}));
    QProcess other;
    startProgram(other, m_dir->filePath(u"other.sqlite"_s));
    QVERIFY(waitFor([&] {
        return claimed(m_dir->filePath(u"other.sqlite"_s)) || other.state() == QProcess::NotRunning;
    }));
    QCOMPARE(other.state(), QProcess::Running);
    other.kill();
    QVERIFY(other.waitForFinished());
}

QTEST_GUILESS_MAIN(OneCopyTest)
#include "tst_onecopy.moc"
