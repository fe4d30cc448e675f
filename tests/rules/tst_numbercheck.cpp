/*
 * Checks the verdict of checkNumber for combinations of operator, region and number: the failure
 * text, the field to point at, and passed(). Also checks how numberFromPastedText takes digits
 * from pasted text. Each check row names the one fault expected, so the rows also fix which check
 * comes first.
 */
#include "rules/catalogue.h"
#include "rules/numbercheck.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Field = NumberCheck::Field;

class NumberCheckTest : public QObject
{
    Q_OBJECT
private slots:
    void check_data();
    void check();
    void pastedNumber_data();
    void pastedNumber();
};

void NumberCheckTest::check_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("region");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<Field>("field");

    const QString noOperator = u"Не выбран оператор."_s;
    const QString notTen = u"В поле \"Номер телефона\" введите последние 10 цифр"_s;
    const QString noRegion = u"Не выбран регион."_s;
    const QString wrongOperator = u"Неверно введен номер или оператор."_s;
    const QString wrongRegion = u"Неверно введен номер или регион."_s;
    // An empty failure with Field::None is the passing result, so rows for accepted numbers name
    // no fault.
    const auto row = [](const char* name, int op, int region, const QString& number,
                        const QString& failure = {}, Field field = Field::None) {
        QTest::newRow(name) << op << region << number << failure << field;
    };
    using namespace Operator;
    // The order of the checks decides which of several faults is told.
    row("no operator before a short number", None, -1, u"91"_s, noOperator, Field::OperatorList);
    // The number must be exactly ten characters; nine and eleven both fail with the same text.
    row("9 characters", Mts, -1, u"916123456"_s, notTen, Field::Number);
    row("11 characters", Beeline, -1, u"91612345678"_s, notTen, Field::Number);
    // Length is judged before the missing region: 926 fails as short, not as regionless.
    row("short number before a missing region", Megafon, -1, u"926"_s, notTen, Field::Number);
    row("MegaFon without region", Megafon, -1, u"9261234567"_s, noRegion, Field::RegionList);
    row("812 MTS", Mts, -1, u"8121234567"_s);
    // For MTS the same ten-character form passes with 812 and fails with 921, and the fault is put
    // on the operator list.
    row("921 MTS", Mts, -1, u"9211234567"_s, wrongOperator, Field::OperatorList);
    row("812 TELE2", Tele2, -1, u"8121234567"_s, wrongOperator, Field::OperatorList);
    row("812 North-West", Megafon, 2, u"8121234567"_s);
    row("922 Volga", Megafon, 4, u"9221234567"_s);
    row("922 Urals", Megafon, 5, u"9221234567"_s);
    row("922 Centre", Megafon, 1, u"9221234567"_s, wrongRegion, Field::RegionList);
    // BeeLine accepts any ten characters, digits or not.
    row("BeeLine, any ten characters", Beeline, -1, u"ab cd+-.()"_s);
}

void NumberCheckTest::check()
{
    QFETCH(int, op);
    QFETCH(int, region);
    QFETCH(QString, number);
    QFETCH(QString, failure);
    QFETCH(Field, field);

    const NumberCheck result = checkNumber(op, region, number);
    QCOMPARE(result.failure, failure);
    QCOMPARE(result.field, field);
    // passed() must agree with an empty failure text, so no row can pass with a message set.
    QCOMPARE(result.passed(), failure.isEmpty());
}

void NumberCheckTest::pastedNumber_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("taken");
    // An eleven-digit run led by 7 or 8 loses that digit: +7 (916) 123-45-67 gives 9161234567.
    QTest::newRow("with +7") << u"+7 (916) 123-45-67"_s << u"9161234567"_s;
    QTest::newRow("with 8") << u"8 916 123 45 67"_s << u"9161234567"_s;
    QTest::newRow("ten digits") << u"916-123-45-67"_s << u"9161234567"_s;
    // Any other count, or eleven digits led by 1, is kept whole.
    QTest::newRow("eleven, not 7 or 8") << u"+1 916 123 45 67"_s << u"19161234567"_s;
    QTest::newRow("twelve digits") << u"+7 8 916 123 45 67"_s << u"789161234567"_s;
    QTest::newRow("a few digits") << u"код 42"_s << u"42"_s;
    QTest::newRow("no digits") << u"Анна"_s << QString();
    // Only ASCII digits are taken, so digits of other scripts leave an empty result.
    QTest::newRow("other scripts' digits") << u"٩١٦"_s << QString();
}

void NumberCheckTest::pastedNumber()
{
    QFETCH(QString, pasted);
    QFETCH(QString, taken);
    QCOMPARE(numberFromPastedText(pasted), taken);
}

QTEST_GUILESS_MAIN(NumberCheckTest)
#include "tst_numbercheck.moc"
