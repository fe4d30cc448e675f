#include "gateway/liveelements.h"

#include "gateway/embeddedwb.h"

std::optional<ElementNames> LiveElements::elementWithin(int position)
{
    const std::optional<DomElement> element = m_browser.elementWithin(position);
    if (!element)
        return std::nullopt;
    return ElementNames{element->tagName, element->className};
}
