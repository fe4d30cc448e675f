/*
 * Tests the run statistics used to compare a program's timings with its bare runs: the median, a
 * ratio interval built from resampled medians, the three-way verdict against a goal, and `judge`,
 * which fills one result row. The interval tests use pairs whose program-to-bare ratios are
 * bounded, and check that the interval stays within those bounds and contains the ratio of the
 * medians. The verdict tests fix where each boundary lands. The `judge` rows show that the number
 * of pairs alone can turn a decided case into an undecided one.
 */
#include "ratioverdict.h"

#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using Runs = QList<double>;

class RatioVerdictTest : public QObject
{
    Q_OBJECT
private slots:
    void median_data();
    void median();
    void intervalStaysWithinThePairsRatios_data();
    void intervalStaysWithinThePairsRatios();
    void intervalIsRepeatable();
    void verdict_data();
    void verdict();
    void judge_data();
    void judge();
};

// Even counts average the two middle values after sorting: {4, 1, 3, 2} sorts to 1, 2, 3, 4,
// giving (2 + 3) / 2 = 2.5. In {2, 2, 2, 9} both middle values are 2.
void RatioVerdictTest::median_data()
{
    QTest::addColumn<Runs>("values");
    QTest::addColumn<double>("expected");
    QTest::newRow("one") << Runs{7} << 7.0;
    QTest::newRow("odd, unsorted") << Runs{9, 1, 5} << 5.0;
    QTest::newRow("even: the middle two") << Runs{4, 1, 3, 2} << 2.5;
    QTest::newRow("repeated values") << Runs{2, 2, 2, 9} << 2.0;
}

void RatioVerdictTest::median()
{
    QFETCH(Runs, values);
    QFETCH(double, expected);
    QCOMPARE(::median(values), expected);
}

// When every program run lies between `least` and `most` times its bare run, so does the ratio
// of any resample's medians, and with it the whole interval.
void RatioVerdictTest::intervalStaysWithinThePairsRatios_data()
{
    QTest::addColumn<Runs>("program");
    QTest::addColumn<Runs>("bare");
    QTest::addColumn<double>("least");
    QTest::addColumn<double>("most");

    // The factor cycles with i % 3 through 0.9, 1.1 and 1.0, so each pair's ratio lies in [0.9,
    // 1.1]. For example, the first pair is 12.6 against 14.
    const Runs spread{14, 95, 17, 56, 90, 15, 57, 93, 58, 91};
    Runs scaled, noisy;
    for (qsizetype i = 0; i < spread.size(); ++i) {
        scaled << 1.5 * spread[i];
        noisy << spread[i] * (i % 3 == 0 ? 0.9 : i % 3 == 1 ? 1.1 : 1.0);
    }
    // A bootstrap that drew the two sides apart would give this one a wide interval.
    QTest::newRow("1.5 times a wide spread: a single point") << scaled << spread << 1.5 << 1.5;
    QTest::newRow("the same runs") << spread << spread << 1.0 << 1.0;
    QTest::newRow("within 10 % of each pair") << noisy << spread << 0.9 << 1.1;
}

void RatioVerdictTest::intervalStaysWithinThePairsRatios()
{
    QFETCH(Runs, program);
    QFETCH(Runs, bare);
    QFETCH(double, least);
    QFETCH(double, most);

    const auto [low, high] = ratioInterval(program, bare);
    // The 1e-9 slack absorbs floating-point rounding in the ratios of medians.
    QVERIFY2(low >= least - 1e-9 && high <= most + 1e-9,
             qPrintable(QStringLiteral("[%1, %2]").arg(low).arg(high)));
    QVERIFY(low <= high);
    // The point estimate must lie inside its own interval.
    const double ratio = ::median(program) / ::median(bare);
    QVERIFY(low <= ratio + 1e-9 && ratio <= high + 1e-9);
}

void RatioVerdictTest::intervalIsRepeatable()
{
    const Runs program{61, 54, 61, 62, 101, 101, 97, 66, 60, 134};
    const Runs bare{62, 55, 59, 20, 24, 58, 102, 108, 19, 19};
    const auto first = ratioInterval(program, bare);
    // Two calls on the same runs must return an identical pair, so the interval does not change
    // from one call to the next.
    QCOMPARE(ratioInterval(program, bare), first);
    QVERIFY2(first.first < first.second, "runs this far apart leave room on both sides");
}

void RatioVerdictTest::verdict_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("goal");
    QTest::addColumn<Verdict>("expected");
    // High at or below the goal is Met, and low above the goal is Missed. An interval that touches
    // the goal from above, with low == goal, stays Undecided.
    QTest::newRow("all under") << 0.8 << 0.95 << 1.0 << Verdict::Met;
    QTest::newRow("up to the goal itself") << 0.9 << 1.0 << 1.0 << Verdict::Met;
    QTest::newRow("just over at the top") << 0.9 << 1.01 << 1.0 << Verdict::Undecided;
    QTest::newRow("from the goal up") << 1.0 << 1.2 << 1.0 << Verdict::Undecided;
    QTest::newRow("all over") << 1.01 << 1.2 << 1.0 << Verdict::Missed;
    QTest::newRow("a point over") << 1.3 << 1.3 << 1.1 << Verdict::Missed;
}

void RatioVerdictTest::verdict()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(double, goal);
    QFETCH(Verdict, expected);
    QCOMPARE(verdictFor(low, high, goal), expected);
}

void RatioVerdictTest::judge_data()
{
    QTest::addColumn<Runs>("program");
    QTest::addColumn<Runs>("bare");
    QTest::addColumn<double>("goal");
    QTest::addColumn<Verdict>("expected");
    QTest::addColumn<QString>("name");
    // The program takes twice its bare run each time: the interval is the point 2.
    const Runs bare{15, 5, 25, 10, 20};
    const Runs twice{30, 10, 50, 20, 40};
    QTest::newRow("goal over twice") << twice << bare << 2.5 << Verdict::Met << u"met"_s;
    QTest::newRow("goal twice") << twice << bare << 2.0 << Verdict::Met << u"met"_s;
    QTest::newRow("goal under twice") << twice << bare << 1.5 << Verdict::Missed << u"missed"_s;
    // The four-pair medians still give 25 / 12.5 = 2.0, under the 2.5 goal, yet the verdict is
    // Undecided, where the five-pair rows give Met. The pair count alone decides this row.
    QTest::newRow("four pairs are too few")
        << twice.first(4) << bare.first(4) << 2.5 << Verdict::Undecided << u"undecided"_s;
}

void RatioVerdictTest::judge()
{
    QFETCH(Runs, program);
    QFETCH(Runs, bare);
    QFETCH(double, goal);
    QFETCH(Verdict, expected);
    QFETCH(QString, name);

    const RatioVerdict row = ::judge(program, bare, goal);
    QCOMPARE(row.runs, program.size());
    QCOMPARE(row.programMin, *std::min_element(program.begin(), program.end()));
    QCOMPARE(row.bareMin, *std::min_element(bare.begin(), bare.end()));
    QCOMPARE(row.programMedian, ::median(program));
    QCOMPARE(row.bareMedian, ::median(bare));
    // Every row expects the ratio 2.0. With five pairs the medians are 30 and 15; with four pairs
    // they are 25 and 12.5.
    QCOMPARE(row.ratio, 2.0);
    QCOMPARE(row.low, 2.0);
    QCOMPARE(row.high, 2.0);
    QCOMPARE(row.verdict, expected);
    QCOMPARE(verdictName(row.verdict), name);
}

QTEST_GUILESS_MAIN(RatioVerdictTest)
#include "tst_ratioverdict.moc"
