/*
 * Rewrites a definitions file so that each gateway with a fitting report gets, for every step, the
 * name and type attributes that step's report found as its expectations. The file is read and
 * parsed, edited in memory and written back through QSaveFile. Gateways without a fitting report
 * keep the expectations they had. On any failure the error names the path.
 */
#include "gatecheck/expectations.h"

#include "rules/catalogue.h"
#include "rules/definitions.h"

#include <QDate>
#include <QFile>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

// What tells a form's fields apart where tag and class do not.
const QStringList RecordedAttributes{u"name"_s, u"type"_s};

} // namespace

bool recordExpectations(const QString& path, const QList<GatewayReport>& reports, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + u": "_s + file.errorString();
        return false;
    }
    std::optional<QList<Gateway>> gateways =
        readDefinitions(file.read(MaxDefinitionsFileSize + 1), error);
    file.close();
    if (!gateways) {
        *error = path + u": "_s + *error;
        return false;
    }
    for (Gateway& gateway : *gateways) {
        // The first report with this gateway's name that fits; a report that does not fit leaves
        // the gateway as it was.
        const auto report = std::ranges::find_if(reports, [&](const GatewayReport& r) {
            return r.gateway->name == gateway.name && r.fits();
        });
        if (report == reports.end())
            continue;
        for (qsizetype i = 0; i < gateway.recipe.steps.size(); ++i) {
            QList<ExpectedAttribute>& expected = gateway.recipe.steps[i].expected;
            // Old expectations go first, so a step whose report has neither name nor type ends
            // with none; found ones are added name first, then type.
            expected.clear();
            for (const QString& name : RecordedAttributes) {
                const QVariant value = report->steps[i].attributes.value(name);
                if (value.isValid())
                    expected.append({name, value.toString()});
            }
        }
    }
    // QSaveFile replaces the file only on commit, so a failed write leaves the old file in place.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) ||
        !out.write(writeDefinitions(*gateways, QDate::currentDate().toString(Qt::ISODate))) ||
        !out.commit()) {
        *error = path + u": "_s + out.errorString();
        return false;
    }
    return true;
}
