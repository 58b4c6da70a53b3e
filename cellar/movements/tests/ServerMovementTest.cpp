#include "CellarData.h"
#include "DataSetError.h"
#include "Database.h"
#include "PgTestServer.h"
#include "StockMovement.h"
#include "TestCellar.h"

#include <QSqlQuery>
#include <QtTest>
#include <memory>

// Movements on a cellar on a server when the server will not write: one error, nothing half-written,
// and the program's sets still holding what is stored.
class ServerMovementTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void refusedWritesLeaveNothingHalfDone_data();
    void refusedWritesLeaveNothingHalfDone();
    void movementIsRelativeToTheStoredStock();
    void serverAwayAndBack();

private:
    double stock();
    int journalRows();

    std::unique_ptr<TestCellar> m_cellar;
    std::unique_ptr<CellarData> m_data;
    std::unique_ptr<Database> m_check;
};

void ServerMovementTest::init()
{
    m_cellar = std::make_unique<TestCellar>();
    QVERIFY2(m_cellar->isValid(), qPrintable(m_cellar->error()));
    m_check = m_cellar->connect();
    m_check->exec(
        QStringLiteral("INSERT INTO \"Schede\" (\"Codice\", \"Descrizione\", \"Quantita\", \"Prezzo_Acq\", "
                       "\"Ricarico\") VALUES ('8000000000011', 'Barolo', 6, 10, 1.5)"));
    m_data = std::make_unique<CellarData>();
    if (TestCellar::onServer())
        m_data->connectToServer(m_cellar->location());
    else
        m_data->connectTo(m_cellar->location());
    m_data->openTables();
    QVERIFY(m_data->Schede().locate(QStringLiteral("Codice"), QStringLiteral("8000000000011")));
}

void ServerMovementTest::cleanup()
{
    m_data.reset();
    m_check.reset();
    m_cellar.reset();
}

double ServerMovementTest::stock()
{
    QSqlQuery q = m_check->exec(
        QStringLiteral("SELECT \"Quantita\" FROM \"Schede\" WHERE \"Codice\" = '8000000000011'"));
    return q.next() ? q.value(0).toDouble() : -1;
}

int ServerMovementTest::journalRows()
{
    QSqlQuery q = m_check->exec(QStringLiteral("SELECT count(*) FROM \"Giornale\""));
    return q.next() ? q.value(0).toInt() : -1;
}

void ServerMovementTest::refusedWritesLeaveNothingHalfDone_data()
{
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<QString>("words");
    QTest::addColumn<bool>("recovers"); // the next movement works on a connection made again
    // An empty words: the fault is met before the movement's transaction, on a connection made again,
    // and the movement itself goes through whole.
    // The journal row is refused after the stock was changed in the same transaction.
    QTest::newRow("journal refused mid-movement") << "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE "
                                                     "plpgsql AS $$ BEGIN RAISE EXCEPTION 'disk gone'; "
                                                     "END $$\nCREATE TRIGGER refuse BEFORE INSERT ON "
                                                     "\"Giornale\" FOR EACH ROW EXECUTE FUNCTION refuse()"
                                                  << "disk gone" << false;
    QTest::newRow("read-only server") << "ALTER DATABASE %1 SET default_transaction_read_only = on"
                                      << "read-only transaction" << false;
    QTest::newRow("connection ended by the server")
        << "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() AND "
           "pid <> "
           "pg_backend_pid()"
        << "" << true;
}

void ServerMovementTest::refusedWritesLeaveNothingHalfDone()
{
    if (!TestCellar::onServer())
        QSKIP("server faults: this case runs against the server engine");
    QFETCH(QString, setUp);
    QFETCH(QString, words);
    QFETCH(bool, recovers);
    if (setUp.startsWith(QLatin1String("ALTER DATABASE"))) {
        QSqlQuery name = m_check->exec(QStringLiteral("SELECT current_database()"));
        QVERIFY(name.next());
        m_check->exec(setUp.arg(QLatin1Char('"') + name.value(0).toString() + QLatin1Char('"')));
        // The setting reaches new sessions: the program's connection is made again.
        m_data->connectToServer(m_cellar->location());
        m_data->openTables();
        QVERIFY(m_data->Schede().locate(QStringLiteral("Codice"), QStringLiteral("8000000000011")));
    } else {
        for (const QString& statement : setUp.split(QLatin1Char('\n')))
            m_check->exec(statement);
    }
    StockMovement movement(*m_data);
    StockMovement::Boxes boxes;
    boxes.prAcq = 10;
    boxes.quant = 2;
    QString error;
    StockMovement::Outcome outcome = StockMovement::Outcome::NoQuantity;
    try {
        outcome = movement.make(StockMovement::Kind::Unload, boxes);
    } catch (const DataSetError& e) {
        error = e.message();
    }
    if (words.isEmpty()) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(outcome, StockMovement::Outcome::Done);
        m_check = m_cellar->connect();
        QCOMPARE(stock(), 4.0);
        QCOMPARE(journalRows(), 1);
        return;
    }
    QVERIFY2(error.contains(words, Qt::CaseInsensitive), qPrintable(error));
    m_check = m_cellar->connect();
    QCOMPARE(stock(), 6.0);
    QCOMPARE(journalRows(), 0);
    // The card set still shows what is stored.
    QCOMPARE(m_data->Schede().asFloat(QStringLiteral("Quantita")), 6.0);
    if (!recovers)
        return;
    QCOMPARE(movement.make(StockMovement::Kind::Unload, boxes), StockMovement::Outcome::Done);
    QCOMPARE(stock(), 4.0);
    QCOMPARE(journalRows(), 1);
}

void ServerMovementTest::movementIsRelativeToTheStoredStock()
{
    // Another workstation unloads after this program read the card: both unloads count.
    m_check->exec(QStringLiteral("UPDATE \"Schede\" SET \"Quantita\" = \"Quantita\" - 1"));
    StockMovement movement(*m_data);
    StockMovement::Boxes boxes;
    boxes.prAcq = 10;
    boxes.quant = 2;
    QCOMPARE(movement.make(StockMovement::Kind::Unload, boxes), StockMovement::Outcome::Done);
    QCOMPARE(stock(), 3.0);
    QCOMPARE(m_data->Schede().asFloat(QStringLiteral("Quantita")), 3.0);
    boxes.quant = 3.5;
    QCOMPARE(movement.make(StockMovement::Kind::Unload, boxes), StockMovement::Outcome::NotEnoughStock);
    QCOMPARE(movement.storedStock(), 3.0);
    QCOMPARE(journalRows(), 1);
    boxes.quant = 2.5;
    QCOMPARE(movement.make(StockMovement::Kind::Load, boxes), StockMovement::Outcome::Done);
    QCOMPARE(stock(), 5.5);
}

void ServerMovementTest::serverAwayAndBack()
{
    if (!TestCellar::onServer())
        QSKIP("a server stopped and started again: this case runs against the server engine");
    PgTestServer& server = sharedPgTestServer();
    m_check.reset();
    DataSet& cards = m_data->Schede();
    const QString database =
        m_cellar->location().section(QStringLiteral("dbname="), 1).section(QLatin1Char(' '), 0, 0);

    // A movement while the server is away: one message naming the server and the database, nothing written.
    server.stop();
    StockMovement movement(*m_data);
    StockMovement::Boxes boxes;
    boxes.prAcq = 10;
    boxes.quant = 2;
    QString error;
    try {
        movement.make(StockMovement::Kind::Unload, boxes);
    } catch (const DataSetError& e) {
        error = e.message();
    }
    QVERIFY(server.resume());
    QVERIFY2(error.contains(database) && error.contains(server.socketFolder()), qPrintable(error));
    m_check = m_cellar->connect();
    QCOMPARE(stock(), 6.0);
    QCOMPARE(journalRows(), 0);
    QCOMPARE(cards.asFloat(QStringLiteral("Quantita")), 6.0);

    // An edit under way while the server goes and comes back is still there, and is stored.
    m_check.reset();
    cards.edit();
    cards.setValue(QStringLiteral("Note"), QStringLiteral("typed while the server was away"));
    server.stop();
    QVERIFY(server.resume());
    QVERIFY(cards.isEditing());
    QCOMPARE(cards.value(QStringLiteral("Note")).toString(),
             QStringLiteral("typed while the server was away"));
    cards.post();
    m_check = m_cellar->connect();
    QSqlQuery q = m_check->exec(QStringLiteral("SELECT \"Note\" FROM \"Schede\""));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("typed while the server was away"));
    // After another restart, the first read and the first movement find the connection gone and go
    // through on a new one.
    m_check.reset();
    server.stop();
    QVERIFY(server.resume());
    QSqlQuery read = m_data->DB().exec(QStringLiteral("SELECT count(*) FROM \"Schede\""));
    QVERIFY(read.next());
    QCOMPARE(read.value(0).toInt(), 1);
    server.stop();
    QVERIFY(server.resume());
    QCOMPARE(movement.make(StockMovement::Kind::Unload, boxes), StockMovement::Outcome::Done);
    m_check = m_cellar->connect();
    QCOMPARE(stock(), 4.0);
    QCOMPARE(journalRows(), 1);
}

QTEST_GUILESS_MAIN(ServerMovementTest)
#include "ServerMovementTest.moc"
