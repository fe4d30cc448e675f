// The real zovrik-regedit binary against a hive in a temporary folder.

#include "platform/hive.h"
#include "platform/regfile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

QString fixturePath(const QString& name)
{
    return QStringLiteral(ZOVRIK_TEST_DATA "/regfile/") + name;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestRegeditCli : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void importThenExportGivesTheSameFile();
    void queryShowsTypesAndData();
    void importWarnsAboutWhatItSkipped_data();
    void importWarnsAboutWhatItSkipped();
    void unreadableFileChangesNothing_data();
    void unreadableFileChangesNothing();
    void fileThatIsNoRegularFileRefusedAtOnce_data();
    void fileThatIsNoRegularFileRefusedAtOnce();
    void exportOfMissingKeyWritesNothing();
    void readingMakesNoSettingsFile();
    void badArguments_data();
    void badArguments();

private:
    Run regedit(const QStringList& args);
    // Every key and value under Software, to compare the hive before and after.
    QByteArray snapshot();

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_hive;
};

void TestRegeditCli::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_hive = m_dir->filePath(u"hive.sqlite"_s);
}

Run TestRegeditCli::regedit(const QStringList& args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"ZOVRIK_HIVE"_s, m_hive);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ZOVRIK_REGEDIT), args);
    Run run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QByteArray TestRegeditCli::snapshot()
{
    Hive hive(m_hive);
    return RegFile::formatRegedit4(
        RegFile::exportKey(hive, u"Software"_s).value_or(QList<RegFile::Section>()));
}

void TestRegeditCli::importThenExportGivesTheSameFile()
{
    const Run import = regedit({u"-s"_s, fixturePath(u"export4.reg"_s)});
    QCOMPARE(import.exitCode, 0);
    QCOMPARE(import.err, QString());
    const QString out = m_dir->filePath(u"book.zvrk"_s);
    const Run exported =
        regedit({u"/ea"_s, out, u"hkey_current_user\\Software\\Orvanta\\ZVRK\\BOOK"_s});
    QCOMPARE(exported.exitCode, 0);
    QCOMPARE(exported.err, QString());
    QCOMPARE(readAll(out), readAll(fixturePath(u"export4.reg"_s)));
}

void TestRegeditCli::queryShowsTypesAndData()
{
    QCOMPARE(regedit({u"-s"_s, fixturePath(u"export4.reg"_s)}).exitCode, 0);
    const Run query = regedit({u"query"_s, u"HKCU\\software\\orvanta\\zvrk\\book\\extra\\"_s});
    QCOMPARE(query.exitCode, 0);
    QCOMPARE(
        query.out.split(u'\n'),
        (QStringList{
            u"HKEY_CURRENT_USER\\Software\\Orvanta\\ZVRK\\BOOK\\Extra"_s,
            u"    (Default)    REG_SZ    По умолчанию"_s,
            u"    Count    REG_DWORD    0xffffffff (-1)"_s,
            u"    Blob    REG_BINARY    000102030405060708090A0B0C0D0E0F101112131415161718191A1"
            u"B1C1D1E1F202122232425262728292A2B2C2D2E2F303132333435363738393A3B"_s,
            u"    Path    REG_EXPAND_SZ    %TEMP%\\Папка"_s,
            u"    List    REG_MULTI_SZ    a\\0я"_s,
            QString(),
        }));
    const Run book = regedit({u"query"_s, u"HKCU\\Software\\Orvanta\\ZVRK\\BOOK"_s});
    QVERIFY(book.out.contains(u"\n    name0    REG_SZ    Борис \"Бритва\" Петров\n"_s));
    QVERIFY(book.out.endsWith(u"\n\nHKEY_CURRENT_USER\\Software\\Orvanta\\ZVRK\\BOOK\\alpha\n"
                              u"HKEY_CURRENT_USER\\Software\\Orvanta\\ZVRK\\BOOK\\Extra\n"_s));
}

void TestRegeditCli::importWarnsAboutWhatItSkipped_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("written");

    QTest::newRow("invalid lines")
        << u"invalid-lines.reg"_s
        << u"skipped 10 invalid lines (2, 6, 7, 8, 10, 11, 15, 16, 17, 18)\n"_s
        << u"Software\\Test"_s;
    QTest::newRow("deletions and another root")
        << u"unicode5.reg"_s
        << u"skipped 2 deletions (this registry never deletes keys or values); 1 section "
           u"under a root other than HKEY_CURRENT_USER\n"_s
        << u"Software\\Orvanta\\ZVRK\\BOOK\\Sub"_s;
}

void TestRegeditCli::importWarnsAboutWhatItSkipped()
{
    QFETCH(QString, file);
    QFETCH(QString, warning);
    QFETCH(QString, written);
    const Run run = regedit({u"/S"_s, fixturePath(file)});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.startsWith(u"zovrik-regedit: warning: "_s) && run.err.endsWith(warning),
             qPrintable(run.err));
    Hive hive(m_hive);
    QVERIFY(hive.keyExists(written));
}

void TestRegeditCli::unreadableFileChangesNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing") << m_dir->filePath(u"absent.reg"_s) << u"cannot open"_s;
    QTest::newRow("wrong header") << fixturePath(u"wrong-header.reg"_s) << u"not a registry file"_s;
    QTest::newRow("binary junk") << fixturePath(u"junk.reg"_s) << u"not a registry file"_s;
}

void TestRegeditCli::unreadableFileChangesNothing()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    QCOMPARE(regedit({u"-s"_s, fixturePath(u"export4.reg"_s)}).exitCode, 0);
    const QByteArray before = snapshot();
    const Run run = regedit({u"-s"_s, file});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(file) && run.err.contains(reason) &&
                 run.err.endsWith(u"; nothing was changed\n"_s),
             qPrintable(run.err));
    QCOMPARE(snapshot(), before);
}

// A FIFO would wait for a writer and /dev/zero never ends: the merge refuses them unread.
void TestRegeditCli::fileThatIsNoRegularFileRefusedAtOnce_data()
{
    QTest::addColumn<QString>("file"); // "fifo" is made in the test's folder
    QTest::newRow("FIFO") << u"fifo"_s;
    QTest::newRow("endless device") << u"/dev/zero"_s;
    QTest::newRow("folder") << QDir::tempPath();
}

void TestRegeditCli::fileThatIsNoRegularFileRefusedAtOnce()
{
    QFETCH(QString, file);
    if (file == u"fifo"_s) {
        file = m_dir->filePath(u"book.zvrk"_s);
        QCOMPARE(mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    }
    const Run run = regedit({u"-s"_s, file});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err,
             u"zovrik-regedit: %1 is not a regular file; nothing was changed\n"_s.arg(file));
}

void TestRegeditCli::exportOfMissingKeyWritesNothing()
{
    const QString out = m_dir->filePath(u"old.zvrk"_s);
    {
        QFile file(out);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    Hive(m_hive).createKey(u"Software\\Orvanta"_s); // a settings file without that key
    const Run run = regedit({u"/ea"_s, out, u"HKEY_CURRENT_USER\\Software\\Nothing"_s});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, u"zovrik-regedit: key not found: HKEY_CURRENT_USER\\Software\\Nothing; "
                      u"no file was written\n"_s);
    QCOMPARE(readAll(out), QByteArray("kept"));
}

// A new account: a query or an export says there is no settings file, and leaves none behind.
void TestRegeditCli::readingMakesNoSettingsFile()
{
    const QString said = u"zovrik-regedit: there is no settings file %1 yet: Zovrik starts one "
                         u"when it first runs, and so does zovrik-regedit -s\n"_s.arg(m_hive);
    for (const QStringList& args :
         {QStringList{u"query"_s, u"HKCU\\Software\\Orvanta\\ZVRK"_s},
          QStringList{u"/ea"_s, m_dir->filePath(u"book.zvrk"_s),
                      u"HKEY_CURRENT_USER\\Software\\Orvanta\\ZVRK\\BOOK"_s}}) {
        const Run run = regedit(args);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, said);
        QVERIFY(!QFile::exists(m_hive));
        QVERIFY(!QFile::exists(m_dir->filePath(u"book.zvrk"_s)));
    }
}

void TestRegeditCli::badArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    const QString usage = u"usage: zovrik-regedit"_s;
    QTest::newRow("none") << QStringList() << 2 << usage;
    QTest::newRow("export without key") << QStringList{u"/ea"_s, u"f.reg"_s} << 2 << usage;
    QTest::newRow("unicode export") << QStringList{u"/e"_s, u"f.reg"_s, u"HKCU\\K"_s} << 2 << usage;
    QTest::newRow("unknown command") << QStringList{u"delete"_s, u"HKCU\\K"_s} << 2 << usage;
    QTest::newRow("other root")
        << QStringList{u"query"_s, u"HKEY_LOCAL_MACHINE\\Software"_s} << 1
        << u"not a key under HKEY_CURRENT_USER: HKEY_LOCAL_MACHINE\\Software"_s;
    QTest::newRow("root prefix only") << QStringList{u"query"_s, u"HKCUX\\Software"_s} << 1
                                      << u"not a key under HKEY_CURRENT_USER"_s;
}

void TestRegeditCli::badArguments()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const Run run = regedit(args);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QCOMPARE(run.out, QString());
}

QTEST_GUILESS_MAIN(TestRegeditCli)
#include "tst_regedit_cli.moc"
