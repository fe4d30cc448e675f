#pragma once

#include "rules/elementsearch.h"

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
