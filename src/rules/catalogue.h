#pragma once

#include "rules/recipes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Operator index: position in the operator list (0 MTS, 1 BeeLine, 2 MegaFon, 3 TELE2 for the
// built-in gateways, further operators after them, -1 none). Region index: position in the
// region list of an operator that has regions (MegaFon's 0..7, -1 none); it counts only for such
// an operator.
namespace Operator {
constexpr int None = -1;
constexpr int Mts = 0;
constexpr int Beeline = 1;
constexpr int Megafon = 2;
constexpr int Tele2 = 3;
} // namespace Operator

// How the first characters of a ten-character number are tested.
enum class NumberTest {
    None,          // every number passes
    First3FoundIn, // the first three characters occur anywhere in the argument
    First3Equal,   // the first three characters equal the argument
    First2FoundIn, // the first two characters occur anywhere in the argument
};

// One phrase of a gateway's answer page: found as an exact case-sensitive substring (it or its
// alternative), it marks the message as accepted, or names the failure's status text.
struct AnswerPhrase
{
    QString phrase;
    QString alternative;            // a second phrase with the same effect, or empty
    std::optional<QString> message; // none: the message was accepted

    bool operator==(const AnswerPhrase&) const = default;
};

// Everything the program knows about one gateway.
struct Gateway
{
    int operatorIndex = Operator::None;
    int regionIndex = -1;
    // The gateway's name on command lines and in reports: the operator, and for an operator with
    // regions a dash and the region in one word (megafon-ural), lower-case Latin.
    QString name;
    QString operatorItem; // item of the operator list
    QString regionItem;   // item of the region list; empty for an operator without regions
    QString bookName;
    QString startAddress; // an http or https address
    int maxLength = 0;    // of the transliterated message
    QString captchaPath;
    bool captchaAbsolute = false; // the pattern is the full address of captchaPath on this host
    NumberTest numberTest = NumberTest::None;
    QString numberTestArgument;
    QString numberTestMessage;
    QString hint;
    bool focusBack = false; // give the focus back to the last input field once the page is in
    Recipe recipe;
    QList<AnswerPhrase> answers; // in the order they are tested

    bool operator==(const Gateway&) const = default;

    QString host() const;
    // The host's last two labels, which every address of the gateway's site shares.
    QString domain() const;
    QString startPage() const { return startAddress; }
    QString captchaPattern() const;
    // The engine's trusted-zone key of this gateway, under HKEY_CURRENT_USER, and its value name.
    QString zoneMapKey() const;
    QString zoneMapScheme() const;
    bool acceptsNumber(const QString& number) const;
};

// Gives each gateway its operator index (operators in the order they first appear) and region
// index (its operator's regions in order; -1 without a region item).
QList<Gateway> numbered(QList<Gateway> gateways);
// Makes these gateways, numbered, the ones in use for the whole process: at start, before any
// window reads them.
void useGateways(QList<Gateway> gateways);

// The gateways in use, in operator and region order: the built-in ones, with whatever a
// definitions file changed or added (see definitions.h).
const QList<Gateway>& GatewayCatalogue();
// The eleven gateways the program is built with.
const QList<Gateway>& builtInGateways();

// The gateway of a key, or nullptr for none (operator -1, an operator with regions without a
// region, any index outside the lists).
const Gateway* findGateway(int operatorIndex, int regionIndex);

// The gateway of a name (letter case ignored), or nullptr for none.
const Gateway* findGatewayByName(QStringView name);

QStringList operatorListItems();
// The region list of an operator: empty for one without regions.
QStringList regionListItems(int operatorIndex);
bool hasRegions(int operatorIndex);
// The first operator with regions (MegaFon), whose regions the region lists show at first.
int firstOperatorWithRegions();
