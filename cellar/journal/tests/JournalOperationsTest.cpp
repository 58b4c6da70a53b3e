/*
 * Tests the journal's side data on a new temporary cellar for each test. It covers movement
 * reasons resolved and kept in the cellar, the reason and note stored beside each movement,
 * reversals and their links, and the filtered, bounded journal read. Movements go through
 * StockMovement via move(), so the journal and the card's stock change as they do in the program.
 * A fixed clock makes journal days predictable, and english() is the translator for the built-in
 * reason keys used here.
 */
#include "JournalNotes.h"
#include "JournalQuery.h"
#include "MovementReasons.h"
#include "MovementReversal.h"
#include "SideTables.h"
#include "StockMovement.h"

#include "CellarData.h"
#include "CellarSchema.h"
#include "Database.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Returns the time held in at, which tests set before a movement to fix its journal day.
class FixedClock : public Clock
{
public:
    QDateTime at{QDate(2026, 5, 2), QTime(11, 0)};
    QDateTime now() const override { return at; }
};

QString english(const QString& text)
{
    static const QHash<QString, QString> words{
        {QStringLiteral("[MOTIVO_VENDUTO]"), QStringLiteral("Sold")},
        {QStringLiteral("[MOTIVO_BEVUTO]"), QStringLiteral("Drunk")},
        {QStringLiteral("[MOTIVO_RETTIFICA]"), QStringLiteral("Correction")}};
    // Text without an entry comes back unchanged.
    return words.value(text, text);
}

} // namespace

class JournalOperationsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void reasonsGivenByKeyOrShownName_data();
    void reasonsGivenByKeyOrShownName();
    void reasonListKeptByTheCellar();
    void readingCreatesNoTable();
    void movementKeepsItsReasonAndNote();
    void reversal_data();
    void reversal();
    void reversalOfAnImportedRowFindsTheCardByCode();
    void journalFilter_data();
    void journalFilter();

private:
    qint64 addCard(const QString& code, double stock);
    double stock(qint64 card);
    qint64 move(qint64 card, StockMovement::Kind kind, double quantity, const MovementNote& note = {});

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CellarData> m_data;
    FixedClock m_clock;
};

void JournalOperationsTest::init()
{
    // Each test gets a new cellar file, so journal rows and IDs do not carry over.
    m_dir = std::make_unique<QTemporaryDir>();
    const QString path = m_dir->filePath(QStringLiteral("sorvena.mdb"));
    CellarSchema::createDatabase(path);
    m_data = std::make_unique<CellarData>();
    m_data->setClock(&m_clock);
    m_data->setTranslator(english);
    m_data->connectTo(path);
}

void JournalOperationsTest::cleanup()
{
    // The cellar goes before the directory that holds its file.
    m_data.reset();
    m_dir.reset();
}

qint64 JournalOperationsTest::addCard(const QString& code, double quantity)
{
    // Prezzo_Acq and Ricarico are fixed at 8 and 2; only the code, description and quantity vary.
    QSqlQuery q = m_data->DB().exec(QStringLiteral("INSERT INTO Schede (Codice, Descrizione, Quantita, "
                                                   "Prezzo_Acq, Ricarico) VALUES (?, ?, ?, 8, 2)"),
                                    {code, QStringLiteral("Wine ") + code, quantity});
    return q.lastInsertId().toLongLong();
}

double JournalOperationsTest::stock(qint64 card)
{
    QSqlQuery q = m_data->DB().exec(QStringLiteral("SELECT Quantita FROM Schede WHERE ID = ?"), {card});
    // -1 marks a card that is not there.
    return q.next() ? q.value(0).toDouble() : -1;
}

qint64 JournalOperationsTest::move(qint64 card, StockMovement::Kind kind, double quantity,
                                   const MovementNote& note)
{
    // The card is located in Schede before the movement is made, after a refresh so that rows
    // added with SQL are seen. The method returns 0 when the card is missing or the movement is
    // not Done; otherwise it returns the journal row ID.
    if (!m_data->Schede().isOpen())
        m_data->openTables();
    m_data->Schede().refresh();
    if (!m_data->Schede().locate(QStringLiteral("ID"), card))
        return 0;
    StockMovement movement(*m_data);
    StockMovement::Boxes boxes{8, 0, quantity};
    if (movement.make(kind, boxes, note) != StockMovement::Outcome::Done)
        return 0;
    return movement.lastJournalId();
}

void JournalOperationsTest::reasonsGivenByKeyOrShownName_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("key");
    const QStringList builtIn = MovementReasons::builtInKeys();
    // A stored key resolves to itself.
    QTest::newRow("stored key") << builtIn << "venduto"
                                << "venduto";
    // A shown name matches after trimming and with case ignored.
    QTest::newRow("shown name, other case") << builtIn << "  drunk "
                                            << "bevuto";
    // A built-in reason is known by its shown name even when the cellar's list leaves it out.
    QTest::newRow("delivered reason left out of the list") << QStringList{"Staff"} << "Correction"
                                                           << "rettifica";
    QStringList own = builtIn;
    own << QStringLiteral("Staff meal");
    // A user's own reason matches with case ignored and comes back as stored.
    QTest::newRow("the user's own reason") << own << "staff MEAL"
                                           << "Staff meal";
    // Unknown or blank input resolves to an empty key.
    QTest::newRow("unknown") << builtIn << "stolen" << QString();
    QTest::newRow("blank") << builtIn << "  " << QString();
}

void JournalOperationsTest::reasonsGivenByKeyOrShownName()
{
    QFETCH(QStringList, list);
    QFETCH(QString, given);
    QFETCH(QString, key);
    QCOMPARE(MovementReasons::resolve(given, list, english), key);
}

void JournalOperationsTest::reasonListKeptByTheCellar()
{
    Database& db = m_data->DB();
    // A cellar with no saved list gives the built-in keys.
    QCOMPARE(MovementReasons::load(db), MovementReasons::builtInKeys());
    // Names as typed in the editor: a delivered reason's shown name stays that reason.
    const QStringList keys = MovementReasons::keysFromNames(
        {QStringLiteral("Sold"), QStringLiteral(" Staff meal "), QStringLiteral("staff meal"), QString()},
        english);
    // keysFromNames trimmed the names, kept the first of two that differ only in case, dropped the
    // empty one and turned Sold into its key.
    MovementReasons::save(db, keys);
    QCOMPARE(MovementReasons::load(db), (QStringList{"venduto", "Staff meal"}));
    QCOMPARE(MovementReasons::displayName(QStringLiteral("venduto"), english), QStringLiteral("Sold"));
    QCOMPARE(MovementReasons::displayName(QStringLiteral("Staff meal"), english),
             QStringLiteral("Staff meal"));
    // Saving an empty list falls back to the built-in keys.
    MovementReasons::save(db, {});
    QCOMPARE(MovementReasons::load(db), MovementReasons::builtInKeys());
}

void JournalOperationsTest::readingCreatesNoTable()
{
    Database& db = m_data->DB();
    // The table list is taken before any read, to show that loading reasons, reading notes and
    // opening tables add no table.
    const QStringList before = db.connection().tables();
    MovementReasons::load(db);
    // Nothing is stored for journal row 1, so there is no note and the reversal ID is 0.
    QVERIFY(!JournalNotes::read(db, 1));
    QCOMPARE(JournalNotes::reversedBy(db, 1), 0);
    m_data->openTables();
    QCOMPARE(db.connection().tables(), before);
}

void JournalOperationsTest::movementKeepsItsReasonAndNote()
{
    const qint64 card = addCard(QStringLiteral("A1"), 5);
    // The note gives the reason, the free text and the ID of a reversed movement, with 0 meaning
    // none.
    const qint64 out = move(card, StockMovement::Kind::Unload, 2,
                            {QStringLiteral("bevuto"), QStringLiteral("Anna's birthday"), 0});
    const qint64 in =
        move(card, StockMovement::Kind::Load, 6, {QString(), QStringLiteral("Invoice 2026/117"), 0});
    QVERIFY(out && in);
    const auto outSide = JournalNotes::read(m_data->DB(), out);
    const auto inSide = JournalNotes::read(m_data->DB(), in);
    QVERIFY(outSide && inSide);
    QCOMPARE(outSide->cardId, card);
    QCOMPARE(outSide->note.reason, QStringLiteral("bevuto"));
    QCOMPARE(outSide->note.note, QStringLiteral("Anna's birthday"));
    QCOMPARE(inSide->note.reason, QString());
    QCOMPARE(inSide->note.note, QStringLiteral("Invoice 2026/117"));
    // The journal itself is what it always was: cause and signed quantity.
    QSqlQuery q = m_data->DB().exec(QStringLiteral("SELECT Causale, Quantita FROM Giornale ORDER BY ID"));
    // An unload is stored as S with a negative quantity, and a load as C with a positive one.
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString() + q.value(1).toString(), QStringLiteral("S-2"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString() + q.value(1).toString(), QStringLiteral("C6"));
}

void JournalOperationsTest::reversal_data()
{
    QTest::addColumn<bool>("load");
    QTest::addColumn<double>("soldSince"); // bottles unloaded after the movement, before its reversal
    QTest::addColumn<int>("outcome");
    QTest::addColumn<double>("stockAfter");
    // The card starts at 10 and the movement moves 4. Unloading gives 6, and the reversal restores
    // 10; loading gives 14, and the reversal takes the 4 back out.
    QTest::newRow("an unload puts the bottles back")
        << false << 0.0 << int(MovementReversal::Outcome::Done) << 10.0;
    QTest::newRow("a load takes them out") << true << 0.0 << int(MovementReversal::Outcome::Done) << 10.0;
    // 14 less the 10 sold leaves 4, just enough for the reversal, which ends at 0.
    QTest::newRow("a load whose bottles are still there, some sold")
        << true << 10.0 << int(MovementReversal::Outcome::Done) << 0.0;
    // 14 less 11 leaves 3, fewer than the 4 to take out. Nothing changes, and the message ends
    // with the 3 available.
    QTest::newRow("a load whose bottles left")
        << true << 11.0 << int(MovementReversal::Outcome::NotEnoughStock) << 3.0;
}

void JournalOperationsTest::reversal()
{
    QFETCH(bool, load);
    QFETCH(double, soldSince);
    QFETCH(int, outcome);
    QFETCH(double, stockAfter);
    const qint64 card = addCard(QStringLiteral("B2"), 10);
    const qint64 first = move(card, load ? StockMovement::Kind::Load : StockMovement::Kind::Unload, 4,
                              {load ? QString() : QStringLiteral("rotto"), QString(), 0});
    QVERIFY(first);
    if (soldSince > 0)
        QVERIFY(move(card, StockMovement::Kind::Unload, soldSince));
    MovementReversal reversal(*m_data);
    QCOMPARE(int(reversal.reverse(first)), outcome);
    QCOMPARE(stock(card), stockAfter);
    QSqlQuery sum =
        m_data->DB().exec(QStringLiteral("SELECT SUM(Quantita), COUNT(*) FROM Giornale WHERE Codice = 'B2'"));
    QVERIFY(sum.next());
    if (outcome != int(MovementReversal::Outcome::Done)) {
        // A refused reversal writes no journal row; only the movement and any later sale are
        // present.
        QCOMPARE(sum.value(1).toInt(), soldSince > 0 ? 2 : 1);
        QVERIFY(
            reversal.message(MovementReversal::Outcome(outcome), [](double v) { return QString::number(v); })
                .endsWith(QLatin1String(" 3")));
        return;
    }
    // Journal nets to zero over the pair; the reversal is linked, keeps the cause and the reason.
    QCOMPARE(sum.value(0).toDouble(), -soldSince);
    QSqlQuery r = m_data->DB().exec(QStringLiteral("SELECT Causale, Quantita FROM Giornale WHERE ID = ?"),
                                    {reversal.lastJournalId()});
    QVERIFY(r.next());
    QCOMPARE(r.value(0).toString(), load ? QStringLiteral("C") : QStringLiteral("S"));
    // The reversal keeps the original cause letter with the quantity negated, so a load of 4 is
    // undone by C -4.
    QCOMPARE(r.value(1).toDouble(), load ? -4.0 : 4.0);
    const auto side = JournalNotes::read(m_data->DB(), reversal.lastJournalId());
    QVERIFY(side);
    QCOMPARE(side->note.reverses, first);
    QCOMPARE(side->note.reason, load ? QString() : QStringLiteral("rotto"));
    QCOMPARE(JournalNotes::reversedBy(m_data->DB(), first), reversal.lastJournalId());
    // Neither the movement nor its reversal can be reversed again.
    QCOMPARE(reversal.reverse(first), MovementReversal::Outcome::AlreadyReversed);
    QCOMPARE(reversal.reverse(reversal.lastJournalId()), MovementReversal::Outcome::IsReversal);
    // An ID with no journal row gives NoSuchMovement. None of these refusals changes the stock.
    QCOMPARE(reversal.reverse(999999), MovementReversal::Outcome::NoSuchMovement);
    QCOMPARE(stock(card), stockAfter);
}

void JournalOperationsTest::reversalOfAnImportedRowFindsTheCardByCode()
{
    const qint64 card = addCard(QStringLiteral("C3"), 1);
    // A second D4 card makes that code match two cards.
    const qint64 twin = addCard(QStringLiteral("D4"), 1);
    addCard(QStringLiteral("D4"), 1);
    Database& db = m_data->DB();
    const auto row = [&db](const char* code) {
        // These rows go straight into Giornale with SQL and have no side note naming a card.
        return db
            .exec(QStringLiteral("INSERT INTO Giornale (Causale, Data, Codice, Quantita) VALUES ('S', "
                                 "'2001-01-01T00:00:00', ?, -2)"),
                  {QString::fromLatin1(code)})
            .lastInsertId()
            .toLongLong();
    };
    const qint64 imported = row("C3");
    const qint64 ambiguous = row("D4");
    m_data->openTables();
    MovementReversal reversal(*m_data);
    QCOMPARE(reversal.reverse(imported), MovementReversal::Outcome::Done);
    // C3 had 1 bottle; undoing its unload of 2 gives 3.
    QCOMPARE(stock(card), 3.0);
    QCOMPARE(m_data->Schede().asFloat(QStringLiteral("Quantita")) >= 0, true);
    // Two cards share the code: which one the bottles came from is not known, nothing is changed.
    QCOMPARE(reversal.reverse(ambiguous), MovementReversal::Outcome::NoCard);
    QCOMPARE(stock(twin), 1.0);
}

void JournalOperationsTest::journalFilter_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("rows"); // quantities, newest first
    QTest::addColumn<bool>("more");
    // The journal: E1 +6 (May 1), E1 -2 drunk (May 2), F2 +3 (May 2), E1 -1 sold (May 3), its reversal +1.
    QTest::newRow("everything, newest first") << "" << QDate() << QDate() << ""
                                              << "" << 100 << "1 -1 3 -2 6" << false;
    // A limit of 2 returns the two newest rows and reports that more exist.
    QTest::newRow("bounded") << "" << QDate() << QDate() << ""
                             << "" << 2 << "1 -1" << true;
    QTest::newRow("one card") << "E1" << QDate() << QDate() << ""
                              << "" << 100 << "1 -1 -2 6" << false;
    // Setting both ends to May 2 returns the 23:59 unload and F2's load, but not the rows of May 1
    // or of midnight on May 3.
    QTest::newRow("one day, both ends inclusive") << "" << QDate(2026, 5, 2) << QDate(2026, 5, 2) << ""
                                                  << "" << 100 << "3 -2" << false;
    // Filtering on S keeps the reversal, because it keeps the sold row's cause.
    QTest::newRow("unloads of the card") << "E1" << QDate() << QDate() << "S"
                                         << "" << 100 << "1 -1 -2" << false;
    // The reason filter also finds the reversal, which carries the reason over.
    QTest::newRow("by reason: the reversal keeps it") << "" << QDate() << QDate() << ""
                                                      << "venduto" << 100 << "1 -1" << false;
    QTest::newRow("no such card") << "Z9" << QDate() << QDate() << ""
                                  << "" << 100 << "" << false;
}

void JournalOperationsTest::journalFilter()
{
    QFETCH(QString, code);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, cause);
    QFETCH(QString, reason);
    QFETCH(int, limit);
    QFETCH(QString, rows);
    QFETCH(bool, more);
    const qint64 e1 = addCard(QStringLiteral("E1"), 0);
    const qint64 f2 = addCard(QStringLiteral("F2"), 0);
    m_clock.at = QDateTime(QDate(2026, 5, 1), QTime(9, 0));
    QVERIFY(move(e1, StockMovement::Kind::Load, 6));
    // Times of 23:59 and then 0:00 place movements on each side of midnight, to test where days
    // end.
    m_clock.at = QDateTime(QDate(2026, 5, 2), QTime(23, 59));
    QVERIFY(move(e1, StockMovement::Kind::Unload, 2, {QStringLiteral("bevuto"), QString(), 0}));
    QVERIFY(move(f2, StockMovement::Kind::Load, 3));
    m_clock.at = QDateTime(QDate(2026, 5, 3), QTime(0, 0));
    const qint64 sold = move(e1, StockMovement::Kind::Unload, 1, {QStringLiteral("venduto"), QString(), 0});
    QVERIFY(sold);
    MovementReversal reversal(*m_data);
    QCOMPARE(reversal.reverse(sold), MovementReversal::Outcome::Done);

    JournalQuery::Filter filter;
    filter.code = code;
    filter.from = from;
    filter.to = to;
    filter.cause = cause;
    filter.reason = reason;
    // over starts opposite to the expected value, so the check after the read proves that read()
    // set it.
    bool over = !more;
    QStringList got;
    const QVector<JournalQuery::Row> read = JournalQuery::read(m_data->DB(), filter, limit, &over);
    for (const JournalQuery::Row& r : read)
        got << QString::number(r.quantity);
    QCOMPARE(got.join(QLatin1Char(' ')), rows);
    QCOMPARE(over, more);
    // Each side of the sold pair must link to the other.
    for (const JournalQuery::Row& r : read) {
        if (r.id == sold)
            QCOMPARE(r.reversedBy, reversal.lastJournalId());
        if (r.id == reversal.lastJournalId())
            QCOMPARE(r.reverses, sold);
    }
}

QTEST_GUILESS_MAIN(JournalOperationsTest)
#include "JournalOperationsTest.moc"
