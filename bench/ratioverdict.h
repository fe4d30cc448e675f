#pragma once

#include <QList>
#include <QString>

// What a row of the benchmark says: the program's runs against the bare runs made beside them,
// their medians and the ratio of the medians with its 95 % interval, and whether that meets the
// row's goal (a ratio the program should stay at or under).

enum class Verdict { Met, Missed, Undecided };

struct RatioVerdict
{
    qsizetype runs = 0;
    double programMin = 0;
    double programMedian = 0;
    double bareMin = 0;
    double bareMedian = 0;
    double ratio = 0; // programMedian / bareMedian
    double low = 0;   // the 95 % interval of the ratio
    double high = 0;
    Verdict verdict = Verdict::Undecided;
};

double median(QList<double> values);

// The 95 % interval of median(program) / median(bare), by a bootstrap over the pairs: run i of
// the program and run i of the bare side, made one after the other, are drawn together, so that
// a slow moment of the machine weighs on both sides of a ratio alike. The resampling starts from
// a fixed seed: the same runs give the same interval.
std::pair<double, double> ratioInterval(const QList<double>& program, const QList<double>& bare);

// Met when the whole interval is at or under the goal, missed when the whole interval is over it.
Verdict verdictFor(double low, double high, double goal);
QString verdictName(Verdict verdict);

// The runs of both sides, in pairs: at least one, as many on each side. Undecided with fewer
// than five pairs, whatever the interval.
RatioVerdict judge(const QList<double>& program, const QList<double>& bare, double goal);
