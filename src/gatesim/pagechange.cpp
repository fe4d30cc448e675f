/*
 * Converts PageChange values to and from the names used by the change switch. Both functions
 * search the same table of seven pairs in order.
 */
#include "gatesim/pagechange.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<PageChange, const char16_t*>, 7> names{{
    {PageChange::Renamed, u"renamed"},
    {PageChange::Removed, u"removed"},
    {PageChange::InFrame, u"inframe"},
    {PageChange::Captcha, u"captcha"},
    {PageChange::Redirect, u"redirect"},
    {PageChange::Answers, u"answers"},
    {PageChange::Hostile, u"hostile"},
}};

} // namespace

QString pageChangeName(PageChange change)
{
    for (const auto& [value, name] : names)
        if (value == change)
            return QString::fromUtf16(name);
    return {};
}

// The comparison is case-sensitive, so "Captcha" gives nullopt. A value missing from the table
// gives an empty name in pageChangeName.
std::optional<PageChange> pageChangeNamed(const QString& name)
{
    for (const auto& [value, text] : names)
        if (name == QStringView(text))
            return value;
    return std::nullopt;
}
