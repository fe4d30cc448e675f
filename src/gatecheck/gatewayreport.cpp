/*
 * Turns the checks' reports into two outputs: a JSON object with one entry per gateway and an
 * overall "fits", and a plain-text table with one aligned row per gateway. Both read the same
 * report fields. Stages that never ran show as null in JSON and as empty cells in the table. Text
 * that came from a page passes through printable on its way into the table's field, captcha and
 * verdict cells.
 */
#include "gatecheck/gatewayreport.h"

#include "rules/catalogue.h"

#include <QJsonArray>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

// The order of the five field columns, matching PREFIX through SUBMIT in the header row.
constexpr std::array fieldsInOrder{GatewayField::PrefixField, GatewayField::PhoneField,
                                   GatewayField::MessageField, GatewayField::CodeField,
                                   GatewayField::SubmitControl};

// What a page gave, as a table cell shows it: no control characters (a page's class names and
// addresses are the page's to choose) and at most `maxLength` characters.
QString printable(QString text, qsizetype maxLength)
{
    // Each non-printable character is replaced by '?' one for one, so the length is unchanged
    // before the cut.
    for (QChar& c : text)
        if (!c.isPrint())
            c = u'?';
    // The cut result is exactly maxLength long, ellipsis included: 30 characters with maxLength 28
    // become 27 characters plus '…'.
    if (text.size() > maxLength)
        text = text.left(maxLength - 1) + u'…';
    return text;
}

QString stageName(CheckStage stage)
{
    switch (stage) {
    case CheckStage::Page:
        return u"page"_s;
    case CheckStage::Fields:
        return u"fields"_s;
    case CheckStage::Captcha:
        return u"captcha"_s;
    }
    // This is reached only for a value outside the three enumerators.
    return {};
}

QString fieldKey(GatewayField field)
{
    return fieldName(field).section(u' ', 0, 0); // "message field" -> "message"
}

QJsonObject pageJson(const PageOutcome& page)
{
    return {{u"loaded"_s, page.loaded},         {u"errorPage"_s, page.errorPage},
            {u"loadError"_s, page.loadError},   {u"url"_s, page.url},
            {u"redirected"_s, page.redirected}, {u"frames"_s, page.frames},
            {u"documents"_s, page.documents},   {u"ms"_s, double(page.ms)}};
}

QJsonObject stepJson(int number, const StepReport& step)
{
    // "found" comes from whether a position is set. Position, tag, class and attributes are added
    // only for found steps. Attributes stay empty when the fields stage failed before they were
    // read.
    QJsonObject json{{u"step"_s, number},
                     {u"field"_s, fieldKey(step.field)},
                     {u"search"_s, step.search},
                     {u"start"_s, step.start},
                     {u"found"_s, bool(step.position)}};
    if (step.position) {
        json.insert(u"position"_s, *step.position);
        json.insert(u"tag"_s, step.tag);
        json.insert(u"class"_s, step.className);
        json.insert(u"attributes"_s, QJsonObject::fromVariantMap(step.attributes));
    }
    return json;
}

QJsonObject captchaJson(const CaptchaOutcome& captcha)
{
    QJsonObject json{{u"pattern"_s, captcha.pattern},
                     {u"pictures"_s, captcha.pictures},
                     {u"url"_s, captcha.url},
                     {u"ms"_s, double(captcha.ms)}};
    if (captcha.picture) {
        json.insert(u"type"_s, captcha.picture->type);
        json.insert(u"width"_s, captcha.picture->width);
        json.insert(u"height"_s, captcha.picture->height);
    }
    return json;
}

QJsonObject gatewayJson(const GatewayReport& report)
{
    QJsonArray steps;
    // Steps are numbered from 1, as in the failure messages.
    for (qsizetype i = 0; i < report.steps.size(); ++i)
        steps.append(stepJson(int(i) + 1, report.steps[i]));
    return {
        {u"gateway"_s, report.gateway->name},
        {u"startPage"_s, report.gateway->startPage()},
        {u"fits"_s, report.fits()},
        {u"verdict"_s, report.fits() ? u"OK"_s : report.failure},
        {u"failedStage"_s, report.failedStage ? QJsonValue(stageName(*report.failedStage))
                                              : QJsonValue(QJsonValue::Null)},
        {u"ms"_s, double(report.totalMs())},
        {u"page"_s, pageJson(report.page)},
        {u"fields"_s, QJsonObject{{u"steps"_s, steps}, {u"ms"_s, double(report.fieldsMs)}}},
        {u"captcha"_s,
         report.captcha ? QJsonValue(captchaJson(*report.captcha)) : QJsonValue(QJsonValue::Null)},
    };
}

QString pageCell(const GatewayReport& report)
{
    const PageOutcome& page = report.page;
    // An unloaded page is checked before the error page, since errorPage is read only once the
    // page has loaded.
    if (!page.loaded)
        return u"no answer"_s;
    if (page.errorPage)
        return u"error page"_s;
    QStringList notes{u"loaded"_s};
    if (page.frames > 0)
        notes << (page.frames == 1 ? u"1 frame"_s : u"%1 frames"_s.arg(page.frames));
    if (page.redirected)
        notes << u"redirected"_s;
    return notes.join(u", "_s);
}

// "-" for a field the recipe does not look for; empty when its step was not reached.
QString fieldCell(const GatewayReport& report, GatewayField field)
{
    // The recipe is looked up again for each cell. A field the recipe never targets shows "-" even
    // when no step ran.
    const Recipe* recipe = findRecipe(report.gateway->operatorIndex, report.gateway->regionIndex);
    if (std::ranges::none_of(recipe->steps,
                             [field](const LocateStep& step) { return step.target == field; }))
        return u"-"_s;
    // The first step for this field decides the cell, for example "12 input.phone-box", cut to 28
    // characters.
    for (const StepReport& step : report.steps) {
        if (step.field != field)
            continue;
        if (!step.position)
            return u"not found"_s;
        QString cell = QString::number(*step.position) + u' ' + step.tag;
        if (!step.className.isEmpty())
            cell += u'.' + step.className;
        return printable(cell, 28);
    }
    // An empty cell means the search stopped before this field's step.
    return {};
}

QString captchaCell(const GatewayReport& report)
{
    // An empty cell means the captcha stage never ran; "not found" means it ran but no address
    // matched.
    if (!report.captcha)
        return {};
    if (report.captcha->url.isEmpty())
        return u"not found"_s;
    const std::optional<ShownPicture>& picture = report.captcha->picture;
    if (!picture)
        return u"no picture"_s;
    // A 120 by 40 picture shows its type followed by "120x40".
    return printable(u"%1 %2x%3"_s.arg(picture->type).arg(picture->width).arg(picture->height), 28);
}

} // namespace

qint64 GatewayReport::totalMs() const
{
    // A stage that did not run adds 0: fieldsMs keeps its default, and an absent captcha counts as
    // nothing.
    return page.ms + fieldsMs + (captcha ? captcha->ms : 0);
}

QJsonObject reportJson(const QList<GatewayReport>& reports)
{
    QJsonArray gateways;
    for (const GatewayReport& report : reports)
        gateways.append(gatewayJson(report));
    // all_of is true for an empty list, so checking no gateways reports that all fit.
    const bool allFit = std::ranges::all_of(reports, &GatewayReport::fits);
    return {{u"fits"_s, allFit}, {u"gateways"_s, gateways}};
}

QString reportTable(const QList<GatewayReport>& reports)
{
    QList<QStringList> rows{{u"GATEWAY"_s, u"PAGE"_s, u"PREFIX"_s, u"PHONE"_s, u"MESSAGE"_s,
                             u"CODE"_s, u"SUBMIT"_s, u"CAPTCHA"_s, u"TIME"_s, u"VERDICT"_s}};
    for (const GatewayReport& report : reports) {
        QStringList row{report.gateway->name, pageCell(report)};
        for (GatewayField field : fieldsInOrder)
            row << fieldCell(report, field);
        // Time is shown in seconds with one decimal, so 1234 ms gives "1.2 s". The verdict is cut
        // at 400 characters.
        row << captchaCell(report) << u"%1 s"_s.arg(double(report.totalMs()) / 1000, 0, 'f', 1)
            << (report.fits() ? u"OK"_s : printable(report.failure, 400));
        rows << row;
    }
    // Each column's width is the longest cell in it, header included.
    QList<qsizetype> widths(rows.first().size(), 0);
    for (const QStringList& row : rows)
        for (qsizetype column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], row[column].size());
    QString table;
    for (const QStringList& row : rows) {
        QString line;
        // Every column but the last is padded to its width plus two spaces. The last is written
        // unpadded, so lines carry no trailing spaces.
        for (qsizetype column = 0; column + 1 < row.size(); ++column)
            line += row[column].leftJustified(widths[column] + 2);
        table += line + row.last() + u'\n';
    }
    return table;
}
