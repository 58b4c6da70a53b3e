/*
 * Tests StockTake and CountFile on a fresh test cellar for each test, either a cellar file or a
 * server, seeded with four cards. The stock-take tests go through start, setCount or addOne,
 * lines, totals, post and abandon against the stock read back from "Schede" and the journal. They
 * check that corrections are relative to the stock at posting time and that only counted cards
 * change. They also check that only one count is open, that a posting happens once or not at all,
 * and that a refused correction is listed rather than forced. The CountFile test parses byte
 * strings with a stub resolver and needs no database.
 */
#include "StockTake.h"
#include "CountFile.h"
#include "JournalNotes.h"

#include "CellarData.h"
#include "CellarSchema.h"
#include "DataSetError.h"
#include "StockMovement.h"
#include "TestCellar.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

class StockTakeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void snapshotOfTheChosenCards_data();
    void snapshotOfTheChosenCards();
    void saleBetweenSnapshotAndPostingSurvives();
    void correctionTheStockNoLongerAllowsIsListed();
    void scannerAbandonAndOneOpenCount();
    void failedPostingLeavesEverythingAsItWas();
    void countFile_data();
    void countFile();

private:
    double stock(qint64 card);
    std::unique_ptr<TestCellar> m_cellar;
    std::unique_ptr<CellarData> m_data;
};

void StockTakeTest::init()
{
    // On a cellar file, or (the server run) on a server, where the side tables are the server's own.
    m_cellar = std::make_unique<TestCellar>();
    QVERIFY2(m_cellar->isValid(), qPrintable(m_cellar->error()));
    m_data = std::make_unique<CellarData>();
    if (TestCellar::onServer())
        m_data->connectToServer(m_cellar->location());
    else
        m_data->connectTo(m_cellar->location());
    // 1 Barolo A1 10, 2 Soave B1 5, 3 Chianti A1 3, 4 Prosecco (no place) 7
    m_data->DB().exec(QStringLiteral(
        "INSERT INTO \"Schede\" (\"ID\", \"Codice\", \"Descrizione\", \"Collocazione\", \"Tipologia\", "
        "\"Gruppo\", \"Quantita\", \"Prezzo_Acq\") VALUES "
        "(1, '111', 'Barolo', 'A1', 'Rosso', 'Piemonte', 10, 20), (2, '222', "
        "'Soave', 'B1', 'Bianco', 'Veneto', 5, 8), "
        "(3, '333', 'Chianti', 'A1', 'Rosso', 'Toscana', 3, 12), (4, '444', "
        "'Prosecco', NULL, 'Spumante', NULL, 7, 9)"));
    // The tables are opened only after the seed rows are written.
    m_data->openTables();
}

void StockTakeTest::cleanup()
{
    m_data.reset();
    m_cellar.reset();
}

double StockTakeTest::stock(qint64 card)
{
    QSqlQuery q =
        m_data->DB().exec(QStringLiteral("SELECT \"Quantita\" FROM \"Schede\" WHERE \"ID\" = ?"), {card});
    // -1 stands for a card that has no row.
    return q.next() ? q.value(0).toDouble() : -1;
}

void StockTakeTest::snapshotOfTheChosenCards_data()
{
    QTest::addColumn<QStringList>("positions");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QString>("lines"); // descriptions, in position order
    // Prosecco has no position and sorts after every positioned card; Barolo and Chianti share A1
    // and are ordered by description.
    QTest::newRow("everything, the cards without a place last")
        << QStringList() << QStringList() << QStringList() << "Barolo Chianti Soave Prosecco";
    QTest::newRow("one position") << QStringList{"A1"} << QStringList() << QStringList() << "Barolo Chianti";
    QTest::newRow("two types") << QStringList() << QStringList{"Bianco", "Spumante"} << QStringList()
                               << "Soave Prosecco";
    QTest::newRow("position and group")
        << QStringList{"A1"} << QStringList() << QStringList{"Toscana"} << "Chianti";
    // A selection that matches nothing still gives a count (take is non-zero), just one with no
    // lines.
    QTest::newRow("nothing matches") << QStringList{"Z9"} << QStringList() << QStringList() << "";
}

void StockTakeTest::snapshotOfTheChosenCards()
{
    QFETCH(QStringList, positions);
    QFETCH(QStringList, types);
    QFETCH(QStringList, groups);
    QFETCH(QString, lines);
    const qint64 take =
        StockTake::start(m_data->DB(), {positions, types, groups}, QDateTime::currentDateTime());
    QVERIFY(take);
    QStringList got;
    for (const StockTake::Line& l : StockTake::lines(m_data->DB(), take))
        got << l.description;
    QCOMPARE(got.join(QLatin1Char(' ')), lines);
}

void StockTakeTest::saleBetweenSnapshotAndPostingSurvives()
{
    Database& db = m_data->DB();
    const qint64 take = StockTake::start(db, {}, QDateTime::currentDateTime());
    StockTake::setCount(db, take, 1, 8); // two Barolo missing
    StockTake::setCount(db, take, 2, 5); // Soave as it should be
    StockTake::setCount(db, take, 4, 9); // two Prosecco more than booked
    // Chianti not counted: it keeps its stock.
    const StockTake::Totals totals = StockTake::totals(StockTake::lines(db, take));
    // Four cards in the count, three counted. Soave's count equals its snapshot, so two cards
    // differ. The difference is -2 + 0 + 2 = 0 bottles, while the value is -2 × 20 + 2 × 9 = -22,
    // because the prices differ.
    QCOMPARE(totals.cards, 4);
    QCOMPARE(totals.counted, 3);
    QCOMPARE(totals.differing, 2);
    QCOMPARE(totals.difference, 0.0);
    QCOMPARE(totals.valueDifference, -2 * 20.0 + 2 * 9.0);

    // A Barolo sold between the count and its posting.
    QVERIFY(m_data->Schede().locate(QStringLiteral("ID"), 1));
    StockMovement sale(*m_data);
    StockMovement::Boxes boxes{20, 40, 1};
    // The card window's set must be on Barolo for the sale to apply to it.
    QCOMPARE(sale.make(StockMovement::Kind::Unload, boxes), StockMovement::Outcome::Done);

    const StockTake::Posting posting = StockTake::post(*m_data, take);
    // Two movements, for Barolo and Prosecco. Soave's zero difference makes none, and the
    // uncounted Chianti gets none.
    QCOMPARE(posting.made, 2);
    QVERIFY(posting.refused.isEmpty());
    QCOMPARE(posting.changedMeanwhile, QStringList{"Barolo"}); // told, not overwritten
    // The card window's set shows the stored stock.
    QVERIFY(m_data->Schede().locate(QStringLiteral("ID"), 4));
    QCOMPARE(m_data->Schede().asFloat(QStringLiteral("Quantita")), 9.0);
    // The correction is relative: 10 at the snapshot, one sold, then -2 from the count gives 7.
    // Writing the counted 8 would have undone the sale.
    QCOMPARE(stock(1), 7.0);
    QCOMPARE(stock(2), 5.0);
    QCOMPARE(stock(3), 3.0);
    QCOMPARE(stock(4), 9.0);
    // Each correction is a movement of its own, with the reason "correction"; the stock equals the journal.
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT g.\"Causale\", g.\"Quantita\", n.\"Motivo\" FROM \"Giornale\" g JOIN "
                       "\"Giornale_note\" n ON n.\"ID_Giornale\" = g.\"ID\" WHERE n.\"Motivo\" = 'rettifica' "
                       "ORDER BY g.\"ID\""));
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + q.value(1).toString();
    // The filter on the reason "rettifica" leaves out the sale's own journal row, so exactly the
    // two corrections remain, in ID order.
    QCOMPARE(rows, (QStringList{"S-2", "C2"}));
    QCOMPARE(StockTake::openCount(db), 0);
    // Posted once only.
    QCOMPARE(StockTake::post(*m_data, take).made, 0);
    QCOMPARE(stock(1), 7.0);
}

void StockTakeTest::correctionTheStockNoLongerAllowsIsListed()
{
    Database& db = m_data->DB();
    const qint64 take = StockTake::start(db, {{"B1"}, {}, {}}, QDateTime::currentDateTime());
    // Snapshot 5, count 1: a correction of -4.
    StockTake::setCount(db, take, 2, 1); // four Soave to take off
    db.exec(QStringLiteral(
        "UPDATE \"Schede\" SET \"Quantita\" = 2 WHERE \"ID\" = 2")); // another program sold three
    // The stock is now 2, so -4 would take it to -2; the correction is refused and listed, and the
    // stock stays at 2.
    const StockTake::Posting posting = StockTake::post(*m_data, take);
    QCOMPARE(posting.made, 0);
    QCOMPARE(posting.refused, QStringList{"Soave"});
    QCOMPARE(stock(2), 2.0);
}

void StockTakeTest::scannerAbandonAndOneOpenCount()
{
    Database& db = m_data->DB();
    QCOMPARE(StockTake::openCount(db), 0);
    const qint64 take = StockTake::start(db, {{"A1"}, {}, {}}, QDateTime::currentDateTime());
    QCOMPARE(StockTake::openCount(db), take);
    // A second count cannot start while this one is open.
    QCOMPARE(StockTake::start(db, {}, QDateTime::currentDateTime()), 0);
    QVERIFY(StockTake::addOne(db, take, 3));
    QVERIFY(StockTake::addOne(db, take, 3));
    QVERIFY(!StockTake::addOne(db, take, 2)); // not in this count
    const QVector<StockTake::Line> lines = StockTake::lines(db, take);
    // Position order then description puts Barolo first and Chianti second in A1. Chianti's two
    // scans count 2, while Barolo, never scanned, stays uncounted.
    QCOMPARE(lines.at(1).description, QStringLiteral("Chianti"));
    QCOMPARE(lines.at(1).counted, 2.0);
    QVERIFY(!lines.at(0).isCounted);
    StockTake::abandon(db, take);
    QCOMPARE(StockTake::openCount(db), 0);
    // An abandoned count can no longer be posted, and its scans leave the stock untouched.
    QCOMPARE(StockTake::post(*m_data, take).made, 0);
    QCOMPARE(stock(3), 3.0);
}

void StockTakeTest::failedPostingLeavesEverythingAsItWas()
{
    Database& db = m_data->DB();
    const qint64 take = StockTake::start(db, {}, QDateTime::currentDateTime());
    StockTake::setCount(db, take, 1, 8);
    StockTake::setCount(db, take, 4, 9);
    // The engine refuses the Prosecco's journal note, after the Barolo's correction was written.
    if (TestCellar::onServer()) {
        db.exec(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                               "RAISE EXCEPTION 'refused'; END $$"));
        db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON \"Giornale_note\" FOR EACH ROW "
                               "WHEN (NEW.\"ID_Scheda\" = 4) EXECUTE FUNCTION refuse()"));
    } else {
        db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Giornale_note WHEN NEW.ID_Scheda = 4 "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    QVERIFY_THROWS_EXCEPTION(DataSetError, StockTake::post(*m_data, take));
    // Both stocks are back to their seeds, and "Giornale" is empty, since this test wrote no other
    // movement.
    QCOMPARE(stock(1), 10.0);
    QCOMPARE(stock(4), 7.0);
    QSqlQuery rows = db.exec(QStringLiteral("SELECT COUNT(*) FROM \"Giornale\""));
    QVERIFY(rows.next());
    QCOMPARE(rows.value(0).toInt(), 0);
    // Finishing the query leaves it no longer active when the trigger is dropped.
    rows.finish();
    QCOMPARE(StockTake::openCount(db), take); // still open, to be posted once mended
    if (TestCellar::onServer())
        db.exec(QStringLiteral("DROP FUNCTION refuse() CASCADE"));
    else
        db.exec(QStringLiteral("DROP TRIGGER refuse"));
    // Once the trigger is gone, the same open count posts both corrections.
    QCOMPARE(StockTake::post(*m_data, take).made, 2);
    QCOMPARE(stock(4), 9.0);
}

void StockTakeTest::countFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QStringList>("unknown");
    QTest::addColumn<QStringList>("duplicates");
    QTest::addColumn<int>("badLines");
    QTest::newRow("header, separators, tag") << QByteArray("\xEF\xBB\xBF"
                                                           "code;count\r\n111;8\r\n222,5\n\nSRV:3\t2\n")
                                             << "1=8 2=5 3=2" << QStringList() << QStringList() << 0;
    QTest::newRow("unknown and shared codes")
        << QByteArray("111,1\n999,4\n555,1\n") << "1=1" << QStringList{"999", "555"} << QStringList() << 0;
    QTest::newRow("a code twice, a card twice") << QByteArray("111,1\n111,2\nSRV:1,3\n") << "1=1"
                                                << QStringList() << QStringList{"111", "SRV:1"} << 0;
    QTest::newRow("no count, a negative one, three fields")
        << QByteArray("111,8\n222\n333,-1\n444,1,2\n") << "1=8" << QStringList() << QStringList() << 3;
}

void StockTakeTest::countFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, entries);
    QFETCH(QStringList, unknown);
    QFETCH(QStringList, duplicates);
    QFETCH(int, badLines);
    // Stub resolver: "555" gives cards 5 and 6, "SRV:" followed by a number gives that card, and
    // 111, 222, 333 and 444 give 1 to 4 (333 gives 3). Any other code gives no card.
    const auto cardsOf = [](const QString& code) -> QVector<qint64> {
        if (code == QLatin1String("555"))
            return {5, 6};
        if (code.startsWith(QLatin1String("SRV:")))
            return {code.mid(4).toLongLong()};
        const int n = code.toInt();
        return n >= 111 && n <= 444 && n % 111 == 0 ? QVector<qint64>{n / 111} : QVector<qint64>{};
    };
    const CountFile::Result r = CountFile::read(file, cardsOf);
    QStringList got;
    for (const CountFile::Entry& e : r.entries)
        got << QStringLiteral("%1=%2").arg(e.cardId).arg(e.count);
    QCOMPARE(got.join(QLatin1Char(' ')), entries);
    QCOMPARE(r.unknown, unknown);
    QCOMPARE(r.duplicates, duplicates);
    QCOMPARE(int(r.badLines.size()), badLines);
    // A result is usable only with no unknown code, no duplicate and no bad line.
    QCOMPARE(r.usable(), unknown.isEmpty() && duplicates.isEmpty() && badLines == 0);
}

QTEST_GUILESS_MAIN(StockTakeTest)
#include "StockTakeTest.moc"
