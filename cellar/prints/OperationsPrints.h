#pragma once

#include "PrintCatalogue.h"
#include "Statistics.h"

class CellarData;

// The delivered prints of the daily operations, fed by rows of their own: the statistics
// ("statistiche.frf", catalogue selection "S") and the open count's sheets in position order
// ("conteggio.frf", selection "I"). Shared by the print menu, the statistics and count windows and
// sorvena-tool print.
class OperationsPrints
{
public:
    static constexpr const char* statisticsKind = "S";
    static constexpr const char* countKind = "I";
    static QString statisticsTemplate() { return QStringLiteral("statistiche.frf"); }
    static QString countTemplate() { return QStringLiteral("conteggio.frf"); }

    // The days are inclusive; an invalid one leaves that end open.
    static bool statistics(PrintCatalogue& prints, CellarData& data, const QString& templateFile,
                           const QDate& from, const QDate& to, const PrintCatalogue::Preview& preview,
                           Statistics::Period period = Statistics::Period::Month,
                           Statistics::Split split = Statistics::Split::Reason);
    // False, with a message, when no count is open.
    static bool countSheet(PrintCatalogue& prints, CellarData& data, const QString& templateFile,
                           const PrintCatalogue::Preview& preview);
    // The selection line of the statistics print: its days.
    static QString daysText(CellarData& data, const QDate& from, const QDate& to);
};
