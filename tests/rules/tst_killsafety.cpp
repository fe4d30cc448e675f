// Kills that lose nothing: a process of its own (this test's executable in child mode) saves the
// book, imports an exchange file or writes the start-up zone map, and is killed with SIGKILL at
// one of the file writes and syncs the change makes, spread over all of them. Opened again as the
// next start would, the hive must open healthy with the old book or the new one, whole.
//
// The moments come from a counting file layer put under SQLite in the child: it counts each
// write, truncation and sync to the hive and its -wal file and kills the process right before
// the one asked for.

#include "platform/hive.h"
#include "rules/bookstore.h"
#include "rules/catalogue.h"
#include "rules/exchange.h"
#include "rules/zonemap.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>
#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// --- The child's counting file layer -------------------------------------------------------

sqlite3_vfs* realVfs = nullptr;
int changesSeen = 0;
int killAtChange = 0; // 0: never

struct CountingFile
{
    sqlite3_file base;
    sqlite3_file* real; // the real layer's file, in the memory right behind this one
};

sqlite3_file* real(sqlite3_file* file)
{
    return reinterpret_cast<CountingFile*>(file)->real;
}

void change()
{
    if (++changesSeen == killAtChange)
        std::raise(SIGKILL);
}

int countingClose(sqlite3_file* f)
{
    return real(f)->pMethods->xClose(real(f));
}
int countingRead(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset)
{
    return real(f)->pMethods->xRead(real(f), data, amount, offset);
}
int countingWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
{
    change();
    return real(f)->pMethods->xWrite(real(f), data, amount, offset);
}
int countingTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    change();
    return real(f)->pMethods->xTruncate(real(f), size);
}
int countingSync(sqlite3_file* f, int flags)
{
    change();
    return real(f)->pMethods->xSync(real(f), flags);
}
int countingFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return real(f)->pMethods->xFileSize(real(f), size);
}
int countingLock(sqlite3_file* f, int lock)
{
    return real(f)->pMethods->xLock(real(f), lock);
}
int countingUnlock(sqlite3_file* f, int lock)
{
    return real(f)->pMethods->xUnlock(real(f), lock);
}
int countingCheckReservedLock(sqlite3_file* f, int* out)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int countingFileControl(sqlite3_file* f, int op, void* arg)
{
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int countingSectorSize(sqlite3_file* f)
{
    return real(f)->pMethods->xSectorSize(real(f));
}
int countingDeviceCharacteristics(sqlite3_file* f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int countingShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int countingShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void countingShmBarrier(sqlite3_file* f)
{
    real(f)->pMethods->xShmBarrier(real(f));
}
int countingShmUnmap(sqlite3_file* f, int deleteFlag)
{
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}

const sqlite3_io_methods countingMethods = {
    2, // with the shared-memory calls of a WAL database, without memory-mapped reading
    countingClose,
    countingRead,
    countingWrite,
    countingTruncate,
    countingSync,
    countingFileSize,
    countingLock,
    countingUnlock,
    countingCheckReservedLock,
    countingFileControl,
    countingSectorSize,
    countingDeviceCharacteristics,
    countingShmMap,
    countingShmLock,
    countingShmBarrier,
    countingShmUnmap,
    nullptr,
    nullptr};

int countingOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* counting = reinterpret_cast<CountingFile*>(file);
    counting->real = reinterpret_cast<sqlite3_file*>(counting + 1);
    const int rc = realVfs->xOpen(realVfs, name, counting->real, flags, outFlags);
    counting->base.pMethods = counting->real->pMethods ? &countingMethods : nullptr;
    return rc;
}

void installCountingLayer()
{
    static sqlite3_vfs counting;
    realVfs = sqlite3_vfs_find(nullptr);
    counting = *realVfs;
    counting.zName = "counting";
    counting.szOsFile = int(sizeof(CountingFile)) + realVfs->szOsFile;
    counting.xOpen = countingOpen;
    sqlite3_vfs_register(&counting, 1);
}

// --- The child: one change of the hive, killed at a chosen moment ---------------------------

QList<BookEntry> bookOf(const QString& name, int size)
{
    QList<BookEntry> book;
    for (int i = 0; i < size; ++i)
        book.append({u"%1 %2"_s.arg(name).arg(i, 4, 10, QChar(u'0')),
                     u"+7916%1"_s.arg(i, 7, 10, QChar(u'0')), u"МТС"_s});
    return book;
}

const QList<BookEntry> OldBook = bookOf(u"Старый"_s, 150);
const QList<BookEntry> NewBook = bookOf(u"Новый"_s, 400);

// Prints how many changes it made when it was not killed.
int runChange(const QString& change, const QString& hivePath, const QString& file, int killAt)
{
    installCountingLayer();
    killAtChange = killAt;
    Hive::openCurrent(hivePath);
    QString error;
    if (change == u"save")
        SaveBook(NewBook);
    else if (change == u"import" && !ImportBook(file, &error))
        return std::fputs(qPrintable(error), stderr), 1;
    else if (change == u"zonemap")
        WriteZoneMap();
    QTextStream(stdout) << changesSeen << Qt::endl;
    return 0;
}

bool sameBook(const QList<BookEntry>& a, const QList<BookEntry>& b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](auto& x, auto& y) {
        return x.Name == y.Name && x.Phone == y.Phone && x.Operator == y.Operator;
    });
}

int zoneMapEntries()
{
    int found = 0;
    for (const Gateway& gateway : GatewayCatalogue())
        found += Hive::current().value(gateway.zoneMapKey(), u"http"_s).has_value();
    return found;
}

} // namespace

class KillSafetyTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedChange_leavesTheOldOrTheNewWhole_data();
    void killedChange_leavesTheOldOrTheNewWhole();

private:
    QTemporaryDir m_dir;
    QString m_start;    // a closed hive holding the old book
    QString m_exchange; // an exchange file of the new book
};

void KillSafetyTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_exchange = m_dir.filePath(u"new.zvrk"_s);
    Hive::openCurrent(m_dir.filePath(u"exporter.sqlite"_s));
    SaveBook(NewBook);
    QString error;
    QVERIFY2(ExportBook(m_exchange, &error), qPrintable(error));

    m_start = m_dir.filePath(u"start.sqlite"_s);
    Hive::openCurrent(m_start);
    SaveBook(OldBook);
    Hive::openCurrent(m_dir.filePath(u"elsewhere.sqlite"_s)); // the last close folds the -wal in
    QVERIFY(!QFile::exists(m_start + u"-wal"_s));
}

void KillSafetyTest::killedChange_leavesTheOldOrTheNewWhole_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("moments"); // at least; every change when there are fewer
    QTest::newRow("book save") << u"save"_s << 25;
    QTest::newRow("import") << u"import"_s << 20;
    QTest::newRow("zone map at start") << u"zonemap"_s << 10;
}

void KillSafetyTest::killedChange_leavesTheOldOrTheNewWhole()
{
    QFETCH(QString, change);
    QFETCH(int, moments);
    int run = 0;
    // Runs the change on a fresh copy of the start hive, killed at that moment (0: never).
    // Answers the child's exit and what it printed.
    const auto runOnCopy = [&](int killAt, QString* hive) {
        *hive = m_dir.filePath(u"%1-%2.sqlite"_s.arg(change).arg(++run));
        QFile::copy(m_start, *hive);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {u"--change"_s, change, *hive, m_exchange, QString::number(killAt)});
        if (!child.waitForFinished(60000))
            return std::pair(QProcess::CrashExit, QByteArray("timeout"));
        return std::pair(child.exitStatus(), child.readAllStandardOutput().trimmed());
    };

    QString hive;
    const auto [status, printed] = runOnCopy(0, &hive);
    QCOMPARE(status, QProcess::NormalExit);
    const int changes = printed.toInt();
    QVERIFY2(changes > 0, printed.constData());
    Hive::openCurrent(hive);
    const bool bookChanges = change != u"zonemap";
    QVERIFY(sameBook(LoadBook(), bookChanges ? NewBook : OldBook));

    // Kill moments spread evenly from the first change to the last, and the last few, around
    // the commit, each.
    QList<int> killAt;
    const int count = std::min(changes, moments);
    for (int i = 0; i < count; ++i)
        killAt.append(count == 1 ? 1 : 1 + int(qint64(i) * (changes - 1) / (count - 1)));
    for (int last = std::max(1, changes - 3); last <= changes; ++last)
        killAt.append(last);
    std::sort(killAt.begin(), killAt.end());
    killAt.erase(std::unique(killAt.begin(), killAt.end()), killAt.end());

    int oldWhole = 0;
    int newWhole = 0;
    for (const int moment : std::as_const(killAt)) {
        const auto [killedStatus, output] = runOnCopy(moment, &hive);
        QVERIFY2(killedStatus == QProcess::CrashExit, qPrintable(u"moment %1"_s.arg(moment)));
        Hive::openCurrent(hive);
        QVERIFY2(Hive::current().movedAsideTo().isEmpty(), qPrintable(u"moment %1"_s.arg(moment)));
        const QList<BookEntry> book = LoadBook();
        if (sameBook(book, OldBook))
            ++oldWhole;
        else if (bookChanges && sameBook(book, NewBook))
            ++newWhole;
        else
            QFAIL(qPrintable(u"moment %1 of %2: a book of %3 entries, neither whole"_s.arg(moment)
                                 .arg(changes)
                                 .arg(book.size())));
        if (!bookChanges) { // the zone map too is written all or nothing
            const int entries = zoneMapEntries();
            QVERIFY2(entries == 0 || entries == 11, qPrintable(u"moment %1"_s.arg(moment)));
        }
    }
    QVERIFY(killAt.size() >= std::min(moments, changes));
    qInfo("%s: killed at %lld moments spread over its %d file writes and syncs; "
          "the old book whole %d times, the new one %d times",
          qPrintable(change), qlonglong(killAt.size()), changes, oldWhole, newWhole);
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.value(1) == u"--change"_s)
        return runChange(arguments.value(2), arguments.value(3), arguments.value(4),
                         arguments.value(5).toInt());
    KillSafetyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_killsafety.moc"
