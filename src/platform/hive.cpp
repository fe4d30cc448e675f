#include "platform/hive.h"

#include "platform/privatefiles.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>

#include <sqlite3.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Bumped whenever the tables below change; a file with another number is not ours.
constexpr int SchemaVersion = 1;

// Windows refuses key names longer than this.
constexpr qsizetype MaxKeyPartLength = 255;

constexpr int BusyTimeoutMs = 5000;

// The hive file and the two SQLite keeps beside it.
const QString FileSuffixes[] = {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")};

// Keys form a tree under HKEY_CURRENT_USER (parent NULL for a top-level key). `path` keeps the
// spelling of the first creation, `folded` the upper-cased path that lookups match. Values keep
// their first row when replaced, so the row id is their creation order.
constexpr char SchemaSql[] = R"(
CREATE TABLE hive_keys (
    id     INTEGER PRIMARY KEY,
    parent INTEGER REFERENCES hive_keys(id),
    name   TEXT NOT NULL,
    path   TEXT NOT NULL,
    folded TEXT NOT NULL UNIQUE
);
CREATE INDEX hive_keys_parent ON hive_keys(parent, folded);
CREATE TABLE hive_values (
    id     INTEGER PRIMARY KEY,
    key_id INTEGER NOT NULL REFERENCES hive_keys(id),
    name   TEXT NOT NULL,
    folded TEXT NOT NULL,
    type   INTEGER NOT NULL,
    data   BLOB NOT NULL,
    UNIQUE (key_id, folded)
);
)";

// The key path split into its parts, or empty when the registry would refuse it.
QStringList keyParts(const QString& key)
{
    const QStringList parts = key.split(u'\\');
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > MaxKeyPartLength)
            return {};
    }
    return parts;
}

// Whether a failure while the health check reads the file means the file's content is refused:
// not a database, corrupt, or a database SQLite cannot use (a plain SQLITE_ERROR there: an
// unsupported file format, tables of our version missing). Locks, I/O, rights and memory are
// troubles of the moment, not of the file.
bool isBrokenFileError(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_ERROR ||
           primary == SQLITE_FORMAT;
}

std::string sqlMessage(sqlite3* db, int code, const QString& what)
{
    return u"Settings hive: %1: %2"_s
        .arg(what, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code)))
        .toStdString();
}

// An SQLite failure, with the result code kept so that the opening can tell a broken file from
// one it merely cannot reach.
class SqlError : public RegistryError
{
public:
    SqlError(sqlite3* db, int code, const QString& what)
        : RegistryError(sqlMessage(db, code, what)), code(code)
    {
    }
    int code;
};

bool isBusy(int code)
{
    return (code & 0xff) == SQLITE_BUSY;
}

// A lock another connection holds is a trouble of the moment that the caller may wait out; every
// other failure is the file's or the system's.
[[noreturn]] void raise(sqlite3* db, int code, const QString& what)
{
    if (isBusy(code))
        throw HiveBusyError(sqlMessage(db, code, what));
    throw SqlError(db, code, what);
}

// The connection's prepared statements, kept for its whole life: preparing one costs more than
// running most of them, and a book's save runs the same few thousands of times. Keyed by the
// address of the SQL text, which is always a literal.
class StatementCache
{
public:
    explicit StatementCache(sqlite3*& db) : m_db(db) {}
    ~StatementCache() { clear(); }

    sqlite3* db() const { return m_db; }

    // The statement for `sql`, ready to bind; a fresh one when the kept one is still in use.
    sqlite3_stmt* take(const char* sql, bool* kept)
    {
        Entry& entry = m_entries[sql];
        *kept = !entry.inUse;
        if (*kept && entry.statement) {
            entry.inUse = true;
            return entry.statement;
        }
        sqlite3_stmt* statement = nullptr;
        const int rc = sqlite3_prepare_v3(m_db, sql, -1, *kept ? SQLITE_PREPARE_PERSISTENT : 0,
                                          &statement, nullptr);
        if (rc != SQLITE_OK)
            raise(m_db, rc, QString::fromUtf8(sql).simplified());
        if (*kept) {
            entry.statement = statement;
            entry.inUse = true;
        }
        return statement;
    }

    void giveBack(const char* sql, sqlite3_stmt* statement)
    {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        m_entries[sql].inUse = false;
    }

    // Before the connection closes.
    void clear()
    {
        for (const Entry& entry : std::as_const(m_entries))
            sqlite3_finalize(entry.statement);
        m_entries.clear();
    }

private:
    struct Entry
    {
        sqlite3_stmt* statement = nullptr;
        bool inUse = false;
    };
    sqlite3*& m_db;
    QHash<const char*, Entry> m_entries;
};

// One run of a prepared statement; its parameters are numbered from 1 in the order they are
// bound.
class Statement
{
public:
    Statement(StatementCache& cache, const char* sql)
        : m_db(cache.db()), m_cache(cache), m_sql(sql), m_stmt(cache.take(sql, &m_kept))
    {
    }
    ~Statement()
    {
        if (m_kept)
            m_cache.giveBack(m_sql, m_stmt);
        else
            sqlite3_finalize(m_stmt);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        check(sqlite3_bind_text(m_stmt, ++m_bound, utf8.constData(), int(utf8.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind(qint64 number)
    {
        check(sqlite3_bind_int64(m_stmt, ++m_bound, number));
        return *this;
    }
    Statement& bindBlob(const QByteArray& bytes)
    {
        // A null pointer would bind SQL NULL; an empty value must stay an empty blob.
        check(sqlite3_bind_blob(m_stmt, ++m_bound, bytes.isEmpty() ? "" : bytes.constData(),
                                int(bytes.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bindNull()
    {
        check(sqlite3_bind_null(m_stmt, ++m_bound));
        return *this;
    }

    // True while a row is available.
    bool next()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        raise(m_db, rc, QString::fromUtf8(sqlite3_sql(m_stmt)).simplified());
    }
    void run() { while (next()) { } }

    qint64 integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    QString text(int column) const
    {
        return QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column)),
            sqlite3_column_bytes(m_stmt, column));
    }
    QByteArray blob(int column) const
    {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
        return QByteArray(bytes, sqlite3_column_bytes(m_stmt, column));
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            raise(m_db, rc, u"binding a parameter"_s);
    }

    sqlite3* m_db;
    StatementCache& m_cache;
    const char* m_sql;
    bool m_kept = false;
    sqlite3_stmt* m_stmt = nullptr;
    int m_bound = 0;
};

void exec(sqlite3* db, const char* sql)
{
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        raise(db, rc, QString::fromUtf8(sql).simplified());
}

// Switching a new file to WAL takes the write lock from within a read of the file, and SQLite
// refuses that at once, without its busy wait, while another connection holds the write lock:
// two processes setting up one new hive meet here. Tried again until the busy timeout has
// passed.
void switchToWal(sqlite3* db)
{
    const QDeadlineTimer deadline(BusyTimeoutMs);
    for (int pauseMs = 1;; pauseMs = std::min(2 * pauseMs, 50)) {
        const int rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            return;
        if (!isBusy(rc) || deadline.hasExpired())
            raise(db, rc, u"PRAGMA journal_mode=WAL"_s);
        sqlite3_sleep(pauseMs);
    }
}

// SQLite would open the -wal and -shm files of a file before finding that it is no database;
// a file without the database header is known broken without touching them.
bool hasDatabaseHeader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;  // missing, or SQLite reports why it cannot be opened
    const QByteArray head = file.read(16);
    return head.isEmpty() || head == QByteArrayView("SQLite format 3\0", 16);
}

// A name beside the broken file that no earlier move used, for it and its -wal/-shm files.
QString asideName(const QString& path)
{
    const QString base =
        path + u".broken-"_s + QDateTime::currentDateTime().toString(u"yyyyMMdd-hhmmss"_s);
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? base : base + u'-' + QString::number(n);
        if (!QFileInfo::exists(name) && !QFileInfo::exists(name + u"-wal"_s)
            && !QFileInfo::exists(name + u"-shm"_s))
            return name;
    }
}

} // namespace

struct Hive::Impl
{
    QString path;
    QString movedAsideTo;
    sqlite3* db = nullptr;
    mutable StatementCache statements{db};
    int transactionDepth = 0;

    ~Impl() { close(); }

    void close()
    {
        statements.clear();
        sqlite3_close_v2(db);
        db = nullptr;
    }

    void open()
    {
        createPrivateFile(path);
        // Only one thread uses a connection, so SQLite need not lock it for every call.
        const int rc = sqlite3_open_v2(
            QFile::encodeName(path).constData(), &db,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            const SqlError error(db, rc, u"cannot open %1"_s.arg(path));
            close();
            throw error;
        }
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, BusyTimeoutMs);
        // Until the file has passed the checks, closing must not fold its -wal into it.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }

    // Checks that the file holds a healthy hive of our schema or an empty database, without
    // writing to it, so that a broken file is moved aside as it was found.
    bool looksHealthy()
    {
        try {
            Statement version(statements, "PRAGMA user_version");
            version.next();
            const qint64 schema = version.integer(0);
            // The full check: the quicker one passes indexes out of step with their tables,
            // which fail the first write instead (a few milliseconds for a book of 10,000).
            Statement check(statements, "PRAGMA integrity_check");
            if (!check.next() || check.text(0) != u"ok"_s)
                return false;
            if (schema == SchemaVersion) {
                Statement(statements,
                          "SELECT id, parent, name, path, folded FROM hive_keys LIMIT 0")
                    .run();
                Statement(statements,
                          "SELECT id, key_id, name, folded, type, data FROM hive_values "
                          "LIMIT 0")
                    .run();
                return true;
            }
            // Version 0 is a database nobody has set up yet; tables in it belong to someone else.
            Statement tables(statements, "SELECT count(*) FROM sqlite_schema");
            tables.next();
            return schema == 0 && tables.integer(0) == 0;
        } catch (const SqlError& error) {
            if (isBrokenFileError(error.code))
                return false;
            throw;
        }
    }

    void moveAside()
    {
        close();
        const QString target = asideName(path);
        for (const QString& suffix : FileSuffixes) {
            if (QFileInfo::exists(path + suffix) && !QFile::rename(path + suffix, target + suffix))
                throw RegistryError(u"Settings hive: cannot move the broken file %1 aside to %2"_s
                                        .arg(path + suffix, target + suffix)
                                        .toStdString());
            narrowToOwner(target + suffix);
        }
        movedAsideTo = target;
    }

    void setUp()
    {
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        switchToWal(db);
        exec(db, "PRAGMA synchronous=FULL");
        // Another process may be creating the tables at the same moment; the write lock decides.
        exec(db, "BEGIN IMMEDIATE");
        try {
            Statement version(statements, "PRAGMA user_version");
            version.next();
            if (version.integer(0) == 0) {
                exec(db, SchemaSql);
                exec(db, QByteArray("PRAGMA user_version=" + QByteArray::number(SchemaVersion))
                             .constData());
            }
            exec(db, "COMMIT");
        } catch (...) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    std::optional<qint64> keyId(const QString& key) const
    {
        if (keyParts(key).isEmpty())
            return std::nullopt;
        Statement find(statements, "SELECT id FROM hive_keys WHERE folded = ?");
        find.bind(foldName(key));
        if (!find.next())
            return std::nullopt;
        return find.integer(0);
    }

    // Creates the missing keys of the path inside the caller's transaction; returns the last one.
    qint64 ensureKey(const QStringList& parts)
    {
        if (const std::optional<qint64> existing = keyId(parts.join(u'\\')))
            return *existing;
        std::optional<qint64> parent;
        QString path;      // as stored: an existing parent keeps its first spelling
        QString requested; // as asked for, which lookups fold, whatever a damaged file stores
        for (const QString& part : parts) {
            const QString spelled = path.isEmpty() ? part : path + u'\\' + part;
            requested = requested.isEmpty() ? part : requested + u'\\' + part;
            Statement insert(statements, "INSERT INTO hive_keys (parent, name, path, folded) "
                                         "VALUES (?, ?, ?, ?) ON CONFLICT (folded) DO NOTHING");
            if (parent)
                insert.bind(*parent);
            else
                insert.bindNull();
            insert.bind(part).bind(spelled).bind(foldName(requested)).run();
            Statement find(statements, "SELECT id, path FROM hive_keys WHERE folded = ?");
            find.bind(foldName(requested));
            if (!find.next())
                throw RegistryError("Settings hive: a key vanished while it was being created");
            parent = find.integer(0);
            path = find.text(1);
        }
        return *parent;
    }
};

Hive::Hive(const QString& path) : d(std::make_unique<Impl>())
{
    d->path = path;
    const QFileInfo info(path);
    if (!makePrivateFolders(info.absolutePath()))
        throw RegistryError(
            u"Settings hive: cannot create the folder %1"_s.arg(info.absolutePath()).toStdString());
    for (const QString& suffix : FileSuffixes)
        narrowToOwner(path + suffix);
    if (!hasDatabaseHeader(path))
        d->moveAside();
    d->open();
    if (!d->looksHealthy()) {
        d->moveAside();
        d->open();
    }
    d->setUp();
}

Hive::~Hive() = default;

QString Hive::foldName(const QString& name)
{
    // Most names are plain ASCII (the book's thousands among them), folded here many times
    // faster than by the full Unicode case mapping.
    QString folded = name;
    for (QChar& c : folded) {
        if (c.unicode() >= 0x80)
            return name.toUpper();
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    }
    return folded;
}

QString Hive::defaultPath()
{
    const QString fromEnvironment = qEnvironmentVariable("ZOVRIK_HIVE");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // What AppConfigLocation gives for organisation Orvanta and application ZVRK, without
    // changing the names the application carries.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + u"/Orvanta/ZVRK/hive.sqlite"_s;
}

namespace {
std::unique_ptr<Hive>& currentHive()
{
    static std::unique_ptr<Hive> hive;
    return hive;
}
} // namespace

Hive& Hive::current()
{
    auto& hive = currentHive();
    if (!hive)
        hive = std::make_unique<Hive>(defaultPath());
    return *hive;
}

void Hive::openCurrent(const QString& path)
{
    auto& hive = currentHive();
    hive.reset();
    hive = std::make_unique<Hive>(path);
}

QString Hive::path() const
{
    return d->path;
}

QString Hive::movedAsideTo() const
{
    return d->movedAsideTo;
}

bool Hive::keyExists(const QString& key) const
{
    return d->keyId(key).has_value();
}

bool Hive::createKey(const QString& key)
{
    const QStringList parts = keyParts(key);
    if (parts.isEmpty())
        return false;
    Transaction transaction(*this);
    d->ensureKey(parts);
    transaction.commit();
    return true;
}

std::optional<RegValue> Hive::value(const QString& key, const QString& name) const
{
    if (keyParts(key).isEmpty())
        return std::nullopt;
    Statement find(d->statements,
                   "SELECT v.name, v.type, v.data FROM hive_values v "
                   "JOIN hive_keys k ON k.id = v.key_id WHERE k.folded = ? AND v.folded = ?");
    find.bind(foldName(key)).bind(foldName(name));
    if (!find.next())
        return std::nullopt;
    return RegValue{find.text(0), quint32(find.integer(1)), find.blob(2)};
}

bool Hive::setValue(const QString& key, const QString& name, quint32 type, const QByteArray& data)
{
    return setValues(key, {RegValue{name, type, data}});
}

bool Hive::setValues(const QString& key, const QList<RegValue>& values)
{
    const QStringList parts = keyParts(key);
    if (parts.isEmpty())
        return false;
    Transaction transaction(*this);
    const qint64 keyId = d->ensureKey(parts);
    for (const RegValue& value : values) {
        // The upsert keeps the row, and so the value's place and first spelling, of a replaced
        // value.
        Statement upsert(d->statements,
                         "INSERT INTO hive_values (key_id, name, folded, type, data) "
                         "VALUES (?, ?, ?, ?, ?) ON CONFLICT (key_id, folded) "
                         "DO UPDATE SET type = excluded.type, data = excluded.data");
        upsert.bind(keyId)
            .bind(value.name)
            .bind(foldName(value.name))
            .bind(qint64(value.type))
            .bindBlob(value.data)
            .run();
    }
    transaction.commit();
    return true;
}

void Hive::removeValues(const QString& key, const QStringList& names)
{
    if (keyParts(key).isEmpty() || names.isEmpty())
        return;
    Transaction transaction(*this);
    for (const QString& name : names) {
        Statement remove(d->statements, "DELETE FROM hive_values WHERE folded = ? AND "
                                        "key_id = (SELECT id FROM hive_keys WHERE folded = ?)");
        remove.bind(foldName(name)).bind(foldName(key)).run();
    }
    transaction.commit();
}

QList<RegValue> Hive::values(const QString& key, Order order) const
{
    QList<RegValue> result;
    if (keyParts(key).isEmpty())
        return result;
    // A table read in its own order is in creation order too.
    Statement list(d->statements,
                   order == Order::Creation
                       ? "SELECT v.name, v.type, v.data FROM hive_values v "
                         "JOIN hive_keys k ON k.id = v.key_id WHERE k.folded = ? ORDER BY v.id"
                       : "SELECT name, type, data FROM hive_values NOT INDEXED WHERE key_id = "
                         "(SELECT id FROM hive_keys WHERE folded = ?) ORDER BY id");
    list.bind(foldName(key));
    while (list.next())
        result.append(RegValue{list.text(0), quint32(list.integer(1)), list.blob(2)});
    return result;
}

qsizetype Hive::valueCount(const QString& key) const
{
    if (keyParts(key).isEmpty())
        return 0;
    Statement count(d->statements, "SELECT COUNT(*) FROM hive_values WHERE key_id = "
                                   "(SELECT id FROM hive_keys WHERE folded = ?)");
    count.bind(foldName(key));
    return count.next() ? count.integer(0) : 0;
}

QStringList Hive::subkeys(const QString& key) const
{
    QStringList result;
    if (keyParts(key).isEmpty())
        return result;
    // Siblings share the parent's folded path, so ordering by the whole path orders the names.
    Statement list(d->statements,
                   "SELECT c.name FROM hive_keys c JOIN hive_keys p ON p.id = c.parent "
                   "WHERE p.folded = ? ORDER BY c.folded");
    list.bind(foldName(key));
    while (list.next())
        result.append(list.text(0));
    return result;
}

QString Hive::storedKeyPath(const QString& key) const
{
    if (keyParts(key).isEmpty())
        return {};
    Statement find(d->statements, "SELECT path FROM hive_keys WHERE folded = ?");
    find.bind(foldName(key));
    return find.next() ? find.text(0) : QString();
}

// Nested transactions are savepoints inside the outermost one, which alone takes the write lock.
// The savepoints share one name: SQLite releases and rolls back the innermost of that name, so
// the name needs no depth in it, and the statements can be kept.
Hive::Transaction::Transaction(Hive& hive)
    : Transaction(hive, std::chrono::milliseconds(BusyTimeoutMs))
{
}

Hive::Transaction::Transaction(Hive& hive, std::chrono::milliseconds lockWait) : m_hive(hive)
{
    Impl& d = *m_hive.d;
    if (d.transactionDepth == 0) {
        sqlite3_busy_timeout(d.db, int(lockWait.count()));
        const auto restore = qScopeGuard([&d] { sqlite3_busy_timeout(d.db, BusyTimeoutMs); });
        Statement(d.statements, "BEGIN IMMEDIATE").run();
    } else {
        Statement(d.statements, "SAVEPOINT nested").run();
    }
    ++d.transactionDepth;
}

Hive::Transaction::~Transaction()
{
    if (!m_open)
        return;
    Impl& d = *m_hive.d;
    --d.transactionDepth;
    // A failed commit may already have ended the transaction; then there is nothing to undo.
    if (sqlite3_get_autocommit(d.db))
        return;
    sqlite3_exec(d.db, d.transactionDepth == 0 ? "ROLLBACK" : "ROLLBACK TO nested; RELEASE nested",
                 nullptr, nullptr, nullptr);
}

void Hive::Transaction::commit()
{
    Impl& d = *m_hive.d;
    const int depth = d.transactionDepth - 1;
    Statement(d.statements, depth == 0 ? "COMMIT" : "RELEASE nested").run();
    d.transactionDepth = depth;
    m_open = false;
}
