#pragma once

#include "rules/elementsearch.h"
#include "rules/recipes.h"

#include <optional>

class TEmbeddedWB;

// The `all` collection of the document now in a browser control, as the form searches walk it:
// every call asks the page afresh, so a page that changes during a search is seen as it is. A
// failing document call throws DocumentError.
class LiveElements : public ElementCollection
{
public:
    explicit LiveElements(TEmbeddedWB& browser) : m_browser(browser) {}

    std::optional<ElementNames> elementWithin(int position) override;

private:
    TEmbeddedWB& m_browser;
};

// The recipe's fields in the document now in the browser. The page is asked once for all its
// elements with its change count, the search runs on that, and the count is read again: the
// same count means the page did not change meanwhile, so every step of a search on the live
// collection would have read what the snapshot holds. Otherwise, or when the page keeps no count,
// the search walks the live collection step by step. A failing document call throws
// DocumentError.
std::optional<GatewayFields> locateFieldsInPage(TEmbeddedWB& browser, const Recipe& recipe);
