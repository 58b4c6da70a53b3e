/*
 * Registers each cellar data set under the names templates use: the cards, journal and header
 * under two names each, plus the one-row selection text and the drink-first cards. The drink-first
 * source reads its drinking days from the database and today's date from the cellar's clock,
 * through lambdas that capture the data by reference.
 */
#include "CellarReportSources.h"

#include "CellarData.h"
#include "DrinkingWindow.h"

CellarReportSources::CellarReportSources(CellarData& data, const QString& selection)
    : m_schede(data.Schede()), m_giornale(data.giornale()), m_intestazione(data.intestazione()),
      m_pronti(
          data.Schede(), [&data] { return DrinkingWindow::loadFromDays(data.DB()); },
          [&data] { return data.clock().now().date(); }),
      m_selezione({QStringLiteral("Testo")})
{
    // The selection's one row holds the caller's text, which may be empty.
    m_selezione.addRow({selection});
    m_sources.add(QStringLiteral("MainForm.Schede"), &m_schede);
    m_sources.add(QStringLiteral("MainForm.ds_schede"), &m_schede);
    m_sources.add(QStringLiteral("MainForm.giornale"), &m_giornale);
    m_sources.add(QStringLiteral("MainForm.ds_giornale"), &m_giornale);
    m_sources.add(QStringLiteral("MainForm.intestazione"), &m_intestazione);
    m_sources.add(QStringLiteral("MainForm.ds_Intestazione"), &m_intestazione);
    m_sources.add(QStringLiteral("MainForm.Selezione"), &m_selezione);
    m_sources.add(DrinkFirstReportSource::setName(), &m_pronti);
}
