// The registry exchange-file reader on any bytes: REGEDIT4 in code page 1251 and the editor's
// Unicode 5.00 files. What it reads must format as REGEDIT4 and read back to the same sections.

#include "fuzzinput.h"
#include "platform/regfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString error;
    const auto document = RegFile::parse(
        QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), &error);
    if (!document) {
        FUZZ_REQUIRE(!error.isEmpty());
        return 0;
    }
    const QByteArray written = RegFile::formatRegedit4(document->sections);
    const auto again = RegFile::parse(written, &error);
    FUZZ_REQUIRE(again && again->invalidLines.isEmpty());
    FUZZ_REQUIRE(again->sections.size() == document->sections.size());
    for (qsizetype i = 0; i < again->sections.size(); ++i) {
        const RegFile::Section& before = document->sections[i];
        const RegFile::Section& after = again->sections[i];
        FUZZ_REQUIRE(after.values.size() == before.values.size());
        for (qsizetype v = 0; v < after.values.size(); ++v)
            FUZZ_REQUIRE(after.values[v].type == before.values[v].type &&
                         after.values[v].data == before.values[v].data);
    }
    return 0;
}
