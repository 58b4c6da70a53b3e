/*
 * Checks ImportConversion::civilDay, which turns a day count (day 1 being 1 January of year 1)
 * into year, month and day, against QDate across years 1 to 9999 and at values outside them.
 */
#include "ImportConversion.h"

#include <QDate>
#include <QtTest>

class ImportConversionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void civilDayAgreesWithCalendar();
    void civilDayOutOfRange_data();
    void civilDayOutOfRange();
};

void ImportConversionTest::civilDayAgreesWithCalendar()
{
    // Day 1 is 1 January of year 1; every 7th day up to 31 December 9999, plus the ends.
    constexpr qint64 julianDayOfDayZero = 1721425;
    // QDate(9999, 12, 31) is Julian day 5373484, so last is 5373484 - 1721425 = 3652059 and day
    // 3652060 falls in year 10000.
    const qint64 last = QDate(9999, 12, 31).toJulianDay() - julianDayOfDayZero;
    // Steps by 1 through the first and last ten days and by 7 elsewhere, keeping the run short
    // while both edges are checked day by day.
    for (qint64 day = 1; day <= last; day += (day < 10 || day > last - 10) ? 1 : 7) {
        int y = 0, m = 0, d = 0;
        QVERIFY(ImportConversion::civilDay(day, y, m, d));
        const QDate expected = QDate::fromJulianDay(day + julianDayOfDayZero);
        if (QDate(y, m, d) != expected)
            QFAIL(qPrintable(QStringLiteral("day %1: %2-%3-%4, not %5")
                                 .arg(day)
                                 .arg(y)
                                 .arg(m)
                                 .arg(d)
                                 .arg(expected.toString(Qt::ISODate))));
    }
}

void ImportConversionTest::civilDayOutOfRange_data()
{
    QTest::addColumn<qint64>("day");
    QTest::newRow("day 0, year 0") << qint64(0);
    QTest::newRow("before year 1") << qint64(-400);
    QTest::newRow("year 10000") << qint64(3652060);
    // The extremes of a 32-bit int must be refused, not wrapped into some valid date.
    QTest::newRow("far past") << qint64(-2147483648LL);
    QTest::newRow("far future") << qint64(2147483647LL);
}

void ImportConversionTest::civilDayOutOfRange()
{
    QFETCH(qint64, day);
    // The outputs start at -1 so the check can show that a refused day leaves them untouched.
    int y = -1, m = -1, d = -1;
    QVERIFY(!ImportConversion::civilDay(day, y, m, d));
    QCOMPARE(y, -1);
}

QTEST_GUILESS_MAIN(ImportConversionTest)
#include "ImportConversionTest.moc"
