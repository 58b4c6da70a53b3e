/*
 * Tests DateBox in two ways: its static parse, which turns typed text into a date under a locale,
 * and the box built on it. The box takes typed text when editing finishes, picks dates from its
 * calendar and refuses changes when read-only. The widget tests emit the signals by hand instead
 * of sending real key presses.
 */
#include "DateBox.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

class DateBoxTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QDate>("date");
        // Blank text is a valid empty date, not a failure.
        QTest::newRow("empty is a null date") << "it_IT"
                                              << "  " << true << QDate();
        QTest::newRow("iso") << "it_IT"
                             << "2026-03-31" << true << QDate(2026, 3, 31);
        // ISO year-month-day is read whatever the locale.
        QTest::newRow("iso in another locale") << "en_US"
                                               << "2026-03-31" << true << QDate(2026, 3, 31);
        QTest::newRow("iso impossible day") << "it_IT"
                                            << "2026-02-30" << false << QDate();
        QTest::newRow("italian short") << "it_IT"
                                       << "31/03/2026" << true << QDate(2026, 3, 31);
        // The two-digit year 26 is expected to become 2026.
        QTest::newRow("italian two-digit year") << "it_IT"
                                                << "31/03/26" << true << QDate(2026, 3, 31);
        QTest::newRow("italian with dots") << "it_IT"
                                           << "1.4.2026" << true << QDate(2026, 4, 1);
        QTest::newRow("american month first") << "en_US"
                                              << "3/31/2026" << true << QDate(2026, 3, 31);
        QTest::newRow("german") << "de_DE"
                                << "31.03.2026" << true << QDate(2026, 3, 31);
        QTest::newRow("year one") << "it_IT"
                                  << "0001-01-01" << true << QDate(1, 1, 1);
        QTest::newRow("letters") << "it_IT"
                                 << "ieri" << false << QDate();
        // In Italian order 01/13 is day 1 of month 13, so it fails rather than being read month
        // first.
        QTest::newRow("month 13") << "it_IT"
                                  << "01/13/2026" << false << QDate();
    }
    void parse()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QDate, date);
        // parsed starts as the opposite of the expected flag, so the check passes only if parse
        // writes it.
        bool parsed = !ok;
        QCOMPARE(DateBox::parse(text, QLocale(locale), &parsed), date);
        QCOMPARE(parsed, ok);
    }

    void typedDateIsTakenOnLeaving()
    {
        DateBox box;
        box.setLocale(QLocale(QStringLiteral("it_IT")));
        QSignalSpy changed(&box, &DateBox::dateChanged);
        box.lineEdit()->setText(QStringLiteral("2026-03-31"));
        // Finishing the edit makes the box read its text and rewrite it in the locale's short
        // form.
        Q_EMIT box.lineEdit()->editingFinished();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(box.date(), QDate(2026, 3, 31));
        QCOMPARE(box.lineEdit()->text(), QStringLiteral("31/03/2026"));
        Q_EMIT box.lineEdit()->editingFinished();
        QCOMPARE(changed.size(), 1); // same date again: no change

        box.lineEdit()->clear();
        // A cleared box is an accepted empty date, reported with a null date.
        Q_EMIT box.lineEdit()->editingFinished();
        QCOMPARE(changed.size(), 2);
        QVERIFY(changed.last().at(0).toDate().isNull());
        QVERIFY(box.isEmpty());
        QVERIFY(box.hasAcceptableInput());
    }

    void badTextIsKeptAndReported()
    {
        DateBox box;
        box.setDate(QDate(2020, 1, 2));
        QSignalSpy changed(&box, &DateBox::dateChanged);
        box.lineEdit()->setText(QStringLiteral("31 febbraio"));
        // Text that does not parse stays for the user to correct, sends no signal, and date()
        // reads null rather than the earlier 2 January 2020.
        Q_EMIT box.lineEdit()->editingFinished();
        QCOMPARE(changed.size(), 0);
        QCOMPARE(box.lineEdit()->text(), QStringLiteral("31 febbraio"));
        QVERIFY(!box.hasAcceptableInput());
        QVERIFY(box.date().isNull());
    }

    void calendarPicksAndReadOnlyRefuses()
    {
        DateBox box;
        box.setCalendarHint(QStringLiteral("Calendario"));
        QCOMPARE(box.calendarButton()->accessibleName(), QStringLiteral("Calendario"));
        QCOMPARE(box.calendarButton()->toolTip(), QStringLiteral("Calendario"));
        QSignalSpy changed(&box, &DateBox::dateChanged);
        // A click on the calendar sets the date directly and signals once.
        Q_EMIT box.calendar()->clicked(QDate(2031, 5, 6));
        QCOMPARE(box.date(), QDate(2031, 5, 6));
        QCOMPARE(changed.size(), 1);

        // Read-only closes both ways in, typing and the calendar button, and leaves the date as it
        // was.
        box.setReadOnly(true);
        QVERIFY(box.lineEdit()->isReadOnly());
        QVERIFY(!box.calendarButton()->isEnabled());
        QCOMPARE(box.date(), QDate(2031, 5, 6));
    }
};

QTEST_MAIN(DateBoxTest)
#include "DateBoxTest.moc"
