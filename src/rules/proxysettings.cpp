/*
 * Reads the proxy values from the settings key, unscrambles the password, reads the stored port
 * text as a number and decides whether and how the browsers use a proxy. readProxySettings feeds
 * decideProxy, which uses readInteger for the port. proxyScrambleByte gives the byte that the
 * password read here is unscrambled with.
 */
#include "rules/proxysettings.h"

#include "platform/codepage.h"
#include "rules/registry.h"
#include "rules/textutil.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace {

QString withoutSpaces(const QString& text)
{
    return fromCp1251(DeleteSpaces(toCp1251(text)));
}

} // namespace

StoredProxySettings readProxySettings()
{
    const QString& key = ProxySettingsKey;
    return {
        .address = withoutSpaces(RegReadString(key, u"proxyaddr"_s)),
        .portText = RegReadString(key, u"proxyport"_s),
        .user = withoutSpaces(RegReadString(key, u"proxyuser"_s)),
        .password = fromCp1251(
            DecodeText(toCp1251(RegReadString(key, u"proxypass"_s)), proxyScrambleByte())),
        .enabled = RegReadBool(key, u"EnableProxy"_s),
        .authenticate = RegReadBool(key, u"ProxyAuth"_s),
    };
}

quint8 proxyScrambleByte()
{
    const qint32 stored = RegReadInteger(ProxySettingsKey, u"ScrambleByte"_s);
    // Any stored value outside 1 to 255, such as 0, -5 or 300, falls back to the built-in byte.
    return stored >= 1 && stored <= 255 ? quint8(stored) : ScrambleByte;
}

std::optional<qint32> readInteger(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    // Empty text, text of spaces only, and a lone sign such as "+" are all refused here, since
    // they have no digits.
    if (i == text.size())
        return std::nullopt;
    // Accumulated as a negative number, which reaches the lowest 32-bit value too.
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 - (c.unicode() - u'0');
        // Checked after every digit, so a long run of digits is refused before the 64-bit
        // accumulator could overflow. "-2147483648" still passes, ending exactly at the minimum.
        if (value < std::numeric_limits<qint32>::min())
            return std::nullopt;
    }
    if (!negative) {
        // Negating only at the end lets "2147483648" come to 2147483648 here and be refused, while
        // "-2147483648" never enters this branch.
        value = -value;
        if (value > std::numeric_limits<qint32>::max())
            return std::nullopt;
    }
    return qint32(value);
}

QString ProxyChoice::proxyText() const
{
    return on ? host + u':' + QString::number(port) : QString();
}

ProxyChoice decideProxy(const StoredProxySettings& stored)
{
    ProxyChoice choice;
    const std::optional<qint32> port = readInteger(stored.portText);
    // A port text such as "-1" or "80 " leaves the proxy off, while "0080" gives port 80.
    if (!stored.enabled || stored.address.isEmpty() || !port || *port < 0)
        return choice;
    choice.on = true;
    choice.host = stored.address;
    choice.port = *port;
    if (stored.authenticate && !stored.user.isEmpty()) {
        choice.withCredentials = true;
        choice.user = stored.user;
        choice.password = stored.password;
    }
    return choice;
}
