// The check's report as a table and as JSON, from reports made here.

#include "gatecheck/gatewayreport.h"
#include "rules/catalogue.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Dereferenced unchecked; the name must be in the catalogue.
const Gateway& gateway(const char16_t* name)
{
    return *findGatewayByName(name);
}

// MTS with every field found and its captcha shown.
GatewayReport fitting()
{
    GatewayReport report;
    report.gateway = &gateway(u"mts");
    report.page = {true, false, 0, gateway(u"mts").startPage(), false, 0, 1, 300};
    const Recipe& recipe = *findRecipe(Operator::Mts, -1);
    // The positions the five steps found, in recipe order; the table shows each with its tag, as
    // 15 SELECT for the prefix and 43 INPUT.AspButton for submit.
    const int positions[] = {37, 35, 15, 41, 43};
    for (int i = 0; i < 5; ++i) {
        const LocateStep& step = recipe.steps[i];
        // A class is given only where the step's criterion names one.
        report.steps.append({step.target, describeStep(step), 0, positions[i], step.criterion.tag,
                             step.criterion.className ? u"AspButton"_s : QString()});
    }
    report.fieldsMs = 50;
    report.captcha =
        CaptchaOutcome{gateway(u"mts").captchaPattern(), 3, u"http://sms.mtsnet.ru/Pic.aspx"_s,
                       ShownPicture{u"image/png"_s, 160, 60}, 150};
    return report;
}

// MegaFon Volga whose code field's class a page changed, with a hostile class on its phone field.
GatewayReport failing()
{
    // Three steps found and the fourth not, with no position and no tag, so no submit step and no
    // captcha follow.
    GatewayReport report;
    report.gateway = &gateway(u"megafon-volga");
    report.page = {true, false, 0, gateway(u"megafon-volga").startPage(), false, 2, 3, 1000};
    const Recipe& recipe = *findRecipe(Operator::Megafon, 4);
    // A class with an escape character, a line break and 40 more characters, long enough for the
    // table to cut.
    const QString hostileClass = u"textfield\x1b[31m\nred"_s + QString(40, u'x');
    report.steps = {
        {recipe.steps[0].target, describeStep(recipe.steps[0]), 0, 19, u"TEXTAREA"_s, {}},
        {recipe.steps[1].target, describeStep(recipe.steps[1]), 19, 17, u"INPUT"_s, hostileClass},
        {recipe.steps[2].target, describeStep(recipe.steps[2]), 17, 14, u"SELECT"_s, {}},
        {recipe.steps[3].target, describeStep(recipe.steps[3]), 19, std::nullopt, {}, {}},
    };
    report.fieldsMs = 40;
    report.failedStage = CheckStage::Fields;
    report.failure = u"code field not found: step 4, the first INPUT of class inputtext forward "
                     u"from the message field"_s;
    return report;
}

// Only the time and the failure are set; the page stays at its defaults, which the table shows as
// no answer.
GatewayReport silent()
{
    GatewayReport report;
    report.gateway = &gateway(u"tele2");
    report.page.ms = 20000;
    report.failedStage = CheckStage::Page;
    report.failure = u"page not loaded within the 20 s limit"_s;
    return report;
}

} // namespace

class GatewayReportTest : public QObject
{
    Q_OBJECT

private slots:
    void table_oneAlignedRowEachGateway();
    void table_pageTextCannotSteerTheTerminal();
    void json_everyStageForMachines();
};

void GatewayReportTest::table_oneAlignedRowEachGateway()
{
    const QStringList lines = reportTable({fitting(), failing(), silent()}).split(u'\n');
    // Split at every line break, the table's final break leaves an empty last item.
    QCOMPARE(lines.size(), 5); // a header, three rows, the final line break
    QCOMPARE(lines.last(), QString());
    const QStringList columns{u"GATEWAY"_s, u"PAGE"_s,   u"PREFIX"_s,  u"PHONE"_s, u"MESSAGE"_s,
                              u"CODE"_s,    u"SUBMIT"_s, u"CAPTCHA"_s, u"TIME"_s,  u"VERDICT"_s};
    QCOMPARE(lines[0].split(u' ', Qt::SkipEmptyParts), columns);
    // Every cell starts under its heading.
    const auto cellAt = [&](int row, const QString& column) {
        const qsizetype start = lines[0].indexOf(column);
        return lines[row].mid(start).section(u"  "_s, 0, 0).trimmed();
    };
    QCOMPARE(cellAt(1, u"GATEWAY"_s), u"mts"_s);
    QCOMPARE(cellAt(1, u"PAGE"_s), u"loaded"_s);
    QCOMPARE(cellAt(1, u"PREFIX"_s), u"15 SELECT"_s);
    QCOMPARE(cellAt(1, u"SUBMIT"_s), u"43 INPUT.AspButton"_s);
    QCOMPARE(cellAt(1, u"CAPTCHA"_s), u"image/png 160x60"_s);
    QCOMPARE(cellAt(1, u"TIME"_s), u"0.5 s"_s);
    // The verdict is the last cell, so it is read from the line's end.
    QVERIFY(lines[1].endsWith(u"  OK"_s));

    QCOMPARE(cellAt(2, u"PAGE"_s), u"loaded, 2 frames"_s);
    QCOMPARE(cellAt(2, u"CODE"_s), u"not found"_s);
    QCOMPARE(cellAt(2, u"SUBMIT"_s), QString()); // not reached
    QCOMPARE(cellAt(2, u"CAPTCHA"_s), QString());
    QVERIFY(lines[2].endsWith(u"  "_s + failing().failure));

    QCOMPARE(cellAt(3, u"PAGE"_s), u"no answer"_s);
    QCOMPARE(cellAt(3, u"TIME"_s), u"20.0 s"_s);
    QVERIFY(lines[3].endsWith(u"  page not loaded within the 20 s limit"_s));
}

void GatewayReportTest::table_pageTextCannotSteerTheTerminal()
{
    GatewayReport report = failing();
    report.failure += u"; the start page redirected to http://x/\x1b]0;owned\x07"_s;
    const QString table = reportTable({report});
    // The line break inside the class is not passed through: one header line, one row.
    QCOMPARE(table.count(u'\n'), 2);
    for (const QChar c : table)
        QVERIFY2(c == u'\n' || c.isPrint(), qPrintable(u"U+%1"_s.arg(c.unicode(), 4, 16)));
    const QString phone = table.split(u'\n')[1].section(u"17 INPUT."_s, 1).section(u' ', 0, 0);
    // Each control character is shown as '?', and the cut cell ends in an ellipsis.
    QVERIFY2(phone.startsWith(u"textfield?[31m?red"_s) && phone.endsWith(u'…'), qPrintable(phone));
    // 28 characters less the 9 of "17 INPUT." that precede the class.
    QCOMPARE(phone.size(), qsizetype(28 - 9)); // the cell is cut at 28 characters
}

void GatewayReportTest::json_everyStageForMachines()
{
    const QJsonObject json = reportJson({fitting(), failing()});
    // A single failing report makes the whole report not fit.
    QCOMPARE(json[u"fits"].toBool(), false);
    const QJsonArray gateways = json[u"gateways"].toArray();
    QCOMPARE(gateways.size(), 2);

    const QJsonObject ok = gateways[0].toObject();
    QCOMPARE(ok[u"gateway"].toString(), u"mts"_s);
    QCOMPARE(ok[u"verdict"].toString(), u"OK"_s);
    QCOMPARE(ok[u"failedStage"], QJsonValue(QJsonValue::Null));
    // 500 ms is the page's 300, the fields' 50 and the captcha's 150 added together, the same
    // total the table shows as 0.5 s.
    QCOMPARE(ok[u"ms"].toInt(), 500);
    QCOMPARE(ok[u"captcha"][u"width"].toInt(), 160);
    QCOMPARE(ok[u"fields"][u"steps"][4][u"field"].toString(), u"submit"_s);
    QCOMPARE(ok[u"fields"][u"steps"][4][u"class"].toString(), u"AspButton"_s);

    const QJsonObject failed = gateways[1].toObject();
    QCOMPARE(failed[u"fits"].toBool(), false);
    QCOMPARE(failed[u"failedStage"].toString(), u"fields"_s);
    QCOMPARE(failed[u"verdict"].toString(), failing().failure);
    QCOMPARE(failed[u"page"][u"frames"].toInt(), 2);
    // A null captcha where the check never reached that stage.
    QCOMPARE(failed[u"captcha"], QJsonValue(QJsonValue::Null));
    const QJsonObject lastStep = failed[u"fields"][u"steps"][3].toObject();
    QCOMPARE(lastStep[u"step"].toInt(), 4);
    QCOMPARE(lastStep[u"field"].toString(), u"code"_s);
    QCOMPARE(lastStep[u"found"].toBool(), false);
    // A step that found nothing carries no position key at all.
    QVERIFY(!lastStep.contains(u"position"_s));
    // Page text goes out as it came; JSON escapes what needs escaping.
    QVERIFY(failed[u"fields"][u"steps"][1][u"class"].toString().contains(u"\x1b[31m\n"_s));
}

QTEST_GUILESS_MAIN(GatewayReportTest)
#include "tst_gatewayreport.moc"
