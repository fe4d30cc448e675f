/*
 * Feeds the form searches the page's elements, from one snapshot or live from the browser.
 */
#include "browser/liveelements.h"

#include "browser/embeddedwb.h"

namespace {

// The collection as one snapshot held it.
class SnapshotElements : public ElementCollection
{
public:
    explicit SnapshotElements(const QList<ElementNames>& elements) : m_elements(elements) {}

    std::optional<ElementNames> elementWithin(int position) override
    {
        if (position >= m_elements.size())
            return std::nullopt;
        return m_elements[position];
    }

private:
    // Refers to the snapshot's list, so the snapshot must outlive this object; locateFieldsInPage
    // keeps both in one scope.
    const QList<ElementNames>& m_elements;
};

} // namespace

std::optional<ElementNames> LiveElements::elementWithin(int position)
{
    const std::optional<DomElement> element = m_browser.elementWithin(position);
    if (!element)
        return std::nullopt;
    // Only the tag name and class reach the search; the title and text are dropped.
    return ElementNames{element->tagName, element->className};
}

std::optional<GatewayFields> locateFieldsInPage(TEmbeddedWB& browser, const Recipe& recipe)
{
    if (const std::optional<ElementSnapshot> snapshot = browser.elementSnapshot()) {
        SnapshotElements elements(snapshot->elements);
        const std::optional<GatewayFields> fields = locateFields(recipe, elements);
        // A changed count discards the snapshot's answer, and the search runs again live.
        if (browser.documentChanges() == snapshot->changes)
            return fields;
    }
    LiveElements live(browser);
    return locateFields(recipe, live);
}
