#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>

// One row of the benchmark: the program's runs and the bare runs, run i of each made one after the
// other, and the ratio of their medians the program should stay at or under.
struct Figure
{
    QString name;
    QString unit;
    QList<double> program, bare;
    double goal = 1;
    QJsonArray stages; // per run, for the rows that time a send: when each of its stages ended
};

// Prints the table and writes every run, the medians, the interval and the verdict of each row
// to `jsonPath`.
void report(const QList<Figure>& figures, const QString& jsonPath);
