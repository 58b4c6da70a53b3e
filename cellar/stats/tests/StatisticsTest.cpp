/*
 * Tests that the cellar statistics add up and group as expected, on a fresh database built in a
 * temporary directory for each test function. init creates the schema and three cards, two of
 * which share the code W2, and cleanup closes the database before removing the directory. The
 * journal helper writes one journal row and, only when a reason or card is given, a note row
 * beside it. One test checks the totals of every period and split against direct sums over the
 * journal, one checks the lines of each grouping on a small hand-made journal, and one checks the
 * spreadsheet text.
 */
#include "Statistics.h"
#include "SideTables.h"
#include "StatisticsTable.h"

#include "CellarSchema.h"
#include "Database.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

class StatisticsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void totalsEqualTheJournal_data();
    void totalsEqualTheJournal();
    void periodsAndGroups_data();
    void periodsAndGroups();
    void spreadsheetFile();

private:
    // Writes one journal row dated at midnight, with the sale price set to twice the purchase
    // price; a note row follows only when a reason or a card is given.
    void journal(const QString& cause, const QString& day, const QString& code, double quantity, double price,
                 const QString& reason = {}, qint64 card = 0);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Database> m_db;
};

void StatisticsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    const QString path = m_dir->filePath(QStringLiteral("sorvena.mdb"));
    CellarSchema::createDatabase(path);
    m_db = std::make_unique<Database>();
    m_db->setFileName(path);
    m_db->open();
    SideTables::ensure(*m_db);
    // Cards 2 and 3 share the code W2 but differ in type, so the grouping tests can show which
    // card a W2 row is given to.
    m_db->exec(
        QStringLiteral("INSERT INTO Schede (ID, Codice, Descrizione, Tipologia, Regione) VALUES "
                       "(1, 'R1', 'Barolo', 'Rosso', 'Piemonte'), (2, 'W2', 'Soave', 'Bianco', 'Veneto'), "
                       "(3, 'W2', 'Soave twin', 'Spumante', 'Veneto')"));
}

void StatisticsTest::cleanup()
{
    m_db.reset();
    m_dir.reset();
}

void StatisticsTest::journal(const QString& cause, const QString& day, const QString& code, double quantity,
                             double price, const QString& reason, qint64 card)
{
    const qint64 id =
        m_db->exec(QStringLiteral("INSERT INTO Giornale (Causale, Data, Codice, Quantita, Prezzo_acq, "
                                  "Prezzo_ven) VALUES (?, ?, ?, ?, ?, ?)"),
                   {cause, day + QStringLiteral("T00:00:00"), code, quantity, price, price * 2})
            .lastInsertId()
            .toLongLong();
    // An empty reason is stored as NULL, and card 0 means no card. A row with neither gets no note
    // at all.
    if (!reason.isEmpty() || card)
        m_db->exec(
            QStringLiteral("INSERT INTO Giornale_note (ID_Giornale, ID_Scheda, Motivo) VALUES (?, ?, ?)"),
            {id, card ? QVariant(card) : QVariant(), reason.isEmpty() ? QVariant() : QVariant(reason)});
}

void StatisticsTest::totalsEqualTheJournal_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("split");
    // Twenty-four rows, one for each of the four periods and six splits; the casts in the test
    // assume the enums number them from zero.
    for (int p = 0; p < 4; ++p)
        for (int s = 0; s < 6; ++s)
            QTest::addRow("period %d split %d", p, s) << p << s;
}

void StatisticsTest::totalsEqualTheJournal()
{
    QFETCH(int, period);
    QFETCH(int, split);
    // A fixed seed makes the 600 rows the same on every run, so any failure can be repeated.
    QRandomGenerator random(4242);
    const QStringList reasons{QString(), QStringLiteral("venduto"), QStringLiteral("bevuto"),
                              QStringLiteral("rotto")};
    m_db->transaction();
    for (int i = 0; i < 600; ++i) {
        // Days fall from 2024-01-01 over three years, so the span queried below starts and ends in
        // the middle of months, quarters and years.
        const QDate day = QDate(2024, 1, 1).addDays(random.bounded(3 * 365));
        const bool load = random.bounded(3) == 0;
        // About one row in three is a load. One row in twenty has its sign flipped, so reversals
        // are included, such as an unload of +4 that nets against sales.
        const double quantity =
            (random.bounded(1, 13)) * (load ? 1 : -1) * (random.bounded(20) == 0 ? -1 : 1);
        // Card 1 gives R1; cards 2 and 3 give W2 and sometimes record that card in the note; card
        // 0 writes a code no card has, whose rows must still count in the totals.
        const int card = random.bounded(4); // 0: a code no card has
        journal(load ? QStringLiteral("C") : QStringLiteral("S"), day.toString(Qt::ISODate),
                card == 0   ? QStringLiteral("GONE")
                : card == 1 ? QStringLiteral("R1")
                            : QStringLiteral("W2"),
                quantity, random.bounded(500, 5000) / 100.0, load ? QString() : reasons[random.bounded(4)],
                card >= 2 && random.bounded(2) ? card : 0);
    }
    m_db->commit();
    const QDate from(2024, 7, 15), to(2026, 2, 3);
    const Statistics::Line t = Statistics::total(
        Statistics::compute(*m_db, from, to, Statistics::Period(period), Statistics::Split(split)));
    // The expected figures come straight from the journal. Unloads are stored as negative
    // quantities and are negated here; rows of any other cause are left out; only the day part of
    // Data is compared, inclusive at both ends.
    QSqlQuery q = m_db->exec(
        QStringLiteral(
            "SELECT SUM(CASE WHEN Causale = 'S' THEN -Quantita END), SUM(CASE WHEN Causale = 'S' THEN "
            "-Quantita * Prezzo_ven END), SUM(CASE WHEN Causale = 'C' THEN Quantita END), SUM(CASE WHEN "
            "Causale = 'C' THEN Quantita * Prezzo_acq END) FROM Giornale WHERE substr(Data, 1, 10) "
            "BETWEEN ? AND ?"),
        {from.toString(Qt::ISODate), to.toString(Qt::ISODate)});
    QVERIFY(q.next());
    // Quantities are whole numbers, so the bottle counts can be compared exactly. The values are
    // sums of products whose order may differ, so they get a tolerance.
    QCOMPARE(t.bottlesOut, q.value(0).toDouble());
    QVERIFY(qAbs(t.valueOut - q.value(1).toDouble()) < 1e-6);
    QCOMPARE(t.bottlesIn, q.value(2).toDouble());
    QVERIFY(qAbs(t.valueIn - q.value(3).toDouble()) < 1e-6);
}

void StatisticsTest::periodsAndGroups_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("split");
    QTest::addColumn<QString>("lines"); // period/group:out/in
    QTest::newRow("months") << int(Statistics::Period::Month) << int(Statistics::Split::None)
                            << "2026-03/:3/12 2026-04/:1/0 2026-07/:2/0";
    QTest::newRow("quarters") << int(Statistics::Period::Quarter) << int(Statistics::Split::None)
                              << "2026-Q1/:3/12 2026-Q2/:1/0 2026-Q3/:2/0";
    QTest::newRow("reasons: the reversal nets its sale")
        << int(Statistics::Period::Year) << int(Statistics::Split::Reason)
        << "2026/:0/12 2026/bevuto:4/0 2026/venduto:2/0";
    // W2 belongs to two cards: the one recorded beside the row wins, else the first with the code.
    QTest::newRow("types") << int(Statistics::Period::Whole) << int(Statistics::Split::Type)
                           << "/Bianco:1/0 /Rosso:3/12 /Spumante:2/0";
    QTest::newRow("regions") << int(Statistics::Period::Whole) << int(Statistics::Split::Region)
                             << "/Piemonte:3/12 /Veneto:3/0";
}

void StatisticsTest::periodsAndGroups()
{
    QFETCH(int, period);
    QFETCH(int, split);
    QFETCH(QString, lines);
    // Twelve loaded: one row's note holds an empty reason, the other has none; both are "no reason".
    journal(QStringLiteral("C"), QStringLiteral("2026-03-01"), QStringLiteral("R1"), 10, 5);
    // The first row written on the fresh database is taken as journal ID 1, so this gives that row
    // a note with an empty reason.
    m_db->exec(QStringLiteral("INSERT INTO Giornale_note (ID_Giornale, Motivo) VALUES (1, '')"));
    journal(QStringLiteral("C"), QStringLiteral("2026-03-01"), QStringLiteral("R1"), 2, 5);
    // A row of a cause that is neither load nor unload counts nowhere.
    journal(QStringLiteral("X"), QStringLiteral("2026-08-01"), QStringLiteral("R1"), 4, 5);
    // Within 2026, March has 3 out and 12 in, April 1 out, and July 3 out less the reversal of 1,
    // which gives 2. The 2027 row falls outside the span.
    journal(QStringLiteral("S"), QStringLiteral("2026-03-31"), QStringLiteral("R1"), -3, 5,
            QStringLiteral("bevuto"));
    journal(QStringLiteral("S"), QStringLiteral("2026-04-01"), QStringLiteral("W2"), -1, 5,
            QStringLiteral("bevuto"));
    // The note names card 3 (Spumante). This row and its reversal go to that card, while the April
    // W2 row has no card and goes to card 2 (Bianco).
    journal(QStringLiteral("S"), QStringLiteral("2026-07-02"), QStringLiteral("W2"), -3, 5,
            QStringLiteral("venduto"), 3);
    journal(QStringLiteral("S"), QStringLiteral("2026-07-03"), QStringLiteral("W2"), 1, 5,
            QStringLiteral("venduto"), 3);
    journal(QStringLiteral("S"), QStringLiteral("2027-01-01"), QStringLiteral("R1"), -9, 5,
            QStringLiteral("bevuto"));
    QStringList got;
    for (const Statistics::Line& l :
         Statistics::compute(*m_db, QDate(2026, 1, 1), QDate(2026, 12, 31), Statistics::Period(period),
                             Statistics::Split(split)))
        got << QStringLiteral("%1/%2:%3/%4").arg(l.period, l.group).arg(l.bottlesOut).arg(l.bottlesIn);
    QCOMPARE(got.join(QLatin1Char(' ')), lines);
}

void StatisticsTest::spreadsheetFile()
{
    journal(QStringLiteral("S"), QStringLiteral("2026-03-31"), QStringLiteral("R1"), -3, 5.5,
            QStringLiteral("=cmd"));
    journal(QStringLiteral("S"), QStringLiteral("2026-03-31"), QStringLiteral("R1"), -1, 2,
            QStringLiteral("a, \"b\""));
    // The labeller returns each key unchanged, so the reason texts and the totals label appear in
    // the file just as stored.
    const StatisticsTable table(
        Statistics::compute(*m_db, {}, {}, Statistics::Period::Month, Statistics::Split::Reason),
        Statistics::Split::Reason, [](const QString& key) { return key; });
    const QByteArray csv = table.csv();
    QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
    // The first three bytes are the UTF-8 byte order mark and are skipped before the text is split
    // into header, two lines and the totals line.
    const QStringList lines = QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    // A cell starting with "=" gets a leading apostrophe, so a spreadsheet does not read it as a
    // formula. The value is 3 bottles at a sale price of 11 (twice 5.5), which gives 33.00.
    QCOMPARE(lines[1], QStringLiteral("2026-03,'=cmd,3,33.00,0,0.00"));
    // The cell holds a comma and quotes, so it is wrapped in quotes and its inner quotes are
    // doubled.
    QCOMPARE(lines[2], QStringLiteral("2026-03,\"a, \"\"b\"\"\",1,4.00,0,0.00"));
    QCOMPARE(lines[3], QStringLiteral("[STAT_TOTALE],,4,37.00,0,0.00"));
}

QTEST_GUILESS_MAIN(StatisticsTest)
#include "StatisticsTest.moc"
