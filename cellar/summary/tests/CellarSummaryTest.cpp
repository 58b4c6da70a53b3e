/*
 * Checks CellarSummary and QuickFilter against each other and against written answers, over a
 * nine-card cellar built in a fresh database file. figuresAndFilters runs twice, with and without
 * stored "drink from" days. It compares the totals with a plain SQLite query, each filter's
 * accepted cards with the expected codes, and each summary count with how many codes there are.
 * lastMovementsNewestFirst writes four journal rows and reads back the newest two movements.
 */
#include "CellarSummary.h"
#include "QuickFilter.h"

#include "CellarData.h"
#include "CellarSchema.h"
#include "Database.h"
#include "DrinkingWindow.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// The start page's figures and the card window's quick filters over one small cellar: each count is the
// cards its filter lets through, and both are the cards the table below says.
class CellarSummaryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void figuresAndFilters_data();
    void figuresAndFilters();
    void lastMovementsNewestFirst();
};

namespace {
// A fixed day, so the cards' dates fall on known sides of it.
const QDate kToday(2026, 6, 15);

// One fixture row: a null QVariant becomes a NULL column, and an invalid from means no "drink
// from" day.
struct Card
{
    const char* code;
    QVariant stock, price, reorder;
    int onList;
    QVariant drinkBy;
    QDate from;
};

// Codes by kind, as the fixture's cards are meant to be counted.
using Expected = QMap<int, QString>;

// Inserts the cards in table order. "drink from" days are stored only when withFromDays is true,
// so only that data row has the side table.
void addCards(Database& db, bool withFromDays)
{
    const Card cards[] = {
        {"A", 6, 10.0, 0, 1, QStringLiteral("2027-01-01T00:00:00"), {}},
        {"B", 2, 20.0, 5, 0, QStringLiteral("2026-06-14T00:00:00"), {}},
        // Its window opens tomorrow and ends today: too young, not past.
        {"C", 3, 5.0, {}, 0, QStringLiteral("2026-06-15T00:00:00"), QDate(2026, 6, 16)},
        {"D", 0, 8.0, 2, 1, {}, {}},
        {"E", -1, 4.0, {}, 0, QStringLiteral("2020-01-01T00:00:00"), {}},
        {"F", 4, {}, {}, 0, {}, QDate(2026, 1, 1)},
        {"G", 1, 7.5, 1, 0, {}, {}},
        // The last day, late in the evening: still ready.
        {"H", 5, 3.0, {}, 0, QStringLiteral("2026-06-15T23:59:59"), {}},
        {"I", {}, {}, {}, 0, {}, {}},
    };
    for (const Card& c : cards) {
        QSqlQuery q =
            db.exec(QStringLiteral("INSERT INTO \"Schede\" (\"Codice\", \"Descrizione\", \"Quantita\", "
                                   "\"Prezzo_Acq\", \"Scorta\", \"Incarta\", \"Scadenza\") "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {QString::fromLatin1(c.code), QStringLiteral("Wine ") + QLatin1String(c.code), c.stock,
                     c.price, c.reorder, c.onList, c.drinkBy});
        if (withFromDays && c.from.isValid())
            DrinkingWindow::storeFromDay(db, q.lastInsertId().toLongLong(), c.from);
    }
}
} // namespace

void CellarSummaryTest::figuresAndFilters_data()
{
    using K = QuickFilter::Kind;
    QTest::addColumn<bool>("withFromDays");
    QTest::addColumn<Expected>("expected");
    // With days stored: A ends in 2027, F opened on 1 January with no end, and H ends late today.
    // B is past, C opens tomorrow, and G has no window at all. E is past, but it has no bottles,
    // so it is neither ready nor past its drink-by day.
    QTest::newRow("drink-from days stored") << true
                                            << Expected{{int(K::Ready), "A F H"},
                                                        {int(K::PastDrinkBy), "B"},
                                                        {int(K::BelowReorder), "B D E"},
                                                        {int(K::OnWineList), "A D"},
                                                        {int(K::OutOfStock), "D E I"}};
    // No side table at all: C is ready until today, F has no window.
    QTest::newRow("no drink-from table") << false
                                         << Expected{{int(K::Ready), "A C H"},
                                                     {int(K::PastDrinkBy), "B"},
                                                     {int(K::BelowReorder), "B D E"},
                                                     {int(K::OnWineList), "A D"},
                                                     {int(K::OutOfStock), "D E I"}};
}

void CellarSummaryTest::figuresAndFilters()
{
    QFETCH(bool, withFromDays);
    QFETCH(Expected, expected);
    // The directory and its file are removed when the test ends.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sorvena.mdb"));
    CellarSchema::createDatabase(path);
    CellarData data;
    data.connectTo(path);
    addCards(data.DB(), withFromDays);

    const CellarSummary summary = CellarSummary::read(data.DB(), kToday);
    // An independent reckoning in SQLite's own terms: MAX(Quantita, 0) drops negative stock, TOTAL
    // gives 0.0 instead of null, and IFNULL prices missing values as 0. Here the bottles are
    // 6+2+3+4+1+5 = 21 and the value is 60+40+15+0+7.5+15 = 137.5.
    QSqlQuery bare =
        data.DB().exec(QStringLiteral("SELECT COUNT(*), TOTAL(MAX(Quantita, 0)), TOTAL(MAX(Quantita, 0) * "
                                      "IFNULL(Prezzo_Acq, 0)) FROM Schede"));
    QVERIFY(bare.next());
    QCOMPARE(summary.cards, bare.value(0).toLongLong());
    QCOMPARE(summary.bottles, bare.value(1).toDouble());
    QCOMPARE(summary.value, bare.value(2).toDouble());

    data.openTables();
    DataSet& cards = data.Schede();
    for (const QuickFilter::Kind kind : QuickFilter::kinds()) {
        // Built per kind from the database, so Ready reads the same days the summary joined.
        const QuickFilter filter(kind, data.DB(), kToday);
        QStringList passed;
        for (int i = 0; i < cards.recordCount(); ++i)
            if (filter.accepts(cards.rowAt(i)))
                passed << cards.rowAt(i).asString(QStringLiteral("Codice"));
        // Sorted so the list compares with the expected codes, which are written in alphabetical
        // order.
        passed.sort();
        const QString wanted = expected.value(int(kind));
        QCOMPARE(passed.join(QLatin1Char(' ')), wanted);
        // The summary's count must equal the number of cards accepts let through.
        QCOMPARE(summary.count(kind), qint64(wanted.split(QLatin1Char(' ')).size()));
    }
}

void CellarSummaryTest::lastMovementsNewestFirst()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sorvena.mdb"));
    CellarSchema::createDatabase(path);
    // A bare Database is enough, since read needs only the statements.
    Database db;
    db.setFileName(path);
    db.open();
    const struct
    {
        const char* cause;
        double quantity;
        const char* description;
    } rows[] = {{"C", 12, "Barolo"}, {"S", -2, "Barolo"}, {"X", 1, "Not a movement"}, {"S", -1, "Soave"}};
    for (const auto& r : rows)
        db.exec(
            QStringLiteral("INSERT INTO \"Giornale\" (\"Causale\", \"Data\", \"Descrizione\", \"Quantita\") "
                           "VALUES (?, '2026-06-01T10:00:00', ?, ?)"),
            {QString::fromLatin1(r.cause), QString::fromLatin1(r.description), r.quantity});
    // Two movements come back: Soave (ID 4), then Barolo's unload (ID 2), skipping X between them;
    // their -1 and -2 read as 1 and 2.
    const CellarSummary summary = CellarSummary::read(db, kToday, 2);
    QCOMPARE(summary.lastMovements.size(), 2);
    QCOMPARE(summary.lastMovements[0].description, QStringLiteral("Soave"));
    QCOMPARE(summary.lastMovements[0].load, false);
    QCOMPARE(summary.lastMovements[0].bottles, 1.0);
    QCOMPARE(summary.lastMovements[1].bottles, 2.0);
}

// No widgets here, so no GUI application is made.
QTEST_GUILESS_MAIN(CellarSummaryTest)
#include "CellarSummaryTest.moc"
