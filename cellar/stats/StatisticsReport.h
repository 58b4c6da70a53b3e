#pragma once

#include "MemoryDataSet.h"
#include "Statistics.h"

#include <functional>

// The statistics as the rows of the delivered statistics print ("MainForm.Statistiche"): the period,
// the group as the window shows it (a reason by its name in the cellar's language), and bottles and
// value out and in. The print sums the rows itself, so its totals are the journal's.
class StatisticsReport
{
public:
    static QString setName() { return QStringLiteral("MainForm.Statistiche"); }
    static MemoryDataSet dataSet(const QVector<Statistics::Line>& lines, Statistics::Split split,
                                 const std::function<QString(const QString&)>& traduci);
};
