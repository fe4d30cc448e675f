// Opening a damaged settings hive: any bytes as the hive file, optionally with a -wal file cut
// from the same input. The hive always opens, moving a broken file aside whole and starting
// afresh, and takes a write.

#include "fuzzinput.h"
#include "platform/hive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<QTemporaryDir> folder;

void write(const QString& path, QByteArrayView bytes)
{
    QFile file(path);
    FUZZ_REQUIRE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), bytes.size());
}

QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!folder) {
        const QString memory = u"/dev/shm"_s;
        folder = std::make_unique<QTemporaryDir>(
            (QDir(memory).exists() ? memory : QDir::tempPath()) + u"/zovrik-fuzz-XXXXXX"_s);
    }
    QDir dir(folder->path());
    for (const QString& name : dir.entryList(QDir::Files))
        dir.remove(name);

    // "WAL!" splits the input: the hive file before it, its -wal file after it.
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = input.indexOf("WAL!");
    const QByteArrayView main = split < 0 ? input : input.first(split);
    const QString path = dir.filePath(u"hive.sqlite"_s);
    write(path, main);
    if (split >= 0)
        write(path + u"-wal"_s, input.sliced(split + 4));

    Hive hive(path);
    if (!hive.movedAsideTo().isEmpty())
        FUZZ_REQUIRE(read(hive.movedAsideTo()) == main);
    FUZZ_REQUIRE(hive.setValue(u"Software\\Orvanta\\ZVRK"_s, u"check"_s, RegType::DWord,
                               QByteArray(4, '\1')));
    const std::optional<RegValue> written = hive.value(u"Software\\Orvanta\\ZVRK"_s, u"check"_s);
    FUZZ_REQUIRE(written && written->data == QByteArray(4, '\1'));
    return 0;
}
