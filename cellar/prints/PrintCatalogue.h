#pragma once

#include "PreparedReport.h"
#include "PrintSelection.h"
#include "Report.h"
#include "ReportEngine.h"

#include <QDate>
#include <QHash>
#include <QPair>
#include <QString>
#include <functional>

class CellarData;
class ReportDataSet;

// The cellar's prints: the report component (template held, title) and the print of a catalogue row
// through the selection window, or of the card sheet. Errors of the data layer and of loading a
// template are thrown to the caller's error handler; an error while preparing goes to the messenger,
// and in every case the filters and the filter mode are reset.
class PrintCatalogue
{
public:
    // One row of Stampe.
    struct Entry
    {
        int id = 0;
        QString stampa;
        QString tracciato;
        QString ordinamento;
        QString selezione;
    };
    using Preview = std::function<void(const PreparedReport&)>;

    explicit PrintCatalogue(CellarData& data);

    // The report component: the last template loaded, translated, and its title.
    const Report& report() const { return m_report; }
    Report& report() { return m_report; }
    const QString& title() const { return m_title; }
    // What the user calls the print whose template the component holds: its catalogue name in the
    // user's language, else the template's file name; empty before any print.
    const QString& printName() const { return m_printName; }

    // The whole print of catalogue row id, the selection window answering the questions.
    void StampeClick(int id, const QString& percorso, PrintSelection& selection, const Preview& preview);
    // Where a template the working folder lacks is taken from: the program's shipped templates (the
    // cellar program and sorvena-tool give their data folder's "templates").
    void setProgramTemplates(const QString& folder) { m_programTemplates = folder; }

    // Steps without a window, for scripted prints: opens the catalogue and finds row id (throws when
    // there is none); checks Ordinamento and returns the fixed order position (0 when the user picks).
    Entry openEntry(int id);
    int fixedOrder(const Entry& entry) const;
    // The wine list for guests (template "cartavini"): it proposes the wine-list cards that have bottles.
    static bool isWineList(const QString& templateFile);
    // What the selection window proposes the first time a print is chosen in a run.
    static PrintSelection::Choices defaultChoices(const Entry& entry);
    // The selection the filters will apply, in words, for the first page ("Selection: Group: Reds ·
    // Wine list only"); empty when the print takes every card or journal row.
    QString selectionText(bool journal) const;
    // Loads the template, translates it, sets the journal's filter (journal) or the card order and
    // filter (cards, order position counting from 1, 0 keeps the current order), prepares and hands
    // the pages to preview, then resets the filters. Returns false when preparing failed.
    bool print(const QString& templateFile, bool journal, int orderPosition, const Preview& preview);
    void closeCatalogue();

    // Sheets of labels: the label the first sheet starts at and whether each card prints one label
    // rather than one per bottle. When a question is set it is asked before a sheet of labels is
    // prepared, with the options of the last print to change; false leaves the print out.
    using LabelQuestion = std::function<bool(ReportEngine::LabelOptions&)>;
    void setLabelOptions(const ReportEngine::LabelOptions& options) { m_labelOptions = options; }
    void setLabelQuestion(LabelQuestion question) { m_askLabels = std::move(question); }
    static bool isLabelSheet(const Report& report);
    // Told of each page as it is laid out (see ReportEngine::setPageReady): a preview shows the first
    // pages while the rest are prepared; false from it stops the print, with no message and nothing
    // handed to the preview.
    void setPageReady(ReportEngine::PageReady ready) { m_pageReady = std::move(ready); }
    // The barcodes of the last print that printed as placeholders, for a scripted print to report.
    const QVector<BarcodeProblem>& barcodeProblems() const { return m_problems; }

    // The card sheet: "scheda.frf" from the working folder, else from the program's data folder.
    void printCardSheet(const QString& percorso, const QString& programTemplate, const Preview& preview);

    // The journal's first and last days, in stored order; invalid dates for an empty journal.
    QPair<QDate, QDate> journalRange();

    // The template of a catalogue row: the working folder's own copy, else the program's shipped one.
    QString templatePath(const QString& percorso, const QString& tracciato) const;
    // A print fed by rows of its own (setName) beside the cellar's sets: the statistics, the count sheet.
    bool printRows(const QString& templateFile, const QString& setName, ReportDataSet& rows,
                   const QString& selection, const Preview& preview);

private:
    void load(const QString& file);
    bool prepareAndShow(const Preview& preview, const QString& selection = QString(),
                        const QString& setName = QString(), ReportDataSet* rows = nullptr);

    CellarData& m_data;
    QHash<int, PrintSelection::Choices> m_choices; // by catalogue row, for the rest of the run
    Report m_report;
    QString m_title = QStringLiteral("[STAMPE]");
    QString m_printName;
    QString m_entryName; // the catalogue name of the print under way
    QString m_programTemplates;
    ReportEngine::LabelOptions m_labelOptions;
    LabelQuestion m_askLabels;
    ReportEngine::PageReady m_pageReady;
    QVector<BarcodeProblem> m_problems;
};
