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

// A number pasted into a number field, as the field takes it: the pasted text's digits, and of a
// number written with its country prefix (eleven digits starting with 7 or 8) its last ten, so
// that "+7 (916) 123-45-67" and "8 916 123 45 67" both give "9161234567".
QString numberFromPastedText(const QString& text);
