/*
 * Exports every card to a CSV file through CsvExporter, with a progress window the user can stop,
 * and opens the spreadsheet import dialog for wines. Both are refused while the card table
 * (Schede) is being edited. The file name comes from the grid's saveFileName seam, and every
 * result reaches the user through the warn callback, with texts translated by the cellar data.
 */
#include "CardExchange.h"

#include "CardGrid.h"
#include "CellarData.h"
#include "CsvExporter.h"
#include "CsvImportDialog.h"
#include "DataSetError.h"
#include "ProgressWindow.h"
#include "WindowSizeKeeper.h"

#include <QDir>
#include <QFileInfo>

CardExchange::CardExchange(CellarData& data, CardGrid* grid, QWidget* window,
                           std::function<void(const QString&)> warn, std::function<QString()> formIni)
    : m_data(data), m_grid(grid), m_window(window), m_warn(std::move(warn)), m_formIni(std::move(formIni))
{
}

QString CardExchange::traduci(const QString& key) const
{
    return m_data.traduci(key);
}

void CardExchange::exportAllCards()
{
    // A missing file-name seam or a card still being edited ends the export silently, before any
    // dialog is shown.
    if (!m_grid->saveFileName || m_data.Schede().isEditing())
        return;
    QString path = m_grid->saveFileName(m_window, traduci(QStringLiteral("[CSV_ESPORTA_TITOLO]")),
                                        QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    // A name without a suffix gets ".csv", so "cards" becomes "cards.csv", while "cards.txt" is
    // kept as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    try {
        ProgressWindow progress(traduci(QStringLiteral("[PROGRESS_EXPORT]")),
                                traduci(QStringLiteral("[PROGRESS_STOP]")), m_window);
        CsvExporter exporter(m_data.DB());
        exporter.setProgress(&progress);
        exporter.exportCards(path);
        m_warn(traduci(exporter.cancelled() ? QStringLiteral("[MSG_ESPORTA_FERMATO]")
                                            : QStringLiteral("[MSG_ESPORTATO]")) +
               QLatin1Char('\n') + QDir::toNativeSeparators(path));
    } catch (const DataSetError& e) {
        // A DataSetError carries its own message; any other std::exception gives the generic error
        // text followed by the path.
        m_warn(e.message());
    } catch (const std::exception&) {
        m_warn(traduci(QStringLiteral("   [MSG_ESPORTA_ERRORE]   ")) + QLatin1Char('\n') + path);
    }
}

void CardExchange::importWines()
{
    if (m_data.Schede().isEditing())
        return;
    CsvImportDialog dialog(m_data, m_window);
    // The ini file is asked for at each import, so the dialog's size is kept in the working folder
    // that is current at that moment.
    WindowSizeKeeper::keep(&dialog, m_formIni(), QStringLiteral("IMPORTA_CSV"));
    dialog.exec();
}
