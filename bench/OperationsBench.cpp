/*
 * Times three operations on a generated cellar, each beside bare SQL doing the same work. The
 * three are the journal read for one card, a year's statistics by month and reason, and the
 * posting of a stock-take. writeJournal fills the journal and its notes straight through the
 * engine handle before any timing. The posting goes through CellarData on the cellar. The bare SQL
 * replays the same movements on a copy taken before the stock-take started, so both sides begin
 * from the same stock.
 */
#include "OperationsBench.h"

#include "BenchCards.h"
#include "CellarData.h"
#include "Database.h"
#include "JournalQuery.h"
#include "SideTables.h"
#include "Statistics.h"
#include "StockTake.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <sqlite3.h>
#include <vector>

namespace {

// Indexes 0 to 4 pick a reason. The trailing nullptr, reached when bounded(6) returns 5, leaves
// the note's reason null.
const char* const kReasons[] = {"venduto", "bevuto", "regalo", "rotto", "degustazione", nullptr};

// The journal written straight through the engine: the bench measures reading it, not writing it.
void writeJournal(Database& db, int cards, int rows)
{
    SideTables::ensure(db);
    sqlite3* h = db.engine();
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* row = nullptr;
    sqlite3_stmt* note = nullptr;
    // Each journal row copies Codice and Descrizione from the card with the bound ID, so an ID
    // that matches no card inserts no row.
    sqlite3_prepare_v2(
        h,
        "INSERT INTO Giornale (ID, Causale, Data, Codice, Descrizione, Quantita, Prezzo_acq, Prezzo_ven) "
        "SELECT ?, ?, ?, Codice, Descrizione, ?, ?, ? FROM Schede WHERE ID = ?",
        -1, &row, nullptr);
    sqlite3_prepare_v2(h, "INSERT INTO Giornale_note (ID_Giornale, ID_Scheda, Motivo) VALUES (?, ?, ?)", -1,
                       &note, nullptr);
    QRandomGenerator random(23);
    const QDate first(2023, 1, 1);
    for (int i = 1; i <= rows; ++i) {
        // The card is drawn from 1 to cards, matching the IDs the insert looks up.
        const int card = int(random.bounded(cards)) + 1;
        // About one row in four is a load with a quantity of 1 to 12. The rest are sales carrying
        // the negated amount.
        const bool load = random.bounded(4) == 0;
        const double quantity = double(random.bounded(1, 13)) * (load ? 1 : -1);
        // Dates spread evenly over three years. With 1,000,000 rows, row 500,000 lands 547 days
        // after 2023-01-01.
        const QByteArray day =
            first.addDays(qint64(i) * 3 * 365 / rows).toString(Qt::ISODate).toLatin1() + "T00:00:00";
        sqlite3_bind_int64(row, 1, i);
        sqlite3_bind_text(row, 2, load ? "C" : "S", 1, SQLITE_STATIC);
        sqlite3_bind_text(row, 3, day.constData(), int(day.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(row, 4, quantity);
        sqlite3_bind_double(row, 5, 12.5);
        sqlite3_bind_double(row, 6, 25);
        sqlite3_bind_int64(row, 7, card);
        sqlite3_step(row);
        // sqlite3_reset keeps the old bindings, so every parameter is bound again on the next
        // pass, including the null reason.
        sqlite3_reset(row);
        const char* reason = load ? nullptr : kReasons[random.bounded(6)];
        sqlite3_bind_int64(note, 1, i);
        sqlite3_bind_int64(note, 2, card);
        if (reason)
            sqlite3_bind_text(note, 3, reason, -1, SQLITE_STATIC);
        else
            sqlite3_bind_null(note, 3);
        sqlite3_step(note);
        sqlite3_reset(note);
    }
    sqlite3_finalize(row);
    sqlite3_finalize(note);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
}

// Runs f the given number of times and returns the middle time after sorting; for 15 runs that is
// the eighth fastest. runs must be at least 1, because times[times.size() / 2] is read.
template <typename F> double medianMs(int runs, F&& f)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

void runOperationsBench(std::ostream& out, int cards, int journalRows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sorvena.mdb"));
    writeBenchCards(path, cards);
    {
        Database db;
        db.setFileName(path);
        db.open();
        writeJournal(db, cards, journalRows);

        // The journal window opened on one card: its bounded read.
        QSqlQuery codes =
            db.exec(QStringLiteral("SELECT Codice FROM Schede WHERE ID IN (?, ?, ?)"), {1, cards / 2, cards});
        QStringList some;
        while (codes.next())
            some << codes.value(0).toString();
        int shown = 0;
        const double oneCard = medianMs(15, [&] {
            JournalQuery::Filter f;
            // Each run reads the next code in turn. The max guard keeps the modulo off zero when
            // no code came back, and value() then gives an empty code.
            f.code = some.value(shown++ % std::max<qsizetype>(1, some.size()));
            JournalQuery::read(db, f);
        });
        out << "operations_journal_one_card_ms: " << oneCard << " (goal <= 50)" << std::endl;

        // One year by month and reason, beside the bare aggregate over the same rows.
        const QDate from(2024, 1, 1), to(2024, 12, 31);
        const double stats = medianMs(5, [&] {
            Statistics::compute(db, from, to, Statistics::Period::Month, Statistics::Split::Reason);
        });
        const double bare = medianMs(5, [&] {
            QSqlQuery q = db.exec(
                QStringLiteral(
                    "SELECT substr(g.Data, 1, 7), n.Motivo, SUM(g.Quantita), SUM(g.Quantita * g.Prezzo_ven) "
                    "FROM Giornale g LEFT JOIN Giornale_note n ON n.ID_Giornale = g.ID WHERE g.Data >= ? "
                    "AND g.Data < ? GROUP BY 1, 2"),
                {QStringLiteral("2024-01-01T00:00:00"), QStringLiteral("2025-01-01T00:00:00")});
            // Stepping through every row makes the bare time include fetching, not only preparing
            // the query.
            while (q.next()) {
            }
        });
        out << "operations_stats_year_ms: " << stats << std::endl;
        out << "operations_stats_sql_ms: " << bare << std::endl;
        out << "operations_stats_ratio: " << (bare > 0 ? stats / bare : 0) << " (goal <= 1.5)" << std::endl;
        db.close();
    }

    // A stock-take of every card, a tenth counted one bottle short or over.
    const QString copy = dir.filePath(QStringLiteral("copy.mdb"));
    // The copy is taken before the stock-take starts, so it holds the stock that the posting
    // begins from.
    QFile::copy(path, copy);
    qint64 take = 0;
    {
        Database db;
        db.setFileName(path);
        db.open();
        take = StockTake::start(db, {}, QDateTime::currentDateTime());
        // Cards with IDs divisible by 10 and at least one bottle get a counted figure: IDs
        // divisible by 20 count one under, the others one over. With stock 5, ID 40 counts 4 and
        // ID 30 counts 6.
        db.exec(QStringLiteral(
                    "UPDATE Inventario_righe SET Contate = Giacenza + CASE WHEN ID_Scheda % 20 = 0 THEN -1 "
                    "ELSE 1 END WHERE ID_Inventario = ? AND ID_Scheda % 10 = 0 AND Giacenza >= 1"),
                {take});
        db.close();
    }
    CellarData data;
    data.connectTo(path);
    data.openTables();
    QElapsedTimer t;
    t.start();
    const StockTake::Posting posting = StockTake::post(data, take);
    const double postMs = double(t.nsecsElapsed()) / 1e6;
    data.disconnect();

    // The same movements, one transaction each, in bare SQL on the copy.
    Database db;
    db.setFileName(copy);
    db.open();
    QVector<QPair<qint64, double>> moves;
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT ID, Quantita FROM Schede WHERE ID % 10 = 0 AND Quantita >= 1"));
    while (q.next())
        moves << qMakePair(q.value(0).toLongLong(), q.value(0).toLongLong() % 20 == 0 ? -1.0 : 1.0);
    q.finish();
    t.restart();
    for (const auto& [card, change] : moves) {
        db.transaction();
        // The WHERE refuses a decrease below zero: with change -1, the row updates only when
        // Quantita is at least 1.
        db.exec(QStringLiteral(
                    "UPDATE Schede SET Quantita = Quantita + ? WHERE ID = ? AND (? >= 0 OR Quantita >= ?)"),
                {change, card, change, -change});
        // The new journal row's rowid becomes the note's ID_Giornale.
        const qint64 id =
            db.exec(QStringLiteral("INSERT INTO Giornale (Causale, Data, Codice, Descrizione, Quantita, "
                                   "Prezzo_acq, Prezzo_ven) SELECT ?, ?, Codice, Descrizione, ?, "
                                   "Prezzo_Acq, Prezzo_Ven FROM Schede WHERE ID = ?"),
                    {change > 0 ? QStringLiteral("C") : QStringLiteral("S"),
                     QStringLiteral("2026-01-01T00:00:00"), change, card})
                .lastInsertId()
                .toLongLong();
        db.exec(QStringLiteral(
                    "INSERT INTO Giornale_note (ID_Giornale, ID_Scheda, Motivo) VALUES (?, ?, 'rettifica')"),
                {id, card});
        db.commit();
    }
    const double sqlMs = double(t.nsecsElapsed()) / 1e6;
    out << "operations_stocktake_movements: " << posting.made << " (refused " << posting.refused.size() << ")"
        << std::endl;
    out << "operations_stocktake_post_ms: " << postMs << std::endl;
    out << "operations_stocktake_sql_ms: " << sqlMs << std::endl;
    // The ratio is posting time over the bare loop's time, and prints as 0 when the loop measured
    // no time.
    out << "operations_stocktake_ratio: " << (sqlMs > 0 ? postMs / sqlMs : 0) << " (goal <= 1.2)"
        << std::endl;
}
