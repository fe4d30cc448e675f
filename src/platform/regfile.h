#pragma once

#include "platform/hive.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Registry exchange files, as the Windows registry editor writes and reads them: the REGEDIT4
// export in code page 1251 that the address book's exchange file is, and, for reading, the
// editor's Unicode "Windows Registry Editor Version 5.00" files (UTF-16LE with BOM).
namespace RegFile {

// One [KEY] section of a file.
struct Section
{
    QString key;            // path under HKEY_CURRENT_USER, without the root, as the file spells it
    QList<RegValue> values; // in file order; data as the hive stores it
};

// How many lines not understood a Document lists by number.
constexpr qsizetype listedInvalidLines = 20;

// What a file's lines leave when merged one after the other: one section per key and one value
// per name (both compared as the hive compares them), where the key's and the value's first
// line put them, with the data of the value's last line. A file of millions of lines that
// repeat a few names therefore reads into a few values.
struct Document
{
    QList<Section> sections;
    // What a merge passes over, as the Windows editor passes it over without stopping:
    QList<int> invalidLines;  // 1-based numbers of the first lines not understood
    int invalidLineCount = 0; // all of them, listed or not
    int deletions = 0;        // [-KEY] sections and "name"=- lines: this hive never deletes
    int otherRoots = 0;       // sections under a root other than HKEY_CURRENT_USER

    int skippedCount() const { return invalidLineCount + deletions + otherRoots; }
};

// Bounds of what is read; a file beyond them is refused whole. A big book, 10,000 entries, is
// 30,003 values in under 1 MB. The keys and values bound the merge, which runs on the thread of
// the book window: 100,000 of them take about a second there.
constexpr qint64 maxFileSize = 64 * 1024 * 1024;
constexpr qsizetype maxKeysAndValues = 100'000; // counted as in the Document

// Why a file was refused whole.
enum class Refusal {
    None,
    CannotRead,           // missing, no access, an error of the disk
    NotRegularFile,       // a folder, a FIFO, a device: never read
    TooLarge,             // more than maxFileSize bytes
    TooManyKeysAndValues, // more than maxKeysAndValues of them
    NotRegistryFile,      // wrong header, not text
};

// Reads a file's bytes. Returns nothing and sets *error (and *refusal, when given) when the
// bytes are not a registry file at all (wrong header, not text) or hold too many keys and
// values; invalid lines inside a readable file are only counted.
std::optional<Document> parse(QByteArrayView bytes, QString* error, Refusal* refusal = nullptr);
// The same for a file on disk; a missing, unreadable or too large file is an error too, and so is
// anything but a regular file.
std::optional<Document> readFile(const QString& path, QString* error, Refusal* refusal = nullptr);

// The REGEDIT4 text of the sections, byte for byte as the Windows editor exports it.
QByteArray formatRegedit4(const QList<Section>& sections);
// The key and all its subkeys as the editor walks them: values in creation order, then each
// subkey (sorted by name) with its own subkeys. Nothing when the key does not exist.
std::optional<QList<Section>> exportKey(const Hive& hive, const QString& key);
// Writes the file whole or not at all; false with *error set on failure.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error);

struct MergeResult
{
    bool ok = false;
    QString error; // set when the hive failed: then nothing was changed
    int valuesWritten = 0;
    QStringList skippedKeys; // sections left out: refused by the filter or not a valid key
};

// Decides by a section's key (under HKEY_CURRENT_USER) whether the section is merged.
using KeyFilter = std::function<bool(const QString& key)>;

// Merges as the editor does: keys created, named values created or replaced, every other
// value left alone. All sections go in one transaction: all of them or, on failure, none.
MergeResult merge(Hive& hive, const QList<Section>& sections, const KeyFilter& accept = {});

// "HKEY_CURRENT_USER\A\B" (root in any case) gives "A\B", the root alone gives "";
// nothing for another root.
std::optional<QString> keyUnderRoot(QStringView fullName);
// "A\B" gives "HKEY_CURRENT_USER\A\B".
QString fullKeyName(const QString& key);

} // namespace RegFile
