#include "rules/numbercheck.h"

#include "rules/catalogue.h"

using namespace Qt::StringLiterals;

NumberCheck checkNumber(int operatorIndex, int regionIndex, const QString& number)
{
    using enum NumberCheck::Field;
    if (operatorIndex == Operator::None)
        return {u"Не выбран оператор."_s, OperatorList};
    if (number.size() != 10)
        return {u"В поле \"Номер телефона\" введите последние 10 цифр"_s, Number};

    // MegaFon's numbers depend on the region, the others' on the operator: the user is sent back
    // to the list whose choice does not fit the number.
    const bool regions = hasRegions(operatorIndex);
    if (regions && regionIndex < 0)
        return {u"Не выбран регион."_s, RegionList};
    const Gateway* gateway = findGateway(operatorIndex, regionIndex);
    if (gateway && !gateway->acceptsNumber(number))
        return {gateway->numberTestMessage, regions ? RegionList : OperatorList};
    return {};
}

QString numberFromPastedText(const QString& text)
{
    QString digits;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits += c;
    if (digits.size() == 11 && (digits.front() == u'7' || digits.front() == u'8'))
        digits.remove(0, 1);
    return digits;
}
