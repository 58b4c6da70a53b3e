#pragma once

#include "ReportObject.h"

#include <QList>
#include <QString>

// A horizontal strip of a page holding objects. Where and how often a band is printed follows from its
// kind; its height (tenths of a millimetre) is the least it takes, stretched objects may make it taller.
//
// Data bands come in runs: group headers (outermost first), one master data band, group footers
// (innermost first, so the band list reads as the printed page does), then a master footer.
struct ReportBand
{
    enum class Kind {
        ReportTitle,   // once, at the top of the first page
        PageHeader,    // at the top of every page
        ColumnHeader,  // below the page header of every page
        GroupHeader,   // when the value of condition changes between rows
        MasterData,    // once per row of dataSet
        GroupFooter,   // after the last row of a group; aggregates cover the group's rows
        MasterFooter,  // after the last row; aggregates cover all of the rows
        PageFooter,    // at the foot of every page; aggregates cover the page's rows
        ReportSummary, // once, after everything else
    };

    Kind kind = Kind::MasterData;
    QString name;
    int height = 50;
    QString dataSet;        // master data: the named data set whose rows it prints
    QString condition;      // group header: the expression whose value makes the group
    QString printCondition; // any band: printed only when this expression is true (empty: always)
    QList<ReportObject> objects;

    bool operator==(const ReportBand& o) const;
    bool operator!=(const ReportBand& o) const { return !(*this == o); }
};
