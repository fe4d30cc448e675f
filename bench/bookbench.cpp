/*
 * Times the address book window on a book of 10,000 entries against bare SQLite and table-widget
 * code doing the same reads and writes. The constructor makes its own hive file the current one,
 * saves the generated book into it and builds the book window. runOnce then times the window from
 * show to first painted list, and its close. Next it times a bare read of that same hive file into
 * a fresh table, and a bare write of the same book into a separate file.
 */
#include "bookbench.h"

#include "book/bookwindow.h"
#include "platform/hive.h"
#include "rules/bookstore.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QTableWidget>
#include <QVBoxLayout>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

constexpr int Entries = 10000;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "zovrik-bench: %s\n", what);
    std::exit(EXIT_FAILURE);
}

QList<BookEntry> bigBook()
{
    // Zero-padded numbering keeps names and phones distinct, e.g. i = 42 gives "Абонент 00042" and
    // "+79160000042"; every entry has the same operator.
    QList<BookEntry> book;
    for (int i = 0; i < Entries; ++i)
        book.append({u"Абонент %1"_s.arg(i, 5, 10, QChar(u'0')),
                     u"+7916%1"_s.arg(i, 7, 10, QChar(u'0')), u"МТС"_s});
    return book;
}

// Runs the event loop until the widget has been painted once after `start`.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
    // Removing the filter when the waiter goes out of scope keeps later paints, such as those
    // during close, from reaching a dead object.
    ~FirstPaint() override { m_widget->removeEventFilter(this); }

    void wait()
    {
        QElapsedTimer limit;
        limit.start();
        // Polls in steps of at most 1 ms so the paint is seen soon after it happens; after 30 s
        // the whole benchmark ends.
        while (!m_painted && limit.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        if (!m_painted)
            fail("the list was never painted");
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Any paint counts, and once set the flag stays set; the event always passes on to the
        // widget.
        m_painted = m_painted || event->type() == QEvent::Paint;
        return false;
    }

private:
    QWidget* m_widget;
    bool m_painted = false;
};

double elapsedMs(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

sqlite3* openDatabase(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        fail("cannot open a bare database");
    // The table is created only if missing, so later runs reuse the file and each INSERT OR
    // REPLACE overwrites the same rows.
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                 "CREATE TABLE IF NOT EXISTS book (name TEXT PRIMARY KEY, data BLOB)",
                 nullptr, nullptr, nullptr);
    return db;
}

// The bare open: every value of the book key as the hive holds it, then 10,000 rows of three
// cells into a table widget with repainting off, shown and painted.
double bareOpen(const QString& hivePath, QWidget* owner)
{
    QElapsedTimer clock;
    clock.start();
    sqlite3* db = nullptr;
    // Opens read-only the hive file the program's book was saved into, so both sides read
    // identical data.
    sqlite3_open_v2(QFile::encodeName(hivePath).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT v.name, v.data FROM hive_values v JOIN hive_keys k "
                       "ON k.id = v.key_id WHERE k.folded = 'SOFTWARE\\ORVANTA\\ZVRK\\BOOK'",
                       -1, &select, nullptr);
    QHash<QString, QString> values;
    while (sqlite3_step(select) == SQLITE_ROW)
        values.insert(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, 0))),
            QString::fromLatin1(static_cast<const char*>(sqlite3_column_blob(select, 1)),
                                sqlite3_column_bytes(select, 1)));
    sqlite3_finalize(select);
    sqlite3_close(db);
    // Each entry needs three values (name, phone, operator), so 10,000 entries need at least
    // 30,000; extra values are allowed.
    if (values.size() < 3 * Entries)
        fail("the bare read found too few values");

    QDialog window(owner);
    auto* table = new QTableWidget(&window);
    (new QVBoxLayout(&window))->addWidget(table);
    table->setColumnCount(3);
    // Repainting is off while 30,000 items go in, so the fill triggers no paints; it comes back on
    // before the paint is awaited.
    table->setUpdatesEnabled(false);
    table->setRowCount(Entries);
    for (int row = 0; row < Entries; ++row)
        for (const auto& [column, name] :
             {std::pair{0, u"name"_s}, {1, u"phone"_s}, {2, u"operator"_s}})
            table->setItem(row, column,
                           new QTableWidgetItem(values.value(name + QString::number(row))));
    table->setUpdatesEnabled(true);
    FirstPaint painted(table->viewport());
    window.show();
    painted.wait();
    return elapsedMs(clock);
}

// The bare close: the same 30,000 values written in one transaction.
double bareClose(const QString& path, const QList<BookEntry>& book)
{
    sqlite3* db = openDatabase(path);
    QElapsedTimer clock;
    // The clock starts after the database is opened, so only the transaction is timed.
    clock.start();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO book (name, data) VALUES (?, ?)", -1, &insert,
                       nullptr);
    const auto put = [insert](const QString& name, const QString& text) {
        const QByteArray key = name.toUtf8();
        const QByteArray data = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since the arrays die when the lambda
        // returns.
        sqlite3_bind_text(insert, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 2, data.constData(), int(data.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    };
    for (int i = 0; i < book.size(); ++i) {
        put(u"name%1"_s.arg(i), book[i].Name);
        put(u"phone%1"_s.arg(i), book[i].Phone);
        put(u"operator%1"_s.arg(i), book[i].Operator);
    }
    sqlite3_finalize(insert);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail("the bare write failed");
    const double ms = elapsedMs(clock);
    sqlite3_close(db);
    return ms;
}

} // namespace

BookBench::BookBench(const QString& folder, QWidget* owner)
    : m_folder(folder), m_owner(owner), m_book(bigBook())
{
    // The book must be saved before the window is built, so that the window loads all 10,000
    // entries from this file.
    Hive::openCurrent(folder + u"/book.sqlite"_s);
    SaveBook(m_book);
    m_window = std::make_unique<TfmBook>(owner);
}

BookBench::~BookBench() = default;

BookRun BookBench::runOnce()
{
    BookRun run;
    QElapsedTimer clock;
    clock.start();
    {
        // The filter goes on before show so the first paint cannot be missed; the block removes it
        // before the close is timed.
        FirstPaint painted(m_window->findChild<QTableWidget*>(u"MainList"_s)->viewport());
        m_window->show();
        painted.wait();
    }
    run.programOpenMs = elapsedMs(clock);
    clock.start();
    m_window->close(); // saves the whole book
    run.programCloseMs = elapsedMs(clock);

    run.bareOpenMs = bareOpen(m_folder + u"/book.sqlite"_s, m_owner);
    // The bare write goes to a file of its own, so it never changes the book the program's window
    // loads.
    run.bareCloseMs = bareClose(m_folder + u"/bare.sqlite"_s, m_book);
    return run;
}
