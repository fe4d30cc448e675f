#include "browser/liveelements.h"

#include "browser/embeddedwb.h"

std::optional<ElementNames> LiveElements::elementWithin(int position)
{
    const std::optional<DomElement> element = m_browser.elementWithin(position);
    if (!element)
        return std::nullopt;
    return ElementNames{element->tagName, element->className};
}
