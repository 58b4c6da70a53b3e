/*
 * Compares importing an old-format archive with direct inserts of the same rows. makeCard and
 * makeMovement derive 100000 cards and 1000000 movements from their index. writeV3Files stores
 * them with VolgaWriter as sorvena3.d and giornale3.d in an archivi folder. Each of two rounds
 * runs ImportSequence into a fresh cellar, then inserts the same rows through QSqlQuery
 * (rawInsert) and through the SQLite C interface (engineInsertSeconds), each into its own new
 * cellar. The best round of each side gives the printed rates and ratios.
 * engineInsertRowsPerSecond repeats only the C-interface part, for the conversion benchmark.
 */
#include "ImportBench.h"

#include "CellarSchema.h"
#include "Cp1252.h"
#include "Database.h"
#include "FlyingOpDialogs.h"
#include "ImportObserver.h"
#include "ImportSequence.h"
#include "VolgaWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <map>
#include <string>
#include <vector>

namespace {
// makeMovement takes codes modulo cardCount, so every movement names a card that exists.
constexpr int cardCount = 100000;
constexpr int movementCount = 1000000;

// Times each table from its first progress report to its last.
class TimingObserver : public ImportObserver
{
public:
    // Seconds per table name, from its first report with rowsDone 0 to the report where rowsDone
    // equals rowsTotal. A table that never reports completion has no entry, and runImportBench's
    // lookup then reads 0.
    std::map<QString, double> seconds;

    void appendLine(const QString&) override {}
    void tableProgress(const QString& table, qint64 rowsDone, qint64 rowsTotal) override
    {
        // Restarts only when a new table first reports 0. A repeated 0 for the same table keeps
        // the running timer.
        if (rowsDone == 0 && m_current != table) {
            m_current = table;
            m_timer.start();
        }
        if (rowsDone == rowsTotal)
            seconds[table] = static_cast<double>(m_timer.nsecsElapsed()) / 1e9;
    }

private:
    QString m_current;
    QElapsedTimer m_timer;
};

// Answers every prompt with yes and lets every copy step continue, so the import runs with no
// user. Messages are dropped.
class SilentCopyDialogs : public FlyingOpDialogs
{
public:
    void copyStarted(int) override {}
    bool copyProgress(int, int, const QString&) override { return true; }
    void copyFinished() override {}
    bool confirmAppend(const QString&) override { return true; }
    Answer confirmOverwrite(const QString&) override { return Answer::Yes; }
    Answer confirmCreateFolder(const QString&) override { return Answer::Yes; }
    void showMessage(const QString&) override {}
};

// One card in the old format. Its members follow the order in which writeV3Files declares the
// fields.
struct Card
{
    std::string texts[15]; // in the order of cardTextFields
    double numbers[6];     // QUANTITA, PREZZOACQ, PREZZOVEN, SCORTA, PREZZOBIC, RICARICO
    std::int64_t days[2];  // ULTIMOCARI, SCADENZA
    std::int64_t scores[3];
};

struct Movement
{
    std::string causale, codice, descrizione, anno;
    std::int64_t day;
    double numbers[3];
};

// Three parallel arrays: index k gives the old field name, its width and the Schede column it maps
// to. They must stay aligned.
const char* const cardTextFields[15] = {"CODICE",     "DESCRIZION", "ZONA",   "ANNO",       "GRADI",
                                        "PRODUTTORE", "FORNITORE",  "GRUPPO", "COMPOSIZIO", "TIPOLOGIA",
                                        "COLLOCAZ",   "DEGUSTAZIO", "NOTE",   "REGIONE",    "CAPACITA"};
const int cardTextLengths[15] = {13, 50, 50, 4, 5, 30, 30, 20, 50, 10, 10, 60, 60, 30, 30};
const char* const cardTextColumns[15] = {"Codice",       "Descrizione", "Zona",         "Anno",
                                         "Gradi",        "Produttore",  "Fornitore",    "Gruppo",
                                         "Composizione", "Tipologia",   "Collocazione", "Degustazione",
                                         "Note",         "Regione",     "Capacita"};

// Every value derives from i. For i = 7: code "807", year 1987, producer "Produttore 7", quantity
// 7, prices 14.5 and 20.5. Codes are "80" plus the decimal index, so they are distinct and stay
// within the 13-character field.
Card makeCard(int i)
{
    const std::string n = std::to_string(i);
    Card c;
    const std::string texts[15] = {"80" + n,
                                   "Vino rosso della casa n. " + n,
                                   "Langhe",
                                   std::to_string(1980 + i % 40),
                                   "13,5",
                                   "Produttore " + std::to_string(i % 500),
                                   "Fornitore " + std::to_string(i % 80),
                                   "Rossi",
                                   "Nebbiolo",
                                   "DOCG",
                                   "A" + std::to_string(i % 300),
                                   "Profumo intenso, tannino morbido, finale lungo",
                                   "Nota " + n,
                                   "Piemonte",
                                   "0,75"};
    for (int k = 0; k < 15; ++k)
        c.texts[k] = texts[k];
    const double numbers[6] = {double(i % 48), 7.5 + i % 30, 13.5 + i % 50, 6.0, 3.5, 1.8};
    for (int k = 0; k < 6; ++k)
        c.numbers[k] = numbers[k];
    // Days of month stay within 1 to 28, so every month gives a valid date.
    c.days[0] = VolgaWriter::dayNumber(2003, 1 + i % 12, 1 + i % 28);
    c.days[1] = VolgaWriter::dayNumber(2010 + i % 15, 1 + i % 12, 1 + i % 28);
    c.scores[0] = i % 10;
    c.scores[1] = (i + 3) % 10;
    c.scores[2] = (i + 7) % 10;
    return c;
}

// One in three movements is a "C" of 12 bottles; the others are "S" of -1 to -6. For i = 4: "S",
// code "804", quantity -5, dated 5 May 2004, prices 11.5 and 17.5.
Movement makeMovement(int i)
{
    return {i % 3 ? "S" : "C",
            "80" + std::to_string(i % cardCount),
            "Vino rosso della casa n. " + std::to_string(i % cardCount),
            std::to_string(1980 + i % 40),
            VolgaWriter::dayNumber(2000 + i % 20, 1 + i % 12, 1 + i % 28),
            {double(i % 3 ? -(1 + i % 6) : 12), 7.5 + i % 30, 13.5 + i % 50}};
}

// The field declarations and the values of each record must keep the same order: 15 texts, six 'f'
// numbers, two 'd' days, three 'l' scores, then INCARTA.
void writeV3Files(const QString& archive, const std::vector<Card>& cards,
                  const std::vector<Movement>& movements)
{
    VolgaWriter c;
    for (int k = 0; k < 15; ++k)
        c.addTextField(cardTextFields[k], cardTextLengths[k]);
    for (const char* f : {"QUANTITA", "PREZZOACQ", "PREZZOVEN", "SCORTA", "PREZZOBIC", "RICARICO"})
        c.addField(f, 'f');
    c.addField("ULTIMOCARI", 'd');
    c.addField("SCADENZA", 'd');
    for (const char* f : {"PUNTEGGIO1", "PUNTEGGIO2", "PUNTEGGIO3"})
        c.addField(f, 'l');
    c.addTextField("INCARTA", 1);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const Card& card = cards[i];
        std::vector<VolgaWriter::Value> v(card.texts, card.texts + 15);
        v.insert(v.end(), card.numbers, card.numbers + 6);
        v.insert(v.end(), card.days, card.days + 2);
        v.insert(v.end(), card.scores, card.scores + 3);
        // Odd cards get "S" and even cards "N". Both direct inserts bind 1 and 0 the same way.
        v.push_back(std::string(i % 2 ? "S" : "N"));
        c.addRecord(v);
    }
    c.writeFile(QFile::encodeName(archive + QStringLiteral("/sorvena3.d")).toStdString());

    VolgaWriter j;
    j.addTextField("CAUSALE", 1);
    j.addField("DATA", 'd');
    j.addTextField("CODICE", 13);
    j.addTextField("DESCRIZION", 50);
    j.addTextField("ANNO", 4);
    for (const char* f : {"QUANTITA", "PREZZOACQ", "PREZZOVEN"})
        j.addField(f, 'f');
    for (const Movement& m : movements)
        j.addRecord(
            {m.causale, m.day, m.codice, m.descrizione, m.anno, m.numbers[0], m.numbers[1], m.numbers[2]});
    j.writeFile(QFile::encodeName(archive + QStringLiteral("/giornale3.d")).toStdString());
}

// The stored form of a day: made before the clock starts, so the plain insert times the engine alone.
QString dateText(std::int64_t day)
{
    // Adds a fixed offset to reach QDate's Julian day count, then appends a midnight time to the
    // ISO date.
    return QDate::fromJulianDay(day + 1721425).toString(Qt::ISODate) + QStringLiteral("T00:00:00");
}

struct StoredDates
{
    // Card i's ULTIMOCARI is at 2 * i and its SCADENZA at 2 * i + 1.
    std::vector<QString> cards; // two per card
    std::vector<QString> movements;
};

StoredDates storedDates(const std::vector<Card>& cards, const std::vector<Movement>& movements)
{
    StoredDates d;
    d.cards.reserve(2 * cards.size());
    for (const Card& c : cards)
        for (std::int64_t day : c.days)
            d.cards.push_back(dateText(day));
    d.movements.reserve(movements.size());
    for (const Movement& m : movements)
        d.movements.push_back(dateText(m.day));
    return d;
}

// For example, table T with columns a and b gives INSERT INTO "T" ("a", "b") VALUES (?, ?).
QString insertStatement(const QString& table, const QStringList& columns)
{
    QStringList quoted, marks;
    for (const QString& c : columns) {
        quoted << QLatin1Char('"') + c + QLatin1Char('"');
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
        .arg(table, quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

struct RawTimes
{
    // Stays -1 until that table finishes. The caller checks each part, because total() of a failed
    // run could still come out positive.
    double cards = -1;
    double movements = -1;
    double total() const { return cards + movements; }
};

// The same rows straight into the engine: one transaction, one prepared statement per table, values
// bound as the engine stores them. Negative times tell of a failure.
RawTimes rawInsert(const QString& path, const std::vector<Card>& cards,
                   const std::vector<Movement>& movements)
{
    RawTimes times;
    // The date strings are made before the timer starts.
    const StoredDates dates = storedDates(cards, movements);
    Database db;
    db.setFileName(path);
    db.open();
    QElapsedTimer timer;
    timer.start();
    // One transaction covers both tables. The cards time includes starting it, and the movements
    // time includes the commit.
    db.transaction();
    {
        QStringList columns;
        for (const char* c : cardTextColumns)
            columns << QLatin1String(c);
        columns << QStringLiteral("Quantita") << QStringLiteral("Prezzo_Acq") << QStringLiteral("Prezzo_Ven")
                << QStringLiteral("Scorta") << QStringLiteral("Prezzo_Bic") << QStringLiteral("Ricarico")
                << QStringLiteral("Ultimo_carico") << QStringLiteral("Scadenza") << QStringLiteral("Punti1")
                << QStringLiteral("Punti2") << QStringLiteral("Punti3") << QStringLiteral("Incarta");
        // The bind order follows the columns list, which follows Card: texts, numbers, the two
        // dates, scores, then Incarta.
        QSqlQuery q(db.connection());
        q.prepare(insertStatement(QStringLiteral("Schede"), columns));
        for (std::size_t i = 0; i < cards.size(); ++i) {
            const Card& c = cards[i];
            int at = 0;
            for (const std::string& t : c.texts)
                q.bindValue(at++, Cp1252::toUnicode(t));
            for (double d : c.numbers)
                q.bindValue(at++, d);
            q.bindValue(at++, dates.cards[2 * i]);
            q.bindValue(at++, dates.cards[2 * i + 1]);
            for (std::int64_t s : c.scores)
                q.bindValue(at++, double(s));
            q.bindValue(at++, i % 2 ? 1 : 0);
            if (!q.exec())
                return times;
        }
    }
    times.cards = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    {
        QSqlQuery q(db.connection());
        q.prepare(
            insertStatement(QStringLiteral("Giornale"), {"Causale", "Data", "Codice", "Descrizione", "Anno",
                                                         "Quantita", "Prezzo_acq", "Prezzo_ven"}));
        for (std::size_t i = 0; i < movements.size(); ++i) {
            const Movement& m = movements[i];
            q.bindValue(0, Cp1252::toUnicode(m.causale));
            q.bindValue(1, dates.movements[i]);
            q.bindValue(2, Cp1252::toUnicode(m.codice));
            q.bindValue(3, Cp1252::toUnicode(m.descrizione));
            q.bindValue(4, Cp1252::toUnicode(m.anno));
            for (int k = 0; k < 3; ++k)
                q.bindValue(5 + k, m.numbers[k]);
            if (!q.exec())
                return times;
        }
    }
    db.commit();
    times.movements = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    return times;
}

// The same rows through the engine's C interface, with no Qt in between: the floor of what any
// insert can cost here. Printed beside the Qt figures so the ratio can be read against both.
double engineInsertSeconds(const QString& path, const std::vector<Card>& cards, const std::vector<Movement>& movements)
{
    const StoredDates dates = storedDates(cards, movements);
    sqlite3* db = nullptr;
    // Opened without the create flag, so the file must already hold the schema; every caller
    // creates it first. On failure the handle is closed and -1 returned.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    // Set before the clock starts, so only the inserts are timed.
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    auto bindText = [](sqlite3_stmt* st, int at, const QString& text) {
        // The length is in bytes: UTF-16 units times two. SQLITE_TRANSIENT copies the text because
        // the QString is a temporary.
        sqlite3_bind_text16(st, at, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
    };
    QElapsedTimer timer;
    timer.start();
    // ok chains every step: after the first failure, later prepares and the commit are skipped and
    // the loops stop.
    bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    QStringList columns;
    for (const char* c : cardTextColumns)
        columns << QLatin1String(c);
    columns << QStringLiteral("Quantita") << QStringLiteral("Prezzo_Acq") << QStringLiteral("Prezzo_Ven")
            << QStringLiteral("Scorta") << QStringLiteral("Prezzo_Bic") << QStringLiteral("Ricarico")
            << QStringLiteral("Ultimo_carico") << QStringLiteral("Scadenza") << QStringLiteral("Punti1")
            << QStringLiteral("Punti2") << QStringLiteral("Punti3") << QStringLiteral("Incarta");
    sqlite3_stmt* st = nullptr;
    ok = ok && sqlite3_prepare_v2(db, insertStatement(QStringLiteral("Schede"), columns).toUtf8().constData(), -1, &st,
                                  nullptr) == SQLITE_OK;
    for (std::size_t i = 0; ok && i < cards.size(); ++i) {
        const Card& c = cards[i];
        // SQLite parameters are numbered from 1.
        int at = 1;
        for (const std::string& t : c.texts)
            bindText(st, at++, Cp1252::toUnicode(t));
        for (double d : c.numbers)
            sqlite3_bind_double(st, at++, d);
        bindText(st, at++, dates.cards[2 * i]);
        bindText(st, at++, dates.cards[2 * i + 1]);
        for (std::int64_t sc : c.scores)
            sqlite3_bind_double(st, at++, double(sc));
        sqlite3_bind_int(st, at++, i % 2 ? 1 : 0);
        // A row counts only if the step finishes with SQLITE_DONE and the reset succeeds.
        ok = sqlite3_step(st) == SQLITE_DONE && sqlite3_reset(st) == SQLITE_OK;
    }
    sqlite3_finalize(st);
    st = nullptr;
    ok = ok && sqlite3_prepare_v2(db,
                                  insertStatement(QStringLiteral("Giornale"),
                                                  {"Causale", "Data", "Codice", "Descrizione", "Anno", "Quantita",
                                                   "Prezzo_acq", "Prezzo_ven"})
                                      .toUtf8()
                                      .constData(),
                                  -1, &st, nullptr) == SQLITE_OK;
    for (std::size_t i = 0; ok && i < movements.size(); ++i) {
        const Movement& m = movements[i];
        bindText(st, 1, Cp1252::toUnicode(m.causale));
        bindText(st, 2, dates.movements[i]);
        bindText(st, 3, Cp1252::toUnicode(m.codice));
        bindText(st, 4, Cp1252::toUnicode(m.descrizione));
        bindText(st, 5, Cp1252::toUnicode(m.anno));
        for (int k = 0; k < 3; ++k)
            sqlite3_bind_double(st, 6 + k, m.numbers[k]);
        ok = sqlite3_step(st) == SQLITE_DONE && sqlite3_reset(st) == SQLITE_OK;
    }
    sqlite3_finalize(st);
    // Commits only if every earlier step succeeded. The time includes the commit, and any failure
    // returns -1.
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    sqlite3_close(db);
    return ok ? seconds : -1;
}
} // namespace

void runImportBench(std::ostream& out)
{
    QTemporaryDir dir;
    const QString oldFolder = dir.filePath(QStringLiteral("old"));
    // The archive sits in old/archivi, while ImportSequence is given the old folder itself.
    QDir().mkpath(oldFolder + QStringLiteral("/archivi"));

    std::vector<Card> cards;
    cards.reserve(cardCount);
    for (int i = 0; i < cardCount; ++i)
        cards.push_back(makeCard(i));
    std::vector<Movement> movements;
    movements.reserve(movementCount);
    for (int i = 0; i < movementCount; ++i)
        movements.push_back(makeMovement(i));
    writeV3Files(oldFolder + QStringLiteral("/archivi"), cards, movements);

    // The machine is shared: both sides run in turns, and each keeps its best round.
    constexpr int rounds = 2;
    double importSeconds = 0, cardSeconds = 0, journalSeconds = 0, engineSeconds = 0;
    RawTimes raw;
    for (int round = 0; round < rounds; ++round) {
        const QString newFolder = dir.filePath(QStringLiteral("new%1").arg(round));
        const QString rawFolder = dir.filePath(QStringLiteral("raw%1").arg(round));
        QDir().mkpath(newFolder);
        QDir().mkpath(rawFolder);
        // Each round and each side writes into a new cellar, so no insert lands on earlier rows.
        CellarSchema::createDatabase(newFolder + QStringLiteral("/sorvena.mdb"));
        CellarSchema::createDatabase(rawFolder + QStringLiteral("/sorvena.mdb"));

        TimingObserver timing;
        SilentCopyDialogs dialogs;
        ImportSequence sequence(timing, dialogs);
        QElapsedTimer whole;
        whole.start();
        if (!sequence.run(oldFolder, newFolder)) {
            out << "import_error: " << sequence.lastError().toStdString() << "\n";
            return;
        }
        const double seconds = static_cast<double>(whole.nsecsElapsed()) / 1e9;
        // Closes the imported cellar before the direct inserts run.
        sequence.database().close();
        // The whole time and both per-table times come from the same fastest round, so all three
        // figures match one another.
        if (round == 0 || seconds < importSeconds) {
            importSeconds = seconds;
            cardSeconds = timing.seconds[QStringLiteral("Schede")];
            journalSeconds = timing.seconds[QStringLiteral("Giornale")];
        }

        const RawTimes r = rawInsert(rawFolder + QStringLiteral("/sorvena.mdb"), cards, movements);
        // A failed part leaves its time at -1, which stops the benchmark with an error line.
        if (r.cards <= 0 || r.movements <= 0) {
            out << "raw_insert_error: 1\n";
            return;
        }
        if (round == 0 || r.total() < raw.total())
            raw = r;

        const QString engineFolder = dir.filePath(QStringLiteral("engine%1").arg(round));
        QDir().mkpath(engineFolder);
        CellarSchema::createDatabase(engineFolder + QStringLiteral("/sorvena.mdb"));
        const double e = engineInsertSeconds(engineFolder + QStringLiteral("/sorvena.mdb"), cards, movements);
        // A failed engine round is skipped. If none succeed, engineSeconds stays 0 and the engine
        // lines are not printed.
        if (e > 0 && (engineSeconds == 0 || e < engineSeconds))
            engineSeconds = e;
    }

    // 1100000 rows in all, e.g. an import of 11 s gives 100000 rows per second.
    const double rows = cardCount + movementCount;
    const double importRate = rows / importSeconds;
    const double rawRate = rows / raw.total();
    out << "import_cards_per_s: " << cardCount / cardSeconds << "\n";
    out << "import_journal_per_s: " << movementCount / journalSeconds << "\n";
    out << "import_rows_per_s: " << importRate << "\n";
    out << "raw_insert_per_s: " << rawRate << "\n";
    out << "raw_cards_per_s: " << cardCount / raw.cards << "\n";
    out << "raw_journal_per_s: " << movementCount / raw.movements << "\n";
    // Below 1 means the import is slower than the plain QSqlQuery insert of the same rows.
    out << "import_ratio: " << importRate / rawRate << "\n";
    if (engineSeconds > 0) {
        out << "engine_insert_per_s: " << rows / engineSeconds << "\n";
        out << "import_ratio_engine: " << importRate / (rows / engineSeconds) << "\n";
    }
    out.flush();
}

// Builds the same rows as runImportBench and inserts them into a fresh file in each round. It
// returns the best rate in rows per second, or -1 if no round succeeded.
double engineInsertRowsPerSecond(int rounds)
{
    std::vector<Card> cards;
    cards.reserve(cardCount);
    for (int i = 0; i < cardCount; ++i)
        cards.push_back(makeCard(i));
    std::vector<Movement> movements;
    movements.reserve(movementCount);
    for (int i = 0; i < movementCount; ++i)
        movements.push_back(makeMovement(i));
    QTemporaryDir dir;
    double best = -1;
    for (int round = 0; round < rounds; ++round) {
        const QString path = dir.filePath(QStringLiteral("engine%1.mdb").arg(round));
        CellarSchema::createDatabase(path);
        const double seconds = engineInsertSeconds(path, cards, movements);
        if (seconds > 0 && (best < 0 || seconds < best))
            best = seconds;
    }
    return best > 0 ? (cardCount + movementCount) / best : -1;
}
