/*
 * Runs a data set over the cellar's Schede table on one connection while a second connection to
 * the same cellar writes to it, and checks what the set shows afterwards. init inserts five cards,
 * sorts by Descrizione and opens the set with a filter keeping cards whose Quantita is above zero.
 * Per the expected lists, that filter hides rows only after setFiltered(true). The tests cover
 * changes seen on request and while idle, a whole-table notice on a server, a single row refreshed
 * after a write beside the set, and an edit that meets another writer's change to the same card.
 */
#include "CellarSchema.h"
#include "DataSet.h"
#include "DataSetError.h"
#include "Database.h"
#include "TestCellar.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// A second connection (another program, a script) writes the cards while a set is open on them.
class OtherWritersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void changesAreSeen_data();
    void changesAreSeen();
    void seenWhileIdle();
    void changeToldForTheTable();
    void rowChangedBesideTheSet();
    void editMeetsAnotherWriter_data();
    void editMeetsAnotherWriter();

private:
    QStringList descriptions();

    std::unique_ptr<TestCellar> m_cellar;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<Database> m_other;
    std::unique_ptr<DataSet> m_set;
};

void OtherWritersTest::init()
{
    m_cellar = std::make_unique<TestCellar>();
    QVERIFY2(m_cellar->isValid(), qPrintable(m_cellar->error()));
    // m_db carries the set; m_other is the outside writer on the same cellar.
    m_db = m_cellar->connect();
    m_other = m_cellar->connect();
    const char* const rows[][3] = {
        {"Chianti", "2019", "6"},    {"Amarone", "2015", "0"},  {"Barolo", "2016", "12"},
        {"Etna Rosso", "2020", "3"}, {"Dolcetto", "2021", "0"},
    };
    for (const auto& r : rows)
        m_db->exec(QStringLiteral(
                       "INSERT INTO \"Schede\" (\"Descrizione\", \"Anno\", \"Quantita\") VALUES (?, ?, ?)"),
                   {QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2]).toDouble()});
    m_set = std::make_unique<DataSet>(*m_db, CellarSchema::table(QStringLiteral("Schede")));
    m_set->setSortTerms({QStringLiteral("[Descrizione] ASC")});
    m_set->onFilterRecord = [](const Record& r) { return r.asFloat(QStringLiteral("Quantita")) > 0; };
    // Sorted ascending: Amarone, Barolo, Chianti, Dolcetto, Etna Rosso; with filtering on, only
    // Barolo, Chianti and Etna Rosso pass, since Amarone and Dolcetto hold 0.
    m_set->open();
}

void OtherWritersTest::cleanup()
{
    // Reset in reverse order of init: the set before the connection it stands on, and both
    // connections before the cellar.
    m_set.reset();
    m_other.reset();
    m_db.reset();
    m_cellar.reset();
}

QStringList OtherWritersTest::descriptions()
{
    QStringList out;
    // Lists the descriptions in the set's current order; with filtering on, rows that fail the
    // filter are not counted.
    for (int i = 0; i < m_set->recordCount(); ++i)
        out << m_set->rowAt(i).asString(QStringLiteral("Descrizione"));
    return out;
}

void OtherWritersTest::changesAreSeen_data()
{
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("shown");

    const QString chianti = QStringLiteral("\"Descrizione\" = 'Chianti'");
    QTest::newRow("a new card")
        << false << "INSERT INTO \"Schede\" (\"Descrizione\", \"Quantita\") VALUES ('Aglianico', 5)"
        << "Chianti" << QStringList{"Aglianico", "Amarone", "Barolo", "Chianti", "Dolcetto", "Etna Rosso"};
    QTest::newRow("the current card renamed")
        << false << "UPDATE \"Schede\" SET \"Descrizione\" = 'Zibibbo' WHERE " + chianti << "Zibibbo"
        << QStringList{"Amarone", "Barolo", "Dolcetto", "Etna Rosso", "Zibibbo"};
    // With Chianti gone, the set is expected to stand on the next card in order, Dolcetto.
    QTest::newRow("the current card deleted")
        << false << "DELETE FROM \"Schede\" WHERE " + chianti << "Dolcetto"
        << QStringList{"Amarone", "Barolo", "Dolcetto", "Etna Rosso"};
    QTest::newRow("filtered: a card comes in")
        << true << "UPDATE \"Schede\" SET \"Quantita\" = 4 WHERE \"Descrizione\" = 'Amarone'"
        << "Chianti" << QStringList{"Amarone", "Barolo", "Chianti", "Etna Rosso"};
    // Chianti drops to 0 and fails the filter; the next passing card, Etna Rosso, becomes current.
    QTest::newRow("filtered: the current card goes out")
        << true << "UPDATE \"Schede\" SET \"Quantita\" = 0 WHERE " + chianti << "Etna Rosso"
        << QStringList{"Barolo", "Etna Rosso"};
    // Quantita > 5 matches Chianti (6) and Barolo (12); both get " DOC", and the set follows the
    // current card to its new name.
    QTest::newRow("several cards in one statement")
        << false << "UPDATE \"Schede\" SET \"Descrizione\" = \"Descrizione\" || ' DOC' WHERE \"Quantita\" > 5"
        << "Chianti DOC" << QStringList{"Amarone", "Barolo DOC", "Chianti DOC", "Dolcetto", "Etna Rosso"};
    // Split on "; " into three statements in one transaction; the net effect is that Barolo is
    // gone.
    QTest::newRow("a card changed twice, then deleted")
        << false
        << "UPDATE \"Schede\" SET \"Quantita\" = 1 WHERE \"Descrizione\" = 'Barolo'; "
           "UPDATE \"Schede\" SET \"Descrizione\" = 'Aglianico' WHERE \"Descrizione\" = 'Barolo'; "
           "DELETE FROM \"Schede\" WHERE \"Descrizione\" = 'Aglianico'"
        << "Chianti" << QStringList{"Amarone", "Chianti", "Dolcetto", "Etna Rosso"};
    // Etna Rosso is the last passing card; the current card, Chianti, is untouched.
    QTest::newRow("filtered: the last card deleted")
        << true << "DELETE FROM \"Schede\" WHERE \"Descrizione\" = 'Etna Rosso'"
        << "Chianti" << QStringList{"Barolo", "Chianti"};
}

void OtherWritersTest::changesAreSeen()
{
    QFETCH(bool, filtered);
    QFETCH(QString, sql);
    QFETCH(QString, current);
    QFETCH(QStringList, shown);
    m_set->setFiltered(filtered);
    QVERIFY(m_set->locate(QStringLiteral("Descrizione"), QStringLiteral("Chianti")));
    QVERIFY(!m_set->checkForChanges()); // nothing changed yet
    m_other->transaction();
    for (const QString& statement : sql.split(QStringLiteral("; ")))
        m_other->exec(statement);
    m_other->commit();
    // A server tells its listeners a moment after the commit: looked for until it does (once seen,
    // a second look finds nothing new).
    bool seen = false;
    // The assignment keeps seen true across retries once checkForChanges has returned true, since
    // a later call finds nothing new and returns false.
    QTRY_VERIFY(seen = seen || m_set->checkForChanges());
    QCOMPARE(descriptions(), shown);
    QCOMPARE(m_set->asString(QStringLiteral("Descrizione")), current);
    QVERIFY(!m_set->checkForChanges());
}

void OtherWritersTest::seenWhileIdle()
{
    // With a 20 ms watch the set is expected to look for changes on its own; QTRY_COMPARE
    // processes events while it waits.
    m_set->setWatchInterval(20);
    m_other->exec(
        QStringLiteral("INSERT INTO \"Schede\" (\"Descrizione\", \"Quantita\") VALUES ('Aglianico', 5)"));
    QTRY_COMPARE(m_set->recordCount(), 6);
    // Filtering is off, so the count goes from 5 to 6, and Aglianico sorts before Amarone as row
    // 0.
    QCOMPARE(m_set->rowAt(0).asString(QStringLiteral("Descrizione")), QStringLiteral("Aglianico"));
}

// A writer on the server that tells a change of the whole table (a copy of a cellar does) and names
// no row: every row is compared, not only the ones named before it.
void OtherWritersTest::changeToldForTheTable()
{
    if (!TestCellar::onServer())
        QSKIP("a server's notices only");
    // A plain change committed on its own before the table-wide notice; the test expects it to
    // show too.
    m_other->exec(QStringLiteral("UPDATE \"Schede\" SET \"Anno\" = '2000' WHERE \"Descrizione\" = 'Amarone'"));
    m_other->transaction();
    // SET LOCAL holds the setting only until this transaction ends.
    m_other->exec(QStringLiteral("SET LOCAL sorvena.bulk = 'on'"));
    m_other->exec(QStringLiteral("UPDATE \"Schede\" SET \"Descrizione\" = 'Zibibbo' WHERE \"Descrizione\" = 'Chianti'"));
    // PostgreSQL delivers pg_notify messages to listeners only when the transaction commits.
    m_other->exec(QStringLiteral("SELECT pg_notify('sorvena', 'Schede C 0 0')"));
    m_other->commit();
    // The comma operator calls checkForChanges on each retry, then tests whether the rename has
    // shown up.
    QTRY_VERIFY((m_set->checkForChanges(), descriptions().contains(QStringLiteral("Zibibbo"))));
    QCOMPARE(descriptions(), (QStringList{"Amarone", "Barolo", "Dolcetto", "Etna Rosso", "Zibibbo"}));
    QVERIFY(m_set->locate(QStringLiteral("Descrizione"), QStringLiteral("Amarone")));
    QCOMPARE(m_set->asString(QStringLiteral("Anno")), QStringLiteral("2000"));
}

void OtherWritersTest::rowChangedBesideTheSet()
{
    // This program's own relative update, beside the set: the connection's change mark does not move.
    QVERIFY(m_set->locate(QStringLiteral("Descrizione"), QStringLiteral("Barolo")));
    const qint64 id = m_set->current().rowId();
    // Written on the set's own connection: Quantita 12 becomes 11 and the rename to Zibibbo moves
    // the card last.
    m_db->exec(QStringLiteral("UPDATE \"Schede\" SET \"Quantita\" = \"Quantita\" - 1, \"Descrizione\" = "
                              "'Zibibbo' WHERE \"ID\" = ?"),
               {id});
    m_set->refreshRow(id);
    QCOMPARE(m_set->asFloat(QStringLiteral("Quantita")), 11.0);
    QCOMPARE(descriptions().last(), QStringLiteral("Zibibbo"));
    m_db->exec(QStringLiteral("DELETE FROM \"Schede\" WHERE \"ID\" = ?"), {id});
    m_set->refreshRow(id);
    // After the delete, refreshRow drops the row: 5 cards become 4, with filtering off.
    QCOMPARE(m_set->recordCount(), 4);
}

void OtherWritersTest::editMeetsAnotherWriter_data()
{
    // Standing on Chianti (2019), the user changes the vintage to 2018; meanwhile another writer changes
    // the card. Answer: 1 keeps the user's values, 0 takes the others', -1 means no question is expected.
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("notes");
    QTest::newRow("other fields: merged") << "\"Note\" = 'cellar B'" << -1 << "2018"
                                          << "cellar B";
    QTest::newRow("the same field: keep mine") << "\"Anno\" = '2017'" << 1 << "2018"
                                               << "";
    QTest::newRow("the same field: take theirs") << "\"Anno\" = '2017', \"Note\" = 'n'" << 0 << "2017"
                                                 << "n";
    QTest::newRow("the same value: nothing to ask") << "\"Anno\" = '2018'" << -1 << "2018"
                                                    << "";
}

void OtherWritersTest::editMeetsAnotherWriter()
{
    QFETCH(QString, theirs);
    QFETCH(int, answer);
    QFETCH(QString, year);
    QFETCH(QString, notes);
    QStringList asked;
    // The handler records the fields it is asked about; returning true keeps the user's values
    // (answer 1), false takes the other writer's.
    m_set->onConflict = [&](DataSet&, const QStringList& fields) {
        asked << fields;
        return answer == 1;
    };
    QVERIFY(m_set->locate(QStringLiteral("Descrizione"), QStringLiteral("Chianti")));
    m_set->edit();
    m_set->setValue(QStringLiteral("Anno"), QStringLiteral("2018"));
    // Written between edit and post, so the stored card no longer matches what the edit started
    // from.
    m_other->exec(QStringLiteral("UPDATE \"Schede\" SET %1 WHERE \"Descrizione\" = 'Chianti'").arg(theirs));
    m_set->post();
    // A question is expected only when both sides set Anno to different values; a Note-only change
    // is merged and an equal 2018 asks nothing.
    QCOMPARE(asked, answer < 0 ? QStringList() : QStringList{"Anno"});
    QSqlQuery q = m_db->exec(QStringLiteral(
        "SELECT \"Anno\", coalesce(\"Note\", '') FROM \"Schede\" WHERE \"Descrizione\" = 'Chianti'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), year);
    QCOMPARE(q.value(1).toString(), notes);
    // The set shows what is stored.
    QCOMPARE(m_set->asString(QStringLiteral("Anno")), year);
    QCOMPARE(m_set->asString(QStringLiteral("Note")), notes);
}

QTEST_GUILESS_MAIN(OtherWritersTest)
#include "OtherWritersTest.moc"
