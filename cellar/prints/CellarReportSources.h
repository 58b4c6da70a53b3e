#pragma once

#include "DataSetReportSource.h"
#include "DrinkFirstReportSource.h"
#include "MemoryDataSet.h"
#include "ReportDataSources.h"

class CellarData;

// The names by which templates reach the cellar's data: the main window's data sets and the data
// sources on them, "MainForm.Schede", "MainForm.giornale", "MainForm.intestazione", "MainForm.ds_schede"...
// "MainForm.Selezione", one row whose "Testo" says in words what the print was narrowed to, and
// "MainForm.Pronti", the cards of the print ready to drink today, "drink first", with both their days.
class CellarReportSources
{
public:
    explicit CellarReportSources(CellarData& data, const QString& selection = QString());
    const ReportDataSources& sources() const { return m_sources; }
    // A set of the print's own beside the cellar's.
    void add(const QString& name, ReportDataSet* set) { m_sources.add(name, set); }

private:
    DataSetReportSource m_schede;
    DataSetReportSource m_giornale;
    DataSetReportSource m_intestazione;
    DrinkFirstReportSource m_pronti;
    MemoryDataSet m_selezione;
    ReportDataSources m_sources;
};
