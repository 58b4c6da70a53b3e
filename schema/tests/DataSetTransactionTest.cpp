/*
 * Tests DataSetTransaction over two DataSets that share one Database from a TestCellar: the card
 * set reads "Schede" and the journal set reads "Giornale". init seeds three cards and one journal
 * row through the connection, then opens both sets so that they read those rows. Each test edits
 * both sets inside a transaction and compares stored(), the database contents, with held(), the
 * sets' contents, in the same text form. The failure cases make the engine refuse writes with a
 * trigger from refuse(), and allowAgain() must drop it before the connection is used again.
 */
#include "DataSetTransaction.h"
#include "CellarSchema.h"
#include "DataSet.h"
#include "DataSetError.h"
#include "Database.h"
#include "TestCellar.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// Three cards and one journal row; changes go through the card set and the journal set together.
class DataSetTransactionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void commitStoresEveryChange();
    void failure_data();
    void failure();
    void refusedCommitUndoesEverything();

private:
    // Writes straight through the connection, bypassing both sets, so only a set opened afterwards
    // sees the row.
    void addCard(const QString& descrizione, double quantita);
    // What the database holds and what the sets hold, as one comparable text each.
    QString stored();
    QString held();
    void moveCardTo(const QString& descrizione);
    // The engine refuses every write of that kind (INSERT, UPDATE) on the table from now on.
    void refuse(const QString& table, const QString& operation);
    void allowAgain();

    std::unique_ptr<TestCellar> m_cellar;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<DataSet> m_cards;
    std::unique_ptr<DataSet> m_journal;
};

// The rows go in before the sets open, so the sets read them at open. Sorting the cards by
// Descrizione makes held() list them in the same order as stored()'s ORDER BY.
void DataSetTransactionTest::init()
{
    m_cellar = std::make_unique<TestCellar>();
    QVERIFY2(m_cellar->isValid(), qPrintable(m_cellar->error()));
    m_db = m_cellar->connect();
    addCard(QStringLiteral("Barolo"), 6);
    addCard(QStringLiteral("Chianti"), 2);
    addCard(QStringLiteral("Soave"), 12);
    m_db->exec(QStringLiteral(
        "INSERT INTO \"Giornale\" (\"Causale\", \"Codice\", \"Quantita\") VALUES ('C', 'Soave', 12)"));
    m_cards = std::make_unique<DataSet>(*m_db, CellarSchema::table(QStringLiteral("Schede")));
    m_cards->setSortTerms({QStringLiteral("[Descrizione] ASC")});
    m_cards->open();
    m_journal = std::make_unique<DataSet>(*m_db, CellarSchema::table(QStringLiteral("Giornale")));
    m_journal->open();
}

// Resets in reverse order of creation, so the sets go before the Database they were built on and
// the Database goes before the cellar that produced it.
void DataSetTransactionTest::cleanup()
{
    m_journal.reset();
    m_cards.reset();
    m_db.reset();
    m_cellar.reset();
}

void DataSetTransactionTest::addCard(const QString& descrizione, double quantita)
{
    m_db->exec(QStringLiteral("INSERT INTO \"Schede\" (\"Descrizione\", \"Quantita\") VALUES (?, ?)"),
               {descrizione, quantita});
}

// Cards give "name=quantity" and journal rows give "code:quantity", all joined by spaces;
// QString::number writes 6.0 as "6", so after init this is "Barolo=6 Chianti=2 Soave=12 Soave:12".
QString DataSetTransactionTest::stored()
{
    QStringList out;
    QSqlQuery q = m_db->exec(
        QStringLiteral("SELECT \"Descrizione\", \"Quantita\" FROM \"Schede\" ORDER BY \"Descrizione\""));
    while (q.next())
        out << q.value(0).toString() + QLatin1Char('=') + QString::number(q.value(1).toDouble());
    q = m_db->exec(QStringLiteral("SELECT \"Codice\", \"Quantita\" FROM \"Giornale\" ORDER BY \"ID\""));
    while (q.next())
        out << q.value(0).toString() + QLatin1Char(':') + QString::number(q.value(1).toDouble());
    return out.join(QLatin1Char(' '));
}

// Follows each set's own row order, so this equals stored() only if the sets hold the same values
// in the same order as the database.
QString DataSetTransactionTest::held()
{
    QStringList out;
    for (int i = 0; i < m_cards->recordCount(); ++i)
        out << m_cards->rowAt(i).asString(QStringLiteral("Descrizione")) + QLatin1Char('=') +
                   QString::number(m_cards->rowAt(i).asFloat(QStringLiteral("Quantita")));
    for (int i = 0; i < m_journal->recordCount(); ++i)
        out << m_journal->rowAt(i).asString(QStringLiteral("Codice")) + QLatin1Char(':') +
                   QString::number(m_journal->rowAt(i).asFloat(QStringLiteral("Quantita")));
    return out.join(QLatin1Char(' '));
}

// Both branches name the trigger "refuse", so only one refusal can exist at a time. Every refused
// write carries the text "write refused", which failure() looks for in the error.
void DataSetTransactionTest::refuse(const QString& table, const QString& operation)
{
    if (TestCellar::onServer()) {
        m_db->exec(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                  "RAISE EXCEPTION 'write refused'; END $$"));
        m_db->exec(
            QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON \"%2\" FOR EACH ROW EXECUTE FUNCTION refuse()")
                .arg(operation, table));
    } else {
        m_db->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON \"%2\" BEGIN "
                                  "SELECT RAISE(ABORT, 'write refused'); END")
                       .arg(operation, table));
    }
}

// On the server, CASCADE drops the trigger together with its function. IF EXISTS lets cases 1 and
// 2, which refuse nothing, call this too.
void DataSetTransactionTest::allowAgain()
{
    if (TestCellar::onServer())
        m_db->exec(QStringLiteral("DROP FUNCTION IF EXISTS refuse() CASCADE"));
    else
        m_db->exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse"));
}

void DataSetTransactionTest::moveCardTo(const QString& descrizione)
{
    QVERIFY(m_cards->locate(QStringLiteral("Descrizione"), descrizione));
}

// Trace: Chianti goes from 2 to 0 and a journal row Chianti:-2 follows Soave:12, giving the same
// text from the database and from the sets after the commit.
void DataSetTransactionTest::commitStoresEveryChange()
{
    moveCardTo(QStringLiteral("Chianti"));
    DataSetTransaction t(*m_db, {m_journal.get(), m_cards.get()});
    m_journal->append();
    m_journal->setValue(QStringLiteral("Codice"), QStringLiteral("Chianti"));
    m_journal->setValue(QStringLiteral("Quantita"), -2);
    m_journal->post();
    m_cards->edit();
    m_cards->setValue(QStringLiteral("Quantita"), 0);
    m_cards->post();
    t.commit();
    QVERIFY(!t.isActive());
    const QString expected = QStringLiteral("Barolo=6 Chianti=0 Soave=12 Soave:12 Chianti:-2");
    QCOMPARE(stored(), expected);
    QCOMPARE(held(), expected);
}

// Each way a transaction can end without its commit: the second write refused by the engine (an
// error thrown through the transaction), a rollback asked for, and the changes still being edited.
void DataSetTransactionTest::failure_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("second write refused") << 0;
    QTest::newRow("rolled back on purpose") << 1;
    QTest::newRow("left while editing") << 2;
    // The journal INSERT is refused, so the very first post() throws before the card set is even
    // put into edit.
    QTest::newRow("first write refused") << 3;
}

// Case 0 throws from the card post(), case 3 throws from the journal post(), case 1 rolls back
// explicitly, and case 2 leaves the scope with the card still in edit. Every case must restore the
// database, the sets, their Browse state and the card position.
void DataSetTransactionTest::failure()
{
    QFETCH(int, how);
    // The sets must first agree with the database, so that the later comparisons prove the sets
    // were brought back and not just the tables.
    const QString before = stored();
    QCOMPARE(held(), before);
    moveCardTo(QStringLiteral("Chianti"));
    if (how == 0)
        refuse(QStringLiteral("Schede"), QStringLiteral("UPDATE"));
    if (how == 3)
        refuse(QStringLiteral("Giornale"), QStringLiteral("INSERT"));
    // Spies created before the transaction count every reread of either set, but they are checked
    // only in case 3.
    QSignalSpy cardsRead(m_cards.get(), &DataSet::rowsReset);
    QSignalSpy journalRead(m_journal.get(), &DataSet::rowsReset);
    try {
        // Declared inside the try so that the transaction is destroyed both when an error leaves
        // the block and when case 2 simply runs to its end.
        DataSetTransaction t(*m_db, {m_journal.get(), m_cards.get()});
        m_journal->append();
        m_journal->setValue(QStringLiteral("Codice"), QStringLiteral("Chianti"));
        m_journal->setValue(QStringLiteral("Quantita"), -2);
        m_journal->post();
        m_cards->edit();
        m_cards->setValue(QStringLiteral("Quantita"), 0);
        if (how == 0)
            m_cards->post();
        if (how == 1) {
            m_cards->post();
            t.rollback();
        }
    } catch (const DataSetError& e) {
        // Only the two refusal cases may throw; a throw from rollback or from the edit in case 2
        // fails here.
        QVERIFY(how == 0 || how == 3);
        QVERIFY(e.message().contains(QLatin1String("write refused")));
    }
    // Nothing changed in memory when the first write was refused: nothing is read again.
    if (how == 3) {
        QCOMPARE(cardsRead.count(), 0);
        QCOMPARE(journalRead.count(), 0);
    }
    QCOMPARE(stored(), before);
    QCOMPARE(held(), before);
    QCOMPARE(m_cards->state(), DataSet::State::Browse);
    QCOMPARE(m_journal->state(), DataSet::State::Browse);
    // The card set stands where it stood, so that a second try goes to the same card.
    QCOMPARE(m_cards->asString(QStringLiteral("Descrizione")), QStringLiteral("Chianti"));
    // The connection is usable again and not stuck in a transaction.
    allowAgain();
    // The failed attempt left Chianti at 2 in the database, so this commit changing it to 1 shows
    // up as "Chianti=1".
    DataSetTransaction again(*m_db, {m_cards.get()});
    m_cards->edit();
    m_cards->setValue(QStringLiteral("Quantita"), 1);
    m_cards->post();
    again.commit();
    QVERIFY(stored().contains(QLatin1String("Chianti=1")));
}

// Checks a failure that comes at commit time, after every post() has succeeded: the transaction
// must end and both the tables and the sets must go back to before.
void DataSetTransactionTest::refusedCommitUndoesEverything()
{
    // A deferred foreign key fails only at the commit.
    if (!TestCellar::onServer())
        m_db->exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    // Nowhere stays empty, so any row in Guard breaks the key; these tables are created through
    // the connection and neither set reads them.
    m_db->exec(QStringLiteral("CREATE TABLE Nowhere (id INTEGER PRIMARY KEY)"));
    m_db->exec(QStringLiteral(
        "CREATE TABLE Guard (x INTEGER REFERENCES Nowhere(id) DEFERRABLE INITIALLY DEFERRED)"));
    const QString before = stored();
    DataSetTransaction t(*m_db, {m_journal.get(), m_cards.get()});
    m_journal->append();
    m_journal->setValue(QStringLiteral("Codice"), QStringLiteral("Barolo"));
    m_journal->post();
    // Runs on the same connection inside the open transaction; the deferred key lets this insert
    // pass and makes the commit fail instead.
    m_db->exec(QStringLiteral("INSERT INTO Guard VALUES (7)"));
    // The refused commit must take the appended Barolo journal row away from both the database and
    // the journal set.
    QVERIFY_THROWS_EXCEPTION(DataSetError, t.commit());
    QVERIFY(!t.isActive());
    QCOMPARE(stored(), before);
    QCOMPARE(held(), before);
}

QTEST_GUILESS_MAIN(DataSetTransactionTest)
#include "DataSetTransactionTest.moc"
