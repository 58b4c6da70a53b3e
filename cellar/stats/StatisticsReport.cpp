/*
 * Turns statistic lines into a six-column in-memory data set, one row per line. Each group is
 * named as the statistics table names it, the four figures stay numbers, and no totals row is
 * added.
 */
#include "StatisticsReport.h"

#include "StatisticsTable.h"

MemoryDataSet StatisticsReport::dataSet(const QVector<Statistics::Line>& lines, Statistics::Split split,
                                        const std::function<QString(const QString&)>& traduci)
{
    MemoryDataSet set({QStringLiteral("Periodo"), QStringLiteral("Gruppo"), QStringLiteral("Uscite"),
                       QStringLiteral("Valore_uscite"), QStringLiteral("Entrate"),
                       QStringLiteral("Valore_entrate")});
    const StatisticsTable names(lines, split, traduci);
    for (const Statistics::Line& l : lines)
        set.addRow({l.period, names.groupName(l.group), l.bottlesOut, l.valueOut, l.bottlesIn, l.valueIn});
    return set;
}
