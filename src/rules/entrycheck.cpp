/*
 * Tests the number's length before the operator, then leaves every other check, in its order, to
 * checkNumber.
 */
#include "rules/entrycheck.h"

using namespace Qt::StringLiterals;

NumberCheck checkBookEntry(int operatorIndex, int regionIndex, const QString& number)
{
    if (number.size() != 10)
        return {u"В поле \"Номер телефона\" введите последние 10 цифр"_s,
                NumberCheck::Field::Number};
    return checkNumber(operatorIndex, regionIndex, number);
}
