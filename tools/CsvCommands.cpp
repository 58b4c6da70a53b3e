/*
 * Carries out the export-csv and import-csv commands. Both first take --server through
 * CellarPlace, then parse their own options, then open the cellar through openCellar, which turns
 * a DataSetError into a message. Export hands the open database to CsvExporter. Import runs an
 * ImportSession through reading, format choice and planning, prints a preview, asks for
 * confirmation and finally calls apply. Usage errors return 2, failures and a declined import
 * return 1, and success returns 0.
 */
#include "CsvCommands.h"

#include "BuiltInFiles.h"
#include "CellarPlace.h"
#include "CellarSchema.h"
#include "CsvExporter.h"
#include "DataSetError.h"
#include "Database.h"
#include "ImportSession.h"
#include "Translator.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <exception>
#include <string>

namespace {

const char* const kExportUsage = "usage: sorvena-tool export-csv DIR OUT [--journal] [--from YYYY-MM-DD] "
                                 "[--to YYYY-MM-DD] [--server CONNECTION]\n";
const char* const kImportUsage = "usage: sorvena-tool import-csv DIR FILE [--format "
                                 "auto|sorvena|cellartracker|vivino|mapped] [--map FILE]\n"
                                 "                               [--dry-run] [--yes] [--server CONNECTION]\n";

std::string s(const QString& text)
{
    return text.toStdString();
}

// The cellar's own language when it has one, English otherwise.
void loadLanguage(Translator& translator, const QDir& dir)
{
    // Any std::exception thrown while loading is swallowed, so a language file that fails to load
    // does not stop the command.
    try {
        const QString active = dir.filePath(QStringLiteral("language.ini"));
        translator.load(QFileInfo::exists(active) ? active
                                                  : BuiltInFiles::languageFileFor(QLocale(QLocale::English)));
    } catch (const std::exception&) {
    }
}

bool openCellar(Database& db, const CellarPlace& place, const QDir& dir, std::ostream& err)
{
    try {
        place.open(db, dir);
    } catch (const DataSetError& e) {
        err << "sorvena-tool: " << s(e.message()) << "\n";
        return false;
    }
    return true;
}

} // namespace

int exportCsvCommand(const QStringList& given, std::ostream& out, std::ostream& err)
{
    QStringList args = given;
    CellarPlace place;
    if (!place.take(args, err))
        return 2;
    if (args.size() < 2) {
        err << kExportUsage;
        return 2;
    }
    const QDir dir(args[0]);
    const QString target = args[1];
    bool journal = false;
    QDate from, to;
    // Options come after DIR and OUT, and a value-taking option consumes the next argument through
    // ++i. A trailing "--from" with no value fails the i + 1 check and so falls into the
    // unknown-option branch.
    for (int i = 2; i < args.size(); ++i) {
        const QString a = args[i];
        if (a == QLatin1String("--journal")) {
            journal = true;
        } else if ((a == QLatin1String("--from") || a == QLatin1String("--to")) && i + 1 < args.size()) {
            // Only the ISO form parses. An impossible day gives an invalid QDate and is refused
            // just like a malformed one.
            const QDate d = QDate::fromString(args[++i], Qt::ISODate);
            if (!d.isValid()) {
                err << "sorvena-tool: " << s(a) << " wants a day as YYYY-MM-DD, not \"" << s(args[i])
                    << "\"\n";
                return 2;
            }
            (a == QLatin1String("--from") ? from : to) = d;
        } else {
            err << "sorvena-tool: unknown option " << s(a) << "\n" << kExportUsage;
            return 2;
        }
    }
    // Date bounds apply only to the journal, so giving them with a card export is refused rather
    // than ignored.
    if (!journal && (from.isValid() || to.isValid())) {
        err << "sorvena-tool: --from and --to go with --journal\n";
        return 2;
    }
    Database db;
    if (!openCellar(db, place, dir, err))
        return 1;
    try {
        CsvExporter exporter(db);
        // Each exporter call returns the number of rows it wrote, and the message reports that
        // number.
        const int rows = journal ? exporter.exportJournal(target, from, to) : exporter.exportCards(target);
        out << "Wrote " << rows << (journal ? " journal rows" : " cards") << " to "
            << s(QDir::toNativeSeparators(target)) << "\n";
    } catch (const DataSetError& e) {
        err << "sorvena-tool: " << s(e.message()) << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << "sorvena-tool: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

int importCsvCommand(const QStringList& given, std::istream& in, std::ostream& out, std::ostream& err)
{
    QStringList args = given;
    CellarPlace place;
    if (!place.take(args, err))
        return 2;
    if (args.size() < 2) {
        err << kImportUsage;
        return 2;
    }
    const QDir dir(args[0]);
    const QString file = args[1];
    CsvFormat::Kind kind = CsvFormat::Kind::Auto;
    QString mapFile;
    bool dryRun = false, yes = false;
    for (int i = 2; i < args.size(); ++i) {
        const QString a = args[i];
        if (a == QLatin1String("--dry-run")) {
            dryRun = true;
        } else if (a == QLatin1String("--yes")) {
            yes = true;
        } else if (a == QLatin1String("--format") && i + 1 < args.size()) {
            bool ok = false;
            // kindFromName reports through ok whether the name was known. kind is overwritten
            // either way, but the command goes on only when ok is true.
            kind = CsvFormat::kindFromName(args[++i], &ok);
            if (!ok) {
                err << "sorvena-tool: unknown format \"" << s(args[i]) << "\"\n" << kImportUsage;
                return 2;
            }
        } else if (a == QLatin1String("--map") && i + 1 < args.size()) {
            mapFile = args[++i];
        } else {
            err << "sorvena-tool: unknown option " << s(a) << "\n" << kImportUsage;
            return 2;
        }
    }
    Translator translator;
    loadLanguage(translator, dir);
    // tr trims translations for the terminal lines below, while the session itself is given the
    // untrimmed translation.
    auto tr = [&translator](const QString& key) { return translator.traduci(key).trimmed(); };
    Database db;
    if (!openCellar(db, place, dir, err))
        return 1;
    ImportSession session(db, [&translator](const QString& key) { return translator.traduci(key); });
    // The three steps run in order and stop at the first false, which leaves the reason in
    // session.error(). A --map file replaces format choosing, so --format has no effect when both
    // are given.
    const bool formatted = session.readFile(file) &&
                           (mapFile.isEmpty() ? session.chooseFormat(kind) : session.readMapFile(mapFile)) &&
                           session.makePlan(CardMatcher::By::Auto);
    if (!formatted) {
        err << "sorvena-tool: " << s(session.error()) << "\n";
        return 1;
    }
    const CsvTable& table = session.table();
    // The separator is shown as the word TAB when it is a tab, and as its own character otherwise.
    out << s(tr(QStringLiteral("[CSV_FORMATO]"))) << ": " << s(tr(session.format()->nameKey())) << " ("
        << s(table.encoding) << ", "
        << (table.separator == QLatin1Char('\t') ? std::string("TAB")
                                                 : std::string(1, char(table.separator.unicode())))
        << ")\n";
    if (session.format()->kind() == CsvFormat::Kind::Mapped) {
        const TableDef& cards = CsvFormat::cards();
        const QVector<int>& sources = session.format()->sources();
        // For a mapped format, sources[c] is the CSV column that feeds card field c, or negative
        // when no column does; index 0 is skipped. For example, sources[3] == 1 prints the second
        // header name against field 3.
        for (int c = 1; c < sources.size(); ++c)
            if (sources[c] >= 0)
                out << "  " << s(table.header.value(sources[c])) << " -> " << s(cards.fields[c].name) << "\n";
    }
    if (!session.format()->holdsStock())
        out << s(tr(QStringLiteral("[CSV_NOTA_SENZA_BOTTIGLIE]"))) << "\n";
    // Only the rows the plan will not import, errors and skips, are listed one by one with their
    // line, reason and problems.
    for (const ImportPlan::Row& row : session.plan().rows()) {
        if (row.action != ImportPlan::Action::Error && row.action != ImportPlan::Action::Skip)
            continue;
        out << s(tr(QStringLiteral("[CSV_LOG_RIGA]")).arg(row.line)) << ": "
            << s(tr(ImportPlan::actionKey(row.action))) << " - " << s(session.reasonText(row));
        if (!row.problems.isEmpty())
            out << " (" << s(session.problemsText(row)) << ")";
        out << "\n";
    }
    out << s(session.summary()) << "\n";
    const ImportPlan::Counts counts = session.plan().counts();
    // A dry run ends here with status 0, after the whole preview and with nothing written.
    if (dryRun)
        return 0;
    // A plan that would add or update nothing ends with status 0 and asks nothing.
    if (counts.added + counts.updated == 0) {
        out << s(tr(QStringLiteral("[CSV_NIENTE]"))) << "\n";
        return 0;
    }
    // Without --yes, only "y", "Y" or "yes" confirms. An empty line, any other answer or end of
    // input cancels with status 1.
    if (!yes) {
        out << s(tr(QStringLiteral("[CSV_CONFERMA]")).arg(counts.added).arg(counts.updated)) << " [y/N] "
            << std::flush;
        std::string answer;
        if (!std::getline(in, answer) || (answer != "y" && answer != "Y" && answer != "yes")) {
            out << s(tr(QStringLiteral("[CSV_ANNULLATO]"))) << "\n";
            return 1;
        }
    }
    // Both the day and the moment of the import are read from the clock here, just before writing.
    if (!session.apply(QDate::currentDate(), QDateTime::currentDateTime())) {
        err << "sorvena-tool: " << s(session.error()) << "\n";
        return 1;
    }
    out << s(tr(QStringLiteral("[CSV_FATTO]"))
                 .arg(session.result().added)
                 .arg(session.result().updated)
                 .arg(session.result().movements))
        << "\n";
    out << s(tr(QStringLiteral("[CSV_LOG_SCRITTO]")).arg(QDir::toNativeSeparators(session.logFile())))
        << "\n";
    return 0;
}
