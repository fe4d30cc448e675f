#include "rules/catalogue.h"

#include <array>

namespace {

constexpr char16_t regionWrong[] = u"Неверно введен номер или регион.";
constexpr char16_t operatorWrong[] = u"Неверно введен номер или оператор.";

using enum NumberTest;

// clang-format off
constexpr std::array<Gateway, 11> catalogue{{
    {0, -1, u"mts", u"1. МТС", u"МТС", u"mtsnet.ru", u"sms", u"/", 125,
     u"/pic.aspx", true, First3FoundIn,
     u"812.861.910.911.912.913.914.915.916.917.918.919.495.985.904.902.908.988.987", operatorWrong,
     u"Номера начинающиеся с кода: 812, 861,910, 911, 912, 913, 914, 915, 916, 917, 918, 919, 495, 985, 904, 902, 908, 988, 987.",
     false},
    {1, -1, u"beeline", u"2. БИЛАЙН", u"БИЛАЙН", u"beelinegsm.ru", u"www", u"/portal/comm/send_sms/simple_send_sms.sms", 125,
     u"/send/confirm_code/", false, None, u"", u"", u"", false},
    {2, 0, u"megafon-moscow", u"1. Московский регион", u"МегаФон - Москва", u"megafonmoscow.ru", u"sms", u"/", 110,
     u"/captcha/", false, First3FoundIn, u"926.495.925", regionWrong,
     u"Номера начинающиеся с кода: 925, 926, 495.", false},
    {2, 1, u"megafon-centre", u"2. Центральный регион", u"МегаФон - Центр", u"megafoncenter.ru", u"www", u"/center/sms_gate/", 68,
     u"/info.php", true, First3Equal, u"920", regionWrong,
     u"Номера начинающиеся с кода: 920.", false},
    {2, 2, u"megafon-northwest", u"3. Северо-Западный регион", u"МегаФон - Северо-Запад", u"megafonnw.ru", u"www", u"/info/rus/sms", 160,
     u"/smspic", false, First3FoundIn, u"921.812", regionWrong,
     u"Номера начинающиеся с кода: 921, 812.", false},
    {2, 3, u"megafon-caucasus", u"4. Северо-Кавказский регион", u"МегаФон - Северный Кавказ", u"megafonkavkaz.ru", u"sms", u"/sms", 300,
     u"/svg-images/", false, First3Equal, u"928", regionWrong,
     u"Номера начинающиеся с кода: 928 или <код города>.", false},
    {2, 4, u"megafon-volga", u"5. Поволжский регион", u"МегаФон - Поволжье", u"megafonvolga.ru", u"www", u"/sms/", 160,
     u"/sms_code.php", false, First2FoundIn, u"92X.93X", regionWrong,
     u"Номера начинающиеся с кода: 927, 92262, 9225, 93.", true},
    {2, 5, u"megafon-ural", u"6. Уральский регион", u"МегаФон - Урал", u"megafonural.ru", u"www", u"/sms/", 140,
     u"/sms.gif", false, First3Equal, u"922", regionWrong,
     u"Номера начинающиеся с кода: 922.", false},
    {2, 6, u"megafon-siberia", u"7. Сибирский регион", u"МегаФон - Сибирь", u"megafonsib.ru", u"", u"/sendsms/", 160,
     u"/antirobot/", false, First3Equal, u"923", regionWrong,
     u"Номера начинающиеся с кода: 923.", true},
    {2, 7, u"megafon-fareast", u"8. Дальневосточный регион", u"МегаФон - Дальний Восток", u"megafondv.ru", u"www", u"/prim/sms/", 160,
     u"/sms/code/", false, First3Equal, u"924", regionWrong,
     u"Номера начинающиеся с кода: 924.", true},
    {3, -1, u"tele2", u"4. TELE2", u"TELE2", u"tele2sms.ru", u"", u"/956/Article.aspx", 198,
     u"/controls/ImageCode.aspx", true, First3FoundIn, u"902.904.908.950.951.952.905", operatorWrong,
     u"Номера начинающиеся с кода: 902, 904, 908, 950, 951, 952, 905.", false},
}};
// clang-format on

constexpr char16_t zoneMapDomains[] =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap\\Domains\\";

QString text(const char16_t* s) { return QString::fromUtf16(s); }

} // namespace

QString Gateway::host() const
{
    const QString label = text(subHostLabel);
    return label.isEmpty() ? text(domain) : label + u'.' + text(domain);
}

QString Gateway::startPage() const { return QStringLiteral("http://") + host() + text(startPath); }

QString Gateway::captchaPattern() const
{
    return captchaAbsolute ? QStringLiteral("http://") + host() + text(captchaPath) : text(captchaPath);
}

QString Gateway::zoneMapKey() const
{
    const QString label = text(subHostLabel);
    return text(zoneMapDomains) + text(domain) + (label.isEmpty() ? QString() : u'\\' + label);
}

bool Gateway::acceptsNumber(const QString& number) const
{
    const QString argument = text(numberTestArgument);
    switch (numberTest) {
    case None:
        return true;
    case First3FoundIn:
        return argument.contains(number.left(3));
    case First3Equal:
        return number.left(3) == argument;
    case First2FoundIn:
        return argument.contains(number.left(2));
    }
    return false;
}

std::span<const Gateway> GatewayCatalogue() { return catalogue; }

const Gateway* findGateway(int operatorIndex, int regionIndex)
{
    for (const Gateway& row : catalogue)
        if (row.operatorIndex == operatorIndex &&
            (operatorIndex != Operator::Megafon || row.regionIndex == regionIndex))
            return &row;
    return nullptr;
}

const Gateway* findGatewayByName(QStringView name)
{
    for (const Gateway& row : catalogue)
        if (name.compare(QStringView(row.name), Qt::CaseInsensitive) == 0)
            return &row;
    return nullptr;
}

QStringList operatorListItems()
{
    // MegaFon's rows carry their region items; the operator item is MegaFon's own.
    QStringList items;
    for (const Gateway& row : catalogue) {
        if (row.operatorIndex != Operator::Megafon)
            items << text(row.listItem);
        else if (row.regionIndex == 0)
            items << QStringLiteral("3. МЕГАФОН");
    }
    return items;
}

QStringList regionListItems()
{
    QStringList items;
    for (const Gateway& row : catalogue)
        if (row.operatorIndex == Operator::Megafon)
            items << text(row.listItem);
    return items;
}
