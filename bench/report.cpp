/*
 * Prints the benchmark's table and writes its JSON file. Each figure is judged once, and the same
 * result feeds both the printed row and a JSON object that also keeps every raw run and, when
 * present, the per-run stages. The JSON array is written only after the whole table is out, and a
 * file that cannot be opened or written ends the process with a failure status.
 */
#include "report.h"

#include "ratioverdict.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// Fixed-point text: 12.345 with the default one decimal gives "12.3"; ratios and interval bounds
// ask for two.
QString number(double value, int decimals = 1)
{
    return QString::number(value, 'f', decimals);
}

QJsonArray toJson(const QList<double>& values)
{
    QJsonArray array;
    for (double value : values)
        array.append(value);
    return array;
}

} // namespace

void report(const QList<Figure>& figures, const QString& jsonPath)
{
    QTextStream out(stdout);
    const auto columns = [&out](const QString& figure, const QString& runs, const QString& program,
                                const QString& bare, const QString& ratio, const QString& interval,
                                const QString& goal, const QString& verdict) {
        // A field width holds for every item written until it changes, so program and bare both
        // get 22 columns; width 0 leaves the verdict, the last column, unpadded before the
        // newline.
        out << Qt::left << qSetFieldWidth(24) << figure << qSetFieldWidth(6) << runs
            << qSetFieldWidth(22) << program << bare << qSetFieldWidth(7) << ratio
            << qSetFieldWidth(15) << interval << qSetFieldWidth(6) << goal << qSetFieldWidth(0)
            << verdict << u"\n"_s;
    };
    columns(u"figure"_s, u"runs"_s, u"program min/median"_s, u"bare min/median"_s, u"ratio"_s,
            u"95 % interval"_s, u"goal"_s, u"verdict"_s);
    QJsonArray rows;
    for (const Figure& f : figures) {
        const RatioVerdict row = judge(f.program, f.bare, f.goal);
        const QString verdict = verdictName(row.verdict);
        // The unit is appended to the min/median texts only; the ratio and goal are unitless.
        columns(f.name, QString::number(row.runs),
                number(row.programMin) + u" / "_s + number(row.programMedian) + u' ' + f.unit,
                number(row.bareMin) + u" / "_s + number(row.bareMedian) + u' ' + f.unit,
                number(row.ratio, 2), number(row.low, 2) + u"–"_s + number(row.high, 2),
                QString::number(f.goal), verdict);
        QJsonObject json{{u"figure"_s, f.name},
                         {u"unit"_s, f.unit},
                         {u"runs"_s, row.runs},
                         {u"programMin"_s, row.programMin},
                         {u"programMedian"_s, row.programMedian},
                         {u"bareMin"_s, row.bareMin},
                         {u"bareMedian"_s, row.bareMedian},
                         {u"ratio"_s, row.ratio},
                         {u"interval"_s, QJsonArray{row.low, row.high}},
                         {u"goal"_s, f.goal},
                         {u"verdict"_s, verdict},
                         {u"program"_s, toJson(f.program)},
                         {u"bare"_s, toJson(f.bare)}};
        // The key is left out entirely for rows that record no stages, rather than written as an
        // empty array.
        if (!f.stages.isEmpty())
            json.insert(u"stages"_s, f.stages);
        rows.append(json);
    }
    // The table sits in the stream's buffer; flushing it first keeps it ahead of the messages
    // written through C stdio.
    out.flush();
    QFile json(jsonPath);
    // An open failure or a failed write both lead to the same message and exit; the table has
    // already been printed by then.
    if (!json.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        json.write(QJsonDocument(rows).toJson()) < 0) {
        std::fprintf(stderr, "zovrik-bench: cannot write %s\n", qPrintable(jsonPath));
        std::exit(EXIT_FAILURE);
    }
    std::printf("written to %s\n", qPrintable(jsonPath));
}
