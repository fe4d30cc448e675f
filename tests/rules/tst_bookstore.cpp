#include "platform/codepage.h"
#include "platform/hive.h"
#include "rules/bookstore.h"
#include "rules/registry.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <sqlite3.h>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString Book = QString::fromUtf16(BookKey);

// Entries are written "Name|Phone|Operator"; missing parts are empty.
BookEntry entry(const QString& line)
{
    const QStringList parts = line.split(u'|');
    return {parts.value(0), parts.value(1), parts.value(2)};
}

QList<BookEntry> entries(const QStringList& lines)
{
    QList<BookEntry> result;
    for (const QString& line : lines)
        result.append(entry(line));
    return result;
}

QStringList lines(const QList<BookEntry>& entries)
{
    QStringList result;
    for (const BookEntry& e : entries)
        result.append(e.Name + u'|' + e.Phone + u'|' + e.Operator);
    return result;
}

QStringList normalised(const QStringList& entryLines)
{
    return lines(entries(entryLines));
}

// Values of the book key are written "name=text", or "name=#number" for an integer.
void store(const QStringList& values)
{
    for (const QString& value : values) {
        const qsizetype equals = value.indexOf(u'=');
        const QString name = value.left(equals);
        const QString data = value.mid(equals + 1);
        if (data.startsWith(u'#'))
            RegWriteInteger(Book, name, data.mid(1).toInt());
        else
            RegWriteString(Book, name, data);
    }
}

// The book key's values in the same notation, in the order they were first created.
QStringList storedBook()
{
    QStringList result;
    for (const RegValue& value : Hive::current().values(Book)) {
        if (value.type == RegType::DWord)
            result.append(value.name + u"=#"_s +
                          QString::number(qFromLittleEndian<qint32>(value.data.constData())));
        else
            result.append(value.name + u'=' + fromCp1251(value.data));
    }
    return result;
}

// The killed-save test: a book big enough that the save is held halfway through it with many
// uncommitted pages already spilled to the hive's -wal file.
constexpr int BigBookSize = 3000;
constexpr int HoldAtValue = 3 * BigBookSize / 2;

void holdHalfwayThroughSave(void*, int, const char*, const char* table, sqlite3_int64)
{
    static int valuesWritten = 0;
    if (qstrcmp(table, "hive_values") != 0 || ++valuesWritten != HoldAtValue)
        return;
    std::fputs("halfway\n", stdout);
    std::fflush(stdout);
    for (;;)
        pause(); // until the parent kills this process
}

// Runs for every connection this process opens, that is for the hive's.
int watchConnection(sqlite3* db, const char**, const sqlite3_api_routines*)
{
    // A tiny page cache spills the open transaction's pages to the -wal file early.
    sqlite3_exec(db, "PRAGMA cache_size=8", nullptr, nullptr, nullptr);
    sqlite3_update_hook(db, holdHalfwayThroughSave, nullptr);
    return SQLITE_OK;
}

// The child of the killed-save test: starts saving a big book and stops halfway, inside the
// save's transaction, until it is killed.
int saveUntilKilled(const QString& hivePath)
{
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(watchConnection));
    Hive::openCurrent(hivePath);
    QList<BookEntry> book;
    for (int i = 0; i < BigBookSize; ++i)
        book.append({u"Новый %1"_s.arg(i), u"+7903%1"_s.arg(i, 7, 10, QChar(u'0')), u"МТС"_s});
    SaveBook(book);
    std::fputs("the save was not held\n", stderr);
    return 1;
}

} // namespace

class TestBookStore : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void stripLineBreaks_data();
    void stripLineBreaks();
    void order_data();
    void order();
    void load_data();
    void load();
    void loadOfWrongTypeThrows_data();
    void loadOfWrongTypeThrows();
    void hostileCount_loadsAHundredThousandRows();
    void save_data();
    void save();
    void reopeningDropsEntryWithoutNumberAndLineBreaks();
    void killedSaveLeavesPreviousBook();
    void bookNames_data();
    void bookNames();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void TestBookStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(u"hive.sqlite"_s);
    Hive::openCurrent(m_path);
}

void TestBookStore::stripLineBreaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stripped");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("CR LF inside") << u"Ив\r\nан"_s << u"Иван"_s;
    QTest::newRow("lone LF and CR") << u"\nа\rб\n"_s << u"аб"_s;
    QTest::newRow("breaks only") << u"\r\n\r\n"_s << QString();
    QTest::newRow("tab and blanks stay") << u" a\tb "_s << u" a\tb "_s;
}

void TestBookStore::stripLineBreaks()
{
    QFETCH(QString, text);
    QFETCH(QString, stripped);
    QCOMPARE(StripLineBreaks(text), stripped);
}

void TestBookStore::order_data()
{
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QStringList>("sorted");

    QTest::newRow("Latin folded, Cyrillic not")
        << QStringList{u"Borisov"_s, u"boris"_s, u"Борис"_s, u"Андрей"_s, u"андрей"_s}
        << QStringList{u"boris"_s, u"Borisov"_s, u"Андрей"_s, u"Борис"_s, u"андрей"_s};
    QTest::newRow("digits, Latin, Ё, ё, capitals, small letters")
        << QStringList{u"а"_s, u"Я"_s, u"ё"_s, u"z"_s, u"Ё"_s, u"1"_s}
        << QStringList{u"1"_s, u"z"_s, u"Ё"_s, u"ё"_s, u"Я"_s, u"а"_s};
    // '_' lies between 'Z' and 'a': after every Latin letter once they are folded up.
    QTest::newRow("punctuation between Z and a")
        << QStringList{u"_x"_s, u"Zed"_s, u"abc"_s} << QStringList{u"abc"_s, u"Zed"_s, u"_x"_s};
    QTest::newRow("a prefix first") << QStringList{u"Анна Мария"_s, u"Анна"_s, QString(), u"Ан"_s}
                                    << QStringList{QString(), u"Ан"_s, u"Анна"_s, u"Анна Мария"_s};
    // Enough entries that an unstable sort would really move equal ones.
    const QStringList names{u"Борис"_s, u"boris"_s, u"Анна"_s, u"BORIS"_s};
    QStringList given, latin, anna, boris;
    for (int i = 0; i < 40; ++i) {
        const QString line = names[i * 7 % 4] + u'|' + QString::number(i);
        given << line;
        (line.startsWith(u'А') ? anna : line.startsWith(u'Б') ? boris : latin) << line;
    }
    QTest::newRow("equal names keep their order") << given << latin + anna + boris;
}

void TestBookStore::order()
{
    QFETCH(QStringList, given);
    QFETCH(QStringList, sorted);
    QList<BookEntry> book = entries(given);
    sortBook(book);
    QCOMPARE(lines(book), normalised(sorted));
}

void TestBookStore::load_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("loaded");

    QTest::newRow("no key") << QStringList() << QStringList();
    QTest::newRow("count 0, triples present")
        << QStringList{u"ItemsCount=#0"_s, u"name0=Иван"_s, u"phone0=+79161234567"_s}
        << QStringList();
    QTest::newRow("negative count")
        << QStringList{u"ItemsCount=#-2"_s, u"name0=Иван"_s, u"phone0=+79161234567"_s}
        << QStringList();
    QTest::newRow("missing phone value")
        << QStringList{u"ItemsCount=#3"_s, u"name0=Анна"_s,          u"phone0=+79161234567"_s,
                       u"operator0=МТС"_s, u"name1=Борис"_s,         u"operator1=TELE2"_s,
                       u"name2=Вера"_s,    u"phone2=+79031234567"_s, u"operator2=БИЛАЙН"_s}
        << QStringList{u"Анна|+79161234567|МТС"_s, u"Борис||TELE2"_s,
                       u"Вера|+79031234567|БИЛАЙН"_s};
    QTest::newRow("all three values missing")
        << QStringList{u"ItemsCount=#2"_s, u"name1=Борис"_s, u"phone1=+79161234567"_s}
        << QStringList{u"||"_s, u"Борис|+79161234567|"_s};
    QTest::newRow("left-over triples not loaded")
        << QStringList{u"name0=Старый"_s, u"phone0=+79160000000"_s, u"name1=Лишний"_s,
                       u"phone1=+79160000001"_s, u"ItemsCount=#1"_s}
        << QStringList{u"Старый|+79160000000|"_s};
    QTest::newRow("line breaks removed")
        << QStringList{u"ItemsCount=#1"_s, u"name0=Ив\r\nан"_s, u"phone0=+7916\n1234567"_s,
                       u"operator0=МТС\r"_s}
        << QStringList{u"Иван|+79161234567|МТС"_s};
    QTest::newRow("blanks and foreign operator texts kept")
        << QStringList{u"ItemsCount=#1"_s, u"name0= Иван "_s, u"phone0= +7 916 "_s,
                       u"operator0=МегаФон - Урал "_s}
        << QStringList{u" Иван | +7 916 |МегаФон - Урал "_s};
    QTest::newRow("value names in another case")
        << QStringList{u"ITEMSCOUNT=#1"_s, u"NAME0=Иван"_s, u"Phone0=+79161234567"_s,
                       u"oPERATOR0=МТС"_s}
        << QStringList{u"Иван|+79161234567|МТС"_s};
    QTest::newRow("sorted by name")
        << QStringList{u"ItemsCount=#5"_s, u"name0=Borisov"_s, u"name1=boris"_s,
                       u"name2=Борис"_s,   u"name3=Андрей"_s,  u"name4=андрей"_s}
        << QStringList{u"boris"_s, u"Borisov"_s, u"Андрей"_s, u"Борис"_s, u"андрей"_s};
}

void TestBookStore::load()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, loaded);
    store(stored);
    QCOMPARE(lines(LoadBook()), normalised(loaded));
}

// Found by fuzzing the import: a file may claim 2^31 - 1 entries. The load stops at a hundred
// thousand rows, read from one look at the key rather than three lookups a row.
void TestBookStore::hostileCount_loadsAHundredThousandRows()
{
    store({u"ItemsCount=#2147483647"_s, u"name0=Иван"_s, u"phone0=+79161234567"_s});
    const QList<BookEntry> book = LoadBook();
    QCOMPARE(book.size(), 100000);
    QCOMPARE(lines({book.last()}), QStringList{u"Иван|+79161234567|"_s});
}

void TestBookStore::loadOfWrongTypeThrows_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("count as text") << QStringList{u"ItemsCount=3"_s};
    QTest::newRow("name as number") << QStringList{u"ItemsCount=#1"_s, u"name0=#7"_s};
}

void TestBookStore::loadOfWrongTypeThrows()
{
    QFETCH(QStringList, stored);
    store(stored);
    QVERIFY_THROWS_EXCEPTION(RegistryError, LoadBook());
}

void TestBookStore::save_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("saved");
    QTest::addColumn<QStringList>("storedAfter");
    QTest::addColumn<QStringList>("reloaded");

    QTest::newRow("entries without a number dropped")
        << QStringList()
        << QStringList{u"Анна||МТС"_s, u"Борис|   |МТС"_s, u"|+79161234567|TELE2"_s,
                       u"Вера| +7 916 |МегаФон - Урал "_s}
        << QStringList{u"name0="_s,       u"phone0=+79161234567"_s, u"operator0=TELE2"_s,
                       u"name1=Вера"_s,   u"phone1= +7 916 "_s,     u"operator1=МегаФон - Урал "_s,
                       u"ItemsCount=#2"_s}
        << QStringList{u"|+79161234567|TELE2"_s, u"Вера| +7 916 |МегаФон - Урал "_s};

    // 12 over 20: the triples 12 to 19 go (a deleted contact leaves nothing behind), each value
    // kept keeps its place, the last-selection values are not touched.
    QStringList twenty, twelve, after, reloaded;
    for (int i = 0; i < 20; ++i)
        twenty << u"name%1=Старый %1"_s.arg(i)
               << u"phone%1=+791600000%2"_s.arg(i).arg(i, 2, 10, QChar(u'0'))
               << u"operator%1=МТС"_s.arg(i);
    twenty << u"ItemsCount=#20"_s << u"BookLastNameSelect=Старый 3"_s
           << u"BookLastTelSelect=9160000003"_s;
    after = twenty;
    for (int i = 0; i < 12; ++i) {
        const QString line = u"Новый %1|+790300000%1|БИЛАЙН"_s.arg(i, 2, 10, QChar(u'0'));
        twelve << line;
        reloaded << line;
        const BookEntry e = entry(line);
        after[3 * i] = u"name%1="_s.arg(i) + e.Name;
        after[3 * i + 1] = u"phone%1="_s.arg(i) + e.Phone;
        after[3 * i + 2] = u"operator%1="_s.arg(i) + e.Operator;
    }
    after[60] = u"ItemsCount=#12"_s;
    after.remove(36, 24);
    QTest::newRow("12 over 20") << twenty << twelve << after << reloaded;

    QTest::newRow("empty book over a stored one")
        << QStringList{u"ItemsCount=#1"_s, u"name0=Анна"_s, u"phone0=+79161234567"_s}
        << QStringList() << QStringList{u"ItemsCount=#0"_s} << QStringList();
    // Only what a load reads of the entries stays; values that are not an entry's are not the
    // save's to remove.
    QTest::newRow("entry values no load reads removed")
        << QStringList{u"ItemsCount=#1"_s,    u"NAME0=Старая"_s, u"phone01=+79160000001"_s,
                       u"operator7=МТС"_s,    u"Note=заметка"_s, u"name=без номера"_s,
                       u"name99999999999=x"_s}
        << QStringList{u"Анна|+79161234567|МТС"_s}
        << QStringList{u"ItemsCount=#1"_s,   u"NAME0=Анна"_s,          u"Note=заметка"_s,
                       u"name=без номера"_s, u"phone0=+79161234567"_s, u"operator0=МТС"_s}
        << QStringList{u"Анна|+79161234567|МТС"_s};
    // A save that leaves the key as it found it reads no value; these keep one left behind.
    QTest::newRow("one value past the count")
        << QStringList{u"ItemsCount=#2"_s, u"name0=Старая"_s, u"phone0=+79160000001"_s,
                       u"operator0=МТС"_s, u"name1=Борис"_s}
        << QStringList{u"Анна|+79161234567|МТС"_s}
        << QStringList{u"ItemsCount=#1"_s, u"name0=Анна"_s, u"phone0=+79161234567"_s,
                       u"operator0=МТС"_s}
        << QStringList{u"Анна|+79161234567|МТС"_s};
    QTest::newRow("one value past the count beside the last choice")
        << QStringList{u"ItemsCount=#2"_s,
                       u"name0=Старая"_s,
                       u"phone0=+79160000001"_s,
                       u"operator0=МТС"_s,
                       u"BookLastNameSelect=Борис"_s,
                       u"phone1=+79160000002"_s}
        << QStringList{u"Анна|+79161234567|МТС"_s}
        << QStringList{u"ItemsCount=#1"_s, u"name0=Анна"_s, u"phone0=+79161234567"_s,
                       u"operator0=МТС"_s, u"BookLastNameSelect=Борис"_s}
        << QStringList{u"Анна|+79161234567|МТС"_s};
    QTest::newRow("values of another type replaced")
        << QStringList{u"ItemsCount=7"_s, u"name0=#5"_s} << QStringList{u"Анна|+79161234567|МТС"_s}
        << QStringList{u"ItemsCount=#1"_s, u"name0=Анна"_s, u"phone0=+79161234567"_s,
                       u"operator0=МТС"_s}
        << QStringList{u"Анна|+79161234567|МТС"_s};
}

void TestBookStore::save()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, saved);
    QFETCH(QStringList, storedAfter);
    QFETCH(QStringList, reloaded);

    store(stored);
    SaveBook(entries(saved));
    QCOMPARE(storedBook(), storedAfter);
    QCOMPARE(lines(LoadBook()), normalised(reloaded));
}

// The book window loads at every showing and saves at every closing.
void TestBookStore::reopeningDropsEntryWithoutNumberAndLineBreaks()
{
    store({u"ItemsCount=#3"_s, u"name0=Вера"_s, u"phone0=+79031234567"_s, u"operator0=БИЛАЙН"_s,
           u"name1=Борис"_s, u"operator1=TELE2"_s, u"name2=Ан\r\nна"_s, u"phone2=+79161234567"_s,
           u"operator2=МТС"_s});
    const QList<BookEntry> shown = LoadBook();
    QCOMPARE(lines(shown), (QStringList{u"Анна|+79161234567|МТС"_s, u"Борис||TELE2"_s,
                                        u"Вера|+79031234567|БИЛАЙН"_s}));
    SaveBook(shown);
    QCOMPARE(storedBook(),
             (QStringList{u"ItemsCount=#2"_s, u"name0=Анна"_s, u"phone0=+79161234567"_s,
                          u"operator0=МТС"_s, u"name1=Вера"_s, u"operator1=БИЛАЙН"_s,
                          u"phone1=+79031234567"_s}));
    QCOMPARE(lines(LoadBook()),
             (QStringList{u"Анна|+79161234567|МТС"_s, u"Вера|+79031234567|БИЛАЙН"_s}));
}

void TestBookStore::killedSaveLeavesPreviousBook()
{
    const QStringList previous{u"Вера|+79031234567|БИЛАЙН"_s, u"Анна|+79161234567|МТС"_s};
    SaveBook(entries(previous));
    store({u"BookLastNameSelect=Анна"_s});
    const QStringList before = storedBook();
    const qint64 walBefore = QFileInfo(m_path + u"-wal"_s).size();

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {u"--save-until-killed"_s, m_path});
    QVERIFY(child.waitForStarted());
    while (!child.canReadLine())
        QVERIFY2(child.waitForReadyRead(60000), "the child never got halfway through its save");
    QCOMPARE(child.readLine(), QByteArray("halfway\n"));
    // The half-done save is not only in the child's memory: it has reached the file.
    QVERIFY(QFileInfo(m_path + u"-wal"_s).size() > walBefore);
    child.kill();
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    // Opened again, as the restarted program would.
    Hive::openCurrent(m_path);
    QCOMPARE(storedBook(), before);
    QCOMPARE(lines(LoadBook()), (QStringList{previous[1], previous[0]}));
    // The dead process left no lock behind.
    SaveBook(entries({u"Юрий|+79261234567|МегаФон - Москва"_s}));
    QCOMPARE(RegReadInteger(Book, u"ItemsCount"_s), 1);
}

void TestBookStore::bookNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("region");

    QTest::newRow("MTS") << u"МТС"_s << 0 << -1;
    QTest::newRow("BeeLine") << u"БИЛАЙН"_s << 1 << -1;
    QTest::newRow("TELE2") << u"TELE2"_s << 3 << -1;
    const QStringList megafon{u"Москва"_s,   u"Центр"_s, u"Северо-Запад"_s, u"Северный Кавказ"_s,
                              u"Поволжье"_s, u"Урал"_s,  u"Сибирь"_s,       u"Дальний Восток"_s};
    for (int region = 0; region < megafon.size(); ++region)
        QTest::addRow("MegaFon %d", region) << u"МегаФон - "_s + megafon[region] << 2 << region;

    QTest::newRow("trailing blank") << u"МТС "_s << -1 << -1;
    QTest::newRow("other case") << u"мтс"_s << -1 << -1;
    QTest::newRow("region in other case") << u"МегаФон - урал"_s << -1 << -1;
    QTest::newRow("operator item") << u"3. МЕГАФОН"_s << -1 << -1;
    QTest::newRow("empty") << QString() << -1 << -1;
}

void TestBookStore::bookNames()
{
    QFETCH(QString, text);
    QFETCH(int, op);
    QFETCH(int, region);

    const BookGateway gateway = bookGatewayOf(text);
    QCOMPARE(gateway.operatorIndex, op);
    QCOMPARE(gateway.regionIndex, region);
    // Back from the editor's choice; a key without a gateway has no book name.
    QCOMPARE(bookNameOf(op, region), op < 0 ? QString() : text);
    QCOMPARE(bookNameOf(2, -1), QString());
    QCOMPARE(bookNameOf(2, 8), QString());
    QCOMPARE(bookNameOf(4, -1), QString());
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--save-until-killed") == 0)
        return saveUntilKilled(QString::fromLocal8Bit(argv[2]));
    TestBookStore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bookstore.moc"
