// The normalisation of the page's tag and class names that the recipe search compares: any text,
// and a second pass changes nothing.

#include "fuzzinput.h"
#include "rules/elementsearch.h"

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString normal = NormalizeDomText(fuzzText(data, size));
    FUZZ_REQUIRE(!normal.contains(u' '));
    FUZZ_REQUIRE(NormalizeDomText(normal) == normal);
    return 0;
}
