/*
 * Measures the card window over a generated cellar. runCardsBench fills a temporary cellar with
 * 100000 cards, opens it through CellarData, builds a TfrmSorvena on that data, and runs five
 * rounds. Each round times showing the form, a title click that sorts by Produttore, the same
 * ordered read done straight through SQLite, and the card table's own re-sort without the window.
 * Each figure printed to out is the median of its five rounds. The form and the timed table share
 * the one CellarData; the SQLite read shares only the file path.
 */
#include "CardsBench.h"

#include "CardGrid.h"
#include "CellarData.h"
#include "CellarSchema.h"
#include "TableWriter.h"
#include "TfrmSorvena.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <sqlite3.h>
#include <vector>

namespace {

const int cardCount = 100000;

// Takes v by value so sorting leaves the caller's vector alone. It returns the upper middle
// element, e.g. the third smallest of five. v must not be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Converts nanoseconds to fractional milliseconds, e.g. 2500000 ns gives 2.5.
double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Uses shorter lists than BenchCards, with the same fixed seed. The literal bounds 6 and 10 equal
// the array sizes, so resizing either list means changing its bounds too.
void fill(const QString& path)
{
    const char* const producers[] = {"Borgogno", "Pieropan", "Castellare",  "Bucci", "Ca' del Bosco",
                                     "Bisol",    "Planeta",  "Quintarelli", "Feudi", "Egon Müller"};
    const char* const grapes[] = {"Nebbiolo",   "Garganega",  "Sangiovese",
                                  "Verdicchio", "Chardonnay", "Riesling"};
    Database db;
    db.setFileName(path);
    db.open();
    QRandomGenerator g(20261217);
    TableWriter w(db, QStringLiteral("Schede"));
    db.transaction();
    for (int i = 0; i < cardCount; ++i) {
        w.setValue(QStringLiteral("Codice"), QString::number(8000000000000LL + i));
        w.setValue(QStringLiteral("Descrizione"), QString::fromUtf8(grapes[g.bounded(6)]) +
                                                      QStringLiteral(" Riserva ") + QString::number(i));
        w.setValue(QStringLiteral("Composizione"), QString::fromUtf8(grapes[g.bounded(6)]));
        w.setValue(QStringLiteral("Anno"), QString::number(1990 + g.bounded(35)));
        w.setValue(QStringLiteral("Produttore"), QString::fromUtf8(producers[g.bounded(10)]));
        w.setValue(QStringLiteral("Fornitore"), QString::fromUtf8(producers[g.bounded(10)]));
        w.setValue(QStringLiteral("Zona"), QStringLiteral("Langhe"));
        w.setValue(QStringLiteral("Quantita"), double(g.bounded(48)));
        w.setValue(QStringLiteral("Prezzo_Acq"), g.bounded(500, 9000) / 100.0);
        w.setValue(QStringLiteral("Ricarico"), 2.5);
        w.setValue(QStringLiteral("Scadenza"), QDate(2020, 1, 1).addDays(g.bounded(4000)));
        w.setValue(QStringLiteral("Degustazione"), QStringLiteral("Frutto rosso, spezie, tannino fine"));
        w.post();
    }
    db.commit();
}

// The same order read through the engine alone: every column of every row.
double sqlSortMs(const QString& path)
{
    sqlite3* db = nullptr;
    // The file is opened read-only and outside the timer. Only preparing and stepping through the
    // rows is counted.
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* st = nullptr;
    // Sorts by Produttore, then Descrizione, then rowid as the tie-break. This is the order the
    // loop later sets on the card table alone.
    sqlite3_prepare_v2(db, "SELECT rowid, * FROM Schede ORDER BY Produttore, Descrizione, rowid", -1, &st,
                       nullptr);
    qint64 sum = 0;
    // Every column of every row is fetched by type and folded into sum, so the engine has to
    // produce all values.
    while (sqlite3_step(st) == SQLITE_ROW) {
        const int n = sqlite3_column_count(st);
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER:
                sum += sqlite3_column_int64(st, i);
                break;
            case SQLITE_FLOAT:
                sum += qint64(sqlite3_column_double(st, i));
                break;
            case SQLITE_TEXT:
                // A text value adds its byte length, plus one when a pointer comes back.
                sum += sqlite3_column_bytes(st, i) + (sqlite3_column_text(st, i) ? 1 : 0);
                break;
            default:
                break;
            }
        }
    }
    sqlite3_finalize(st);
    // Taken after finalize but before close, so closing the file is not counted.
    const double ms = msSince(t);
    sqlite3_close(db);
    static volatile qint64 sink = 0; // keeps the reading from being optimised away
    sink = sink + sum;
    return ms;
}

} // namespace

int runCardsBench(int& argc, char** argv, std::ostream& out)
{
    // Must be set before QApplication is built. A platform already chosen in the environment is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // The working directory moves into the temporary folder, and the cellar takes
    // CellarSchema::fileName() there.
    QDir::setCurrent(dir.path());
    const QString path = dir.filePath(CellarSchema::fileName());
    CellarSchema::createDatabase(path);
    fill(path);

    CellarData data;
    data.connectTo(path);
    data.openTables();
    TfrmSorvena form(data);
    // Found by object name. The form must have a CardGrid child named schedeGrid, because grid is
    // used unchecked below.
    auto* grid = form.findChild<CardGrid*>(QStringLiteral("schedeGrid"));

    std::vector<double> open, sort, sql, alone;
    // Five rounds, so each median is the third smallest time.
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer t;
        t.start();
        // Covers show plus the pending events. From the second round on, this re-shows the form
        // after reject.
        form.show();
        QApplication::processEvents();
        open.push_back(msSince(t));

        // The switch to the list page happens before the timer restarts, so it is not counted in
        // the sort.
        form.actElencoExecute(); // the list page
        QApplication::processEvents();
        t.restart();
        form.schedeGridTitleBtnClick(QStringLiteral("Produttore"));
        // repaint paints synchronously, so drawing the re-sorted rows falls inside the measured
        // time.
        grid->viewport()->repaint();
        QApplication::processEvents();
        sort.push_back(msSince(t));
        // Run in each round right after the window's sort, so both sides are measured under
        // similar conditions.
        sql.push_back(sqlSortMs(path));

        // Clicking Descrizione and rejecting the form bring the next round back to the same
        // starting sort and a hidden form.
        form.schedeGridTitleBtnClick(QStringLiteral("Descrizione"));
        form.reject();
        QApplication::processEvents();

        // The card table's own re-sort, without the window, to tell where the time goes.
        t.restart();
        data.Schede().setSortTerms({QStringLiteral("[Produttore] ASC"), QStringLiteral("[Descrizione] ASC")});
        alone.push_back(msSince(t));
        // Restores the Descrizione-only order outside the timer, so the next round starts from the
        // same state.
        data.Schede().setSortTerms({QStringLiteral("[Descrizione] ASC")});
    }
    const double sortMs = median(sort), sqlMs = median(sql);
    out << "card_window_open_ms: " << median(open) << "\n";
    out << "title_sort_ms: " << sortMs << "\n";
    out << "title_sort_sql_ms: " << sqlMs << "\n";
    // Window time over the engine's time for the same order. It prints 0 when the engine time is
    // 0.
    out << "title_sort_ratio: " << (sqlMs > 0 ? sortMs / sqlMs : 0) << "\n";
    out << "title_sort_table_only_ms: " << median(alone) << std::endl;
    return 0;
}
