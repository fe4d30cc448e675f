/*
 * Normalizes tag and class names through code page 1251 and walks an element collection one
 * position at a time until the wanted match is found or the collection ends. searchElements calls
 * meetsCriterion on each element it reads, which in turn calls NormalizeDomText on the element's
 * names. Nothing is kept from one call to the next.
 */
#include "rules/elementsearch.h"

#include "platform/codepage.h"
#include "rules/textutil.h"

QString NormalizeDomText(const QString& text)
{
    return fromCp1251(UpperCaseRu(DeleteSpaces(toCp1251(text))));
}

bool meetsCriterion(const ElementNames& element, const Criterion& criterion)
{
    if (NormalizeDomText(element.tagName) != criterion.tag)
        return false;
    if (!criterion.className)
        return true;
    // The literal is only upper-cased: the element's spaces are dropped, the literal's are not.
    const QString wanted = fromCp1251(UpperCaseRu(toCp1251(*criterion.className)));
    return NormalizeDomText(element.className) == wanted;
}

std::optional<int> searchElements(ElementCollection& elements, Search search, int start,
                                  const Criterion& criterion)
{
    using enum SearchKind;
    // Only the count kinds use search.count. A plain search stops at its first match, so
    // BackwardCount with count 3 answers the third match going down from start.
    const int step = search.kind == ForwardSearch || search.kind == ForwardCount ? 1 : -1;
    const int wanted =
        search.kind == ForwardCount || search.kind == BackwardCount ? search.count : 1;
    int matches = 0;
    // Going back, the loop also ends once the position drops below 0, without asking the
    // collection.
    for (int position = start; position >= 0; position += step) {
        const std::optional<ElementNames> element = elements.elementWithin(position);
        if (!element)
            break;
        if (meetsCriterion(*element, criterion) && ++matches == wanted)
            return position;
    }
    return std::nullopt;
}
