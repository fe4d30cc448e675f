#pragma once

#include <QString>

// The check of the recipient before a page is used or a message sent: an operator chosen, ten
// characters in the number field, and the number accepted by the chosen gateway.
struct NumberCheck
{
    // The control the user is sent back to when the check fails.
    enum class Field { None, OperatorList, RegionList, Number };

    QString failure; // the status line's text; empty when the check passed
    Field field = Field::None;

    bool passed() const { return failure.isEmpty(); }
};

// The checks run in a fixed order and the first failure is the answer: operator, length of the
// number, then the number test of the chosen gateway (for MegaFon: first the region).
NumberCheck checkNumber(int operatorIndex, int regionIndex, const QString& number);
