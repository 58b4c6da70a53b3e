/*
 * Measures the movement window and the journal clean-up window on a large generated cellar, each
 * beside the same work done in bare SQLite, after a series of crash trials. runMovementBench first
 * kills a helper process in the middle of its movements and prints what CrashTrials reports. It
 * then writes one cellar, copies the file for the raw side, and times opening the tables through
 * CellarData. The movement rounds pair a load through the window with rawMovement on the copy. The
 * clean-up compares the maintenance window's button with one DELETE on the copy.
 */
#include "MovementBench.h"

#include "CellarData.h"
#include "CellarSchema.h"
#include "CrashTrials.h"
#include "DateBox.h"
#include "Messenger.h"
#include "TManutenzioneForm.h"
#include "TableWriter.h"
#include "TfrmInOut.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <vector>

#ifndef MOVEMENT_CRASH_HELPER
// Without a build-time path, the helper is looked up next to the running program.
#define MOVEMENT_CRASH_HELPER ""
#endif

namespace {

constexpr int cardCount = 100000;
constexpr int journalCount = 1000000;
// journalCount / journalDays gives 1000 rows per day. The clean-up cut-off and the date of every
// journal row follow from this.
constexpr int journalDays = 1000;
const QDate firstDay(2023, 1, 1);

// Answers yes to every question, so any confirmation the windows ask for is accepted without a
// user.
class YesMessenger : public Messenger
{
public:
    void warning(const QString&) override {}
    bool question(const QString&) override { return true; }
};

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Takes the vector by value, so sorting leaves the caller's vector unchanged. For an even size it
// returns the upper middle: {1,2,3,4} gives 3. An empty vector gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Codes are thirteen-digit numbers from 8000000000000 upward. Card 42 gets 8000000000042, and the
// text order of codes matches the card order.
QString code(int card)
{
    return QString::number(8000000000000LL + card);
}

// Writes all the cards, then all the journal rows, in one transaction. The fixed seed makes every
// run produce the same cellar.
void makeCellar(const QString& path)
{
    CellarSchema::createDatabase(path);
    Database db;
    db.setFileName(path);
    db.open();
    QRandomGenerator g(20261217);
    db.transaction();
    {
        TableWriter w(db, QStringLiteral("Schede"));
        for (int i = 0; i < cardCount; ++i) {
            w.newRow();
            w.setValue(QStringLiteral("Codice"), code(i));
            w.setValue(QStringLiteral("Descrizione"),
                       QStringLiteral("Wine %1 Riserva").arg(g.bounded(cardCount)));
            w.setValue(QStringLiteral("Anno"), QString::number(1990 + g.bounded(35)));
            w.setValue(QStringLiteral("Produttore"), QStringLiteral("Producer %1").arg(g.bounded(500)));
            w.setValue(QStringLiteral("Fornitore"), QStringLiteral("Supplier %1").arg(g.bounded(50)));
            w.setValue(QStringLiteral("Gruppo"), QStringLiteral("Group %1").arg(g.bounded(10)));
            w.setValue(QStringLiteral("Quantita"), double(g.bounded(48)));
            w.setValue(QStringLiteral("Prezzo_Acq"), g.bounded(500, 9000) / 100.0);
            w.setValue(QStringLiteral("Ricarico"), 2.5);
            w.post();
        }
    }
    {
        // The journal grows in date order, a thousand rows a day.
        TableWriter w(db, QStringLiteral("Giornale"));
        const int perDay = journalCount / journalDays;
        for (int i = 0; i < journalCount; ++i) {
            const int card = g.bounded(cardCount);
            const bool load = g.bounded(2) == 0;
            w.newRow();
            w.setValue(QStringLiteral("Causale"), load ? QStringLiteral("C") : QStringLiteral("S"));
            // Row i falls on day i / 1000: rows 0 to 999 are on firstDay, and row 999999 is on day
            // 999.
            w.setValue(QStringLiteral("Data"), firstDay.addDays(i / perDay));
            w.setValue(QStringLiteral("Codice"), code(card));
            w.setValue(QStringLiteral("Descrizione"), QStringLiteral("Wine %1").arg(card));
            w.setValue(QStringLiteral("Quantita"), load ? 6.0 : -1.0);
            w.setValue(QStringLiteral("Prezzo_acq"), 10.0);
            w.setValue(QStringLiteral("Prezzo_ven"), 25.0);
            w.post();
        }
    }
    db.commit();
}

sqlite3* openRaw(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // DELETE journal mode with FULL sync makes each raw commit wait for the file to reach the
    // disk.
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    return db;
}

// The same journal row and card change as a movement, in one transaction, then every card read
// again in the list's order with the list's columns: what the window's list shows afterwards.
double rawMovement(sqlite3* db, int card, int round)
{
    QElapsedTimer t;
    t.start();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT INTO Giornale (Causale, Data, Codice, Descrizione, Anno, Quantita, Prezzo_acq, "
        "Prezzo_ven) VALUES ('C', ?, ?, 'Wine', '2020', 1, 10, 25)",
        -1, &st, nullptr);
    // The day moves on by one per round: round 3 writes 2026-01-04T00:00:00.
    const QByteArray day = QDate(2026, 1, 1).addDays(round).toString(Qt::ISODate).toUtf8() + "T00:00:00";
    const QByteArray c = code(card).toUtf8();
    sqlite3_bind_text(st, 1, day.constData(), int(day.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, c.constData(), int(c.size()), SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db,
                       "UPDATE Schede SET Quantita = Quantita + 1, Ultimo_carico = ?, Prezzo_Acq = 10, "
                       "Prezzo_Ven = 25 WHERE rowid = ?",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, day.constData(), int(day.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 2, card + 1); // cards were written in code order
    sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // The reread of every card is inside the timed work, just as the window's list is refilled
    // after a movement.
    sqlite3_prepare_v2(db,
                       "SELECT rowid, Descrizione, Anno, Produttore, Gradi, Codice, Fornitore, Gruppo, "
                       "Composizione, Tipologia, Collocazione, Quantita, Prezzo_Acq, Prezzo_Ven, Scorta, "
                       "Ultimo_carico, Scadenza FROM Schede ORDER BY Descrizione",
                       -1, &st, nullptr);
    qint64 n = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int i = 0; i < 17; ++i)
            n += sqlite3_column_type(st, i) == SQLITE_NULL ? 0 : 1;
    sqlite3_finalize(st);
    // n counts non-null cells. Adding one millisecond when it is zero makes the count feed the
    // returned value.
    return ms(t) + double(n == 0);
}

} // namespace

void runMovementBench(std::ostream& out, int kills)
{
    QString helper = QStringLiteral(MOVEMENT_CRASH_HELPER);
    if (helper.isEmpty() || !QFile::exists(helper))
        helper = QCoreApplication::applicationDirPath() + QStringLiteral("/movement_crash_helper");
    // The crash trials run and print before the large cellar is built.
    const CrashTrials::Result crash = CrashTrials::run(helper, kills, 200, 20261217, 150);
    out << "kill_trials: " << crash.trials << "\n";
    out << "kill_inconsistent: " << crash.inconsistent << "\n";
    out << "kill_movements: " << crash.movements << "\n";
    for (const QString& p : crash.problems)
        out << "kill_problem: " << p.toStdString() << "\n";
    out.flush();

    QTemporaryDir dir;
    const QString path = dir.filePath(CellarSchema::fileName());
    const QString rawPath = dir.filePath(QStringLiteral("raw.mdb"));
    makeCellar(path);
    // The raw side works on a byte copy taken before any window touches the cellar, so both sides
    // start from the same rows.
    QFile::copy(path, rawPath);

    YesMessenger yes;
    CellarData data;
    data.setMessenger(&yes);
    data.connectTo(path);
    QElapsedTimer t;
    t.start();
    data.openTables();
    out << "cards: " << cardCount << "\njournal_rows: " << journalCount << "\n";
    out << "open_tables_ms: " << ms(t) << "\n";
    out.flush();

    // A load through the window: the card chosen by its code, the button pressed, until the window
    // is back in its no-card state with every card listed again.
    std::vector<double> ours, raw;
    {
        TfrmInOut window(data);
        data.Schede().setFiltered(true);
        window.show();
        auto* search = window.findChild<QLineEdit*>(QStringLiteral("ckdescrizione"));
        sqlite3* rawDb = openRaw(rawPath);
        for (int round = 0; round < 15; ++round) {
            // The card steps by a fixed stride: round 2 picks card 15838, and round 14 picks
            // 110866 % 100000 = 10866.
            const int card = (round * 7919) % cardCount;
            search->setText(code(card));
            // A round whose code chooses no card is skipped on both sides, so ours and raw stay
            // the same length.
            if (!window.isCardChosen())
                continue;
            t.restart();
            window.BitBtn1Click();
            ours.push_back(ms(t));
            // The raw movement runs right after, on the same card and round, so each pair compares
            // the same change.
            raw.push_back(rawMovement(rawDb, card, round));
        }
        sqlite3_close(rawDb);
        window.reject();
    }
    const double m = median(ours), mr = median(raw);
    out << "movement_ms: " << m << "\n";
    out << "movement_sql_ms: " << mr << "\n";
    // When no round ran, both medians are 0 and the ratio prints as 0.
    out << "movement_ratio: " << (mr > 0 ? m / mr : 0) << "\n";
    out.flush();

    // The clean-up of half the journal through the window, beside one DELETE on a copy of the file.
    const QDate lastDay = firstDay.addDays(journalDays / 2 - 1);
    {
        sqlite3* rawDb = openRaw(rawPath);
        sqlite3_stmt* st = nullptr;
        t.restart();
        sqlite3_exec(rawDb, "BEGIN", nullptr, nullptr, nullptr);
        // Rows with no date are deleted too. The cut-off is compared as text carrying a T00:00:00
        // time.
        sqlite3_prepare_v2(rawDb, "DELETE FROM Giornale WHERE Data IS NULL OR Data <= ?", -1, &st, nullptr);
        const QByteArray last = lastDay.toString(Qt::ISODate).toUtf8() + "T00:00:00";
        sqlite3_bind_text(st, 1, last.constData(), int(last.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
        sqlite3_exec(rawDb, "COMMIT", nullptr, nullptr, nullptr);
        const double rawMs = ms(t);
        // sqlite3_changes is read after COMMIT and still reports the DELETE's count, since COMMIT
        // changes no rows itself.
        const int rawDeleted = sqlite3_changes(rawDb);
        sqlite3_close(rawDb);

        TManutenzioneForm window(data);
        window.setInformationBox([](const QString&) {});
        data.intestazione().edit();
        window.show();
        window.findChild<DateBox*>(QStringLiteral("DateEdit1"))->setDate(lastDay);
        const int before = data.giornale().recordCount();
        t.restart();
        window.btnPuliziaClick();
        const double cleanupMs = ms(t);
        // The window's count is the journal set's record count before the button minus the count
        // after it, printed beside the SQL count.
        out << "cleanup_rows: " << before - data.giornale().recordCount() << " (sql " << rawDeleted << ")\n";
        out << "cleanup_ms: " << cleanupMs << "\n";
        out << "cleanup_sql_ms: " << rawMs << "\n";
        out << "cleanup_ratio: " << (rawMs > 0 ? cleanupMs / rawMs : 0) << "\n";
        // The part of the clean-up that is the journal set reading its remaining rows again.
        t.restart();
        data.giornale().refresh();
        out << "cleanup_journal_reread_ms: " << ms(t) << "\n";
        window.reject();
    }
    out.flush();
}
