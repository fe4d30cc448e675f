// The answer classification over any page text, for every gateway key the first byte names.

#include "fuzzinput.h"
#include "rules/answerclassifier.h"

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // Operators -1 to 4 and regions -1 to 8: every key, and some that name no gateway.
    const int operatorIndex = data[0] % 6 - 1;
    const int regionIndex = data[0] / 6 % 10 - 1;
    const QString text = fuzzText(data + 1, size - 1);
    QString status = u"unchanged"_s;
    const bool accepted = ClassifyAnswer(operatorIndex, regionIndex, text, status);
    // A key without a gateway recognises nothing.
    const bool known = operatorIndex >= 0 && operatorIndex <= 3;
    FUZZ_REQUIRE(known || (!accepted && status == u"unchanged"_s));
    return 0;
}
