/*
 * Benchmarks spreadsheet export and import on generated cellars. runCsvBench builds a cellar of
 * cards cards and times CsvExporter, in wall and processor milliseconds. It imports that file back
 * into the same cellar through an ImportSession and exports again, counting changed rows plus
 * differing cells. It times the preview again at half size. Finally it imports the first file into
 * an empty cellar and times a bare SQLite insert of the same plan rows into another empty cellar.
 * previewMs, cellDifferences and bareInsertMs are the helpers. Each session must read the file and
 * make a plan before apply or plan() is used.
 */
#include "CsvBench.h"

#include "BenchCards.h"
#include "BuiltInFiles.h"
#include "CellarSchema.h"
#include "CsvExporter.h"
#include "CsvFormat.h"
#include "CsvReader.h"
#include "Database.h"
#include "ImportSession.h"
#include "Translator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <sqlite3.h>
#include <time.h>

namespace {

// Opens the cellar at path and hands it back on the heap, so callers can keep several cellars open
// at once.
std::unique_ptr<Database> openCellar(const QString& path)
{
    auto db = std::make_unique<Database>();
    db->setFileName(path);
    db->open();
    return db;
}

// Processor time of this process: on a machine shared with other work the elapsed time says more
// about the others than about the code.
qint64 cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Reading, recognising and matching the file against the cellar's cards, as before the preview shows.
qint64 previewMs(ImportSession& session, const QString& file, qint64* cpu = nullptr, qint64* readCpu = nullptr)
{
    QElapsedTimer t;
    t.start();
    const qint64 startCpu = cpuMs();
    if (!session.readFile(file) || !session.chooseFormat(CsvFormat::Kind::Auto))
        return -1;
    if (readCpu)
        *readCpu = cpuMs() - startCpu;
    if (!session.makePlan(CardMatcher::By::Auto))
        return -1;
    if (cpu)
        *cpu = cpuMs() - startCpu;
    return t.elapsed();
}

// Returns -1 if either file cannot be read. Otherwise it adds the difference in row counts to the
// number of unequal cells over the rows both files share, walking each row pair to the longer one.
// For example, three rows against two with one changed cell gives 2.
int cellDifferences(const QString& a, const QString& b)
{
    CsvReader reader;
    CsvTable x, y;
    if (!reader.readFile(a, x) || !reader.readFile(b, y))
        return -1;
    int differences = std::abs(x.rowCount() - y.rowCount());
    for (int r = 0; r < std::min(x.rowCount(), y.rowCount()); ++r)
        for (int c = 0; c < std::max(x.cellCount(r), y.cellCount(r)); ++c)
            differences += x.cell(r, c) != y.cell(r, c);
    return differences;
}

// The same card and journal rows the import writes, through one prepared insert each, nothing else.
qint64 bareInsertMs(const QString& path, const ImportPlan& plan)
{
    auto db = openCellar(path);
    sqlite3* h = db->engine();
    const TableDef& t = CsvFormat::cards();
    QStringList names, marks;
    for (int k = 1; k < t.fields.size(); ++k) {
        names << QLatin1Char('"') + t.fields[k].name + QLatin1Char('"');
        marks << QStringLiteral("?");
    }
    const QByteArray cardSql = QStringLiteral("INSERT INTO Schede (%1) VALUES (%2)")
                                   .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
                                   .toUtf8();
    const QByteArray moveSql =
        "INSERT INTO Giornale (Causale, Data, Codice, Descrizione, Anno, Quantita, Prezzo_acq, "
        "Prezzo_ven) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
    // The timer starts before the statements are prepared, so preparing is part of the bare
    // figure.
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt* card = nullptr;
    sqlite3_stmt* move = nullptr;
    sqlite3_prepare_v2(h, cardSql.constData(), -1, &card, nullptr);
    sqlite3_prepare_v2(h, moveSql.constData(), -1, &move, nullptr);
    // A null variant becomes NULL, Double binds as double, Int as a 64-bit integer, and anything
    // else as UTF-8 text. SQLITE_TRANSIENT makes SQLite copy the text because b dies at the end of
    // this branch.
    auto bind = [](sqlite3_stmt* s, int i, const QVariant& v) {
        if (v.isNull())
            sqlite3_bind_null(s, i);
        else if (v.metaType().id() == QMetaType::Double)
            sqlite3_bind_double(s, i, v.toDouble());
        else if (v.metaType().id() == QMetaType::Int)
            sqlite3_bind_int64(s, i, v.toInt());
        else {
            const QByteArray b = v.toString().toUtf8();
            sqlite3_bind_text(s, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        }
    };
    const int qty = t.indexOf(QStringLiteral("Quantita"));
    // BEGIN IMMEDIATE takes the write lock at once. All rows then go in under one transaction,
    // committed below.
    sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (const ImportPlan::Row& row : plan.rows()) {
        for (int k = 1; k < t.fields.size(); ++k)
            bind(card, k, row.values[k]);
        sqlite3_step(card);
        sqlite3_reset(card);
        const double q = row.values[qty].toDouble();
        // A journal row is written only for a card with a nonzero quantity. It takes its code,
        // description, year and two prices from fixed positions of the plan row, with a constant
        // date.
        if (q != 0.0) {
            bind(move, 1, QStringLiteral("C"));
            bind(move, 2, QStringLiteral("2026-01-01T00:00:00"));
            bind(move, 3, row.values[1]);
            bind(move, 4, row.values[2]);
            bind(move, 5, row.values[4]);
            bind(move, 6, q);
            bind(move, 7, row.values[15]);
            bind(move, 8, row.values[17]);
            sqlite3_step(move);
            sqlite3_reset(move);
        }
    }
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(card);
    sqlite3_finalize(move);
    return timer.elapsed();
}

} // namespace

void runCsvBench(std::ostream& out, int cards)
{
    Translator english;
    english.load(BuiltInFiles::languageFileFor(QLocale(QLocale::English)));
    // Lets each ImportSession translate its messages through the English language file.
    const auto traduci = [&english](const QString& key) { return english.traduci(key); };
    QTemporaryDir dir;
    // Each cellar lives in its own subfolder under the same file name. The subfolder is made
    // before the cellar is written.
    const QString cellar = dir.filePath(QStringLiteral("full/sorvena.mdb"));
    QDir(dir.path()).mkpath(QStringLiteral("full"));
    writeBenchCards(cellar, cards);
    auto db = openCellar(cellar);
    const QString first = dir.filePath(QStringLiteral("cards.csv"));
    const QString second = dir.filePath(QStringLiteral("cards-again.csv"));

    QElapsedTimer timer;
    timer.start();
    qint64 startCpu = cpuMs();
    CsvExporter(*db).exportCards(first);
    out << "csv_export_ms: " << timer.elapsed() << std::endl;
    out << "csv_export_cpu_ms: " << cpuMs() - startCpu << std::endl;

    // Export, import back (as with --yes), export again: nothing may change.
    qint64 preview = 0, previewCpu = 0, previewReadCpu = 0;
    {
        // Scoped so this session is gone before the half-size and new-card sessions start.
        ImportSession session(*db, traduci);
        preview = previewMs(session, first, &previewCpu, &previewReadCpu);
        const ImportPlan::Counts k = session.plan().counts();
        // Imports the export back into the cellar it came from, then exports again. Added, updated
        // and error rows should all be 0, and the two files should match cell for cell.
        session.apply(QDate::currentDate(), QDateTime::currentDateTime());
        CsvExporter(*db).exportCards(second);
        out << "csv_roundtrip_rows_changed: " << k.added + k.updated + k.errors << std::endl;
        out << "csv_roundtrip_differences: "
            << k.added + k.updated + k.errors + cellDifferences(first, second) << std::endl;
    }
    out << "csv_preview_ms: " << preview << std::endl;
    out << "csv_preview_cpu_ms: " << previewCpu << std::endl;
    // Where the preview's time goes: reading the file and the cards (side by side), then planning.
    out << "csv_preview_read_cpu_ms: " << previewReadCpu << std::endl;
    {
        // Half the rows against half the cards, for the growth.
        const QString halfCellar = dir.filePath(QStringLiteral("half/sorvena.mdb"));
        QDir(dir.path()).mkpath(QStringLiteral("half"));
        // Integer half, e.g. 100000 cards gives 50000.
        writeBenchCards(halfCellar, cards / 2);
        auto half = openCellar(halfCellar);
        const QString halfFile = dir.filePath(QStringLiteral("half.csv"));
        CsvExporter(*half).exportCards(halfFile);
        ImportSession session(*half, traduci);
        qint64 halfCpu = 0;
        // previewMs fills halfCpu within this statement, before the next line prints it.
        out << "csv_preview_half_ms: " << previewMs(session, halfFile, &halfCpu) << std::endl;
        out << "csv_preview_half_cpu_ms: " << halfCpu << std::endl;
    }

    // New cards: the whole file into an empty cellar, beside the bare insert of the same rows.
    {
        const QString empty = dir.filePath(QStringLiteral("new/sorvena.mdb"));
        const QString bare = dir.filePath(QStringLiteral("bare/sorvena.mdb"));
        QDir(dir.path()).mkpath(QStringLiteral("new"));
        QDir(dir.path()).mkpath(QStringLiteral("bare"));
        // Two separate empty cellars, so the import and the bare insert never see each other's
        // rows.
        CellarSchema::createDatabase(empty);
        CellarSchema::createDatabase(bare);
        auto target = openCellar(empty);
        ImportSession session(*target, traduci);
        // This untimed preview builds the plan that apply writes and that bareInsertMs reads back.
        previewMs(session, first);
        timer.restart();
        startCpu = cpuMs();
        session.apply(QDate::currentDate(), QDateTime::currentDateTime());
        const qint64 importMs = timer.elapsed();
        const qint64 importCpu = cpuMs() - startCpu;
        startCpu = cpuMs();
        // Reuses session.plan(), so the bare insert writes exactly the rows the import planned.
        const qint64 bareMs = bareInsertMs(bare, session.plan());
        const qint64 bareCpu = cpuMs() - startCpu;
        out << "csv_import_cpu_ms: " << importCpu << std::endl;
        out << "csv_bare_insert_cpu_ms: " << bareCpu << std::endl;
        // Bare time over import time: 1 would mean the import costs no more than the engine. It
        // prints 0 when the import took no measurable time.
        out << "csv_import_ratio_engine_cpu: " << (importCpu > 0 ? double(bareCpu) / double(importCpu) : 0.0)
            << std::endl;
        out << "csv_import_ms: " << importMs << std::endl;
        out << "csv_bare_insert_ms: " << bareMs << std::endl;
        out << "csv_import_ratio_engine: " << (importMs > 0 ? double(bareMs) / double(importMs) : 0.0)
            << std::endl;
    }
}
