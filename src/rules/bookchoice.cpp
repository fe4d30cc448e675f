/*
 * Converts between stored book entries and what the main window and the entry editor use. Phones
 * lose their "+7" on the way out and get it back on the way in; operator texts are mapped to
 * catalogue indexes and back.
 */
#include "rules/bookchoice.h"

using namespace Qt::StringLiterals;

namespace {
constexpr qsizetype NumberLength = 10;
constexpr qsizetype WholeNameCaption = 16; // longer names are cut
constexpr qsizetype CutNameLength = 14;
} // namespace

QString numberOfPhone(const QString& phone)
{
    // mid(2, 10) skips the first two characters, whatever they are: "+79161234567" gives
    // "9161234567", and "+7" alone gives an empty string.
    return phone.mid(2, NumberLength);
}

TBookSelection selectionOf(const BookEntry& entry)
{
    const BookGateway gateway = bookGatewayOf(entry.Operator);
    return {.Chosen = 1,
            .OperatorIndex = gateway.operatorIndex,
            .RegionIndex = gateway.regionIndex,
            .Phone = numberOfPhone(entry.Phone),
            .Name = entry.Name};
}

QString bookNameCaption(const QString& name)
{
    if (name.size() <= WholeNameCaption)
        return u'(' + name + u')';
    return u'(' + name.left(CutNameLength) + u"...)"_s;
}

BookEntry entryOf(const QString& name, const QString& number, int operatorIndex, int regionIndex)
{
    return {.Name = StripLineBreaks(name),
            .Phone = u"+7"_s + StripLineBreaks(number),
            .Operator = bookNameOf(operatorIndex, regionIndex)};
}
