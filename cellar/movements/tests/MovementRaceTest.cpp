/*
 * One race of two helpers on a test cellar that may be a file or a server; each helper makes 40
 * unloads of one card and 40 loads of another. The test checks the reported count, the lost
 * bottles, the agreement with the journal and the final stock of all three cards.
 */
#include "MovementRace.h"

#include "CellarSchema.h"
#include "Database.h"
#include "TestCellar.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

class MovementRaceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void twoProgramsMovingTheSameCardsLoseNoBottle();
};

void MovementRaceTest::twoProgramsMovingTheSameCardsLoseNoBottle()
{
    constexpr int count = 40;
    const TestCellar cellar;
    QVERIFY2(cellar.isValid(), qPrintable(cellar.error()));
    const QString path =
        TestCellar::onServer() ? MovementRace::serverPrefix() + cellar.location() : cellar.location();
    {
        const std::unique_ptr<Database> opened = cellar.connect();
        Database& db = *opened;
        // Each card gets 2 x count + 3 = 83 bottles. Barolo is not raced and must stay at 83,
        // which shows that movements touch only their own card.
        const char* const cards[][2] = {
            {"8000000000011", "Barolo"}, {"8000000000028", "Chianti"}, {"8000000000035", "Soave"}};
        for (const auto& card : cards)
            db.exec(QStringLiteral("INSERT INTO \"Schede\" (\"Codice\", \"Descrizione\", \"Quantita\", \"Prezzo_Acq\", \"Ricarico\") "
                                   "VALUES (?, ?, ?, 10, 1.5)"),
                    {QString::fromLatin1(card[0]), QString::fromLatin1(card[1]), 2 * count + 3});
    }
    const MovementRace::Result r =
        MovementRace::run(QStringLiteral(RACE_HELPER_PATH), path, QStringLiteral("8000000000028"),
                          QStringLiteral("8000000000035"), count);
    QVERIFY2(r.problems.isEmpty(), qPrintable(r.problems.join(QLatin1Char('\n'))));
    // Two helpers each make count unloads and count loads: 4 x 40 = 160.
    QCOMPARE(r.made, 4 * count);
    QCOMPARE(r.lost, 0.0);
    QVERIFY(r.stockMatchesJournal);

    const std::unique_ptr<Database> db = cellar.connect();
    QSqlQuery q = db->exec(QStringLiteral("SELECT \"Codice\", \"Quantita\" FROM \"Schede\" ORDER BY \"Codice\""));
    QStringList stock;
    while (q.next())
        stock << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
    // Sorted by code: Chianti 83 - 80 = 3, Soave 83 + 80 = 163.
    QCOMPARE(stock, (QStringList{"8000000000011=83", "8000000000028=3", "8000000000035=163"}));
}

QTEST_GUILESS_MAIN(MovementRaceTest)
#include "MovementRaceTest.moc"
