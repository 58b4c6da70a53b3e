/*
 * Tests the start-up notice of wines ready to drink. The table-driven case inserts one card with a
 * bottle count and an optional drink-by day, may store a drink-from day through DrinkingWindow,
 * and checks ReadyNotice::count against a fixed today of 2026-06-01. The second case checks that
 * tellIfWanted stays silent until setWanted turns it on in an ini file inside the temporary
 * directory, and then formats exactly one message through the given translation function. Each
 * test, and each data row, gets a new database file from init, which cleanup drops again.
 */
#include "ReadyNotice.h"

#include "CellarSchema.h"
#include "Database.h"
#include "DrinkingWindow.h"
#include "Messenger.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
// Records every warning so a test can compare exactly what was shown; any question is answered no.
struct ScriptedMessenger : Messenger
{
    QStringList shown;
    void warning(const QString& text) override { shown << text; }
    bool question(const QString&) override { return false; }
};
} // namespace

// The start-up notice counts the wines whose window, from both days, holds today, and speaks only
// when this workstation asked for it.
class ReadyNoticeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A new directory and schema for every test and data row, so the card with ID 7 from one row
    // never meets the next.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        const QString path = m_dir->filePath(QStringLiteral("sorvena.mdb"));
        CellarSchema::createDatabase(path);
        m_db = std::make_unique<Database>();
        m_db->setFileName(path);
        m_db->open();
    }
    // The database goes before the directory, so the file is closed before the directory and its
    // contents are removed.
    void cleanup()
    {
        m_db.reset();
        m_dir.reset();
    }

    // Today is 2026-06-01 in every row. A drink-by day of 2026-06-11, ten days on, counts as
    // ending soon, and 2026-08-01 does not. A drink-by day equal to today still counts. A
    // drink-from day one day after today, a drink-by day one day before, or zero bottles leave the
    // wine out. A drink-from day alone counts but never as ending soon, and no days at all do not
    // count.
    void countsBothDays_data()
    {
        QTest::addColumn<QString>("from");  // drink from, "" for none
        QTest::addColumn<QString>("until"); // drink by, "" for none
        QTest::addColumn<double>("bottles");
        QTest::addColumn<int>("wines");
        QTest::addColumn<int>("endingSoon");
        QTest::newRow("inside both days, ending in ten days") << "2026-01-01"
                                                              << "2026-06-11" << 4.0 << 1 << 1;
        QTest::newRow("inside, ending after a month") << "2026-01-01"
                                                      << "2026-08-01" << 4.0 << 1 << 0;
        QTest::newRow("drink-by today still counts") << ""
                                                     << "2026-06-01" << 2.0 << 1 << 1;
        QTest::newRow("too young") << "2026-06-02"
                                   << "2027-01-01" << 4.0 << 0 << 0;
        QTest::newRow("past") << ""
                              << "2026-05-31" << 4.0 << 0 << 0;
        QTest::newRow("no bottles") << "2026-01-01"
                                    << "2026-08-01" << 0.0 << 0 << 0;
        QTest::newRow("ready from a day, no end") << "2026-05-01"
                                                  << "" << 3.0 << 1 << 0;
        QTest::newRow("no days at all") << ""
                                        << "" << 3.0 << 0 << 0;
    }
    void countsBothDays()
    {
        QFETCH(QString, from);
        QFETCH(QString, until);
        QFETCH(double, bottles);
        QFETCH(int, wines);
        QFETCH(int, endingSoon);
        // The drink-by day is stored as ISO text at midnight, or as NULL when the row gives none;
        // the fixed ID lets storeFromDay reach the same card.
        m_db->exec(
            QStringLiteral("INSERT INTO Schede (ID, Descrizione, Quantita, Scadenza) VALUES (7, 'W', ?, ?)"),
            {bottles, until.isEmpty() ? QVariant() : QVariant(until + QStringLiteral("T00:00:00"))});
        // An empty drink-from column stores nothing, so the wine has no drink-from day at all.
        if (!from.isEmpty())
            DrinkingWindow::storeFromDay(*m_db, 7, QDate::fromString(from, Qt::ISODate));
        const ReadyNotice::Count c = ReadyNotice::count(*m_db, QDate(2026, 6, 1));
        QCOMPARE(c.wines, wines);
        QCOMPARE(c.endingSoon, endingSoon);
        // The bottle total is the card's quantity when the wine counts, and zero otherwise.
        QCOMPARE(c.bottles, wines ? bottles : 0.0);
    }

    // The ini file does not exist yet, so wanted() starts false.
    void toldOnlyWhenWanted()
    {
        m_db->exec(QStringLiteral("INSERT INTO Schede (Descrizione, Quantita, Scadenza) VALUES ('W', 5, "
                                  "'2026-06-20T00:00:00')"));
        const QString ini = m_dir->filePath(QStringLiteral("form.ini"));
        // Turns the notice key into a template with four placeholders and returns any other key
        // unchanged.
        const auto words = [](const QString& key) {
            return key == QLatin1String("[PRONTI_AVVISO]")
                       ? QStringLiteral("%1 ready, %2 bottles, %3 within %4")
                       : key;
        };
        ScriptedMessenger msg;
        QVERIFY(!ReadyNotice::wanted(ini)); // off unless asked
        ReadyNotice::tellIfWanted(*m_db, QDate(2026, 6, 1), ini, msg, words);
        QVERIFY(msg.shown.isEmpty());
        ReadyNotice::setWanted(ini, true);
        ReadyNotice::tellIfWanted(*m_db, QDate(2026, 6, 1), ini, msg, words);
        // The card holds 5 bottles until 2026-06-20, nineteen days after today, so it is both
        // ready and ending within the 30 days the text names.
        QCOMPARE(msg.shown, QStringList{"1 ready, 5 bottles, 1 within 30"});
        // Nothing ready: nothing said.
        ReadyNotice::tellIfWanted(*m_db, QDate(2027, 1, 1), ini, msg, words);
        // On 2027-01-01 the card's drink-by day has passed, the count is zero, and no second
        // message is added.
        QCOMPARE(msg.shown.size(), 1);
        ReadyNotice::setWanted(ini, false);
        QVERIFY(!ReadyNotice::wanted(ini));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Database> m_db;
};

QTEST_GUILESS_MAIN(ReadyNoticeTest)
#include "ReadyNoticeTest.moc"
