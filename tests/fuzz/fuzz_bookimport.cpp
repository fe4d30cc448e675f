// The address book's import of an exchange file on any bytes, into a hive holding a book: it
// takes the file whole, leaving a book the program reads, or refuses it with a message and leaves
// the hive as it was.

#include "fuzzinput.h"
#include "platform/hive.h"
#include "platform/regfile.h"
#include "rules/bookstore.h"
#include "rules/exchange.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A folder in memory where there is one: every import commits to the disk.
std::unique_ptr<QTemporaryDir> folder;
QString startHive; // a closed hive with a small book, copied afresh for each input

QByteArray everything(const Hive& hive)
{
    const auto sections = RegFile::exportKey(hive, u"Software"_s);
    return sections ? RegFile::formatRegedit4(*sections) : QByteArray();
}

void prepare()
{
    const QString memory = u"/dev/shm"_s;
    folder = std::make_unique<QTemporaryDir>((QDir(memory).exists() ? memory : QDir::tempPath()) +
                                             u"/zovrik-fuzz-XXXXXX"_s);
    startHive = folder->filePath(u"start.sqlite"_s);
    Hive::openCurrent(startHive);
    SaveBook(
        {{u"Анна"_s, u"+79161234567"_s, u"МТС"_s}, {u"Борис"_s, u"+79031234567"_s, u"БИЛАЙН"_s}});
    Hive::openCurrent(folder->filePath(u"elsewhere.sqlite"_s)); // closes the start hive whole
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!folder)
        prepare();
    const QString hive = folder->filePath(u"hive.sqlite"_s);
    for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(hive + suffix);
    FUZZ_REQUIRE(QFile::copy(startHive, hive));
    const QString file = folder->filePath(u"book.zvrk"_s);
    QFile out(file);
    FUZZ_REQUIRE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(reinterpret_cast<const char*>(data), qint64(size));
    out.close();

    Hive::openCurrent(hive);
    const QByteArray before = everything(Hive::current());
    QString error;
    if (ImportBook(file, &error)) {
        LoadBook(); // a book the program reads without a type error
    } else {
        FUZZ_REQUIRE(!error.isEmpty());
        FUZZ_REQUIRE(everything(Hive::current()) == before);
    }
    return 0;
}
