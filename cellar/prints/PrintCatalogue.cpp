/*
 * Drives the cellar's catalogue prints from a row of Stampe, through template loading and
 * filtering, to the preview. StampeClick reads the row and picks the selection page from
 * Selezione. It hands count and statistics prints to OperationsPrints; for every other print it
 * fills the order list from Indici, applies the stored or default choices and calls print. print
 * and printRows both go through load, which sets m_report and m_printName, and then
 * prepareAndShow. prepareAndShow asks the label question, holds data changes and runs ReportEngine
 * over the cellar's sources. Guard objects reset the filters and the filter mode however print
 * ends.
 */
#include "PrintCatalogue.h"

#include "CellarData.h"
#include "CellarReportSources.h"
#include "Messenger.h"
#include "OperationsPrints.h"
#include "PrintSelection.h"

#include "DataSetError.h"
#include "DisplayFormat.h"
#include "ReportCancelled.h"
#include "ReportEngine.h"
#include "ReportError.h"
#include "ReportTemplate.h"
#include "SortTerms.h"

#include <QDir>
#include <QFileInfo>

PrintCatalogue::PrintCatalogue(CellarData& data) : m_data(data) {}

PrintCatalogue::Entry PrintCatalogue::openEntry(int id)
{
    DataSet& indici = m_data.indici();
    DataSet& stampe = m_data.stampe();
    // Both sets are closed before their sort terms change, so the reopen applies them: Indici by
    // ID, Stampe by Ordine.
    indici.close();
    stampe.close();
    indici.setSortTerms({QStringLiteral("[ID] ASC")});
    stampe.setSortTerms({QStringLiteral("[Ordine] ASC")});
    indici.open();
    stampe.open();
    if (!stampe.locate(QStringLiteral("ID"), id))
        throw DataSetError(QStringLiteral("The print catalogue has no print number %1.").arg(id));
    Entry e;
    e.id = id;
    e.stampa = stampe.asString(QStringLiteral("Stampa"));
    e.tracciato = stampe.asString(QStringLiteral("Tracciato"));
    // Trimmed so that stray spaces around "*", "G" or a number do not fail fixedOrder or the
    // comparisons in StampeClick.
    e.ordinamento = stampe.asString(QStringLiteral("Ordinamento")).trimmed();
    e.selezione = stampe.asString(QStringLiteral("Selezione")).trimmed();
    return e;
}

int PrintCatalogue::fixedOrder(const Entry& entry) const
{
    // "*" (the user picks) and "G" give 0; a number such as "3" is returned as the fixed order
    // position.
    if (entry.ordinamento == QLatin1String("*") || entry.ordinamento == QLatin1String("G"))
        return 0;
    bool ok = false;
    const int n = entry.ordinamento.toInt(&ok);
    // Anything else, an empty Ordinamento included, is an error in the catalogue and is thrown to
    // the caller.
    if (!ok)
        throw DataSetError(
            QStringLiteral("The print \"%1\" (number %2 of the print catalogue) has the order \"%3\": "
                           "it must be \"*\", \"G\" or a whole number.")
                .arg(entry.stampa)
                .arg(entry.id)
                .arg(entry.ordinamento));
    return n;
}

bool PrintCatalogue::isWineList(const QString& templateFile)
{
    // completeBaseName drops the folder and the last suffix, so "Templates/CartaVini.frf" matches.
    return QFileInfo(templateFile)
               .completeBaseName()
               .compare(QLatin1String("cartavini"), Qt::CaseInsensitive) == 0;
}

PrintSelection::Choices PrintCatalogue::defaultChoices(const Entry& entry)
{
    PrintSelection::Choices c;
    if (isWineList(entry.tracciato)) {
        // Guests are shown what can be poured.
        c.soloCarta = true;
        c.conVuoti = false;
    }
    return c;
}

QString PrintCatalogue::selectionText(bool journal) const
{
    const FilterInputs& in = m_data.inputs();
    auto tr = [this](const char* key) { return m_data.traduci(QLatin1String(key)); };
    QStringList parts;
    if (journal) {
        const QLocale locale;
        const struct
        {
            const std::function<QDate()>& box;
            const char* label;
        } dates[] = {{in.dadata, "[DA_DATA]"}, {in.adata, "[A_DATA]"}};
        for (const auto& d : dates) {
            const QDate day = d.box ? d.box() : QDate();
            if (day.isValid())
                parts << tr(d.label) + QLatin1Char(' ') +
                             locale.toString(day, DisplayFormat::shortDateFormat(locale));
        }
    } else {
        const struct
        {
            const std::function<QString()>& list;
            const char* label;
        } lists[] = {{in.selGruppo, "[GRUPPO]"},
                     {in.selproduttore, "[PRODUTTORE]"},
                     {in.selfornitore, "[FORNITORE]"},
                     {in.seltipologia, "[TIPOLOGIA]"}};
        for (const auto& l : lists) {
            const QString value = l.list ? l.list() : QString();
            if (!value.isEmpty())
                parts << tr(l.label) + QStringLiteral(": ") + value;
        }
        // An unset callback adds nothing: the wine-list part needs incarta set and true, the
        // no-empties part needs convuoti set and false.
        if (in.incarta && in.incarta())
            parts << tr("[SOLO_CARTA]");
        if (in.convuoti && !in.convuoti())
            parts << tr("[REP_SENZA_VUOTI]");
    }
    if (parts.isEmpty())
        return QString();
    return tr("[REP_SELEZIONE]") + QLatin1Char(' ') + parts.join(QStringLiteral(" · "));
}

void PrintCatalogue::closeCatalogue()
{
    m_data.indici().close();
    m_data.stampe().close();
}

QPair<QDate, QDate> PrintCatalogue::journalRange()
{
    DataSet& giornale = m_data.giornale();
    // An empty journal gives two invalid dates, which leave both ends of the selection open.
    if (giornale.recordCount() == 0)
        return {};
    // Reading last before first leaves the journal's cursor on its first row.
    giornale.last();
    const QDate last = giornale.asDateTime(QStringLiteral("Data")).date();
    giornale.first();
    const QDate first = giornale.asDateTime(QStringLiteral("Data")).date();
    return {first, last};
}

void PrintCatalogue::StampeClick(int id, const QString& percorso, PrintSelection& selection,
                                 const Preview& preview)
{
    const Entry entry = openEntry(id);
    // The guard clears m_entryName on every way out, throws included, so a later print with no
    // catalogue row is named by its file name.
    struct Named
    {
        QString& name;
        ~Named() { name.clear(); }
    } named{m_entryName};
    m_entryName = m_data.traduci(entry.stampa);
    // Journal prints propose the whole journal, from its first to its last day.
    if (entry.selezione == QLatin1String("G")) {
        selection.showPage(PrintSelection::Page::Journal);
        const QPair<QDate, QDate> range = journalRange();
        selection.setDates(range.first, range.second);
    } else if (entry.selezione == QLatin1String("C")) {
        selection.showPage(PrintSelection::Page::Cards);
        selection.setDates(QDate(), QDate());
    } else if (entry.selezione == QLatin1String(OperationsPrints::countKind)) {
        // The open count's sheet asks nothing.
        OperationsPrints::countSheet(*this, m_data, templatePath(percorso, entry.tracciato), preview);
        closeCatalogue();
        return;
    } else if (entry.selezione == QLatin1String(OperationsPrints::statisticsKind)) {
        // The statistics ask only for their days, as the journal print does.
        selection.showPage(PrintSelection::Page::Journal);
        const QPair<QDate, QDate> range = journalRange();
        selection.setDates(range.first, range.second);
        // The order list does not apply to statistics, so it is locked.
        selection.setOrderEnabled(false);
        if (selection.execSelection()) {
            const FilterInputs& in = m_data.inputs();
            // The days are read from the filter inputs; an unset input leaves that end open.
            OperationsPrints::statistics(*this, m_data, templatePath(percorso, entry.tracciato),
                                         in.dadata ? in.dadata() : QDate(), in.adata ? in.adata() : QDate(),
                                         preview);
        }
        // The catalogue is closed on these early returns too, as at the end of the click.
        closeCatalogue();
        return;
    }
    QStringList entries;
    DataSet& indici = m_data.indici();
    // Translated index names in ID order, so list index n is the (n+1)th row of Indici.
    for (indici.first(); !indici.eof(); indici.next())
        entries << m_data.traduci(indici.asString(QStringLiteral("Indice")));
    selection.setOrderEntries(entries);
    selection.selectOrder(0);
    // Called before any branch, so a bad Ordinamento throws before the window opens.
    const int fixed = fixedOrder(entry);
    if (entry.ordinamento == QLatin1String("*")) {
        selection.setOrderEnabled(true);
    } else if (entry.ordinamento == QLatin1String("G")) {
        selection.setOrderEnabled(false);
    } else {
        // A fixed order of 3 selects list index 2 and locks the list.
        selection.selectOrder(fixed - 1);
        selection.setOrderEnabled(false);
    }
    // Each print comes back with what was chosen for it, never with another print's choice.
    const PrintSelection::Choices choices = m_choices.value(entry.id, defaultChoices(entry));
    selection.setChoices(choices);
    if (entry.ordinamento == QLatin1String("*"))
        selection.selectOrder(choices.order - 1);
    const bool confirmed = selection.execSelection();
    // Stored even when the window is cancelled, so the next opening shows what was last set.
    m_choices.insert(entry.id, selection.choices());
    if (confirmed) {
        const bool journal = selection.page() == PrintSelection::Page::Journal;
        // Journal prints pass 0, since the card order does not apply to them.
        print(templatePath(percorso, entry.tracciato), journal, journal ? 0 : selection.orderPosition(),
              preview);
    }
    closeCatalogue();
}

QString PrintCatalogue::templatePath(const QString& percorso, const QString& tracciato) const
{
    // The working folder's own template wins; a cellar without one prints with the shipped one. The
    // engine adds ".frf" to a name without it.
    const auto found = [](const QString& f) {
        return QFileInfo::exists(f) ||
               (!f.endsWith(QLatin1String(".frf"), Qt::CaseInsensitive) && QFileInfo::exists(f + QStringLiteral(".frf")));
    };
    const QString file = percorso + tracciato;
    const QString shipped = QDir(m_programTemplates).filePath(tracciato);
    // The shipped template is used only when the working folder lacks the file and the shipped one
    // exists; otherwise the working-folder path comes back, whether or not it exists.
    if (!found(file) && !m_programTemplates.isEmpty() && found(shipped))
        return shipped;
    return file;
}

bool PrintCatalogue::printRows(const QString& templateFile, const QString& setName, ReportDataSet& rows,
                               const QString& selection, const Preview& preview)
{
    load(templateFile);
    return prepareAndShow(preview, selection, setName, &rows);
}

void PrintCatalogue::load(const QString& file)
{
    m_title = m_data.traduci(m_title);
    Report loaded = ReportTemplate::load(file);
    loaded.translate([this](const QString& text) { return m_data.traduci(text); });
    // A template with no title of its own takes the component's translated title.
    if (loaded.title.isEmpty())
        loaded.title = m_title;
    m_report = loaded;
    // A print started from the catalogue is named by its catalogue entry; any other is named by
    // the template's file name.
    m_printName = m_entryName.isEmpty() ? QFileInfo(file).fileName() : m_entryName;
}

bool PrintCatalogue::print(const QString& templateFile, bool journal, int orderPosition,
                           const Preview& preview)
{
    load(templateFile);
    DataSet& schede = m_data.Schede();
    DataSet& giornale = m_data.giornale();
    struct Reset
    {
        CellarData& data;
        // Runs on every exit after load, throws included; its own exceptions are swallowed, since
        // a destructor throwing during unwinding would end the program.
        ~Reset()
        {
            try {
                data.giornale().setFiltered(false);
                data.setFilterMode(QLatin1Char(' '));
                data.Schede().setFiltered(false);
            } catch (...) {
            }
        }
    } reset{m_data};
    if (journal) {
        giornale.setFiltered(true);
    } else {
        DataSet& indici = m_data.indici();
        if (!indici.isOpen())
            indici.open();
        // An order text that matches no sort choice keeps the card table's current order.
        if (orderPosition > 0 && indici.locate(QStringLiteral("ID"), orderPosition))
            schede.setSortTerms(SortTerms::splitCommaText(indici.asString(QStringLiteral("Ordine"))));
        // Filter mode P is set before the cards are filtered, and the Reset guard puts back a
        // blank mode.
        m_data.setFilterMode(QLatin1Char('P'));
        schede.setFiltered(true);
    }
    return prepareAndShow(preview, selectionText(journal));
}

bool PrintCatalogue::isLabelSheet(const Report& report)
{
    for (const ReportPage& page : report.pages)
        if (page.labels.isSheet())
            return true;
    return false;
}

bool PrintCatalogue::prepareAndShow(const Preview& preview, const QString& selection, const QString& setName,
                                    ReportDataSet* rows)
{
    PreparedReport prepared;
    // Cleared first, so a print left out or failed reports no barcode problems from an earlier
    // one.
    m_problems.clear();
    // With no question set, the stored options are used as they stand; a false answer prints
    // nothing.
    if (m_askLabels && isLabelSheet(m_report) && !m_askLabels(m_labelOptions))
        return false;
    // The preview keeps the windows responsive while it waits for the pages: the cards stay as they
    // are until the print is laid out.
    struct Hold
    {
        CellarData& data;
        // Changes are held for the whole preparation and released on every exit; a failure to
        // release is swallowed in the destructor.
        explicit Hold(CellarData& d) : data(d) { data.holdChanges(true); }
        ~Hold()
        {
            try {
                data.holdChanges(false);
            } catch (...) {
            }
        }
    };
    try {
        const Hold hold(m_data);
        CellarReportSources sources(m_data, selection);
        // The caller's rows join the cellar's sets under setName, for prints such as statistics
        // and the count sheet.
        if (rows)
            sources.add(setName, rows);
        ReportEngine engine(m_report, sources.sources());
        engine.setLabelOptions(m_labelOptions);
        engine.setPageReady(m_pageReady);
        prepared = engine.prepare();
        m_problems = prepared.problems;
    } catch (const ReportCancelled&) {
        return false;
    } catch (const ReportError& e) {
        if (Messenger* m = m_data.messenger())
            m->warning(e.message());
        return false;
    }
    // Called after the hold is released, so the cards may change again while the preview is open.
    preview(prepared);
    return true;
}

void PrintCatalogue::printCardSheet(const QString& percorso, const QString& programTemplate,
                                    const Preview& preview)
{
    const QString local = percorso + QStringLiteral("scheda.frf");
    // The working folder's scheda.frf wins; with no program template its path is loaded even when
    // it does not exist.
    if (QFileInfo::exists(local) || programTemplate.isEmpty())
        load(local);
    else
        load(programTemplate);
    // Set after load, which would otherwise name the print by its file name.
    m_printName = m_data.traduci(QStringLiteral("[SCHEDA]"));
    prepareAndShow(preview);
}
