/*
 * Runs the "print" command: the options are parsed into Options and the cellar is opened, either
 * from the file in DIR or from a server. The data's filter inputs are then pointed at lambdas that
 * read Options, so the print code gets its filters the way the selection window would give them.
 * The template comes from a catalogue entry (--item) or from a file (--template), and it decides
 * whether this is a journal, statistics, count or ordinary print. One of three print paths then
 * hands the prepared report to a writer that saves it as PDF or text. Warnings the print would
 * show are collected and become the failure text; cellar errors are put into the user's words.
 */
#include "PrintCommand.h"

#include "BuiltInFiles.h"
#include "CellarData.h"
#include "CellarSchema.h"
#include "DataSetError.h"
#include "ProgramDataDir.h"
#include "Messenger.h"
#include "PrintCatalogue.h"
#include "CountSheet.h"
#include "OperationsPrints.h"
#include "StatisticsReport.h"
#include "ReportError.h"
#include "ReportExport.h"
#include "ReportTemplate.h"
#include "StorageErrorText.h"
#include "Translator.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <exception>
#include <optional>

namespace {

const char* const kUsage =
    "usage: sorvena-tool print DIR (--item ID | --template FILE) [--order N] [--group G] [--producer P]\n"
    "                          [--supplier S] [--type T] [--wine-list] [--include-empty]\n"
    "                          [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--start-label N] [--one-label]\n"
    "                          (--pdf OUT | --text OUT) [--server CONNECTION]\n";

// Everything the command line can give; parse fills it and printCommand reads it, including from
// inside the filter lambdas.
struct Options
{
    QString dir, templateFile, pdf, text, group, producer, supplier, type;
    QString server; // the cards from a server's cellar; DIR still gives the templates and language
    // Optional, so that "not given" can be told apart from an explicit 0.
    std::optional<int> item, order;
    bool wineList = false;
    bool includeEmpty = false; // cards without bottles on the wine list too
    std::optional<int> startLabel;
    bool oneLabel = false; // one label per card on a sheet that prints one per bottle
    QDate from, to;
    // Kept apart from the dates because a journal or statistics print fills only the dates that
    // were not given with the journal's range.
    bool fromGiven = false, toGiven = false;
};

// Collects the messages a print would show, to report them as the command's failure.
class CollectingMessenger : public Messenger
{
public:
    void warning(const QString& text) override { messages << text; }
    // Any question the print code would ask is answered no, since nobody is there to answer it.
    bool question(const QString&) override { return false; }
    QStringList messages;
};

// DIR must be the first argument, then options in any order: three flags without a value, and the
// rest each taking the next argument. Returns false with error set at the first problem.
bool parse(const QStringList& args, Options& o, QString& error)
{
    if (args.isEmpty()) {
        error = QStringLiteral("the cellar folder is missing");
        return false;
    }
    o.dir = args.first();
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        if (a == QLatin1String("--wine-list")) {
            o.wineList = true;
            continue;
        }
        if (a == QLatin1String("--include-empty")) {
            o.includeEmpty = true;
            continue;
        }
        if (a == QLatin1String("--one-label")) {
            o.oneLabel = true;
            continue;
        }
        // Checked before the value is taken, so an unknown option is reported as unknown rather
        // than as one missing its value.
        static const char* const valued[] = {"--item",     "--template", "--order", "--group",
                                             "--producer", "--supplier", "--type",  "--from",
                                             "--to",       "--pdf",      "--text",  "--server",
                                             "--start-label"};
        bool known = false;
        for (const char* v : valued)
            known = known || a == QLatin1String(v);
        if (!known) {
            error = QStringLiteral("unknown option %1").arg(a);
            return false;
        }
        // For example a trailing "--pdf" with nothing after it stops parsing here.
        if (i + 1 >= args.size()) {
            error = QStringLiteral("%1 needs a value").arg(a);
            return false;
        }
        const QString v = args[++i];
        // Accepts 0 and rejects negative numbers and text; only --start-label adds a lower bound
        // of 1.
        auto number = [&](std::optional<int>& into) {
            bool ok = false;
            const int n = v.toInt(&ok);
            if (!ok || n < 0) {
                error = QStringLiteral("%1 wants a whole number, not \"%2\"").arg(a, v);
                return false;
            }
            into = n;
            return true;
        };
        // given is set even for a bad date, since the error returned here ends parsing anyway.
        auto date = [&](QDate& into, bool& given) {
            into = QDate::fromString(v, Qt::ISODate);
            given = true;
            if (!into.isValid()) {
                error = QStringLiteral("%1 wants a date as YYYY-MM-DD, not \"%2\"").arg(a, v);
                return false;
            }
            return true;
        };
        bool ok = true;
        if (a == QLatin1String("--item"))
            ok = number(o.item);
        else if (a == QLatin1String("--order"))
            ok = number(o.order);
        else if (a == QLatin1String("--start-label"))
        {
            ok = number(o.startLabel);
            // "--start-label 0" passes the number check but is refused here.
            if (ok && *o.startLabel < 1) {
                error = QStringLiteral("--start-label counts the labels of a sheet from 1, not \"%1\"").arg(v);
                ok = false;
            }
        }
        else if (a == QLatin1String("--template"))
            o.templateFile = v;
        else if (a == QLatin1String("--group"))
            o.group = v;
        else if (a == QLatin1String("--producer"))
            o.producer = v;
        else if (a == QLatin1String("--supplier"))
            o.supplier = v;
        else if (a == QLatin1String("--type"))
            o.type = v;
        else if (a == QLatin1String("--from"))
            ok = date(o.from, o.fromGiven);
        else if (a == QLatin1String("--to"))
            ok = date(o.to, o.toGiven);
        else if (a == QLatin1String("--pdf"))
            o.pdf = v;
        else if (a == QLatin1String("--server"))
            o.server = v;
        else if (a == QLatin1String("--text"))
            o.text = v;
        if (!ok)
            return false;
    }
    // Exactly one of the two: with both or neither the two sides are equal and parsing fails.
    if (o.item.has_value() == !o.templateFile.isEmpty()) {
        error = QStringLiteral("give either --item or --template");
        return false;
    }
    // Likewise exactly one output, PDF or text.
    if (o.pdf.isEmpty() == o.text.isEmpty()) {
        error = QStringLiteral("give either --pdf or --text");
        return false;
    }
    return true;
}

// A template prints what its data bands walk: the journal, the statistics or the open count.
bool walks(const Report& report, const QString& set)
{
    // Only master data bands count, and only the last dot-separated part of their data set is
    // compared, ignoring case: "x.Giornale" matches "giornale".
    for (const ReportPage& p : report.pages)
        for (const ReportBand& b : p.bands)
            if (b.kind == ReportBand::Kind::MasterData &&
                b.dataSet.section(QLatin1Char('.'), -1).compare(set, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

} // namespace

// Returns 1 for usage errors and for every failure, 0 once the file is written.
int printCommand(const QStringList& args, std::ostream& out, std::ostream& err)
{
    Options o;
    QString error;
    if (!parse(args, o, error)) {
        err << "sorvena-tool: " << error.toStdString() << "\n" << kUsage;
        return 1;
    }
    const QDir dir(o.dir);
    const QString percorso = dir.absolutePath() + QLatin1Char('/');
    try {
        // Without a server the cellar file must be in DIR; with one, DIR only supplies the
        // templates and the language file.
        if (o.server.isEmpty() && !QFileInfo::exists(percorso + CellarSchema::fileName()))
            throw DataSetError(
                QStringLiteral("There is no cellar in %1").arg(QDir::toNativeSeparators(dir.path())));
        Translator translator;
        if (QFileInfo::exists(percorso + QStringLiteral("language.ini")))
            translator.load(percorso + QStringLiteral("language.ini"));
        // Declared before data, so it is destroyed after data, which keeps a pointer to it.
        CollectingMessenger messages;
        CellarData data;
        data.setMessenger(&messages);
        data.setTranslator([&translator](const QString& t) { return translator.traduci(t); });
        if (o.server.isEmpty())
            data.connectTo(percorso + CellarSchema::fileName());
        else
            data.connectToServer(o.server);
        data.openTables();
        // The lambdas capture by reference and are read when the print runs, so later changes to o
        // and wineListPrint (the wine-list check, the journal dates) are seen.
        FilterInputs& in = data.inputs();
        in.selGruppo = [&o] { return o.group; };
        in.selproduttore = [&o] { return o.producer; };
        in.selfornitore = [&o] { return o.supplier; };
        in.seltipologia = [&o] { return o.type; };
        in.incarta = [&o] { return o.wineList; };
        bool wineListPrint = false; // as the selection window proposes: the wines that have bottles
        // Empty cards are included unless this turns out to be a wine-list print; for a wine list
        // they are included only with --include-empty.
        in.convuoti = [&o, &wineListPrint] { return o.includeEmpty || !wineListPrint; };
        in.dadata = [&o] { return o.from; };
        in.adata = [&o] { return o.to; };

        PrintCatalogue prints(data);
        prints.setProgramTemplates(ProgramDataDir::file(QStringLiteral("templates")));
        QString templateFile;
        bool journal = false, statistics = false, count = false;
        int order = 0;
        if (o.item) {
            // An entry's selection "G" marks a journal print; the statistics and count kinds come
            // from OperationsPrints.
            const PrintCatalogue::Entry entry = prints.openEntry(*o.item);
            templateFile = prints.templatePath(percorso, entry.tracciato);
            journal = entry.selezione == QLatin1String("G");
            statistics = entry.selezione == QLatin1String(OperationsPrints::statisticsKind);
            count = entry.selezione == QLatin1String(OperationsPrints::countKind);
            order = prints.fixedOrder(entry);
            // "*" leaves the sort order open, and the first choice is used.
            if (entry.ordinamento == QLatin1String("*"))
                order = 1; // the selection window starts on the first sort choice
        } else {
            // A relative path that does not exist from the working folder is looked for inside the
            // cellar folder.
            templateFile = QFileInfo(o.templateFile).isRelative() && !QFileInfo::exists(o.templateFile)
                               ? percorso + o.templateFile
                               : o.templateFile;
            const Report report = ReportTemplate::load(templateFile);
            journal = walks(report, QStringLiteral("giornale"));
            statistics = walks(report, StatisticsReport::setName().section(QLatin1Char('.'), -1));
            count = walks(report, CountSheet::setName().section(QLatin1Char('.'), -1));
            data.indici().open();
        }
        // --order overrides the order taken from the catalogue entry.
        if (o.order)
            order = *o.order;
        // Judged by the template, so a wine list chosen by --item or --template is handled the
        // same way: it limits the cards to the list and drops empty ones.
        if (PrintCatalogue::isWineList(templateFile)) {
            wineListPrint = true;
            o.wineList = true;
        }
        // Only journal and statistics prints use a date range.
        if (journal || statistics) {
            // Like the selection window: the journal's first and last days unless given.
            const QPair<QDate, QDate> range = prints.journalRange();
            if (!o.fromGiven)
                o.from = range.first;
            if (!o.toGiven)
                o.to = range.second;
        }
        // Without --start-label printing starts at the sheet's first label.
        prints.setLabelOptions({o.startLabel.value_or(1), o.oneLabel});
        int pages = 0;
        // Counts the pages of each report it writes; the last one written gives the number
        // printed.
        const PrintCatalogue::Preview write = [&](const PreparedReport& report) {
            pages = report.pages.size();
            if (!o.pdf.isEmpty())
                ReportExport::writePdf(report, o.pdf);
            else
                ReportExport::writeText(report, o.text);
        };
        // Statistics win over count, and count over the general print, which also covers the
        // journal through its flag.
        const bool printed =
            statistics ? OperationsPrints::statistics(prints, data, templateFile, o.from, o.to, write)
            : count    ? OperationsPrints::countSheet(prints, data, templateFile, write)
                       : prints.print(templateFile, journal, order, write);
        // Closed before the result is checked, so a failed print closes it too.
        prints.closeCatalogue();
        // The failure text is the joined warnings collected during the print; it is empty if none
        // were shown.
        if (!printed)
            throw ReportError(messages.messages.join(QLatin1Char('\n')));
        // A barcode that could not be made printed as a placeholder: say which, without failing the print.
        for (const BarcodeProblem& p : prints.barcodeProblems())
            err << "sorvena-tool: page " << p.page << ", barcode " << p.object.toStdString() << ": \""
                << p.value.left(40).toStdString() << "\" cannot be printed, "
                << BarcodeSymbol::problemText(p.problem).toStdString() << "\n";
        // Reports the number of pages, with "page" for exactly one.
        out << "Printed " << pages << (pages == 1 ? " page" : " pages") << " to "
            << QDir::toNativeSeparators(o.pdf.isEmpty() ? o.text : o.pdf).toStdString() << "\n";
    } catch (const ReportError& e) {
        err << "sorvena-tool: " << e.message().toStdString() << "\n";
        return 1;
    } catch (const DataSetError& e) {
        // The cellar's failures in the user's words, from the folder's language or the built-in one.
        Translator words;
        // The folder's language file is used if it loads; if loading throws, the built-in file for
        // the system locale is used instead.
        try {
            words.load(percorso + QStringLiteral("language.ini"));
        } catch (...) {
            words.setLines(Translator::readLines(BuiltInFiles::languageFileFor(QLocale())));
        }
        err << "sorvena-tool: "
            << StorageErrorText::text(percorso + CellarSchema::fileName(), e.message(),
                                      [&words](const QString& t) { return words.traduci(t); })
                   .toStdString()
            << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << "sorvena-tool: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
