#pragma once

#include "MemoryDataSet.h"
#include "StockTake.h"

// The open count as the rows of the delivered count sheet ("MainForm.Conteggio"), in position order:
// where the bottles stand, the card, the stock of the snapshot and the count entered so far (empty
// where nobody counted yet), so a sheet can be printed before counting and again to check.
class CountSheet
{
public:
    static QString setName() { return QStringLiteral("MainForm.Conteggio"); }
    static MemoryDataSet dataSet(const QVector<StockTake::Line>& lines);
};
