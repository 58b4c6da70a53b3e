/*
 * Runs the sorvena-tool executable as a child process against databases on a shared PostgreSQL
 * test server, then checks what it did through Qt SQL connections of the test's own. Each test
 * makes a fresh server database with server().createDatabase(), drives the tool with tool(), and
 * reads back exit status, messages and server rows with link() and column(). Cellar files are
 * opened with the SQLite driver, as sorvena.mdb inside folders the tool's demo command makes;
 * fileRows flattens one to text lines so a copy to the server and back can be compared. Every
 * folder, dump and CSV lives under m_dir, and m_printServer carries one server database across the
 * rows of the print test.
 */
#include "AccessCellarFixture.h"
#include "CellarSchema.h"
#include "Database.h"
#include "PgTestServer.h"
#include "V3Installation.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

// sorvena-tool's commands against a private PostgreSQL server.
class ServerToolTest : public QObject
{
    Q_OBJECT
private:
    // Outcome of one tool run: the process exit code and its two output streams decoded as UTF-8.
    struct Run
    {
        int status = -1;
        QString out, err;
    };
    // Starts the tool with the offscreen platform so no display is needed, and LC_ALL=C so its
    // messages and formats do not follow the machine's locale. It blocks for up to two minutes, so
    // every call finishes before the test reads the server again.
    Run tool(const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TOOL_PATH), args);
        p.waitForFinished(120000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    // Opens a check connection to a server database under a name of its own.
    QSqlDatabase link(const QString& connection, const QString& name)
    {
        // The whole connection text, as the tool is given it, goes in as the driver's connect
        // options, so host, dbname and user come from it. A failed open only warns; the queries
        // made on it then fail in column() and the comparisons fail in turn.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setConnectOptions(connection);
        if (!db.open())
            qWarning("%s", qPrintable(db.lastError().text()));
        return db;
    }
    // Returns the first field of every result row as text. A failing query warns and gives an
    // empty list, so a QCOMPARE against expected rows fails instead of the test aborting.
    QStringList column(QSqlDatabase db, const QString& sql)
    {
        QSqlQuery q(db);
        if (!q.exec(sql))
            qWarning("%s", qPrintable(q.lastError().text()));
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // The server is shared by the whole process; without a socket folder, or with an error, no
    // test can run, so qFatal stops everything.
    PgTestServer& server()
    {
        PgTestServer& s = sharedPgTestServer();
        if (s.socketFolder().isEmpty() || !s.error().isEmpty())
            qFatal("no test server: %s", qPrintable(s.error()));
        return s;
    }

private Q_SLOTS:
    void newdbMakesTheCellarInOneGo();
    void newdbRefusesBadConnections_data();
    void newdbRefusesBadConnections();
    void copyThereAndBackIsIdentical();
    void copyRefusesAHeldCellarUnlessAppending();
    void copyStoppedMidwayLeavesTheServerEmpty();
    void backupWritesTheServersDump();
    void printsTheSameFromTheServer_data();
    void printsTheSameFromTheServer();
    void importsAnOldInstallationOntoTheServer();
    void convertsAnAccessCellarOntoTheServer();
    void folderCommandsTakeTheServer();

private:
    // Removed with the test object, taking every demo folder, dump and CSV made below with it.
    QTemporaryDir m_dir;
    // Set by the first row of printsTheSameFromTheServer and reused by the later rows.
    QString m_printServer;
    // Every row of every table of a cellar file, as text, in stored order.
    QStringList fileRows(const QString& path);
};

// The inner block lets the QSqlDatabase handle die before removeDatabase, which Qt needs to drop
// the connection quietly. A file that will not open gives a single line holding the error text,
// which then differs from any real row list. A table missing from the file makes its query fail
// and simply adds no lines.
QStringList ServerToolTest::fileRows(const QString& path)
{
    QStringList out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rows"));
        db.setDatabaseName(path);
        if (!db.open())
            return {db.lastError().text()};
        // Counts the tables as they pass: the first five (Configurazione to Indici) keep rowid
        // order, later ones sort by their first column. For Motivi, ++tableIndex gives 6, 6 > 5,
        // and the query reads ORDER BY 1, rowid.
        int tableIndex = 0;
        for (const char* table : {"Configurazione", "Schede", "Giornale", "Stampe", "Indici", "Motivi",
                                  "Giornale_note", "Schede_bere", "Inventario", "Inventario_righe", "Ordini",
                                  "Ordini_righe", "Ordini_carichi", "Stampe_consegnate"}) {
            QSqlQuery q(db);
            // The side tables' rows come back in the order of their keys, which is all they keep.
            q.exec(QStringLiteral("SELECT * FROM [%1] ORDER BY %2, rowid")
                       .arg(QLatin1String(table),
                            ++tableIndex > 5 ? QStringLiteral("1") : QStringLiteral("rowid")));
            while (q.next()) {
                QStringList cells{QLatin1String(table)};
                for (int i = 0; i < q.record().count(); ++i) {
                    const QVariant v = q.value(i);
                    // Type and value: a number that came back as a text would show.
                    cells << (v.isNull() ? QStringLiteral("NULL")
                                         : QString::fromLatin1(v.typeName()) + QLatin1Char(':') +
                                               (v.typeId() == QMetaType::Double
                                                    ? QString::number(v.toDouble(), 'g', 17)
                                                    : v.toString()));
                }
                // Each line starts with the table's name, so rows of two tables can never match
                // each other. Doubles print with 17 significant digits, enough to show a change in
                // the last bit: 2.0 / 3.0 prints as 0.66666666666666663.
                out << cells.join(QLatin1Char('|'));
            }
        }
        db.close();
    }
    // Only now is no handle on "rows" left, so the connection can be removed without Qt's warning
    // that it is still in use.
    QSqlDatabase::removeDatabase(QStringLiteral("rows"));
    return out;
}

void ServerToolTest::copyThereAndBackIsIdentical()
{
    const QString demo = m_dir.filePath(QStringLiteral("demo"));
    QCOMPARE(tool({QStringLiteral("demo"), demo}).status, 0);
    const QString original = demo + QStringLiteral("/sorvena.mdb");
    // Texts the engines could disagree on, a missing value and a hole in the IDs.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("edit"));
        db.setDatabaseName(original);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // Card 9000 also carries 0.1, which no double holds exactly, a NULL price, 1e-300 near the
        // bottom of the normal range and -1.7976931348623157e308, the most negative finite double.
        QVERIFY(q.exec(
            QStringLiteral("INSERT INTO Schede (ID, Descrizione, Note, Quantita, Prezzo_Acq, Prezzo_Ven, "
                           "Punti1, Punti2) VALUES (9000, 'Château d''Yquem ß Ω\ttab\\', 'two\nlines', "
                           "0.1, NULL, 2.0 / 3.0, 1e-300, -1.7976931348623157e308)")));
        // With card 2 gone, the copy must keep 3 and onward where they are instead of closing the
        // gap.
        QVERIFY(q.exec(QStringLiteral("DELETE FROM Schede WHERE ID = 2")));
        // What lives beside the five tables: a movement's reason and note, the list of reasons, a
        // wine's "drink from" day, a stock-take with its counts, an order received in part.
        for (const QString& sql : CellarSchema::sideTableStatements())
            QVERIFY2(q.exec(sql), qPrintable(sql));
        // The keys chosen here (stock-take 3, order 2) sit above 1, so the numbering checked later
        // must continue after copied values rather than after a row count.
        for (const char* sql :
             {"INSERT INTO Motivi VALUES (1, 'venduto'), (2, 'bevuto')",
              "INSERT INTO Giornale_note VALUES (1, 1, 'venduto', 'tavolo 4', NULL), (3, 1, NULL, 'storno', "
              "1)",
              "INSERT INTO Schede_bere VALUES (1, '2027-01-01')",
              "INSERT INTO Inventario VALUES (3, '2026-12-01T09:00:00', 'A', 'Tipologia=Rosso')",
              "INSERT INTO Inventario_righe VALUES (3, 1, 6, 5.5), (3, 9000, 0.1, NULL)",
              "INSERT INTO Ordini VALUES (2, 'Enoteca Sud', '2026-12-02')",
              "INSERT INTO Ordini_righe VALUES (5, 2, 1, 'B1', 'Barolo', '2016', 12, 6, 18.5)",
              "INSERT INTO Ordini_carichi VALUES (1, 5, 6, 'ordine 2')"})
            QVERIFY2(q.exec(QLatin1String(sql)), sql);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("edit"));
    // Each createDatabase call gives the connection text of a new, empty database.
    const QString connection = server().createDatabase();
    const Run there = tool({QStringLiteral("copy-to-server"), demo, connection});
    QVERIFY2(there.status == 0, qPrintable(there.err));
    const QString back = m_dir.filePath(QStringLiteral("back"));
    QVERIFY(QDir().mkpath(back));
    // Back into an empty folder; a second copy into the same folder is refused at the end of this
    // test.
    const Run again = tool({QStringLiteral("copy-from-server"), connection, back});
    QVERIFY2(again.status == 0, qPrintable(again.err));
    const QStringList before = fileRows(original);
    // More than 20 lines makes sure the comparison below is not two empty lists agreeing.
    QVERIFY(before.size() > 20);
    QCOMPARE(fileRows(back + QStringLiteral("/sorvena.mdb")), before);
    // The copy's keys, indexes, checks and triggers are those of a cellar made new on the server (whose
    // installation rows alone bring the list of delivered prints).
    const QString made = server().createDatabase();
    QCOMPARE(tool({QStringLiteral("newdb"), QStringLiteral("--server"), made}).status, 0);
    // Every constraint, index and non-internal trigger of the public schema, as the server's own
    // definition text, sorted so creation order does not matter.
    const auto shape = [&](const QString& on, const QString& name) {
        QSqlDatabase db = link(on, name);
        const QString sql = QStringLiteral(
            "SELECT conrelid::regclass || ' ' || pg_get_constraintdef(oid) FROM pg_constraint WHERE "
            "connamespace = 'public'::regnamespace UNION ALL SELECT indexdef FROM pg_indexes WHERE "
            "schemaname = 'public' UNION ALL SELECT pg_get_triggerdef(oid) FROM pg_trigger WHERE NOT "
            "tgisinternal ORDER BY 1");
        const QStringList parts = column(db, sql);
        db.close();
        return parts;
    };
    const QStringList copiedShape = shape(connection, QStringLiteral("copiedShape"));
    // At least five primary keys guards against both shapes being empty and still comparing equal.
    QVERIFY(copiedShape.filter(QStringLiteral("PRIMARY KEY")).size() >= 5);
    QCOMPARE(copiedShape, shape(made, QStringLiteral("madeShape")));
    // Both lambda calls have closed and dropped their handles, so the names can be removed here.
    QSqlDatabase::removeDatabase(QStringLiteral("copiedShape"));
    QSqlDatabase::removeDatabase(QStringLiteral("madeShape"));
    // A new card, stock-take or order on the server takes the next number after the copied ones.
    {
        QSqlDatabase db = link(connection, QStringLiteral("next"));
        // The copied maxima were card 9000, stock-take 3 and order 2, so the next numbers must be
        // 9001, 4 and 3.
        QCOMPARE(column(db, QStringLiteral(
                                "INSERT INTO \"Schede\" (\"Descrizione\") VALUES ('new') RETURNING \"ID\"")),
                 QStringList{QStringLiteral("9001")});
        QCOMPARE(column(db, QStringLiteral(
                                "INSERT INTO \"Inventario\" (\"Stato\") VALUES ('A') RETURNING \"ID\"")),
                 QStringList{QStringLiteral("4")});
        QCOMPARE(column(db, QStringLiteral(
                                "INSERT INTO \"Ordini\" (\"Data\") VALUES ('2026-12-03') RETURNING \"ID\"")),
                 QStringList{QStringLiteral("3")});
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("next"));
    // Never over an existing cellar file.
    const Run over = tool({QStringLiteral("copy-from-server"), connection, back});
    QCOMPARE(over.status, 1);
    QVERIFY2(over.err.contains(QLatin1String("exists already")), qPrintable(over.err));
}

void ServerToolTest::copyRefusesAHeldCellarUnlessAppending()
{
    const QString demo = m_dir.filePath(QStringLiteral("held"));
    QCOMPARE(tool({QStringLiteral("demo"), demo}).status, 0);
    const QString connection = server().createDatabase();
    // A cellar made by newdb still takes a plain copy; only one holding copied rows is refused.
    QCOMPARE(tool({QStringLiteral("newdb"), QStringLiteral("--server"), connection}).status, 0);
    QCOMPARE(tool({QStringLiteral("copy-to-server"), demo, connection}).status, 0);
    QSqlDatabase db = link(connection, QStringLiteral("held"));
    // Counts are kept as text lists, so the unchanged case compares them directly.
    const QStringList cards = column(db, QStringLiteral("SELECT count(*) FROM \"Schede\""));
    const QStringList prints = column(db, QStringLiteral("SELECT count(*) FROM \"Stampe\""));
    const Run refused = tool({QStringLiteral("copy-to-server"), demo, connection});
    QCOMPARE(refused.status, 1);
    QVERIFY2(refused.err.contains(QLatin1String("--append")), qPrintable(refused.err));
    QCOMPARE(column(db, QStringLiteral("SELECT count(*) FROM \"Schede\"")), cards);
    const Run appended =
        tool({QStringLiteral("copy-to-server"), demo, connection, QStringLiteral("--append")});
    QVERIFY2(appended.status == 0, qPrintable(appended.err));
    // Appending the same demo again doubles the cards, N becoming 2N, while the count of prints
    // checked next stays as it was.
    QCOMPARE(column(db, QStringLiteral("SELECT count(*) FROM \"Schede\"")).value(0).toInt(),
             2 * cards.value(0).toInt());
    QCOMPARE(column(db, QStringLiteral("SELECT count(*) FROM \"Stampe\"")), prints);
    db.close();
}

void ServerToolTest::copyStoppedMidwayLeavesTheServerEmpty()
{
    const QString demo = m_dir.filePath(QStringLiteral("damaged"));
    QCOMPARE(tool({QStringLiteral("demo"), demo}).status, 0);
    // Journal rows enough to be sent in several pieces, one far in holding a quantity no number reads
    // (a file's column takes any text).
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage"));
        db.setDatabaseName(demo + QStringLiteral("/sorvena.mdb"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) INSERT INTO "
            "Giornale (Causale, Data, Codice, Descrizione, Quantita) SELECT 'C', '2024-05-01T10:00:00', "
            "'8000000000001', 'Wine number ' || i, CASE i WHEN 15000 THEN 'many' ELSE 1 END FROM n")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("damage"));
    const QString connection = server().createDatabase();
    // The bad quantity sits in row 15000 of 20000, well after the first pieces have gone to the
    // server, yet the run must fail as a whole.
    const Run r = tool({QStringLiteral("copy-to-server"), demo, connection});
    QCOMPARE(r.status, 1);
    // The database's name is taken from the dbname=... part of the connection text, so the message
    // can be checked for it.
    const QString database =
        QRegularExpression(QStringLiteral("dbname=(\\S+)")).match(connection).captured(1);
    QVERIFY2(r.err.contains(database) && r.err.contains(QLatin1String("sorvena.mdb")) &&
                 r.err.contains(QLatin1String("many")),
             qPrintable(r.err));
    QSqlDatabase db = link(connection, QStringLiteral("damagedServer"));
    // to_regclass gives NULL when no such table exists: not even an empty Giornale may be left
    // after the failed copy.
    QCOMPARE(column(db, QStringLiteral("SELECT to_regclass('\"Giornale\"') IS NULL")),
             QStringList{QStringLiteral("true")});
    db.close();
}

void ServerToolTest::backupWritesTheServersDump()
{
    const QString connection = server().createDatabase();
    QCOMPARE(tool({QStringLiteral("newdb"), QStringLiteral("--server"), connection}).status, 0);
    const QString file = m_dir.filePath(QStringLiteral("cellar.dump"));
    const Run r = tool({QStringLiteral("backup"), QStringLiteral("--server"), connection, file});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QProcess list;
    // pg_restore only lists archive-format dumps, so a listed table also shows the file is not a
    // plain SQL script.
    list.start(PgTestServer::binFolder() + QStringLiteral("/pg_restore"), {QStringLiteral("--list"), file});
    QVERIFY(list.waitForFinished(60000));
    QVERIFY(QString::fromUtf8(list.readAllStandardOutput()).contains(QLatin1String("TABLE public Schede")));
    // A second backup onto the same file must refuse rather than overwrite it.
    QCOMPARE(tool({QStringLiteral("backup"), QStringLiteral("--server"), connection, file}).status, 1);
}

void ServerToolTest::newdbMakesTheCellarInOneGo()
{
    const QString connection = server().createDatabase();
    const Run r = tool({QStringLiteral("newdb"), QStringLiteral("--server"), connection});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    {
        QSqlDatabase db = link(connection, QStringLiteral("newdb"));
        // The five tables with the cellar's column names, in their order, and the server's own parts beside.
        QCOMPARE(
            column(db, QStringLiteral("SELECT string_agg(column_name, ',' ORDER BY ordinal_position) FROM "
                                      "information_schema.columns WHERE table_name = 'Schede'"))
                .value(0)
                .section(QLatin1Char(','), 0, 2),
            QStringLiteral("ID,Codice,Descrizione"));
        // The rows follow column name order, Incarta, Quantita, Ultimo_carico, so Incarta is the
        // smallint and Quantita the double.
        QCOMPARE(
            column(db, QStringLiteral("SELECT data_type FROM information_schema.columns WHERE table_name = "
                                      "'Schede' AND column_name IN ('Quantita', 'Incarta', 'Ultimo_carico') "
                                      "ORDER BY column_name")),
            (QStringList{QStringLiteral("smallint"), QStringLiteral("double precision"),
                         QStringLiteral("text")}));
        // The delivered prints, the statistics and the count sheets among them.
        QCOMPARE(column(db, QStringLiteral("SELECT count(*) FROM \"Stampe\"")),
                 QStringList{QStringLiteral("10")});
        // The schema table holds a single row, version 1, on a new cellar.
        QCOMPARE(column(db, QStringLiteral("SELECT version FROM sorvena_schema")),
                 QStringList{QStringLiteral("1")});
        // A date in another shape is refused by the server itself.
        QSqlQuery bad(db);
        QVERIFY(!bad.exec(QStringLiteral("INSERT INTO \"Schede\" (\"Scadenza\") VALUES ('31/12/2030')")));
        // A change raises the row's version and tells the other workstations.
        QVERIFY(bad.exec(QStringLiteral("LISTEN sorvena")));
        QVERIFY(bad.exec(QStringLiteral("UPDATE \"Stampe\" SET \"Ordine\" = 9 WHERE \"ID\" = 1")));
        // A new row starts at version 1, so one UPDATE must leave it at 2.
        QCOMPARE(column(db, QStringLiteral("SELECT sorvena_version FROM \"Stampe\" WHERE \"ID\" = 1")),
                 QStringList{QStringLiteral("2")});
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("newdb"));
    // Never a second cellar over the first.
    const Run again = tool({QStringLiteral("newdb"), QStringLiteral("--server"), connection});
    QCOMPARE(again.status, 1);
    QVERIFY2(again.err.contains(QLatin1String("holds a cellar already")), qPrintable(again.err));
}

void ServerToolTest::newdbRefusesBadConnections_data()
{
    // "connection" is the text given to newdb, where %1 stands for the test server's socket
    // folder; "named" is a text the error must contain.
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("named");
    QTest::newRow("no server there") << QStringLiteral("host=/nonexistent/folder dbname=cellar user=sorvena")
                                     << QStringLiteral("/nonexistent/folder");
    QTest::newRow("no such database")
        << QStringLiteral("dbname=nothere user=sorvena host=%1") << QStringLiteral("nothere");
    // The error must point to ~/.pgpass, and the password itself must never be echoed (checked by
    // the last line of the test).
    QTest::newRow("a password in the text")
        << QStringLiteral("dbname=cellar password=secret host=%1") << QStringLiteral("~/.pgpass");
    QTest::newRow("not a connection text")
        << QStringLiteral("cellar on the office pc") << QStringLiteral("name=value");
}

void ServerToolTest::newdbRefusesBadConnections()
{
    QFETCH(QString, connection);
    QFETCH(QString, named);
    // Only rows that need a reachable server get its socket folder; "no server there" keeps its
    // nonexistent host folder.
    if (connection.contains(QLatin1String("%1")))
        connection = connection.arg(server().socketFolder());
    const Run r = tool({QStringLiteral("newdb"), QStringLiteral("--server"), connection});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(named), qPrintable(r.err));
    QVERIFY(!r.err.contains(QLatin1String("secret")));
}

void ServerToolTest::printsTheSameFromTheServer_data()
{
    // Each row's options go to the print command unchanged, once on the file and once on the
    // server.
    QTest::addColumn<QStringList>("what");
    QTest::newRow("card list by producer") << QStringList{QStringLiteral("--item"), QStringLiteral("1"),
                                                          QStringLiteral("--order"), QStringLiteral("5")};
    QTest::newRow("wine list") << QStringList{QStringLiteral("--item"), QStringLiteral("2")};
    QTest::newRow("journal") << QStringList{QStringLiteral("--item"), QStringLiteral("6")};
}

void ServerToolTest::printsTheSameFromTheServer()
{
    QFETCH(QStringList, what);
    const QString demo = m_dir.filePath(QStringLiteral("print"));
    // The first row makes the demo folder, sets its language file from english.lng and copies it
    // to a new server database; later rows find the folder and reuse m_printServer. A single row
    // run alone still works, as the folder is then missing.
    if (!QFileInfo::exists(demo)) {
        QCOMPARE(tool({QStringLiteral("demo"), demo}).status, 0);
        QFile::remove(demo + QStringLiteral("/language.ini"));
        QVERIFY(QFile::copy(demo + QStringLiteral("/english.lng"), demo + QStringLiteral("/language.ini")));
        m_printServer = server().createDatabase();
        QCOMPARE(tool({QStringLiteral("copy-to-server"), demo, m_printServer}).status, 0);
    }
    // texts[0] is printed from the cellar file, texts[1] from the server copy of the same folder.
    QString texts[2];
    for (int i = 0; i < 2; ++i) {
        const QString out = m_dir.filePath(QStringLiteral("print%1.txt").arg(i));
        QStringList args =
            QStringList{QStringLiteral("print"), demo} + what + QStringList{QStringLiteral("--text"), out};
        if (i == 1)
            args << QStringLiteral("--server") << m_printServer;
        const Run r = tool(args);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The moment of printing is no part of what is compared.
        texts[i] = QString::fromUtf8(f.readAll())
                       .replace(QRegularExpression(QStringLiteral("\\b\\d\\d:\\d\\d(:\\d\\d)?\\b")),
                                QStringLiteral("TIME"));
        f.close();
        QFile::remove(out);
    }
    // More than 200 characters keeps two empty or near-empty prints from passing as equal.
    QVERIFY(texts[0].size() > 200);
    QCOMPARE(texts[1], texts[0]);
}

void ServerToolTest::importsAnOldInstallationOntoTheServer()
{
    V3Installation inst;
    // The expected counts in the messages below are 40 cards and 70 movements.
    inst.makeComplete(40, 70);
    inst.writeDocument(QStringLiteral("scheda.rtf"));
    const QString connection = server().createDatabase();
    QCOMPARE(tool({QStringLiteral("newdb"), QStringLiteral("--server"), connection}).status, 0);
    const Run r = tool({QStringLiteral("import"), inst.oldFolder(), inst.newFolder(),
                        QStringLiteral("--server"), connection});
    QVERIFY2(r.status == 0, qPrintable(r.err + r.out));
    QSqlDatabase db = link(connection, QStringLiteral("import"));
    // One line: card count, total quantity and highest ID, joined by spaces.
    QCOMPARE(
        column(db, QStringLiteral("SELECT count(*) || ' ' || sum(\"Quantita\") || ' ' || max(\"ID\") FROM "
                                  "\"Schede\"")),
        QStringList{QStringLiteral("40 820 40")});
    QCOMPARE(column(db, QStringLiteral("SELECT \"Codice\" FROM \"Giornale\" ORDER BY \"ID\" DESC LIMIT 1")),
             QStringList{QStringLiteral("C70")});
    // The documents go to the folder; the cellar file there is left alone.
    QVERIFY(QFile::exists(inst.newArchive() + QStringLiteral("/scheda.rtf")));
    QCOMPARE(inst.rowCount(QStringLiteral("Schede")), 0);

    // Rows found on the server are reported as in a file, naming the server's database.
    const Run again = tool({QStringLiteral("import"), inst.oldFolder(), inst.newFolder(),
                            QStringLiteral("--server"), connection});
    QCOMPARE(again.status, 1);
    QVERIFY2(again.err.contains(QLatin1String("already holds 40 cards and 70 movements")) &&
                 again.err.contains(QLatin1String("newdb --server")),
             qPrintable(again.err));

    // While another workstation imports, a second import says who it is and changes nothing.
    {
        // This connection holds the import job inside an open transaction for the whole tool run,
        // since tool() blocks; the refusal must name the holder, here ServerToolTest.
        Database other;
        other.setServer(connection);
        other.open();
        other.transaction();
        other.holdJob(Database::Job::Import);
        const Run held = tool({QStringLiteral("import"), inst.oldFolder(), inst.newFolder(),
                               QStringLiteral("--server"), connection, QStringLiteral("--append")});
        // Rolling back releases the hold, so the --append import below can go ahead.
        other.rollback();
        QCOMPARE(held.status, 1);
        QVERIFY2(held.err.contains(QLatin1String("ServerToolTest")), qPrintable(held.err));
    }
    // Still 40 cards: the held import changed nothing. The append that follows brings the same 40
    // again, making 80.
    QCOMPARE(column(db, QStringLiteral("SELECT count(*) FROM \"Schede\"")),
             QStringList{QStringLiteral("40")});
    const Run appended = tool({QStringLiteral("import"), inst.oldFolder(), inst.newFolder(),
                               QStringLiteral("--server"), connection, QStringLiteral("--append")});
    QVERIFY2(appended.status == 0, qPrintable(appended.err));
    QCOMPARE(column(db, QStringLiteral("SELECT count(*) FROM \"Schede\"")),
             QStringList{QStringLiteral("80")});
    db.close();
}

void ServerToolTest::convertsAnAccessCellarOntoTheServer()
{
    const QString access = m_dir.filePath(QStringLiteral("access.mdb"));
    QVERIFY(AccessCellarFixture::make(QStringLiteral("plain"), access, 20, 300));
    const QString connection = server().createDatabase();
    const Run r = tool({QStringLiteral("convert"), access, QStringLiteral("--server"), connection});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    // The tool's own summary of what it copied from the Access file.
    QVERIFY2(r.out.contains(QLatin1String("Copied 22 cards and 300 journal rows")), qPrintable(r.out));
    QSqlDatabase db = link(connection, QStringLiteral("convert"));
    // The highest kept ID; the server's next number must be exactly one above it.
    const int last = column(db, QStringLiteral("SELECT max(\"ID\") FROM \"Schede\"")).value(0).toInt();
    QVERIFY(last >= 22);
    // IDs kept, and the server numbers on after them.
    QSqlQuery add(db);
    QVERIFY(
        add.exec(QStringLiteral("INSERT INTO \"Schede\" (\"Descrizione\") VALUES ('new') RETURNING \"ID\"")));
    QVERIFY(add.next());
    QCOMPARE(add.value(0).toInt(), last + 1);
    // Never over a cellar that holds cards.
    const Run again = tool({QStringLiteral("convert"), access, QStringLiteral("--server"), connection});
    QCOMPARE(again.status, 1);
    QVERIFY2(again.err.contains(QLatin1String("already holds")), qPrintable(again.err));
    QCOMPARE(column(db, QStringLiteral("SELECT count(*) FROM \"Giornale\"")),
             QStringList{QStringLiteral("300")});
    db.close();
}

void ServerToolTest::folderCommandsTakeTheServer()
{
    const QString connection = server().createDatabase();
    QCOMPARE(tool({QStringLiteral("newdb"), QStringLiteral("--server"), connection}).status, 0);
    // The folder holds no cellar file: only the files a command reads and writes.
    const QString dir = m_dir.filePath(QStringLiteral("workstation"));
    QVERIFY(QDir().mkpath(dir));
    const QString csv = dir + QStringLiteral("/in.csv");
    {
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Semicolon-separated with CRLF line ends: A1 with quantity 6, A2 with 2.
        f.write("Codice;Descrizione;Quantita\r\nA1;Barolo;6\r\nA2;Soave;2\r\n");
    }
    // From here on, server names this list of options, not the member function above it.
    const QStringList server{QStringLiteral("--server"), connection};
    const Run imported =
        tool(QStringList{QStringLiteral("import-csv"), dir, csv, QStringLiteral("--yes")} + server);
    QVERIFY2(imported.status == 0, qPrintable(imported.err + imported.out));
    QVERIFY(QFile::exists(dir + QStringLiteral("/sorvena_import.log")));
    // Unloading 2 from A1 takes it from 6 to 4, as the next check expects.
    const Run moved = tool(QStringList{QStringLiteral("move"), dir, QStringLiteral("--unload"),
                                       QStringLiteral("A1"), QStringLiteral("2")} +
                           server);
    QVERIFY2(moved.status == 0, qPrintable(moved.err));
    QSqlDatabase db = link(connection, QStringLiteral("folder"));
    QCOMPARE(column(db, QStringLiteral(
                            "SELECT \"Codice\" || ' ' || \"Quantita\" FROM \"Schede\" ORDER BY \"ID\"")),
             (QStringList{QStringLiteral("A1 4"), QStringLiteral("A2 2")}));
    QCOMPARE(column(db, QStringLiteral("SELECT count(*) FROM \"Giornale\"")),
             QStringList{QStringLiteral("3")});
    db.close();
    const QString out = dir + QStringLiteral("/out.csv");
    const Run exported = tool(QStringList{QStringLiteral("export-csv"), dir, out} + server);
    QVERIFY2(exported.status == 0, qPrintable(exported.err));
    QFile written(out);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().contains("Soave"));
    const Run stats = tool(QStringList{QStringLiteral("stats"), dir} + server);
    QVERIFY2(stats.status == 0, qPrintable(stats.err));
    // Without the option the same folder has no cellar; with it and no connection, the usage is wrong.
    QCOMPARE(tool({QStringLiteral("move"), dir, QStringLiteral("--load"), QStringLiteral("A1"),
                   QStringLiteral("1")})
                 .status,
             1);
    // A --server with no connection after it is a usage error, status 2, not a failed command.
    const Run bare = tool({QStringLiteral("stats"), dir, QStringLiteral("--server")});
    QCOMPARE(bare.status, 2);
    QVERIFY2(bare.err.contains(QLatin1String("--server wants a connection")), qPrintable(bare.err));
}

// Runs the tests under a QCoreApplication with no GUI. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(ServerToolTest)
#include "ServerToolTest.moc"
