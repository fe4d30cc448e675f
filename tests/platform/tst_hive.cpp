/*
 * Tests Hive, a store of keys and typed values kept in one SQLite file: key path rules,
 * case-insensitive names that keep their first spelling, value and subkey order, exact data,
 * transactions, writes from other connections and processes, broken files moved aside, file rights
 * and the default path. Every test gets a fresh temporary folder and hive path from init. The same
 * executable also serves as the other process: main runs writeValues or openAndWrite instead of
 * the tests when given --write-values or --open-and-write, and Racer drives the latter over its
 * standard input and output with the lines "ready", "go" and "busy". Damage and foreign locks are
 * made through raw sqlite3 connections of their own, beside the Hive under test.
 */
#include "platform/hive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Values each side writes in the two-process test.
constexpr int ValuesPerProcess = 100;

// Four bytes, least significant first, as a DWord's data: dword(7) gives 07 00 00 00, so
// comparisons check the stored bytes exactly.
QByteArray dword(quint32 number)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(number, bytes.data());
    return bytes;
}

// Empty when the file cannot be opened, so a missing -wal file compares equal to an empty one,
// which brokenFileMovedAside relies on.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed QVERIFY or QCOMPARE here returns from this helper only; the failure is still recorded
// for the calling test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The names in the order values() gives them, so order checks compare plain lists.
QStringList names(const QList<RegValue>& values)
{
    QStringList result;
    for (const RegValue& value : values)
        result.append(value.name);
    return result;
}

// The other process of the concurrency test: writes its values one transaction each.
int writeValues(const QString& path, const QString& key)
{
    // Runs in the child process; the message on stderr reaches the test's output because the
    // parent forwards that channel, and exit code 1 makes the parent's exitCode check fail.
    try {
        Hive hive(path);
        for (int i = 0; i < ValuesPerProcess; ++i)
            hive.setValue(key, u"v%1"_s.arg(i), RegType::DWord, dword(i));
        return 0;
    } catch (const RegistryError& error) {
        fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}

// In the racers: a statement SQLite refused because another connection held a lock, told on the
// standard output as it happens.
void tellRefusals(void*, int code, const char*)
{
    // Extended result codes keep the primary code in the low byte, so masking with 0xff turns any
    // SQLITE_BUSY variant back into SQLITE_BUSY.
    if ((code & 0xff) == SQLITE_BUSY) {
        std::fputs("busy\n", stdout);
        std::fflush(stdout);
    }
}

// A racer of the first-opening tests: says it is ready, opens the hive when told to go and writes
// one value of its own name.
int openAndWrite(const QString& path, const QString& name)
{
    // SQLite takes this log hook only before it is initialised, so it must be set before the Hive
    // opens its first connection.
    sqlite3_config(SQLITE_CONFIG_LOG, tellRefusals, nullptr);
    // Flushed at once because stdout to a pipe is buffered; without the flush the parent's
    // nextLine would wait until this process ends.
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    // Blocks until the parent writes its word, so both racers open the hive at about the same
    // moment; a closed input ends the racer with code 1.
    char go[8];
    if (!std::fgets(go, sizeof go, stdin))
        return 1;
    try {
        Hive hive(path);
        // A non-empty path means the Hive judged the file broken and moved it aside; in a race
        // that would be the other racer's half-made hive.
        if (!hive.movedAsideTo().isEmpty()) {
            std::fprintf(stderr, "a new hive was taken for a broken one\n");
            return 1;
        }
        hive.setValue(u"Racers"_s, name, RegType::DWord, dword(1));
        return 0;
    } catch (const RegistryError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}

// A racer process, this test's executable in --open-and-write mode.
class Racer : public QProcess
{
public:
    // Starts it and waits until it is ready to open the hive.
    bool start(const QString& path, const QString& name)
    {
        // Starts this same executable; main sees four arguments and the flag and runs
        // openAndWrite.
        QProcess::start(QCoreApplication::applicationFilePath(),
                        {u"--open-and-write"_s, path, name});
        // False when the process does not start or its first line is anything but "ready".
        return waitForStarted() && nextLine() == "ready\n";
    }
    // The next line it tells; empty when it ends or stays silent for long.
    QByteArray nextLine()
    {
        // A single readyRead may bring only part of a line, so it waits again until a whole line
        // is there, 30 seconds at most per wait.
        while (!canReadLine()) {
            if (!waitForReadyRead(30000))
                return {};
        }
        return readLine();
    }
    // Tells it to open the hive; the word leaves at the next wait.
    void go() { write("go\n"); }
    // Empty when it opened the hive and wrote its value, otherwise what went wrong.
    QString outcome()
    {
        // Gives the racer 60 seconds; a clean exit with code 0 counts as success, anything else
        // returns what it wrote on stderr.
        if (!waitForFinished(60000))
            return u"it did not end"_s;
        if (exitStatus() == QProcess::NormalExit && exitCode() == 0)
            return {};
        return QString::fromUtf8(readAllStandardError()).trimmed();
    }
};

// A real hive of several pages, closed, so that damage hits a checkpointed database file.
void makeFilledHive(const QString& path)
{
    // 300 values of 300 bytes each, spread over K0 to K9 by i % 10, in one transaction: about 90
    // KB of data, well past the 16 pages of 4096 bytes that brokenFileMovedAside asks for.
    Hive hive(path);
    Hive::Transaction transaction(hive);
    for (int i = 0; i < 300; ++i)
        hive.setValue(u"Software\\Filler\\K%1"_s.arg(i % 10), u"value%1"_s.arg(i), RegType::String,
                      QByteArray(300, char('a' + i % 26)));
    transaction.commit();
}

// Leaves a committed change in the -wal file only, as a process that died would.
void addWriteToWal(const QString& path)
{
    // SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE keeps the close from copying the change into the main file
    // and removing the -wal, so the committed update stays only in the -wal; the hive made by
    // makeFilledHive is already in WAL mode.
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    const int rc = sqlite3_exec(db, "UPDATE hive_values SET type = 3 WHERE id = 1", nullptr,
                                nullptr, nullptr);
    // Closed before rc is checked, so a failed check still leaves no connection open.
    sqlite3_close(db);
    QCOMPARE(rc, SQLITE_OK);
    QVERIFY(QFileInfo(path + u"-wal"_s).size() > 0);
}

// Runs SQL on the file through a connection of its own.
bool exec(const QString& path, const char* sql)
{
    // False when either the open or the statement fails; the handle is closed in both cases, and
    // closing a null handle does nothing.
    sqlite3* db = nullptr;
    const bool done = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
                      sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

// A valid SQLite file without the hive's tables, so the Hive must judge a file by its contents and
// not only by its header.
void makeForeignDatabase(const QString& path)
{
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    const int rc = sqlite3_exec(db, "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('x')",
                                nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QCOMPARE(rc, SQLITE_OK);
}

} // namespace

class TestHive : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function: replacing m_dir deletes the previous test's folder and gives
    // this test a new one.
    void init();

    void keyPathValidation_data();
    void keyPathValidation();
    void createKeyMakesParents();
    void namesMatchCaseInsensitivelyAndKeepFirstSpelling();
    void valuesKeepCreationOrderWhenReplaced();
    void subkeysSortedCaseInsensitively();
    void dataRoundTripsExactly();

    void secondConnectionWriteSeenAtNextRead();
    void twoProcessesWriteAtOnce();
    void newHiveLockedByAnother_waitsForTheLock();
    void twoProcessesOpenOneNewHive();

    void transactionRollsBackOnDestruction();
    void transactionCommitKeepsAll();
    void nestedTransactionUndoesOnlyItsOwnWrites();
    void refusedWriteThrows_data();
    void refusedWriteThrows();

    void brokenFileMovedAside_data();
    void brokenFileMovedAside();
    void earlierBrokenFileIsNotOverwritten();
    void healthyHiveIsKept_data();
    void healthyHiveIsKept();
    void damagedKeySpelling_losesNoWrite();

    void filesAreTheOwnersOnly_data();
    void filesAreTheOwnersOnly();

    void defaultPath();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void TestHive::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(u"hive.sqlite"_s);
}

// The rules the rows show: no empty path, no leading or trailing backslash, no empty part, each
// part at most 255 characters, while spaces and forward slashes are allowed inside a part. "part
// of 256" is the 255 k's plus one more.
void TestHive::keyPathValidation_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("valid");

    const QString longest(255, u'k');
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("leading backslash") << u"\\Software\\Orvanta"_s << false;
    QTest::newRow("trailing backslash") << u"Software\\Orvanta\\"_s << false;
    QTest::newRow("empty part") << u"Software\\\\Orvanta"_s << false;
    QTest::newRow("part of 256") << u"Software\\"_s + longest + u'k' << false;
    QTest::newRow("part of 255") << u"Software\\"_s + longest << true;
    QTest::newRow("spaces and slashes") << u"Software\\ a/b \\c"_s << true;
}

void TestHive::keyPathValidation()
{
    QFETCH(QString, key);
    QFETCH(bool, valid);

    // On a refused path each call reports failure through its return value rather than throwing.
    Hive hive(m_path);
    QCOMPARE(hive.setValue(key, u"name"_s, RegType::DWord, dword(1)), valid);
    QCOMPARE(hive.createKey(key), valid);
    QCOMPARE(hive.keyExists(key), valid);
    QCOMPARE(hive.value(key, u"name"_s).has_value(), valid);
    // A refused path leaves no part of itself behind.
    QCOMPARE(hive.keyExists(u"Software"_s), valid);
}

// Making a deep key makes each missing parent; subkeys lists only direct children, and the new
// leaf has neither values nor subkeys.
void TestHive::createKeyMakesParents()
{
    Hive hive(m_path);
    QVERIFY(hive.createKey(u"Software\\Orvanta\\ZVRK\\BOOK"_s));
    QVERIFY(hive.keyExists(u"Software"_s));
    QVERIFY(hive.keyExists(u"Software\\Orvanta"_s));
    QVERIFY(hive.keyExists(u"Software\\Orvanta\\ZVRK"_s));
    QCOMPARE(hive.subkeys(u"Software\\Orvanta"_s), QStringList{u"ZVRK"_s});
    QVERIFY(hive.values(u"Software\\Orvanta\\ZVRK\\BOOK"_s).isEmpty());
    QVERIFY(!hive.keyExists(u"Software\\Orvanta\\ZVRK\\BOOK\\More"_s));
}

// The first write adds Zvrk and Книга in that spelling under the existing Software\Orvanta; the
// second, spelled otherwise, reaches the same key and the same value, so only the data changes
// from "a" to "b" while the name stays ProxyAddr. Folding covers Cyrillic too, as книга and КНИГА
// show.
void TestHive::namesMatchCaseInsensitivelyAndKeepFirstSpelling()
{
    Hive hive(m_path);
    QVERIFY(hive.createKey(u"Software\\Orvanta"_s));
    QVERIFY(hive.setValue(u"SOFTWARE\\orvanta\\Zvrk\\Книга"_s, u"ProxyAddr"_s, RegType::String, "a"));
    QVERIFY(hive.setValue(u"software\\ORVANTA\\zvrk\\КНИГА"_s, u"PROXYADDR"_s, RegType::String, "b"));

    QCOMPARE(hive.storedKeyPath(u"SOFTWARE\\ORVANTA\\ZVRK\\книга"_s),
             u"Software\\Orvanta\\Zvrk\\Книга"_s);
    QCOMPARE(hive.subkeys(u"software"_s), QStringList{u"Orvanta"_s});
    const QList<RegValue> values = hive.values(u"Software\\Orvanta\\ZVRK\\книга"_s);
    QCOMPARE(values.size(), 1);
    QCOMPARE(values[0].name, u"ProxyAddr"_s);
    QCOMPARE(values[0].data, QByteArray("b"));
    QCOMPARE(hive.value(u"Software\\Orvanta\\Zvrk\\Книга"_s, u"proxyaddr"_s)->name, u"ProxyAddr"_s);
    QVERIFY(hive.storedKeyPath(u"Software\\Missing"_s).isEmpty());
}

// Writing ALPHA replaces alpha in place: it stays second with its first spelling, taking the new
// type and data, while Last goes to the end.
void TestHive::valuesKeepCreationOrderWhenReplaced()
{
    Hive hive(m_path);
    const QString key = u"Software\\Orvanta\\ZVRK"_s;
    hive.setValue(key, u"Zeta"_s, RegType::String, "z");
    hive.setValue(key, u"alpha"_s, RegType::String, "a");
    hive.setValue(key, u"Mid"_s, RegType::String, "m");
    hive.setValue(key, u"ALPHA"_s, RegType::DWord, dword(7));
    hive.setValue(key, u"Last"_s, RegType::Binary, "\x01\x02");

    const QList<RegValue> values = hive.values(key);
    QCOMPARE(names(values), (QStringList{u"Zeta"_s, u"alpha"_s, u"Mid"_s, u"Last"_s}));
    QCOMPARE(values[1].type, RegType::DWord);
    QCOMPARE(values[1].data, dword(7));
    QCOMPARE(values[3].type, RegType::Binary);
}

// K\Alpha\x makes Alpha, and K\ALPHA then meets it and keeps that spelling; Kappa is a key of its
// own, not a child of K. Sorted regardless of case: Alpha, beta, Delta, gamma.
void TestHive::subkeysSortedCaseInsensitively()
{
    Hive hive(m_path);
    for (const QString& key : {u"K\\beta"_s, u"K\\Alpha\\x"_s, u"K\\gamma"_s, u"K\\ALPHA"_s,
                               u"K\\Delta"_s, u"Kappa\\z"_s})
        QVERIFY(hive.createKey(key));
    QCOMPARE(hive.subkeys(u"k"_s), (QStringList{u"Alpha"_s, u"beta"_s, u"Delta"_s, u"gamma"_s}));
    QVERIFY(hive.subkeys(u"K\\beta"_s).isEmpty());
    QVERIFY(hive.subkeys(u"Missing"_s).isEmpty());
}

// The value written under the empty name is read back under a null QString, its two zero bytes
// inside and one at the end kept in its five bytes.
void TestHive::dataRoundTripsExactly()
{
    Hive hive(m_path);
    const QByteArray withZeros("a\0b\0\0", 5);
    hive.setValue(u"K"_s, u""_s, RegType::Binary, withZeros);
    hive.setValue(u"K"_s, u"empty"_s, RegType::String, QByteArray());
    // A type outside the named RegType values is stored and returned as given.
    hive.setValue(u"K"_s, u"odd type"_s, 0xffff0001u, "x");

    QCOMPARE(hive.value(u"K"_s, QString())->data, withZeros);
    // A value with empty data is present, unlike a name never written.
    const std::optional<RegValue> empty = hive.value(u"K"_s, u"EMPTY"_s);
    QVERIFY(empty.has_value());
    QVERIFY(empty->data.isEmpty());
    QCOMPARE(hive.value(u"K"_s, u"odd type"_s)->type, 0xffff0001u);
    QVERIFY(!hive.value(u"K"_s, u"absent"_s).has_value());
}

// The reader sees each of the writer's changes at its next read without reopening.
void TestHive::secondConnectionWriteSeenAtNextRead()
{
    Hive reader(m_path);
    Hive writer(m_path);
    QVERIFY(!reader.value(u"Software\\Orvanta\\ZVRK"_s, u"RBCOUNTER"_s).has_value());

    writer.setValue(u"Software\\Orvanta\\ZVRK"_s, u"RBCOUNTER"_s, RegType::DWord, dword(1));
    QCOMPARE(reader.value(u"Software\\Orvanta\\ZVRK"_s, u"rbcounter"_s)->data, dword(1));
    writer.setValue(u"Software\\Orvanta\\ZVRK"_s, u"RBCOUNTER"_s, RegType::DWord, dword(2));
    QCOMPARE(reader.value(u"Software\\Orvanta\\ZVRK"_s, u"rbcounter"_s)->data, dword(2));
    QCOMPARE(reader.subkeys(u"Software"_s), QStringList{u"Orvanta"_s});
}

// The child writes its 100 values while this loop writes 100 of its own, each setValue a write of
// its own, so the two processes contend for the write lock throughout.
void TestHive::twoProcessesWriteAtOnce()
{
    Hive hive(m_path);
    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    other.start(QCoreApplication::applicationFilePath(), {u"--write-values"_s, m_path, u"Other"_s});
    QVERIFY(other.waitForStarted());
    for (int i = 0; i < ValuesPerProcess; ++i)
        hive.setValue(u"Mine"_s, u"v%1"_s.arg(i), RegType::DWord, dword(i));
    QVERIFY(other.waitForFinished(60000));
    QCOMPARE(other.exitStatus(), QProcess::NormalExit);
    QCOMPARE(other.exitCode(), 0);

    // The other process's writes are seen through the connection that was open all along.
    for (const QString& key : {u"Mine"_s, u"Other"_s}) {
        const QList<RegValue> values = hive.values(key);
        QCOMPARE(values.size(), ValuesPerProcess);
        QCOMPARE(values.last().name, u"v%1"_s.arg(ValuesPerProcess - 1));
        QCOMPARE(values.last().data, dword(ValuesPerProcess - 1));
    }
}

// A new file whose write lock another connection holds, as a second process holds it while it
// sets the same new hive up: SQLite refuses the switch to WAL at once, without the busy wait.
// The opening tries again, and takes the hive once the lock is gone.
void TestHive::newHiveLockedByAnother_waitsForTheLock()
{
    // BEGIN IMMEDIATE takes the write lock on the still empty file before the racer opens it.
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(m_path).constData(), &other), SQLITE_OK);
    // Closes the other connection on every way out, a failed check included.
    const auto closeOther = qScopeGuard([other] { sqlite3_close(other); });
    QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    Racer opener;
    QVERIFY(opener.start(m_path, u"opener"_s));
    opener.go();
    // "busy" as the first line after the word proves the opener met the lock; had it not, the line
    // would be empty once it ended.
    QCOMPARE(opener.nextLine(), QByteArray("busy\n"));
    // Releasing the lock lets the opener's retry take the hive.
    QCOMPARE(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    QCOMPARE(opener.outcome(), QString());
    QCOMPARE(names(Hive(m_path).values(u"Racers"_s)), QStringList{u"opener"_s});
}

// Two processes open a hive that does not exist yet at the same moment, round after round: both
// set it up, neither fails nor takes the other's fresh file for a broken one.
void TestHive::twoProcessesOpenOneNewHive()
{
    // Each round uses its own new file, new0.sqlite to new199.sqlite, so no round meets an earlier
    // round's file.
    constexpr int Rounds = 200;
    const QStringList racerNames{u"first"_s, u"second"_s};
    QStringList failures;
    for (int round = 0; round < Rounds; ++round) {
        const QString path = m_dir->filePath(u"new%1.sqlite"_s.arg(round));
        Racer racers[2];
        for (int i = 0; i < 2; ++i)
            QVERIFY(racers[i].start(path, racerNames[i]));
        // Both told before either is waited for: a word waits in its buffer until a wait.
        for (Racer& racer : racers)
            racer.go();
        // Pushes each buffered word out, so both racers go before either is waited on to finish.
        for (Racer& racer : racers)
            QVERIFY(racer.waitForBytesWritten(30000));
        // Values are read back only in rounds where both racers succeeded; with two, the sorted
        // names must be first and second.
        const qsizetype failedBefore = failures.size();
        for (int i = 0; i < 2; ++i) {
            if (const QString outcome = racers[i].outcome(); !outcome.isEmpty())
                failures << u"round %1, %2: %3"_s.arg(round).arg(racerNames[i], outcome);
        }
        if (failures.size() == failedBefore) {
            QStringList written = names(Hive(path).values(u"Racers"_s));
            written.sort();
            QCOMPARE(written, racerNames);
        }
    }
    QVERIFY2(failures.isEmpty(), qPrintable(u"%1 of %2 rounds failed: %3"_s.arg(failures.size())
                                                .arg(Rounds)
                                                .arg(failures.join(u"; "_s))));
    // No file of any round was moved aside as broken.
    QCOMPARE(QDir(m_dir->path()).entryList({u"*broken*"_s}, QDir::Files), QStringList());
}

// The observer, on a connection of its own, must not see uncommitted writes; after the transaction
// ends without commit, the new keys and the change to Keep are all undone.
void TestHive::transactionRollsBackOnDestruction()
{
    Hive hive(m_path);
    Hive observer(m_path);
    hive.setValue(u"Keep"_s, u"v"_s, RegType::DWord, dword(1));
    {
        Hive::Transaction transaction(hive);
        QVERIFY(hive.setValue(u"Software\\Orvanta\\ZVRK\\BOOK"_s, u"ItemsCount"_s, RegType::DWord,
                              dword(3)));
        QVERIFY(hive.createKey(u"Other\\Key"_s));
        hive.setValue(u"Keep"_s, u"v"_s, RegType::String, "changed");
        QVERIFY(hive.keyExists(u"Other\\Key"_s));
        QVERIFY(!observer.keyExists(u"Other"_s));
    }
    QVERIFY(!hive.keyExists(u"Software"_s));
    QVERIFY(!hive.keyExists(u"Other"_s));
    QCOMPARE(hive.value(u"Keep"_s, u"v"_s)->data, dword(1));
    // The hive takes writes again afterwards.
    QVERIFY(hive.setValue(u"After"_s, u"v"_s, RegType::DWord, dword(2)));
    // The observer sees the later write, so no transaction was left open.
    QVERIFY(observer.keyExists(u"After"_s));
}

void TestHive::transactionCommitKeepsAll()
{
    Hive hive(m_path);
    {
        Hive::Transaction transaction(hive);
        for (int i = 0; i < 5; ++i)
            hive.setValue(u"Software\\Orvanta\\ZVRK\\BOOK"_s, u"Name%1"_s.arg(i), RegType::String,
                          QByteArray::number(i));
        hive.createKey(u"Empty"_s);
        transaction.commit();
    }
    Hive observer(m_path);
    QCOMPARE(observer.values(u"Software\\Orvanta\\ZVRK\\BOOK"_s).size(), 5);
    QCOMPARE(observer.value(u"Software\\Orvanta\\ZVRK\\BOOK"_s, u"name4"_s)->data, QByteArray("4"));
    QVERIFY(observer.keyExists(u"Empty"_s));
}

// The dropped transaction undoes both its new value and its change of outer from 1 to 20, but not
// outer's own write; kept's value survives once the outer transaction commits, after outer in
// creation order.
void TestHive::nestedTransactionUndoesOnlyItsOwnWrites()
{
    Hive hive(m_path);
    {
        Hive::Transaction outer(hive);
        hive.setValue(u"K"_s, u"outer"_s, RegType::DWord, dword(1));
        {
            Hive::Transaction dropped(hive);
            hive.setValue(u"K"_s, u"dropped"_s, RegType::DWord, dword(2));
            hive.setValue(u"K"_s, u"outer"_s, RegType::DWord, dword(20));
        }
        {
            Hive::Transaction kept(hive);
            hive.setValue(u"K"_s, u"kept"_s, RegType::DWord, dword(3));
            kept.commit();
        }
        outer.commit();
    }
    Hive observer(m_path);
    QCOMPARE(names(observer.values(u"K"_s)), (QStringList{u"outer"_s, u"kept"_s}));
    QCOMPARE(observer.value(u"K"_s, u"outer"_s)->data, dword(1));
}

// -1 uses the Transaction constructor without a wait; 20 passes a wait of 20 milliseconds.
void TestHive::refusedWriteThrows_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("lockWaitMs"); // -1: the hive's own wait
    QTest::addColumn<bool>("busy");

    QTest::newRow("locked, the hive's own wait") << u"lock"_s << -1 << true;
    QTest::newRow("locked, a moment's wait") << u"lock"_s << 20 << true;
    QTest::newRow("refused by the file") << u"trigger"_s << -1 << false;
}

// A write the hive cannot make raises RegistryError; HiveBusyError only while another connection
// holds the write lock, which may be waited out.
void TestHive::refusedWriteThrows()
{
    QFETCH(QString, refusal);
    QFETCH(int, lockWaitMs);
    QFETCH(bool, busy);

    Hive hive(m_path);
    Hive other(m_path);
    hive.setValue(u"K"_s, u"v"_s, RegType::DWord, dword(1));
    // The optional lets either constructor be chosen at run time; if a step throws, the
    // transaction is destroyed on leaving the lambda without commit.
    auto write = [&] {
        std::optional<Hive::Transaction> transaction;
        if (lockWaitMs < 0)
            transaction.emplace(hive);
        else
            transaction.emplace(hive, std::chrono::milliseconds(lockWaitMs));
        hive.setValue(u"K"_s, u"v"_s, RegType::DWord, dword(2));
        transaction->commit();
    };
    bool refusedAsBusy = false;
    {
        std::optional<Hive::Transaction> lock;
        // "lock": the other connection holds an open transaction, and so the write lock, for the
        // rest of this block. "trigger": every UPDATE of hive_values aborts, so replacing K\v is
        // refused by the file itself, with no lock involved.
        if (refusal == u"lock"_s)
            lock.emplace(other);
        else
            QVERIFY(exec(m_path, "CREATE TRIGGER refuse BEFORE UPDATE ON hive_values "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        // HiveBusyError is caught first, so a busy refusal is told apart from any other
        // RegistryError.
        try {
            write();
            QFAIL("the write was made");
        } catch (const HiveBusyError&) {
            refusedAsBusy = true;
        } catch (const RegistryError&) {
        }
        // Reads go on while another connection writes.
        QCOMPARE(hive.value(u"K"_s, u"v"_s)->data, dword(1));
    }
    // With the block left, the other transaction is gone and its lock released, so the same write
    // now goes through and the other connection sees it.
    QCOMPARE(refusedAsBusy, busy);
    if (busy) {
        write();
        QCOMPARE(other.value(u"K"_s, u"v"_s)->data, dword(2));
    }
}

// Every row must end with the file moved aside and a new hive in its place.
void TestHive::brokenFileMovedAside_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("junk") << u"junk"_s;
    QTest::newRow("junk with -wal and -shm") << u"junk+sidecars"_s;
    QTest::newRow("a few junk bytes") << u"short"_s;
    QTest::newRow("truncated hive") << u"truncated"_s;
    QTest::newRow("overwritten page") << u"overwritten"_s;
    QTest::newRow("overwritten page, change in -wal") << u"overwritten+wal"_s;
    QTest::newRow("another program's database") << u"foreign"_s;
    // Found by fuzzing: a header SQLite refuses ("unsupported file format"), and a hive whose
    // index is out of step with its table, which only the full check sees.
    QTest::newRow("unknown schema format") << u"schema format"_s;
    QTest::newRow("index out of step") << u"index"_s;
}

void TestHive::brokenFileMovedAside()
{
    QFETCH(QString, damage);

    // 200 lines of text, several kilobytes that are not a database; "short" is six bytes.
    QByteArray junk;
    for (int i = 0; i < 200; ++i)
        junk += "this is not a settings hive " + QByteArray::number(i) + '\n';
    if (damage.startsWith(u"junk"_s)) {
        writeFile(m_path, junk);
    } else if (damage == u"short"_s) {
        writeFile(m_path, "ZVRK\x01\x02");
    } else if (damage == u"foreign"_s) {
        makeForeignDatabase(m_path);
    } else if (damage == u"index"_s) {
        writeFile(m_path,
                  readFile(QStringLiteral(ZOVRIK_TEST_DATA) + u"/fuzz/hive/index-out-of-step"_s));
    } else {
        // The remaining kinds damage a real hive: truncated, overwritten, overwritten+wal and
        // schema format.
        makeFilledHive(m_path);
        if (damage == u"overwritten+wal"_s)
            addWriteToWal(m_path);
        QByteArray bytes = readFile(m_path);
        QVERIFY(bytes.size() > 16 * 4096);
        // Worked numbers for a file of 40 pages, 163840 bytes: truncation keeps 163840 / 2 + 1000
        // = 82920 bytes, and the overwrite covers 40 / 2 = 20 pages in, bytes 81920 to 86015.
        // Bytes 44 to 47 of a SQLite header hold the schema format number.
        if (damage == u"truncated"_s)
            bytes.truncate(bytes.size() / 2 + 1000);
        else if (damage == u"schema format"_s)
            bytes.replace(44, 4, QByteArray(4, '\xff'));
        else
            bytes.replace(bytes.size() / 4096 / 2 * 4096, 4096, QByteArray(4096, '\xa5'));
        writeFile(m_path, bytes);
    }
    if (damage == u"junk+sidecars"_s) {
        writeFile(m_path + u"-wal"_s, "wal junk");
        writeFile(m_path + u"-shm"_s, "shm junk");
    }
    // Taken after the damage and before the Hive opens, so the copies moved aside can be compared
    // byte for byte.
    const QByteArray original = readFile(m_path);
    const QByteArray originalWal = readFile(m_path + u"-wal"_s);

    Hive hive(m_path);
    const QString aside = hive.movedAsideTo();
    // Only the ".broken-" prefix is checked here; earlierBrokenFileIsNotOverwritten checks that
    // two such names differ.
    QVERIFY(aside.startsWith(m_path + u".broken-"_s));
    QCOMPARE(readFile(aside), original);
    QCOMPARE(readFile(aside + u"-wal"_s), originalWal);
    if (damage == u"junk+sidecars"_s)
        QCOMPARE(readFile(aside + u"-shm"_s), QByteArray("shm junk"));
    // Proves the -wal moved aside held the change, so it went aside with the damaged file.
    if (damage == u"overwritten+wal"_s)
        QVERIFY(!originalWal.isEmpty());

    // The new hive at the old path starts empty, takes writes, and is healthy when opened again.
    QVERIFY(!hive.keyExists(u"Software"_s));
    QVERIFY(hive.setValue(u"Software\\Orvanta\\ZVRK"_s, u"v"_s, RegType::DWord, dword(5)));
    Hive again(m_path);
    QVERIFY(again.movedAsideTo().isEmpty());
    QCOMPARE(again.value(u"Software\\Orvanta\\ZVRK"_s, u"v"_s)->data, dword(5));
}

// A second broken file gets a name of its own, so the first one moved aside keeps its bytes.
void TestHive::earlierBrokenFileIsNotOverwritten()
{
    writeFile(m_path, "first broken file, not a database at all........................");
    const QString first = Hive(m_path).movedAsideTo();
    writeFile(m_path, "second broken file, not a database either.......................");
    const QString second = Hive(m_path).movedAsideTo();

    QVERIFY(!first.isEmpty());
    QVERIFY(!second.isEmpty());
    QVERIFY(first != second);
    QVERIFY(readFile(first).startsWith("first"));
    QVERIFY(readFile(second).startsWith("second"));
}

void TestHive::healthyHiveIsKept_data()
{
    QTest::addColumn<bool>("emptyFile");
    QTest::newRow("written hive") << false;
    QTest::newRow("empty file") << true;
}

// An empty file is taken as a new hive rather than a broken one: nothing is moved aside and it
// takes writes.
void TestHive::healthyHiveIsKept()
{
    QFETCH(bool, emptyFile);

    if (emptyFile)
        writeFile(m_path, QByteArray());
    else
        Hive(m_path).setValue(u"K"_s, u"v"_s, RegType::DWord, dword(9));

    Hive hive(m_path);
    QVERIFY(hive.movedAsideTo().isEmpty());
    QCOMPARE(hive.value(u"K"_s, u"v"_s).has_value(), !emptyFile);
    QVERIFY(hive.setValue(u"K"_s, u"w"_s, RegType::DWord, dword(1)));
    QCOMPARE(QDir(m_dir->path()).entryList({u"*broken*"_s}, QDir::Files), QStringList());
}

// Found by fuzzing: a file whose stored spelling of a key no longer matches its folded name
// passes SQLite's check; a write under that key must still be found where it was written.
void TestHive::damagedKeySpelling_losesNoWrite()
{
    // Writing BOOK makes the key Software\Orvanta; the raw update then changes that key's stored
    // spelling while its folded form stays the same.
    Hive(m_path).setValue(u"Software\\Orvanta\\ZVRK\\BOOK"_s, u"name0"_s, RegType::String, "x");
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(m_path).constData(), &db), SQLITE_OK);
    const int rc = sqlite3_exec(db,
                                "UPDATE hive_keys SET path = 'Softwar!\\Orvanta' "
                                "WHERE folded = 'SOFTWARE\\ORVANTA'",
                                nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QCOMPARE(rc, SQLITE_OK);

    Hive hive(m_path);
    // SQLite's check passes this file, so it is kept, and the value written under the damaged key
    // must be read back where it was written.
    QVERIFY(hive.movedAsideTo().isEmpty());
    QVERIFY(hive.setValue(u"Software\\Orvanta\\ZVRK"_s, u"check"_s, RegType::DWord, dword(7)));
    const std::optional<RegValue> written = hive.value(u"Software\\Orvanta\\ZVRK"_s, u"check"_s);
    QVERIFY(written);
    QCOMPARE(written->data, dword(7));
    QCOMPARE(hive.value(u"Software\\Orvanta\\ZVRK\\BOOK"_s, u"name0"_s)->data, QByteArray("x"));
}

void TestHive::filesAreTheOwnersOnly_data()
{
    QTest::addColumn<QString>("found");
    QTest::newRow("nothing yet") << u"nothing"_s;
    QTest::newRow("a hive readable by all") << u"wide hive"_s;
    QTest::newRow("a broken file readable by all") << u"wide junk"_s;
}

// With no umask to help, the folders made for the hive, the hive with its -wal and -shm, and a
// broken file moved aside are the owner's alone; an export elsewhere is not the hive's business.
void TestHive::filesAreTheOwnersOnly()
{
    // The umask is set to 0 so files and folders get exactly the rights the Hive asks for; the
    // guard restores it on every way out.
    QFETCH(QString, found);
    constexpr QFile::Permissions OwnerFile = QFile::ReadOwner | QFile::WriteOwner;
    constexpr QFile::Permissions OwnerFolder = OwnerFile | QFile::ExeOwner;
    constexpr QFile::Permissions WideFile = OwnerFile | QFile::ReadGroup | QFile::ReadOther;
    // QFile reports the owner's rights twice, as "owner" and as "user".
    const auto rights = [](const QString& path) {
        return QFileInfo(path).permissions()
               & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    };

    const mode_t umaskBefore = ::umask(0);
    const auto restoreUmask = qScopeGuard([&] { ::umask(umaskBefore); });
    const QString folder = m_dir->filePath(u"config/Orvanta/ZVRK"_s);
    const QString path = folder + u"/hive.sqlite"_s;
    if (found != u"nothing"_s) {
        QVERIFY(QDir().mkpath(folder));
        if (found == u"wide hive"_s) {
            // The Hive is closed before the empty -wal is written, so the wide case also has an
            // existing -wal.
            Hive(path).setValue(u"K"_s, u"v"_s, RegType::DWord, dword(1));
            writeFile(path + u"-wal"_s, QByteArray());
        } else {
            writeFile(path, "not a hive at all, and readable by everyone on the machine");
        }
        // Every file found is made readable by group and others, 0644, so the Hive must narrow
        // what already exists.
        for (const QString& file : QDir(folder).entryList(QDir::Files))
            QVERIFY(QFile::setPermissions(folder + u'/' + file, WideFile));
    }

    Hive hive(path);
    QVERIFY(hive.setValue(u"K"_s, u"w"_s, RegType::DWord, dword(2)));
    QVERIFY(QFileInfo::exists(path + u"-wal"_s));
    QVERIFY(QFileInfo::exists(path + u"-shm"_s));
    QStringList files = QDir(folder).entryList(QDir::Files);
    // The hive, its -wal and its -shm, and for the broken file also the copy moved aside: 3 or 4
    // files, each only the owner's to read and write.
    QCOMPARE(files.size(), found == u"wide junk"_s ? 4 : 3);
    for (const QString& file : files)
        QVERIFY2(rights(folder + u'/' + file) == OwnerFile, qPrintable(file));
    // Only when the Hive made the folders itself must config and the hive's own folder be the
    // owner's alone, rights 0700.
    if (found == u"nothing"_s) {
        QCOMPARE(rights(folder), OwnerFolder);
        QCOMPARE(rights(m_dir->filePath(u"config"_s)), OwnerFolder);
    }
}

// A non-empty ZOVRIK_HIVE is the path as given; an empty one counts as unset.
void TestHive::defaultPath()
{
    const bool wasSet = qEnvironmentVariableIsSet("ZOVRIK_HIVE");
    const QByteArray saved = qgetenv("ZOVRIK_HIVE");
    qputenv("ZOVRIK_HIVE", QFile::encodeName(m_path));
    QCOMPARE(Hive::defaultPath(), m_path);

    // Unset or empty: the config folder the application would have as Orvanta/ZVRK.
    qputenv("ZOVRIK_HIVE", "");
    const QString fallback = Hive::defaultPath();
    const QString organisation = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    // The names are set only to compute the expected folder and are restored before the
    // comparison, as is the variable, so a failed comparison leaves the process as it was.
    QCoreApplication::setOrganizationName(u"Orvanta"_s);
    QCoreApplication::setApplicationName(u"ZVRK"_s);
    const QString expected =
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + u"/hive.sqlite"_s;
    QCoreApplication::setOrganizationName(organisation);
    QCoreApplication::setApplicationName(application);
    if (wasSet)
        qputenv("ZOVRIK_HIVE", saved);
    else
        qunsetenv("ZOVRIK_HIVE");
    QCOMPARE(fallback, expected);
}

// A main of its own instead of a test macro, so the executable doubles as the helper process; the
// helper modes need exactly three arguments after the program name.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--write-values") == 0)
        return writeValues(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 4 && qstrcmp(argv[1], "--open-and-write") == 0)
        return openAndWrite(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestHive test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hive.moc"
