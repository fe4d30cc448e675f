#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

struct sqlite3;

// An error of the registry layer: a value read as the wrong type, or a write the hive refused.
// It is not caught by the settings functions; it travels to the caller.
class RegistryError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The hive stayed locked by another connection (another process's long write, a large import)
// for longer than the write would wait. Nothing was written; the same write may succeed later.
class HiveBusyError : public RegistryError
{
public:
    using RegistryError::RegistryError;
};

// Value types, numbered as the Windows registry numbers them (exchange files carry the numbers).
namespace RegType {
constexpr quint32 None = 0;
constexpr quint32 String = 1;
constexpr quint32 ExpandString = 2;
constexpr quint32 Binary = 3;
constexpr quint32 DWord = 4;
constexpr quint32 MultiString = 7;
} // namespace RegType

struct RegValue
{
    QString name;  // as first written
    quint32 type = RegType::None;
    QByteArray data;  // String: code page 1251 bytes, no terminator; DWord: 4 bytes little-endian
};

// The settings hive: registry-like keys and typed values under HKEY_CURRENT_USER, kept in one
// SQLite file. A key path is relative to that root, its parts separated by backslashes, with no
// leading or trailing backslash. Key and value names match case-insensitively and keep the
// spelling of their first creation; values keep the order in which they were first created.
// Nothing is cached: every read goes to the file, so another process's writes are seen at once.
class Hive
{
public:
    // Opens or creates the hive file. A file that is not a database, or a corrupt one, is moved
    // aside (with its -wal and -shm files) and a fresh hive is started; see movedAsideTo().
    // Throws RegistryError when no hive can be opened at the path at all.
    explicit Hive(const QString& path);
    ~Hive();
    Hive(const Hive&) = delete;
    Hive& operator=(const Hive&) = delete;

    // $ZOVRIK_HIVE when set, else hive.sqlite in the per-user config folder of Orvanta/ZVRK.
    static QString defaultPath();
    // A key path or value name as lookups match it: upper-cased.
    static QString foldName(const QString& name);
    // The process-wide hive behind the settings functions, opened at defaultPath() on first use.
    static Hive& current();
    // Makes the hive at path the process-wide one (tests, tools).
    static void openCurrent(const QString& path);

    QString path() const;
    // Where a broken hive file was moved when this hive was opened; empty when none was.
    QString movedAsideTo() const;

    bool keyExists(const QString& key) const;
    // Creates the key and its missing parents. False, with nothing changed, for a path the
    // registry would refuse (empty, or an empty or over-long part).
    bool createKey(const QString& key);
    std::optional<RegValue> value(const QString& key, const QString& name) const;
    // Creates or replaces the value (whatever type it had; a replaced value keeps its place in
    // the order), creating the key path first. False when the key cannot be created.
    bool setValue(const QString& key, const QString& name, quint32 type, const QByteArray& data);
    // setValue() for each value in order, as one all-or-nothing change.
    bool setValues(const QString& key, const QList<RegValue>& values);
    // Removes the key's values of these names, as one all-or-nothing change; names the key does
    // not hold are passed over.
    void removeValues(const QString& key, const QStringList& names);
    // The key's values in creation order; empty for a missing key. Whole reads the table from end
    // to end instead of through the index: quicker for a key that holds most of the hive's values
    // (the book), slower for a small one in a big hive.
    enum class Order { Creation, Whole };
    QList<RegValue> values(const QString& key, Order order = Order::Creation) const;
    // How many values the key holds, without reading them; 0 for a missing key.
    qsizetype valueCount(const QString& key) const;
    // Names of the key's direct subkeys as stored, sorted case-insensitively.
    QStringList subkeys(const QString& key) const;
    // The key's full path as stored (spelling of first creation), or empty when it is missing.
    QString storedKeyPath(const QString& key) const;

    // Groups writes into one all-or-nothing change. Rolled back on destruction unless committed.
    // The outermost one takes the write lock, waiting a few seconds for another connection to
    // give it up, or only `lockWait`; then it raises HiveBusyError.
    class Transaction
    {
    public:
        explicit Transaction(Hive& hive);
        Transaction(Hive& hive, std::chrono::milliseconds lockWait);
        ~Transaction();
        void commit();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

    private:
        Hive& m_hive;
        bool m_open = true;
    };

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
