/*
 * Compares the cellar program with PostgreSQL's own tools on a private server, and writes each
 * figure as a "name: value" line. It builds one cellar file of cards and journal rows and renders
 * its rows once as COPY text. Each copy round has two fresh databases: one for the program's copy
 * and one for a bare COPY, with the order alternating between rounds. The last round's database is
 * kept, and every later step runs on it: opening the sorted card set against a libpq read, how
 * long another connection's commit takes to reach a held set, three racing programs, and killed
 * helpers.
 */
#include "ServerBench.h"

#include "BenchCards.h"
#include "CellarSchema.h"
#include "DataSet.h"
#include "DataSetError.h"
#include "Database.h"
#include "MovementRace.h"
#include "PgNotices.h"
#include "PgTestServer.h"
#include "ServerCopy.h"
#include "ServerSchema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <utility>
#include <csignal>
#include <libpq-fe.h>
#include <string>
#include <vector>

#ifndef MOVEMENT_RACE_HELPER
#define MOVEMENT_RACE_HELPER ""
#endif

namespace {
// Uses the variable only when it parses and is above zero. An unset variable, "0", "-5" or "abc"
// all give the fallback.
int fromEnvironment(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// Works on a sorted copy. For an even count it takes the upper middle: {3,1,4,2} sorts to
// {1,2,3,4} and gives index 2, so 3. An empty list gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Elapsed nanoseconds as fractional milliseconds, so short steps do not round to zero.
double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The quickest round is the reported figure; no rounds gives 0.
double best(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

// The machine's load while the figures are taken: on a shared machine they swing with it.
std::string loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return "unknown";
    return f.readLine().split(' ').mid(0, 3).join(' ').toStdString();
}

// A database of the private server gone with its files, so that the next round finds the server as
// the first did.
void dropDatabase(PgTestServer& server, const QString& connection)
{
    // Takes the text after "dbname=" up to the next whitespace, so "host=/tmp dbname=bench_3
    // port=5432" gives "bench_3".
    const QString name = QRegularExpression(QStringLiteral("dbname=(\\S+)")).match(connection).captured(1);
    // Connects to the "postgres" database, because PostgreSQL does not drop the database a session
    // is connected to.
    PGconn* c = PQconnectdb(server.connection(QStringLiteral("postgres")).toUtf8().constData());
    if (PQstatus(c) == CONNECTION_OK) {
        // FORCE ends any sessions still attached to the database, so the drop does not fail on
        // them.
        const QByteArray sql = "DROP DATABASE IF EXISTS \"" + name.toUtf8() + "\" WITH (FORCE)";
        PQclear(PQexec(c, sql.constData()));
        // Writes dirty buffers out now, so the next round's timing does not absorb writing back
        // this round's pages.
        PQclear(PQexec(c, "CHECKPOINT"));
    }
    PQfinish(c);
}

// Journal rows for the copy, added to the bench cellar file in one transaction.
void addJournal(const QString& path, int rows)
{
    Database db;
    db.setFileName(path);
    db.open();
    db.transaction();
    // The recursive CTE counts i from 1 to rows, one journal row each. For i = 7 the row is 'S',
    // '2017-08-08T00:00:00', code '8000000000007', 'Wine 7', quantity 2. The day never passes 28,
    // so every month is valid. Codes repeat every 100000 rows.
    db.exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                "INSERT INTO Giornale (Causale, Data, Codice, Descrizione, Anno, Quantita, Prezzo_acq, "
                "Prezzo_ven) SELECT CASE i % 2 WHEN 0 THEN 'C' ELSE 'S' END, "
                "printf('20%02d-%02d-%02dT00:00:00', 10 + i % 15, 1 + i % 12, 1 + i % 28), "
                "printf('80%011d', i % 100000), 'Wine ' || (i % 1000), '2019', 1 + i % 6, 12.5, 20 FROM n"),
            {rows});
    // One commit for every row, instead of one per statement.
    db.commit();
}

// The same rows as bare COPY text, for the baseline.
QByteArray copyText(Database& file, const TableDef& t)
{
    // Columns in schema field order, the same order bareCopyMs names in its COPY column list, so
    // each text line matches it.
    QStringList names;
    for (const FieldDef& f : t.fields)
        names << QLatin1Char('[') + f.name + QLatin1Char(']');
    QByteArray out;
    // Rowid order keeps the rows in the order they were inserted.
    file.forEachRow(
        QStringLiteral("SELECT %1 FROM [%2] ORDER BY rowid").arg(names.join(QLatin1Char(',')), t.name),
        [&](const QVariant* v, int n) {
            for (int i = 0; i < n; ++i) {
                if (i)
                    out += '\t';
                // COPY text format: \N for NULL and tab between columns. Doubles get 17
                // significant digits, so they read back exactly. The backslash is doubled first;
                // otherwise the backslashes of the "\t" and "\n" escapes added after it would be
                // doubled too.
                if (v[i].isNull())
                    out += "\\N";
                else if (v[i].typeId() == QMetaType::Double)
                    out += QByteArray::number(v[i].toDouble(), 'g', 17);
                else
                    out += v[i].toString()
                               .toUtf8()
                               .replace('\\', "\\\\")
                               .replace('\t', "\\t")
                               .replace('\n', "\\n");
            }
            out += '\n';
        });
    return out;
}

// Also counts PGRES_COPY_IN as success, so starting a COPY FROM STDIN reports true. The result is
// freed at once.
bool run(PGconn* c, const QByteArray& sql)
{
    PGresult* r = PQexec(c, sql.constData());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK ||
                    PQresultStatus(r) == PGRES_COPY_IN;
    PQclear(r);
    return ok;
}

// A bare COPY of the same rows in one transaction, without the program: into tables made like the
// cellar's (columns, checks, keys; not its triggers), or into temporary tables of the same columns
// only, which the server neither logs nor checks nor indexes.
double bareCopyMs(Database& server, const QByteArray& cards, const QByteArray& journal, bool temporary)
{
    // Works through the program's own connection handle. The tables named in LIKE must already
    // exist in this database, which ServerSchema::create provides.
    PGconn* c = server.serverHandle();
    const QByteArray kind = temporary ? "CREATE TEMP TABLE " : "CREATE TABLE ";
    const QByteArray like = temporary ? " INCLUDING DEFAULTS)" : " INCLUDING ALL)";
    run(c, kind + "bare_cards (LIKE \"Schede\"" + like);
    run(c, kind + "bare_journal (LIKE \"Giornale\"" + like);
    const TableDef& s = CellarSchema::table(QStringLiteral("Schede"));
    const TableDef& g = CellarSchema::table(QStringLiteral("Giornale"));
    const auto columns = [](const TableDef& t) {
        QStringList n;
        for (const FieldDef& f : t.fields)
            n << QLatin1Char('"') + f.name + QLatin1Char('"');
        return n.join(QLatin1Char(',')).toUtf8();
    };
    // The timer starts after the tables exist, so it measures only the transaction, both COPYs and
    // the commit.
    QElapsedTimer t;
    t.start();
    run(c, "BEGIN");
    for (const auto& [table, text] :
         {std::make_pair(QByteArray("bare_cards (") + columns(s) + ")", cards),
          std::make_pair(QByteArray("bare_journal (") + columns(g) + ")", journal)}) {
        run(c, "COPY " + table + " FROM STDIN");
        // Sends the text in 1 MiB pieces: 2.5 MiB goes as 1, 1 and 0.5 MiB. No piece exceeds 1 <<
        // 20, so the int cast holds.
        for (qsizetype at = 0; at < text.size(); at += 1 << 20)
            PQputCopyData(c, text.constData() + at, int(std::min<qsizetype>(1 << 20, text.size() - at)));
        PQputCopyEnd(c, nullptr);
        // libpq needs every pending result read before the connection takes another command.
        while (PGresult* r = PQgetResult(c))
            PQclear(r);
    }
    run(c, "COMMIT");
    // The time is read before the drop, so dropping is not counted. Dropping lets the next call
    // make the same table names again.
    const double took = ms(t);
    run(c, "DROP TABLE bare_cards, bare_journal");
    return took;
}

// libpq's own read of the rows the card set reads, each value looked at once.
double bareReadMs(Database& server)
{
    const TableDef& s = CellarSchema::table(QStringLiteral("Schede"));
    QStringList n;
    for (const FieldDef& f : s.fields)
        n << QLatin1Char('"') + f.name + QLatin1Char('"');
    // ID, sorvena_version and every schema field of each card, in ID order.
    const QByteArray sql =
        QStringLiteral("SELECT \"ID\", sorvena_version, %1 FROM \"Schede\" ORDER BY \"ID\"")
            .arg(n.join(QLatin1Char(',')))
            .toUtf8();
    QElapsedTimer t;
    t.start();
    // PQexec brings the whole result into memory, so the time includes the transfer.
    PGresult* r = PQexec(server.serverHandle(), sql.constData());
    qint64 bytes = 0;
    for (int row = 0; row < PQntuples(r); ++row)
        for (int c = 0; c < PQnfields(r); ++c)
            bytes += PQgetlength(r, row, c);
    PQclear(r);
    const double took = ms(t);
    // The bytes are counted so that the reading is not left out; they say nothing themselves.
    return bytes >= 0 ? took : 0;
}

// Kills a racing workstation at random moments; afterwards every card's stock must still equal its
// start plus its journal.
int killedInconsistencies(const QString& location, Database& db, int kills)
{
    // Starting stock of the two cards the helpers move.
    QSqlQuery before =
        db.exec(QStringLiteral("SELECT \"Codice\", \"Quantita\" FROM \"Schede\" WHERE \"Codice\" IN "
                               "('8000000000000', '8000000000001')"));
    QHash<QString, double> start;
    while (before.next())
        start.insert(before.value(0).toString(), before.value(1).toDouble());
    // Journal sums taken before any kill. They are subtracted later, so only movements made during
    // the kills are compared with the stock change.
    QSqlQuery journal0 =
        db.exec(QStringLiteral("SELECT \"Codice\", sum(\"Quantita\") FROM \"Giornale\" GROUP BY 1"));
    QHash<QString, double> journalStart;
    while (journal0.next())
        journalStart.insert(journal0.value(0).toString(), journal0.value(1).toDouble());
    // Each kill starts a helper, waits up to 30 s for its first output, sends "go" and closes its
    // input. It then sleeps 20 to 79 ms, since bounded(60) gives 0 to 59, and sends SIGKILL.
    for (int k = 0; k < kills; ++k) {
        QProcess helper;
        helper.start(QStringLiteral(MOVEMENT_RACE_HELPER),
                     {location, QStringLiteral("8000000000000"), QStringLiteral("8000000000001"),
                      QStringLiteral("100000")});
        helper.waitForReadyRead(30000);
        helper.write("go\n");
        helper.closeWriteChannel();
        QThread::msleep(20 + QRandomGenerator::global()->bounded(60));
        ::kill(pid_t(helper.processId()), SIGKILL);
        helper.waitForFinished(10000);
    }
    // LEFT JOIN with COALESCE gives a card with no journal rows a sum of 0 instead of dropping the
    // card.
    QSqlQuery after =
        db.exec(QStringLiteral("SELECT s.\"Codice\", s.\"Quantita\", COALESCE(sum(g.\"Quantita\"), 0) FROM "
                               "\"Schede\" s LEFT JOIN \"Giornale\" g ON g.\"Codice\" = s.\"Codice\" WHERE "
                               "s.\"Codice\" IN ('8000000000000', '8000000000001') GROUP BY 1, 2"));
    int bad = 0;
    while (after.next()) {
        const QString code = after.value(0).toString();
        // Consistent when start + journal now − journal before equals stock now. With start 10,
        // journal 5 before and 2 now, the stock must be 7. The 1e-6 margin absorbs floating sums.
        if (std::abs(start.value(code) + after.value(2).toDouble() - journalStart.value(code) -
                     after.value(1).toDouble()) > 1e-6)
            ++bad;
    }
    return bad;
}
} // namespace

void runServerBench(std::ostream& out)
{
    // Every size and round count can be overridden from the environment; non-positive values fall
    // back.
    const int cards = fromEnvironment("SORVENA_BENCH_SERVER_CARDS", 100000);
    const int journalRows = fromEnvironment("SORVENA_BENCH_SERVER_JOURNAL", 1000000);
    const int moves = fromEnvironment("SORVENA_BENCH_SERVER_MOVES", 500);
    const int kills = fromEnvironment("SORVENA_BENCH_SERVER_KILLS", 100);
    const int copyRounds = fromEnvironment("SORVENA_BENCH_SERVER_COPY_ROUNDS", 3);
    const int openRounds = fromEnvironment("SORVENA_BENCH_SERVER_OPEN_ROUNDS", 5);
    out << "# load average at the start: " << loadAverage() << std::endl;
    PgTestServer server;
    // Without a server, the reason goes out as a comment line and no figures follow.
    if (!server.start()) {
        out << "# no private server: " << server.error().toStdString() << std::endl;
        return;
    }
    // A DataSetError from any step ends the figures, but the closing load line is still written.
    try {
        QTemporaryDir dir;
        const QString path = dir.filePath(CellarSchema::fileName());
        writeBenchCards(path, std::max(cards, 2));
        addJournal(path, journalRows);
        Database file;
        file.setFileName(path);
        file.open();
        // The COPY text is made once, outside every timed round.
        const QByteArray cardText = copyText(file, CellarSchema::table(QStringLiteral("Schede")));
        const QByteArray journalText = copyText(file, CellarSchema::table(QStringLiteral("Giornale")));
        out << "server_cards: " << cards << "\nserver_journal_rows: " << journalRows << "\n";

        // The copy against a bare COPY of the same rows, taking turns over a few rounds, each into
        // databases of its own made afresh, so that a busy moment of the machine weighs on both alike.
        QString connection;
        std::vector<double> copy, bareCopy, bareTemp;
        for (int round = 0; round < copyRounds; ++round) {
            // Two fresh databases each round: one the program fills and one for both bare copies.
            const QString target = server.createDatabase();
            const QString bareTarget = server.createDatabase();
            Database db;
            db.setServer(target);
            db.setExpectCellar(false);
            db.open();
            Database bareDb;
            bareDb.setServer(bareTarget);
            bareDb.setExpectCellar(false);
            bareDb.open();
            // Gives the bare database the cellar's tables, which bareCopyMs's LIKE clauses copy.
            ServerSchema::create(bareDb, false);
            const auto programCopy = [&] {
                QElapsedTimer t;
                t.start();
                ServerCopy::toServer(file, db, false);
                copy.push_back(ms(t));
            };
            const auto bare = [&] {
                bareCopy.push_back(bareCopyMs(bareDb, cardText, journalText, false));
                bareTemp.push_back(bareCopyMs(bareDb, cardText, journalText, true));
            };
            // Even rounds run the program first and odd rounds the bare copy first.
            if (round % 2 == 0) {
                programCopy();
                bare();
            } else {
                bare();
                programCopy();
            }
            // A ratio above 1 means the bare COPY took longer than the program.
            out << "# copy round " << round + 1 << ": copy " << copy.back() << " ms, bare " << bareCopy.back()
                << " ms, bare temporary " << bareTemp.back() << " ms, ratio " << bareCopy.back() / copy.back()
                << std::endl;
            bareDb.close();
            db.close();
            dropDatabase(server, bareTarget);
            // The last round's cellar stays for the figures below.
            if (round + 1 < copyRounds)
                dropDatabase(server, target);
            else
                connection = target;
        }
        // Best of the rounds for each kind; the ratios below are guarded against a zero copy time.
        const double copyMs = best(copy);
        const double bareMs = best(bareCopy);
        const double bareTempMs = best(bareTemp);
        out << "server_copy_ms: " << copyMs << "\nserver_bare_copy_ms: " << bareMs
            << "\nserver_bare_copy_temp_ms: " << bareTempMs << "\n";
        out << "server_copy_temp_ratio: " << (copyMs > 0 ? bareTempMs / copyMs : 0) << "\n";
        out << "server_copy_ratio: " << (copyMs > 0 ? bareMs / copyMs : 0) << std::endl;

        Database db;
        db.setServer(connection);
        db.open();
        // Refreshes planner statistics and the visibility map before the timed reads.
        db.exec(QStringLiteral("VACUUM ANALYZE"));

        // Opening the cards sorted against libpq's read of the same rows, taking turns, best of each.
        std::vector<double> open, bare;
        QElapsedTimer t;
        for (int round = 0; round < openRounds; ++round) {
            const auto openSet = [&] {
                t.restart();
                // The set is built and opened inside the timing. The timer is read before the
                // lambda ends, so destroying the set is not counted.
                DataSet set(db, CellarSchema::table(QStringLiteral("Schede")));
                set.setSortTerms({QStringLiteral("[Descrizione] ASC")});
                set.open();
                open.push_back(ms(t));
            };
            // Alternates which read goes first, as the copy rounds do.
            if (round % 2 == 0) {
                bare.push_back(bareReadMs(db));
                openSet();
            } else {
                openSet();
                bare.push_back(bareReadMs(db));
            }
            out << "# open round " << round + 1 << ": open " << open.back() << " ms, bare read "
                << bare.back() << " ms, ratio " << open.back() / bare.back() << std::endl;
        }
        const double openMs = best(open);
        const double bareReadBest = best(bare);
        out << "server_open_ms: " << openMs << "\nserver_bare_read_ms: " << bareReadBest << "\n";
        out << "server_open_ratio: " << (bareReadBest > 0 ? openMs / bareReadBest : 0) << std::endl;

        // Another connection's commit until this program's held set shows it.
        {
            DataSet set(db, CellarSchema::table(QStringLiteral("Schede")));
            set.setSortTerms({QStringLiteral("[Descrizione] ASC")});
            set.open();
            // As the cellar program does: a notice makes the sets look.
            double readAt = -1;
            // readAt takes the elapsed time only when the notice leads the set to find a change.
            QObject::connect(db.notices(), &PgNotices::changed, &set, [&] {
                if (set.checkForChanges())
                    readAt = ms(t);
            });
            Database other;
            other.setServer(connection);
            other.open();
            std::vector<double> seen;
            for (int i = 0; i < 15; ++i) {
                const QString note = QStringLiteral("seen %1").arg(i);
                readAt = -1;
                t.restart();
                // A distinct note each pass, so every commit is a real change and locate can
                // confirm this pass's text reached the set.
                other.exec(QStringLiteral(
                               "UPDATE \"Schede\" SET \"Note\" = ? WHERE \"ID\" = (SELECT min(\"ID\") FROM "
                               "\"Schede\")"),
                           {note});
                // Runs the event loop until the change is seen or 10 s pass. A miss, or a note the
                // set cannot find, counts as 10000 ms.
                while (readAt < 0 && t.elapsed() < 10000)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
                seen.push_back(readAt >= 0 && set.locate(QStringLiteral("Note"), note) ? readAt : 10000.0);
                // A pause, so that each commit meets an idle program.
                QThread::msleep(PgNotices::gatherMs + 20);
                QCoreApplication::processEvents();
            }
            out << "server_seen_ms: " << median(seen) << std::endl;
        }

        // Three programs moving the same two cards at once.
        const QString location = MovementRace::serverPrefix() + connection;
        // Sets the first card's stock to three times the moves, 1500 for the default 500, matching
        // the three programs passed as the last argument.
        db.exec(QStringLiteral("UPDATE \"Schede\" SET \"Quantita\" = ? WHERE \"Codice\" = ?"),
                {3.0 * moves, QStringLiteral("8000000000000")});
        const MovementRace::Result r =
            MovementRace::run(QStringLiteral(MOVEMENT_RACE_HELPER), location, QStringLiteral("8000000000000"),
                              QStringLiteral("8000000000001"), moves, 3);
        for (const QString& problem : r.problems)
            out << "# " << problem.toStdString() << "\n";
        out << "server_movements: " << r.made << "\nserver_lost_updates: " << r.lost << "\n";
        out << "server_stock_matches_journal: " << (r.stockMatchesJournal ? 1 : 0) << std::endl;

        // Resets the stock before the kills; killedInconsistencies reads this value as its start.
        db.exec(QStringLiteral("UPDATE \"Schede\" SET \"Quantita\" = 1000000 WHERE \"Codice\" = ?"),
                {QStringLiteral("8000000000000")});
        // server_kills counts the cards, of the two, whose stock disagrees with their journal, so
        // it ranges from 0 to 2.
        out << "server_kills_made: " << kills
            << "\nserver_kills: " << killedInconsistencies(location, db, kills) << std::endl;
    } catch (const DataSetError& e) {
        out << "# " << e.message().toStdString() << std::endl;
    }
    out << "# load average at the end: " << loadAverage() << std::endl;
}
