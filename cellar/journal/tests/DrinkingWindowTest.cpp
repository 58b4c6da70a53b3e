/*
 * Tests DrinkingWindow in four areas: the state and passed fraction of a drinking window on a
 * given day, which day counts as today across time zones, the drink-first ordering of cards, and
 * the per-card start days kept in a side table. The first two are data-driven; each row gives both
 * ends, the day and the expected results.
 */
#include "DrinkingWindow.h"
#include "SideTables.h"

#include "CellarSchema.h"
#include "Database.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

class DrinkingWindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void states_data();
    void states();
    void dayOfTheClockInAnyZone_data();
    void dayOfTheClockInAnyZone();
    void drinkFirst();
    void fromDaysKeptBesideTheCard();
};

using S = DrinkingWindow::State;

void DrinkingWindowTest::states_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("until");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("state");
    QTest::addColumn<double>("passed");
    const QDate from(2026, 1, 1), until(2026, 12, 31);
    // Both ends count as inside the window: the first day is Ready with 0 passed, and the last day
    // is Ready with 1.
    QTest::newRow("the day before") << from << until << QDate(2025, 12, 31) << int(S::TooYoung) << 0.0;
    QTest::newRow("first day") << from << until << from << int(S::Ready) << 0.0;
    // Jan 6 is 5 days into the 10 from Jan 1 to Jan 11, so 0.5 has passed.
    QTest::newRow("half way") << from << QDate(2026, 1, 11) << QDate(2026, 1, 6) << int(S::Ready) << 0.5;
    QTest::newRow("last day") << from << until << until << int(S::Ready) << 1.0;
    QTest::newRow("the day after") << from << until << QDate(2027, 1, 1) << int(S::Past) << 1.0;
    // Feb 29 is one day into the two from Feb 28 to Mar 1 2028, giving 0.5.
    QTest::newRow("leap day inside") << QDate(2028, 2, 28) << QDate(2028, 3, 1) << QDate(2028, 2, 29) << int(S::Ready)
                                     << 0.5;
    // A window of a single day counts as fully passed on that day.
    QTest::newRow("one-day window") << from << from << from << int(S::Ready) << 1.0;
    // With one end missing, the known end still sets the state, and a Ready day then reports 0.5
    // passed.
    QTest::newRow("only drink-by, before") << QDate() << until << QDate(2020, 5, 5) << int(S::Ready) << 0.5;
    QTest::newRow("only drink-by, after") << QDate() << until << QDate(2027, 5, 5) << int(S::Past) << 1.0;
    QTest::newRow("only from, before") << from << QDate() << QDate(2025, 5, 5) << int(S::TooYoung) << 0.0;
    QTest::newRow("only from, after") << from << QDate() << QDate(2040, 5, 5) << int(S::Ready) << 0.5;
    // With no ends at all the state is Unknown, still with 0.5 passed.
    QTest::newRow("neither") << QDate() << QDate() << from << int(S::Unknown) << 0.5;
    // With the ends swapped, June 1 lies before the later date given as from, so the window reads
    // as not yet open.
    QTest::newRow("ends the wrong way round") << until << from << QDate(2026, 6, 1) << int(S::TooYoung) << 0.0;
}

void DrinkingWindowTest::states()
{
    QFETCH(QDate, from);
    QFETCH(QDate, until);
    QFETCH(QDate, today);
    QFETCH(int, state);
    QFETCH(double, passed);
    QCOMPARE(int(DrinkingWindow::state(from, until, today)), state);
    QCOMPARE(DrinkingWindow::passed(from, until, today), passed);
}

// The same instant is another calendar day east and west of Greenwich: the state follows the day
// where the cellar is, never the hour.
void DrinkingWindowTest::dayOfTheClockInAnyZone_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<int>("state");
    QTest::newRow("Auckland, already the 1st") << QByteArray("Pacific/Auckland") << int(S::Ready);
    QTest::newRow("UTC, still the 31st") << QByteArray("UTC") << int(S::TooYoung);
    QTest::newRow("Los Angeles, the 31st") << QByteArray("America/Los_Angeles") << int(S::TooYoung);
}

void DrinkingWindowTest::dayOfTheClockInAnyZone()
{
    QFETCH(QByteArray, zone);
    QFETCH(int, state);
    const QTimeZone tz(zone);
    // Systems without zone data skip the row instead of failing.
    if (!tz.isValid())
        QSKIP("time zone data missing");
    // 20:00 UTC on 31 December is already 1 January in Auckland and still 31 December in Los
    // Angeles. Only the local date reaches state().
    const QDateTime instant(QDate(2025, 12, 31), QTime(20, 0), QTimeZone::utc());
    const QDate today = instant.toTimeZone(tz).date();
    QCOMPARE(int(DrinkingWindow::state(QDate(2026, 1, 1), QDate(2026, 12, 31), today)), state);
}

void DrinkingWindowTest::drinkFirst()
{
    const QDate today(2026, 6, 1);
    // For card 1, 151 of the 364 days from Jan 1 to Dec 31 have passed by June 1, about 41%.
    const QVector<DrinkingWindow::Candidate> cards{
        {1, QDate(2026, 1, 1), QDate(2026, 12, 31), 6}, // 41% passed
        {2, QDate(2020, 1, 1), QDate(2026, 6, 30), 1},  // nearly over
        {3, QDate(2026, 1, 1), QDate(2026, 12, 31), 12}, // as 1, more bottles
        {4, QDate(2027, 1, 1), QDate(2030, 1, 1), 24},   // too young
        {5, QDate(2020, 1, 1), QDate(2026, 6, 30), 0},   // no bottles
        {6, QDate(2010, 1, 1), QDate(2020, 1, 1), 3},    // past
    };
    QStringList order;
    for (const auto& c : DrinkingWindow::drinkFirst(cards, today))
        order << QString::number(c.cardId);
    // Cards 4, 5 and 6 are left out (too young, no bottles, past). Card 2 comes first with most of
    // its window gone, and 3 comes before 1 because it has the same window with more bottles.
    QCOMPARE(order.join(QLatin1Char(' ')), QStringLiteral("2 3 1"));
}

void DrinkingWindowTest::fromDaysKeptBesideTheCard()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sorvena.mdb"));
    CellarSchema::createDatabase(path);
    Database db;
    db.setFileName(path);
    db.open();
    // Reading a fresh cellar gives no days and does not create the side table.
    QVERIFY(DrinkingWindow::loadFromDays(db).isEmpty());
    QVERIFY(!SideTables::exists(db, SideTables::drinkFrom()));
    DrinkingWindow::storeFromDay(db, 7, QDate(2027, 3, 1));
    DrinkingWindow::storeFromDay(db, 8, QDate(2028, 1, 1));
    DrinkingWindow::storeFromDay(db, 8, QDate(2029, 1, 1));
    DrinkingWindow::storeFromDay(db, 9, QDate(2029, 1, 1));
    // A later store replaces the day for card 8, and an empty date removes card 9's entry, which
    // leaves two.
    DrinkingWindow::storeFromDay(db, 9, QDate());
    const QHash<qint64, QDate> days = DrinkingWindow::loadFromDays(db);
    QCOMPARE(days.size(), 2);
    QCOMPARE(days.value(7), QDate(2027, 3, 1));
    QCOMPARE(days.value(8), QDate(2029, 1, 1));
}

QTEST_GUILESS_MAIN(DrinkingWindowTest)
#include "DrinkingWindowTest.moc"
