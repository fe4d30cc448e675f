/*
 * Applies fault switches one at a time to a Switches value from a name and a text value, and
 * writes every switch back out as JSON. apply first treats hyphens in the name as underscores,
 * then checks the value with small parsers: booleans, milliseconds up to one hour, trimmed
 * lower-case comma lists, and per-gateway maps whose ids are checked against the gateway
 * catalogue. Each failing branch returns before it assigns anything, and the per-gateway maps
 * change all or nothing. toJson writes the same underscore names that apply accepts.
 */
#include "gatesim/switches.h"

#include "gatesim/gatewaysites.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <optional>

namespace {

std::optional<bool> parseBool(const QString& value)
{
    // The value is lower-cased first, so "TRUE" and "On" count as well; an empty value means
    // false, and any other text is refused.
    const QString v = value.toLower();
    if (v == u"1" || v == u"true" || v == u"on" || v == u"yes")
        return true;
    if (v == u"0" || v == u"false" || v == u"off" || v == u"no" || v.isEmpty())
        return false;
    return std::nullopt;
}

std::optional<int> parseMilliseconds(const QString& value)
{
    bool ok = false;
    const int ms = value.toInt(&ok);
    // The range is zero to one hour inclusive: "abc", "-1" and "3600001" all give nullopt.
    if (!ok || ms < 0 || ms > 3'600'000)
        return std::nullopt;
    return ms;
}

QStringList commaList(const QString& value)
{
    // Items are trimmed after the split, so "a, ,b" first gives "a", " ", "b"; the blank item
    // becomes empty after trimming, and removeAll drops it, leaving a and b.
    QStringList items = value.toLower().split(u',', Qt::SkipEmptyParts);
    for (QString& item : items)
        item = item.trimmed();
    items.removeAll(QString());
    return items;
}

QString unknownGateway(const QString& id)
{
    QStringList names;
    for (const GatewaySite& site : gatewaySites())
        names << site.siteId();
    return QStringLiteral("unknown gateway \"%1\" (the gateways are %2)")
        .arg(id, names.join(QStringLiteral(", ")));
}

// A comma list of "id:VALUE" (read by `parse`), "id:off" that drops gateway id's entry and "off"
// that drops all, applied to `entries` in order, all or nothing. Empty, or what was wrong:
// an id no gateway has, or `badValue` for a VALUE that `parse` refuses.
template <class Value, class Parse>
QString applyPerGateway(const QString& list, QMap<QString, Value>& entries, Parse parse,
                        const QString& badValue)
{
    // The changes go to a copy, so an error part way through leaves entries untouched. For
    // example, "x:5,q:1", where q is no gateway's id, drops x's new entry as well.
    QMap<QString, Value> changed = entries;
    for (const QString& item : commaList(list)) {
        if (item == u"off") {
            changed.clear();
            continue;
        }
        // An item without a colon gives the whole item as the id and an empty text, which parse
        // then judges. section(1) keeps any further colons inside the text.
        const QString id = item.section(u':', 0, 0);
        const QString text = item.section(u':', 1);
        if (!siteForId(id))
            return unknownGateway(id);
        if (text == u"off")
            changed.remove(id);
        else if (const std::optional<Value> value = parse(text))
            changed.insert(id, *value);
        else
            return badValue;
    }
    entries = changed;
    return {};
}

} // namespace

QString Switches::apply(const QString& rawName, const QString& value)
{
    // With hyphens turned into underscores, "submit-delay-ms" matches too; the unknown-switch
    // message still quotes the name as it was given.
    const QString name = QString(rawName).replace(u'-', u'_');
    const auto bad = [&] { return QStringLiteral("bad value for %1: \"%2\"").arg(name, value); };

    if (name == u"proxy_auth") {
        // An empty value turns authentication off; any other value needs a colon between the user
        // and the password.
        if (!value.isEmpty() && !value.contains(u':'))
            return bad();
        proxyAuth = value;
    } else if (name == u"submit_delay_ms" || name == u"page_delay_ms") {
        const auto ms = parseMilliseconds(value);
        if (!ms)
            return bad();
        (name == u"submit_delay_ms" ? submitDelayMs : pageDelayMs) = *ms;
    } else if (name == u"submit_never" || name == u"page_never" || name == u"popups") {
        const auto on = parseBool(value);
        if (!on)
            return bad();
        (name == u"submit_never" ? submitNever : name == u"page_never" ? pageNever : popups) = *on;
    } else if (name == u"refuse_host") {
        refusedHosts = commaList(value);
    } else if (name == u"framed") {
        const QStringList ids = commaList(value);
        for (const QString& id : ids)
            if (!siteForId(id))
                return unknownGateway(id);
        framed = ids;
    } else if (name == u"update_build") {
        static const QRegularExpression digits(QStringLiteral("^\\d+$"));
        // An empty value and "none" both clear the marker; anything else must be all digits.
        if (value != u"none" && !value.isEmpty() && !digits.match(value).hasMatch())
            return bad();
        updateBuild = value == u"none" ? QString() : value;
    } else if (name == u"error") {
        // N >= 0: the gateway's answer number.
        const auto answerNumber = [](const QString& text) -> std::optional<int> {
            bool ok = false;
            const int n = text.toInt(&ok);
            // Zero is accepted; negative numbers and non-numbers are refused.
            return ok && n >= 0 ? std::optional(n) : std::nullopt;
        };
        // These two branches return the helper's text directly, so its empty result means success.
        return applyPerGateway(value, errors, answerNumber, bad());
    } else if (name == u"change") {
        return applyPerGateway(value, changes, pageChangeNamed, bad());
    } else {
        return QStringLiteral("unknown switch \"%1\"").arg(rawName);
    }
    return {};
}

QJsonObject Switches::toJson() const
{
    QJsonObject errorObject;
    for (auto it = errors.cbegin(); it != errors.cend(); ++it)
        errorObject.insert(it.key(), it.value());
    QJsonObject changeObject;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        changeObject.insert(it.key(), pageChangeName(it.value()));
    // An empty updateBuild is written as "none", the spelling that apply maps back to empty.
    return {
        {QStringLiteral("proxy_auth"), proxyAuth},
        {QStringLiteral("submit_delay_ms"), submitDelayMs},
        {QStringLiteral("submit_never"), submitNever},
        {QStringLiteral("page_delay_ms"), pageDelayMs},
        {QStringLiteral("page_never"), pageNever},
        {QStringLiteral("refuse_host"), QJsonArray::fromStringList(refusedHosts)},
        {QStringLiteral("framed"), QJsonArray::fromStringList(framed)},
        {QStringLiteral("update_build"),
         updateBuild.isEmpty() ? QStringLiteral("none") : updateBuild},
        {QStringLiteral("error"), errorObject},
        {QStringLiteral("change"), changeObject},
        {QStringLiteral("popups"), popups},
    };
}
