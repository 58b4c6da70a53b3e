/*
 * Measures printing bottle tags to PDF against printing the card list over the same number of
 * pages. makeCellar writes generated cards and copies the two delivered templates beside them.
 * print opens that cellar through CellarData and PrintCatalogue with fixed filter inputs, then
 * times the whole path from the translator load to the PDF write. runLabelsBench prints the list
 * and the tags from one cellar to learn pages per card. It then sizes a second cellar so that its
 * list fills as many pages as the tags did.
 */
#include "LabelsBench.h"

#include "BenchCards.h"
#include "CellarData.h"
#include "CellarSchema.h"
#include "Messenger.h"
#include "PrintCatalogue.h"
#include "ProgramDataDir.h"
#include "ReportExport.h"
#include "Translator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>

namespace {

// Keeps each warning so that a failed print can report it, and answers no to every question, so
// nothing waits for a user.
class SilentMessenger : public Messenger
{
public:
    void warning(const QString& text) override { messages << text; }
    bool question(const QString&) override { return false; }
    QStringList messages;
};

struct Run
{
    double ms = 0;
    int pages = 0;
};

// Aborts the whole run through qFatal when a template cannot be found or copied, since a print
// needs its layout file in the cellar folder.
void makeCellar(const QString& folder, int cards)
{
    QDir().mkpath(folder);
    writeBenchCards(folder + QLatin1Char('/') + CellarSchema::fileName(), cards);
    for (const char* name : {"lista.frf", "cartellini.frf"}) {
        const QString shipped = ProgramDataDir::file(QStringLiteral("templates/") + QLatin1String(name));
        if (shipped.isEmpty() || !QFile::copy(shipped, folder + QLatin1Char('/') + QLatin1String(name)))
            qFatal("the delivered template %s is not there", name);
    }
}

// Catalogue row item of the cellar in folder to PDF, as "sorvena-tool print --item" does it.
Run print(const QString& folder, int item, const QString& pdf)
{
    QElapsedTimer t;
    t.start();
    Translator translator;
    const QString english = ProgramDataDir::file(QStringLiteral("lang/english.lng"));
    // The load is skipped when the language file is missing, and the print still runs.
    if (!english.isEmpty())
        translator.load(english);
    SilentMessenger messages;
    CellarData data;
    data.setMessenger(&messages);
    data.setTranslator([&translator](const QString& text) { return translator.traduci(text); });
    data.connectTo(folder + QLatin1Char('/') + CellarSchema::fileName());
    data.openTables();
    FilterInputs& in = data.inputs();
    // Each filter input is a callable, and here each one returns an empty string, false or a null
    // QDate, so no window has to supply them.
    in.selGruppo = in.selproduttore = in.selfornitore = in.seltipologia = [] { return QString(); };
    in.incarta = [] { return false; };
    in.dadata = in.adata = [] { return QDate(); };
    PrintCatalogue prints(data);
    // One tag per card, so that the count of tags is the count of cards.
    prints.setLabelOptions({1, true});
    const PrintCatalogue::Entry entry = prints.openEntry(item);
    Run run;
    // The callback takes the page count from the prepared report and writes the PDF, so the
    // measured time includes the PDF write.
    const bool printed = prints.print(folder + QLatin1Char('/') + entry.tracciato, false, 1,
                                      [&](const PreparedReport& report) {
                                          run.pages = report.pages.size();
                                          ReportExport::writePdf(report, pdf);
                                      });
    prints.closeCatalogue();
    if (!printed)
        qFatal("print %d did not print: %s", item, qPrintable(messages.messages.join(QLatin1Char(' '))));
    run.ms = double(t.nsecsElapsed()) / 1e6;
    return run;
}

} // namespace

void runLabelsBench(std::ostream& out, int tags)
{
    QTemporaryDir dir;
    const QString tagFolder = dir.filePath(QStringLiteral("tags"));
    makeCellar(tagFolder, tags);
    // The card list's rows per page, from the same cards, then a cellar that fills as many pages.
    const Run probe = print(tagFolder, 1, dir.filePath(QStringLiteral("probe.pdf")));
    const Run labels = print(tagFolder, 7, dir.filePath(QStringLiteral("tags.pdf")));
    // With 1000 tags printing 250 pages and the probe list printing 20 pages, listCards =
    // round(1000 * 250 / 20) = 12500. Both max(1, …) guards keep the count at least one and keep
    // the division away from zero.
    const int listCards =
        std::max(1, int(std::lround(double(tags) * labels.pages / std::max(1, probe.pages))));
    const QString listFolder = dir.filePath(QStringLiteral("list"));
    makeCellar(listFolder, listCards);
    const Run list = print(listFolder, 1, dir.filePath(QStringLiteral("list.pdf")));
    // labels_ratio is milliseconds per tag page over milliseconds per list page. For example, 500
    // ms over 250 tag pages against 400 ms over 250 list pages prints 1.25.
    out << "labels_tags: " << tags << "\nlabels_ms: " << qRound(labels.ms)
        << "\nlabels_pages: " << labels.pages << "\nlabels_list_cards: " << listCards
        << "\nlabels_list_ms: " << qRound(list.ms) << "\nlabels_list_pages: " << list.pages
        << "\nlabels_ratio: "
        << QString::number((labels.ms / labels.pages) / (list.ms / std::max(1, list.pages)), 'f', 2)
               .toStdString()
        << std::endl;
}
