#pragma once

#include <QString>

#include <optional>

// The names of one element of the document's `all` collection, as the document reports them.
struct ElementNames
{
    QString tagName;
    QString className;
};

// The document's elements in document order, as the form searches see them. The live collection
// asks the page at every call, and the page may change between calls: every step of a search
// reads the collection's length afresh together with the element it examines, and a search keeps
// nothing between steps. Any call may throw when the document fails; the searches let that
// through to the caller.
class ElementCollection
{
public:
    virtual ~ElementCollection() = default;
    // The element at `position` (never below 0), or none when the collection, as long as it is
    // at this moment, ends at or before it.
    virtual std::optional<ElementNames> elementWithin(int position) = 0;
};

// A tag or class name as the searches compare it: without spaces (code 32) and upper-cased
// Russian-aware on its code page 1251 form, so that "i nput" and " TextArea " match. Characters
// that code page cannot hold read as '?'.
QString NormalizeDomText(const QString& text);

// What a search looks for: a tag (TEXTAREA, INPUT, SELECT) and, when given, the class. The class
// is compared as a whole, so an element that names a second class besides it does not match.
struct Criterion
{
    QString tag;                      // upper case
    std::optional<QString> className; // any class when none

    bool operator==(const Criterion&) const = default;
};

bool meetsCriterion(const ElementNames& element, const Criterion& criterion);

enum class SearchKind { ForwardSearch, BackwardSearch, ForwardCount, BackwardCount };

struct Search
{
    SearchKind kind;
    int count = 1; // the n of a count search; a plain search takes the first match

    bool operator==(const Search&) const = default;
};

// Examines `start` first, then its neighbours in the search's direction, and answers the position
// of the first (or, for a count, the n-th) element meeting the criterion. Nothing is found once
// the position leaves the collection at either end, so a start below 0 or at or past the end
// finds nothing, and no element outside the collection is ever asked for.
std::optional<int> searchElements(ElementCollection& elements, Search search, int start,
                                  const Criterion& criterion);
