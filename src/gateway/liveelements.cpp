/*
 * Reports the browser's element count and, for a position, that element's tag and class names.
 */
#include "gateway/liveelements.h"

#include "gateway/embeddedwb.h"

int LiveElements::length()
{
    return m_browser.allCount();
}

ElementNames LiveElements::element(int position)
{
    const DomElement element = m_browser.element(position);
    return {element.tagName, element.className};
}
