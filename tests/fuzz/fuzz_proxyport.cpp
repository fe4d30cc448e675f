// The proxy port text as the settings hold it, and the proxy decision over it: a number that
// reads, reads back the same from its own digits; the proxy is on only for a port of 0 or more.

#include "fuzzinput.h"
#include "rules/proxysettings.h"

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzzText(data, size);
    const std::optional<qint32> number = readInteger(text);
    if (number)
        FUZZ_REQUIRE(readInteger(QString::number(*number)) == number);

    StoredProxySettings stored;
    stored.enabled = true;
    stored.address = u"proxy.example"_s;
    stored.portText = text;
    const ProxyChoice choice = decideProxy(stored);
    FUZZ_REQUIRE(choice.on == (number && *number >= 0));
    FUZZ_REQUIRE(!choice.on || choice.port == *number);
    return 0;
}
