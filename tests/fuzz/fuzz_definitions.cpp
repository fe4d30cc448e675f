// The gateway definitions reader over any bytes: a file it takes merges with the built-in
// gateways or is refused with a fault, and what it took writes out and reads back the same.

#include "fuzzinput.h"
#include "rules/definitions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString fault;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QList<Gateway>> read = readDefinitions(bytes, &fault);
    FUZZ_REQUIRE(read || !fault.isEmpty());
    if (!read)
        return 0;
    QString again;
    const std::optional<QList<Gateway>> reread =
        readDefinitions(writeDefinitions(*read, QString()), &again);
    FUZZ_REQUIRE(reread && *reread == *read);
    fault.clear();
    const std::optional<QList<Gateway>> merged = mergeDefinitions(builtInGateways(), *read, &fault);
    FUZZ_REQUIRE(merged || !fault.isEmpty());
    return 0;
}
