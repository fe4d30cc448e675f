#pragma once

#include <QString>
#include <QStringList>

#include <span>

// Operator index: position in the operator list (0 MTS, 1 BeeLine, 2 MegaFon, 3 TELE2, -1 none).
// Region index: position in the MegaFon region list (0..7, -1 none); counts only for MegaFon.
namespace Operator {
constexpr int None = -1;
constexpr int Mts = 0;
constexpr int Beeline = 1;
constexpr int Megafon = 2;
constexpr int Tele2 = 3;
} // namespace Operator

// How the first characters of a ten-character number are tested.
enum class NumberTest {
    None,         // every number passes
    First3FoundIn,  // the first three characters occur anywhere in the argument
    First3Equal,  // the first three characters equal the argument
    First2FoundIn,  // the first two characters occur anywhere in the argument
};

struct Gateway
{
    int operatorIndex;
    int regionIndex;
    // The gateway's name on command lines and in reports: the operator, and for MegaFon a dash
    // and the region in one word (megafon-ural), lower-case Latin.
    const char16_t* name;
    const char16_t* listItem;  // item of the operator list, or of the region list for MegaFon
    const char16_t* bookName;
    const char16_t* domain;
    const char16_t* subHostLabel;  // empty when the host is the domain itself
    const char16_t* startPath;
    int maxLength;  // of the transliterated message
    const char16_t* captchaPath;
    bool captchaAbsolute;  // the pattern is the full address of captchaPath on this host
    NumberTest numberTest;
    const char16_t* numberTestArgument;
    const char16_t* numberTestMessage;
    const char16_t* hint;
    bool focusBack;  // give the focus back to the last input field once the page is in

    QString host() const;
    QString startPage() const;
    QString captchaPattern() const;
    // The engine's trusted-zone key of this gateway, under HKEY_CURRENT_USER.
    QString zoneMapKey() const;
    bool acceptsNumber(const QString& number) const;
};

// The eleven gateways, in operator and region order.
std::span<const Gateway> GatewayCatalogue();

// The gateway of a key, or nullptr for none (operator -1, MegaFon without a region, any index
// outside the lists).
const Gateway* findGateway(int operatorIndex, int regionIndex);

// The gateway of a name (letter case ignored), or nullptr for none.
const Gateway* findGatewayByName(QStringView name);

QStringList operatorListItems();
QStringList regionListItems();
