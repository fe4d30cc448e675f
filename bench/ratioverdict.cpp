/*
 * Works out a row's verdict from paired runs: judge takes both sides' minima and medians, gets the
 * ratio interval by bootstrap and turns it into Met, Missed or Undecided. ratioInterval draws n
 * pairs with replacement Resamples times, takes the ratio of the two medians each time, sorts the
 * ratios and reads the 2.5th and 97.5th percentiles. median is shared by the direct figures and by
 * every resample, so both are computed the same way.
 */
#include "ratioverdict.h"

#include <QRandomGenerator>

#include <algorithm>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// Each resample yields one ratio, so the percentiles are read from 2000 sorted values.
constexpr int Resamples = 2000;
constexpr quint32 Seed = 20240611;
// Fewer pairs than this can be drawn again in so few ways that the interval says little.
constexpr qsizetype MinRunsForVerdict = 5;

// The value below which a share `p` of the sorted values lies.
double percentile(const QList<double>& sorted, double p)
{
    // Rounds to the nearest index: with 2000 ratios, p = 0.025 gives 0.025 × 1999 + 0.5 = 50.475,
    // so index 50, and p = 0.975 gives index 1949.
    return sorted[qsizetype(p * double(sorted.size() - 1) + 0.5)];
}

} // namespace

// Takes the list by value, so sorting it leaves the caller's list untouched; empty input gives 0.
double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    // With an even count the middle two are averaged: {1, 2, 3, 4} gives (2 + 3) / 2 = 2.5.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::pair<double, double> ratioInterval(const QList<double>& program, const QList<double>& bare)
{
    const qsizetype n = program.size();
    QRandomGenerator random(Seed);
    QList<double> ratios, drawnProgram(n), drawnBare(n);
    ratios.reserve(Resamples);
    for (int resample = 0; resample < Resamples; ++resample) {
        for (qsizetype i = 0; i < n; ++i) {
            // One index picks both sides, so program[i] and bare[i] always stay together in a
            // resample.
            const qsizetype pair = random.bounded(n);
            drawnProgram[i] = program[pair];
            drawnBare[i] = bare[pair];
        }
        ratios.append(median(drawnProgram) / median(drawnBare));
    }
    std::sort(ratios.begin(), ratios.end());
    return {percentile(ratios, 0.025), percentile(ratios, 0.975)};
}

Verdict verdictFor(double low, double high, double goal)
{
    if (high <= goal)
        return Verdict::Met;
    if (low > goal)
        return Verdict::Missed;
    return Verdict::Undecided;
}

QString verdictName(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Met:
        return u"met"_s;
    case Verdict::Missed:
        return u"missed"_s;
    case Verdict::Undecided:
        break;
    }
    return u"undecided"_s;
}

RatioVerdict judge(const QList<double>& program, const QList<double>& bare, double goal)
{
    RatioVerdict row;
    row.runs = program.size();
    // min_element on an empty list would be dereferenced past the end, hence the rule of at least
    // one run per side.
    row.programMin = *std::min_element(program.begin(), program.end());
    row.bareMin = *std::min_element(bare.begin(), bare.end());
    row.programMedian = median(program);
    row.bareMedian = median(bare);
    row.ratio = row.programMedian / row.bareMedian;
    std::tie(row.low, row.high) = ratioInterval(program, bare);
    // Below five pairs the interval is still filled in and reported; only the verdict is held
    // back.
    row.verdict =
        row.runs < MinRunsForVerdict ? Verdict::Undecided : verdictFor(row.low, row.high, goal);
    return row;
}
