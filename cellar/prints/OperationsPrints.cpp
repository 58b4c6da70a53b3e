/*
 * Runs the two operations prints fed by rows built in memory rather than by the card or journal
 * sets. One is the statistics computed from the database for a span of days; the other is the
 * lines of the open stock-take. Both hand their rows to PrintCatalogue::printRows under their own
 * set name, and daysText builds the statistics' selection line.
 */
#include "OperationsPrints.h"

#include "CellarData.h"
#include "CountSheet.h"
#include "DisplayFormat.h"
#include "Messenger.h"
#include "StatisticsReport.h"
#include "StockTake.h"

#include <QLocale>

QString OperationsPrints::daysText(CellarData& data, const QDate& from, const QDate& to)
{
    const QLocale locale;
    QStringList parts;
    // Each end appears only when valid: a from day of 1 March with no to day gives only the
    // DA_DATA part after the REP_SELEZIONE prefix.
    if (from.isValid())
        parts << data.traduci(QStringLiteral("[DA_DATA]")) + QLatin1Char(' ') +
                     locale.toString(from, DisplayFormat::shortDateFormat(locale));
    if (to.isValid())
        parts << data.traduci(QStringLiteral("[A_DATA]")) + QLatin1Char(' ') +
                     locale.toString(to, DisplayFormat::shortDateFormat(locale));
    // With both ends open the line is empty, so the first page shows no selection.
    if (parts.isEmpty())
        return QString();
    return data.traduci(QStringLiteral("[REP_SELEZIONE]")) + QLatin1Char(' ') +
           parts.join(QStringLiteral(" · "));
}

bool OperationsPrints::statistics(PrintCatalogue& prints, CellarData& data, const QString& templateFile,
                                  const QDate& from, const QDate& to, const PrintCatalogue::Preview& preview,
                                  Statistics::Period period, Statistics::Split split)
{
    MemoryDataSet rows =
        StatisticsReport::dataSet(Statistics::compute(data.DB(), from, to, period, split), split,
                                  [&data](const QString& t) { return data.traduci(t); });
    return prints.printRows(templateFile, StatisticsReport::setName(), rows, daysText(data, from, to),
                            preview);
}

bool OperationsPrints::countSheet(PrintCatalogue& prints, CellarData& data, const QString& templateFile,
                                  const PrintCatalogue::Preview& preview)
{
    const qint64 take = StockTake::openCount(data.DB());
    // A zero count id means no count is open: the warning is shown only when a messenger exists,
    // and nothing is printed.
    if (!take) {
        if (Messenger* m = data.messenger())
            m->warning(data.traduci(QStringLiteral("[INV_NESSUNA_APERTA]")));
        return false;
    }
    MemoryDataSet rows = CountSheet::dataSet(StockTake::lines(data.DB(), take));
    return prints.printRows(templateFile, CountSheet::setName(), rows, QString(), preview);
}
