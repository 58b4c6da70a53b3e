#pragma once

#include "ReportBand.h"
#include "ReportLabels.h"

#include <QList>
#include <QMargins>
#include <QSize>

// A page of a report template: paper, orientation and margins (tenths of a millimetre) and its bands in
// order. Each template page is laid out in turn and yields as many printed pages as its data needs.
struct ReportPage
{
    enum class Orientation { Portrait, Landscape };

    QSize paper = QSize(2100, 2970); // portrait width and height; A4 unless said otherwise
    Orientation orientation = Orientation::Portrait;
    QMargins margins = QMargins(100, 100, 100, 100);
    QList<ReportBand> bands;
    ReportLabels labels;

    // The page as printed: paper turned for landscape.
    QSize size() const;
    // The area inside the margins, in page coordinates.
    QRect printableArea() const;

    bool operator==(const ReportPage& o) const;
    bool operator!=(const ReportPage& o) const { return !(*this == o); }
};
