/*
 * Turns the lines of the open count into the rows of the count sheet, one row per line, in the
 * order they are given.
 */
#include "CountSheet.h"

MemoryDataSet CountSheet::dataSet(const QVector<StockTake::Line>& lines)
{
    MemoryDataSet set({QStringLiteral("Collocazione"), QStringLiteral("Codice"),
                       QStringLiteral("Descrizione"), QStringLiteral("Anno"), QStringLiteral("Giacenza"),
                       QStringLiteral("Contate")});
    for (const StockTake::Line& l : lines)
        set.addRow({l.position, l.code, l.description, l.vintage, l.snapshot,
                    l.isCounted ? QVariant(l.counted) : QVariant()});
    return set;
}
