/*
 * Defines the built-in gateway catalogue and the lookups the rest of the program makes through it.
 * Each row is built with its recipe and answer phrases, fetched by the gateway's name, and is then
 * numbered. A row's operator index follows the order in which operator items first appear, and its
 * region index counts the earlier rows of the same operator. The catalogue in use starts as the
 * built-in list and can be replaced through useGateways, which numbers the new list again.
 * Gateway's own members work out the host, domain and zone map key from the start address.
 */
#include "rules/catalogue.h"

#include "rules/answerclassifier.h"

#include <QHash>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

const QString regionWrong = u"Неверно введен номер или регион."_s;
const QString operatorWrong = u"Неверно введен номер или оператор."_s;
// All eight Megafon rows share this operator item, so numbering gives them one operator index and
// region indexes 0 to 7.
const QString megafon = u"3. МЕГАФОН"_s;

using enum NumberTest;

// The catalogue's part of a gateway; its recipe and answer phrases come from their own tables.
Gateway row(QString name, QString operatorItem, QString regionItem, QString bookName,
            QString startAddress, int maxLength, QString captchaPath, bool captchaAbsolute,
            NumberTest numberTest, QString numberTestArgument, QString numberTestMessage,
            QString hint, bool focusBack)
{
    Gateway gateway;
    gateway.name = std::move(name);
    gateway.operatorItem = std::move(operatorItem);
    gateway.regionItem = std::move(regionItem);
    gateway.bookName = std::move(bookName);
    gateway.startAddress = std::move(startAddress);
    gateway.maxLength = maxLength;
    gateway.captchaPath = std::move(captchaPath);
    gateway.captchaAbsolute = captchaAbsolute;
    gateway.numberTest = numberTest;
    gateway.numberTestArgument = std::move(numberTestArgument);
    gateway.numberTestMessage = std::move(numberTestMessage);
    gateway.hint = std::move(hint);
    gateway.focusBack = focusBack;
    // Recipe and answers are looked up by name, so the name must match the keys of those tables;
    // builtInAnswers gives an empty list for a name it lacks.
    gateway.recipe = builtInRecipe(gateway.name);
    gateway.answers = builtInAnswers(gateway.name);
    return gateway;
}

QList<Gateway> makeBuiltInGateways()
{
    // clang-format off
    return numbered({
        row(u"mts"_s, u"1. МТС"_s, {}, u"МТС"_s, u"http://sms.mtsnet.ru/"_s, 125,
            u"/pic.aspx"_s, true, First3FoundIn,
            u"812.861.910.911.912.913.914.915.916.917.918.919.495.985.904.902.908.988.987"_s, operatorWrong,
            u"Номера начинающиеся с кода: 812, 861,910, 911, 912, 913, 914, 915, 916, 917, 918, 919, 495, 985, 904, 902, 908, 988, 987."_s,
            false),
        row(u"beeline"_s, u"2. БИЛАЙН"_s, {}, u"БИЛАЙН"_s, u"http://www.beelinegsm.ru/portal/comm/send_sms/simple_send_sms.sms"_s, 125,
            u"/send/confirm_code/"_s, false, None, {}, {}, {}, false),
        row(u"megafon-moscow"_s, megafon, u"1. Московский регион"_s, u"МегаФон - Москва"_s, u"http://sms.megafonmoscow.ru/"_s, 110,
            u"/captcha/"_s, false, First3FoundIn, u"926.495.925"_s, regionWrong,
            u"Номера начинающиеся с кода: 925, 926, 495."_s, false),
        row(u"megafon-centre"_s, megafon, u"2. Центральный регион"_s, u"МегаФон - Центр"_s, u"http://www.megafoncenter.ru/center/sms_gate/"_s, 68,
            u"/info.php"_s, true, First3Equal, u"920"_s, regionWrong,
            u"Номера начинающиеся с кода: 920."_s, false),
        row(u"megafon-northwest"_s, megafon, u"3. Северо-Западный регион"_s, u"МегаФон - Северо-Запад"_s, u"http://www.megafonnw.ru/info/rus/sms"_s, 160,
            u"/smspic"_s, false, First3FoundIn, u"921.812"_s, regionWrong,
            u"Номера начинающиеся с кода: 921, 812."_s, false),
        row(u"megafon-caucasus"_s, megafon, u"4. Северо-Кавказский регион"_s, u"МегаФон - Северный Кавказ"_s, u"http://sms.megafonkavkaz.ru/sms"_s, 300,
            u"/svg-images/"_s, false, First3Equal, u"928"_s, regionWrong,
            u"Номера начинающиеся с кода: 928 или <код города>."_s, false),
        row(u"megafon-volga"_s, megafon, u"5. Поволжский регион"_s, u"МегаФон - Поволжье"_s, u"http://www.megafonvolga.ru/sms/"_s, 160,
            u"/sms_code.php"_s, false, First2FoundIn, u"92X.93X"_s, regionWrong,
            u"Номера начинающиеся с кода: 927, 92262, 9225, 93."_s, true),
        row(u"megafon-ural"_s, megafon, u"6. Уральский регион"_s, u"МегаФон - Урал"_s, u"http://www.megafonural.ru/sms/"_s, 140,
            u"/sms.gif"_s, false, First3Equal, u"922"_s, regionWrong,
            u"Номера начинающиеся с кода: 922."_s, false),
        row(u"megafon-siberia"_s, megafon, u"7. Сибирский регион"_s, u"МегаФон - Сибирь"_s, u"http://megafonsib.ru/sendsms/"_s, 160,
            u"/antirobot/"_s, false, First3Equal, u"923"_s, regionWrong,
            u"Номера начинающиеся с кода: 923."_s, true),
        row(u"megafon-fareast"_s, megafon, u"8. Дальневосточный регион"_s, u"МегаФон - Дальний Восток"_s, u"http://www.megafondv.ru/prim/sms/"_s, 160,
            u"/sms/code/"_s, false, First3Equal, u"924"_s, regionWrong,
            u"Номера начинающиеся с кода: 924."_s, true),
        row(u"tele2"_s, u"4. TELE2"_s, {}, u"TELE2"_s, u"http://tele2sms.ru/956/Article.aspx"_s, 198,
            u"/controls/ImageCode.aspx"_s, true, First3FoundIn, u"902.904.908.950.951.952.905"_s, operatorWrong,
            u"Номера начинающиеся с кода: 902, 904, 908, 950, 951, 952, 905."_s, false),
    });
    // clang-format on
}

// Ends in a backslash so that the domain can be appended directly.
constexpr char16_t zoneMapDomains[] =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap\\Domains\\";

QList<Gateway>& gatewaysInUse()
{
    // Copied from the built-in list on first use. useGateways assigns over it, so a reference from
    // GatewayCatalogue remains valid, but a pointer that findGateway gave out earlier does not.
    static QList<Gateway> gateways = builtInGateways();
    return gateways;
}

} // namespace

QString Gateway::host() const
{
    return QUrl(startAddress).host();
}

QString Gateway::domain() const
{
    // Keeps the last two labels: "sms.mtsnet.ru" gives "mtsnet.ru", and a host of two labels or
    // fewer is returned whole.
    const QStringList labels = host().split(u'.');
    return labels.size() <= 2 ? host() : labels.sliced(labels.size() - 2).join(u'.');
}

QString Gateway::captchaPattern() const
{
    if (!captchaAbsolute)
        return captchaPath;
    return QUrl(startAddress).scheme() + u"://"_s + host() + captchaPath;
}

QString Gateway::zoneMapKey() const
{
    const QString label = host().chopped(std::min(host().size(), domain().size() + 1));
    return QString::fromUtf16(zoneMapDomains) + domain() +
           (label.isEmpty() ? QString() : u'\\' + label);
}

QString Gateway::zoneMapScheme() const
{
    return QUrl(startAddress).scheme();
}

bool Gateway::acceptsNumber(const QString& number) const
{
    // The argument is searched as a single string: mts accepts "916…" because "916" occurs in it,
    // and Volga accepts "927…" because "92" occurs in "92X.93X".
    switch (numberTest) {
    case None:
        return true;
    case First3FoundIn:
        return numberTestArgument.contains(number.left(3));
    case First3Equal:
        return number.left(3) == numberTestArgument;
    case First2FoundIn:
        return numberTestArgument.contains(number.left(2));
    }
    // Reached only for a numberTest value outside the enum.
    return false;
}

QList<Gateway> numbered(QList<Gateway> gateways)
{
    // operators keeps items in the order they first appear; regionsSeen counts the rows seen with
    // a region, per operator; a row with no region item gets region index -1.
    QStringList operators;
    QHash<QString, int> regionsSeen;
    for (Gateway& gateway : gateways) {
        if (!operators.contains(gateway.operatorItem))
            operators.append(gateway.operatorItem);
        gateway.operatorIndex = int(operators.indexOf(gateway.operatorItem));
        gateway.regionIndex =
            gateway.regionItem.isEmpty() ? -1 : regionsSeen[gateway.operatorItem]++;
    }
    return gateways;
}

const QList<Gateway>& builtInGateways()
{
    static const QList<Gateway> gateways = makeBuiltInGateways();
    return gateways;
}

const QList<Gateway>& GatewayCatalogue()
{
    return gatewaysInUse();
}

void useGateways(QList<Gateway> gateways)
{
    gatewaysInUse() = numbered(std::move(gateways));
}

const Gateway* findGateway(int operatorIndex, int regionIndex)
{
    // For an operator without regions the region index is ignored and the operator's first row is
    // returned; hasRegions judges by that same first row.
    const bool regions = hasRegions(operatorIndex);
    for (const Gateway& gateway : GatewayCatalogue())
        if (gateway.operatorIndex == operatorIndex &&
            (!regions || gateway.regionIndex == regionIndex))
            return &gateway;
    return nullptr;
}

const Gateway* findGatewayByName(QStringView name)
{
    // The match ignores case, and the first row in catalogue order wins.
    for (const Gateway& gateway : GatewayCatalogue())
        if (name.compare(gateway.name, Qt::CaseInsensitive) == 0)
            return &gateway;
    return nullptr;
}

QStringList operatorListItems()
{
    QStringList items;
    for (const Gateway& gateway : GatewayCatalogue())
        if (gateway.operatorIndex == items.size())
            items << gateway.operatorItem;
    return items;
}

QStringList regionListItems(int operatorIndex)
{
    QStringList items;
    for (const Gateway& gateway : GatewayCatalogue())
        if (gateway.operatorIndex == operatorIndex && gateway.regionIndex >= 0)
            items << gateway.regionItem;
    return items;
}

bool hasRegions(int operatorIndex)
{
    for (const Gateway& gateway : GatewayCatalogue())
        if (gateway.operatorIndex == operatorIndex)
            return gateway.regionIndex >= 0;
    return false;
}

int firstOperatorWithRegions()
{
    for (const Gateway& gateway : GatewayCatalogue())
        if (gateway.regionIndex >= 0)
            return gateway.operatorIndex;
    // Returned when no row in the catalogue has a region.
    return Operator::None;
}
