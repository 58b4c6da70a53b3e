/*
 * Checks that a cellar file and a server database made by ServerSchema hold the same rows and hand
 * them back alike. initTestCase fills both with the same texts in the same order, and the ordering
 * tests compare the IDs each engine returns. The file's NOCASE order is set against a hand-written
 * server ORDER BY, and both are set against the order a DataSet gives from a sort term. The
 * remaining tests round-trip single values through DataSet on both engines, read a column whose
 * type was changed on the server, and check that a refused job hold names whoever holds it. All
 * tests share the two databases opened once in initTestCase, so rows appended by one test stay for
 * the next.
 */
#include "CellarSchema.h"
#include "DataSet.h"
#include "DataSetError.h"
#include "Database.h"
#include "PgTestServer.h"
#include "ServerSchema.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// The same texts in a cellar file and on a server come out in one order: the file engine's NOCASE
// (A to Z folded, then bytes, empties first, ties by ID), whether the server sorts them or the set.
class ServerOrderTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void serverSortsAsTheFileEngine();
    void setOnServerHoldsTheSameOrder();
    void valuesComeBackAsStored_data();
    void valuesComeBackAsStored();
    void columnOfAnotherTypeIsReadAsText();
    void secondJobIsToldWhoHoldsIt();

private:
    // Runs sql and collects column 0 of each result row as an integer, in the order the rows
    // arrive; a query with no rows gives an empty vector.
    QVector<qint64> ids(Database& db, const QString& sql);

    // Holds the cellar file; the folder and file go when the test object is destroyed.
    QTemporaryDir m_dir;
    Database m_file;
    Database m_server;
};

namespace {
// Builds probe texts that byte order and NOCASE would order apart: case pairs, accented and
// non-Latin letters, "10" before "9", and blanks at either end. It also has "[", "_" and "`",
// which lie between "Z" and "a" in byte order and so move once A to Z fold to lower case.
QStringList texts()
{
    // The two null QStrings become two NULL rows, so their tie must be broken by ID;
    // QStringLiteral("") is not null and is stored as an empty text.
    QStringList t = {QString(),
                     QString(),
                     QStringLiteral(""),
                     QStringLiteral("a"),
                     QStringLiteral("A"),
                     QStringLiteral("b"),
                     QStringLiteral("_"),
                     QStringLiteral("["),
                     QStringLiteral("Z"),
                     QStringLiteral("z"),
                     QStringLiteral("é"),
                     QStringLiteral("É"),
                     QStringLiteral("e"),
                     QStringLiteral("ß"),
                     QStringLiteral("ss"),
                     QStringLiteral("SS"),
                     QStringLiteral("Ω"),
                     QStringLiteral("ω"),
                     QStringLiteral("1"),
                     QStringLiteral("10"),
                     QStringLiteral("9"),
                     QStringLiteral(" a"),
                     QStringLiteral("a "),
                     QStringLiteral("Château"),
                     QStringLiteral("CHATEAU"),
                     QStringLiteral("château"),
                     QStringLiteral("Ärger"),
                     QStringLiteral("arger"),
                     QStringLiteral("'quoted'"),
                     QStringLiteral("~"),
                     QStringLiteral("@"),
                     QStringLiteral("`")};
    // Every pair too, so that the order of the second letter counts.
    const QStringList singles = t;
    // Each of the 30 non-null singles, the empty text included, gets four suffixes, adding 120
    // pairs to the 32 singles, 152 rows in all; the nulls are skipped so that no pair starts from
    // a NULL.
    for (const QString& x : singles)
        for (const QString& y :
             {QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("é"), QStringLiteral("_")})
            if (!x.isNull())
                t << x + y;
    return t;
}
} // namespace

QVector<qint64> ServerOrderTest::ids(Database& db, const QString& sql)
{
    QVector<qint64> out;
    QSqlQuery q = db.exec(sql);
    while (q.next())
        out << q.value(0).toLongLong();
    return out;
}

// Every ID comparison below depends on both engines numbering these rows alike, which is why the
// same values go into both in one loop.
void ServerOrderTest::initTestCase()
{
    PgTestServer& server = sharedPgTestServer();
    QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
    const QString path = m_dir.filePath(CellarSchema::fileName());
    CellarSchema::createDatabase(path);
    m_file.setFileName(path);
    m_file.open();
    m_server.setServer(server.createDatabase());
    m_server.setExpectCellar(false);
    m_server.open();
    ServerSchema::create(m_server);
    for (const QString& t : texts()) {
        // A null QString becomes an invalid QVariant, which binds as NULL rather than as an empty
        // text.
        const QVariant v = t.isNull() ? QVariant() : QVariant(t);
        m_file.exec(QStringLiteral("INSERT INTO \"Schede\" (\"Descrizione\") VALUES (?)"), {v});
        m_server.exec(QStringLiteral("INSERT INTO \"Schede\" (\"Descrizione\") VALUES (?)"), {v});
    }
}

void ServerOrderTest::serverSortsAsTheFileEngine()
{
    // The file's order is the reference: NOCASE on the text, with equal texts ordered by ID.
    const QVector<qint64> file =
        ids(m_file,
            QStringLiteral("SELECT \"ID\" FROM \"Schede\" ORDER BY \"Descrizione\" COLLATE NOCASE, \"ID\""));
    // The text is lowered under the "C" collation and the result sorted under "C" too, so the
    // server compares bytes of the lowered text rather than using its locale's rules; NULLS FIRST
    // matches the file placing NULLs first.
    QCOMPARE(ids(m_server,
                 QStringLiteral("SELECT \"ID\" FROM \"Schede\" ORDER BY lower(\"Descrizione\" COLLATE \"C\") "
                                "COLLATE \"C\" NULLS FIRST, \"ID\"")),
             file);
    // Descending needs NULLS LAST and ID DESC to be the exact reverse of the file's descending
    // order, equal texts included.
    QCOMPARE(ids(m_server,
                 QStringLiteral("SELECT \"ID\" FROM \"Schede\" ORDER BY lower(\"Descrizione\" COLLATE \"C\") "
                                "COLLATE \"C\" DESC NULLS LAST, \"ID\" DESC")),
             ids(m_file,
                 QStringLiteral("SELECT \"ID\" FROM \"Schede\" ORDER BY \"Descrizione\" COLLATE NOCASE DESC, "
                                "\"ID\" DESC")));
}

// No SQL is written here; the order comes only from the sort term, so this checks the set's own
// ordering on the server against the file.
void ServerOrderTest::setOnServerHoldsTheSameOrder()
{
    const TableDef& cards = CellarSchema::table(QStringLiteral("Schede"));
    QVector<qint64> seen[2];
    Database* engines[2] = {&m_file, &m_server};
    for (int e = 0; e < 2; ++e) {
        DataSet set(*engines[e], cards);
        set.setSortTerms({QStringLiteral("[Descrizione] ASC")});
        set.open();
        for (int i = 0; i < set.recordCount(); ++i)
            seen[e] << set.rowAt(i).rowId();
    }
    // Guards against the comparison passing on two empty lists.
    QVERIFY(!seen[0].isEmpty());
    QCOMPARE(seen[1], seen[0]);
}

void ServerOrderTest::valuesComeBackAsStored_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("text beyond Latin-1") << "Note" << QVariant(QStringLiteral("Ω ß 醸造 \\ 'x' \"y\""));
    QTest::newRow("cents") << "Prezzo_Acq" << QVariant(12.34);
    QTest::newRow("a tenth, exactly") << "Quantita" << QVariant(0.1);
    QTest::newRow("yes") << "Incarta" << QVariant(1);
    QTest::newRow("a date") << "Scadenza" << QVariant(QStringLiteral("2031-12-31T00:00:00"));
    QTest::newRow("empty") << "Prezzo_Ven" << QVariant();
}

// For each engine, appends one probe row, posts it, refreshes and locates it again by the ID the
// post gave it, then reads the field back. A value that was stored and reread on one engine must
// equal the other engine's.
void ServerOrderTest::valuesComeBackAsStored()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    const TableDef& cards = CellarSchema::table(QStringLiteral("Schede"));
    QVariant seen[2];
    Database* engines[2] = {&m_file, &m_server};
    for (int e = 0; e < 2; ++e) {
        DataSet set(*engines[e], cards);
        set.open();
        set.append();
        set.setValue(QStringLiteral("Descrizione"), QStringLiteral("probe ") + field);
        set.setValue(field, value);
        set.post();
        const qint64 id = set.current().rowId();
        set.refresh();
        QVERIFY(set.locate(QStringLiteral("ID"), id));
        seen[e] = set.value(field);
    }
    QCOMPARE(seen[1], seen[0]);
    // The engines could agree on losing the value, so null-ness is also tied to the input.
    QCOMPARE(seen[0].isNull(), value.isNull());
}

// Uses its own database so that the retyped column leaves m_server as the other tests expect it.
void ServerOrderTest::columnOfAnotherTypeIsReadAsText()
{
    // A server cellar whose administrator gave a column a type of the server's own: its rows still come.
    Database db;
    db.setServer(sharedPgTestServer().createDatabase());
    db.setExpectCellar(false);
    db.open();
    ServerSchema::create(db, false);
    db.exec(QStringLiteral("ALTER TABLE \"Schede\" ALTER COLUMN \"Quantita\" TYPE numeric(12, 3)"));
    db.exec(QStringLiteral("INSERT INTO \"Schede\" (\"Descrizione\", \"Quantita\", \"Note\", \"Incarta\") "
                           "VALUES ('Barolo', 2.5, 'Ω', 1), ('Soave', NULL, NULL, 0)"));
    DataSet set(db, CellarSchema::table(QStringLiteral("Schede")));
    set.setSortTerms({QStringLiteral("[Descrizione] ASC")});
    set.open();
    // Sorting by Descrizione puts Barolo first and Soave second, so the first row carries values
    // and the next one NULLs.
    QCOMPARE(set.recordCount(), 2);
    QCOMPARE(set.value(QStringLiteral("Quantita")).toDouble(), 2.5);
    QCOMPARE(set.value(QStringLiteral("Note")).toString(), QStringLiteral("Ω"));
    QCOMPARE(set.value(QStringLiteral("Incarta")).toInt(), 1);
    set.next();
    QVERIFY(set.value(QStringLiteral("Quantita")).isNull());
    QCOMPARE(set.value(QStringLiteral("Descrizione")).toString(), QStringLiteral("Soave"));
}

// A second connection, with its own application_name, holds JournalCleanup inside an open write.
// m_server asks for the same job with a 200 ms limit and must get a DataSetError whose message
// names that application.
void ServerOrderTest::secondJobIsToldWhoHoldsIt()
{
    Database other;
    other.setServer(m_server.serverConnection() + QStringLiteral(" application_name='office Sorvena'"));
    other.open();
    other.beginWriting();
    other.holdJob(Database::Job::JournalCleanup);
    m_server.beginWriting();
    QString error;
    try {
        m_server.holdJob(Database::Job::JournalCleanup, 200);
    } catch (const DataSetError& e) {
        error = e.message();
    }
    // Ends m_server's write after the refusal, so that each later beginWriting starts a fresh one.
    m_server.rollback();
    QVERIFY2(error.contains(QLatin1String("office Sorvena")), qPrintable(error));
    // Another job, or the same once the first is done, goes ahead.
    m_server.beginWriting();
    // A different job goes ahead while the other connection still holds JournalCleanup.
    m_server.holdJob(Database::Job::Import, 200);
    m_server.rollback();
    // Once the other connection rolls back, its hold is gone and the next request for
    // JournalCleanup must succeed.
    other.rollback();
    m_server.beginWriting();
    m_server.holdJob(Database::Job::JournalCleanup, 200);
    m_server.rollback();
}

QTEST_GUILESS_MAIN(ServerOrderTest)
#include "ServerOrderTest.moc"
