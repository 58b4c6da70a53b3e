/*
 * Runs PurchaseOrders against a fresh cellar database for each test, with a fixed clock so printed
 * and exported dates do not change. The data has five cards spread over two suppliers and no
 * supplier. The tests check the side tables and the proposal, receipts as journal loads, the
 * printed report and the CSV text. Each test builds its own PurchaseOrders and calls ensureTables
 * before anything else.
 */
#include "PurchaseOrders.h"
#include "CellarData.h"
#include "CellarSchema.h"
#include "Clock.h"
#include "Database.h"
#include "ReportExport.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

class FixedClock : public Clock
{
public:
    // Every time the code under test asks for the time, it gets this same moment.
    QDateTime now() const override { return QDateTime(QDate(2026, 12, 17), QTime(10, 0)); }
};

// Returns -1 when the query yields no row, so a missing row never matches a real quantity.
double value(Database& db, const QString& sql)
{
    QSqlQuery q = db.exec(sql);
    return q.next() ? q.value(0).toDouble() : -1;
}

QStringList columns(Database& db, const char* table)
{
    QStringList names;
    QSqlQuery q = db.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(QLatin1String(table)));
    while (q.next())
        names << q.value(1).toString();
    return names;
}

} // namespace

class PurchaseOrdersTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    FixedClock m_clock;
    std::unique_ptr<CellarData> m_data;

private Q_SLOTS:
    void init()
    {
        // The millisecond suffix gives each test its own new file in the shared temporary folder.
        const QString path =
            m_dir.filePath(QStringLiteral("sorvena%1.mdb").arg(QDateTime::currentMSecsSinceEpoch()));
        CellarSchema::createDatabase(path);
        m_data = std::make_unique<CellarData>();
        m_data->setClock(&m_clock);
        m_data->connectTo(path);
        Database& db = m_data->DB();
        // Two suppliers' wines below their level, one at it, one without a supplier.
        const struct
        {
            const char* fornitore;
            const char* descrizione;
            double quantita, scorta, prezzo;
        } cards[] = {{"Enoteca Po", "Barolo", 1, 6, 20},
                     {"Vini Sud", "Chianti", 0, 12, 7.5},
                     {"Enoteca Po", "Soave", 2.5, 6, 9},
                     {"Vini Sud", "Prosecco", 12, 12, 6},
                     {"", "Vino della casa", 0, 10, 3}};
        // NULLIF stores the empty supplier as NULL, not as empty text. The cards are inserted
        // before openTables, so the tables open already holding them.
        for (const auto& c : cards)
            db.exec(
                QStringLiteral(
                    "INSERT INTO Schede (Fornitore, Descrizione, Quantita, Scorta, Prezzo_Acq, Prezzo_Ven) "
                    "VALUES (NULLIF(?, ''), ?, ?, ?, ?, 0)"),
                {QString::fromUtf8(c.fornitore), QString::fromUtf8(c.descrizione), c.quantita, c.scorta,
                 c.prezzo});
        m_data->openTables();
    }

    // The reorder list becomes one order per supplier, each line the bottles its card lacks; the side
    // tables are made when missing and the cellar's own tables keep their columns.
    void ordersPerSupplierFromTheReorderList()
    {
        Database& db = m_data->DB();
        QStringList before;
        for (const char* t : {"Schede", "Giornale", "Configurazione", "Stampe", "Indici"})
            before << columns(db, t);
        PurchaseOrders orders(*m_data);
        orders.ensureTables();
        // Calling ensureTables a second time must neither fail nor change any column of the
        // cellar's own tables.
        orders.ensureTables(); // a second time finds them
        QStringList after;
        for (const char* t : {"Schede", "Giornale", "Configurazione", "Stampe", "Indici"})
            after << columns(db, t);
        QCOMPARE(after, before);

        const QVector<PurchaseOrders::Order> proposed = orders.propose();
        QStringList got;
        for (const auto& o : proposed)
            for (const auto& l : o.lines)
                got << QStringLiteral("%1: %2 x%3 at %4")
                           .arg(o.supplier, l.descrizione)
                           .arg(l.quantity)
                           .arg(l.price);
        // Wines without a supplier first, as the program lists an empty text.
        QCOMPARE(got, (QStringList{": Vino della casa x10 at 3", "Enoteca Po: Barolo x5 at 20",
                                   "Enoteca Po: Soave x4 at 9", "Vini Sud: Chianti x12 at 7.5"}));
        // There are three orders: no supplier, and one for each of the two named suppliers.
        QCOMPARE(proposed.size(), 3);
    }

    // A partial receipt loads what came and leaves the rest open; what is received always equals the
    // loads in the journal, each load naming its order; more than is open loads nothing.
    void receiptsBecomeLoads()
    {
        PurchaseOrders orders(*m_data);
        orders.ensureTables();
        // Index 1 is the order of the first named supplier, whose two lines are the first and
        // third cards.
        PurchaseOrders::Order order = orders.propose().at(1);
        order.lines[1].quantity = 6; // typed over the proposal
        const qint64 id = orders.save(order);
        PurchaseOrders::Order saved = orders.load(id);
        QCOMPARE(saved.lines.size(), 2);
        QCOMPARE(saved.lines[1].quantity, 6.0);
        const qint64 barolo = saved.lines[0].id;
        Database& db = m_data->DB();
        // What is on order is not proposed again, and what was received only in part neither.
        const auto suppliers = [&orders] {
            QStringList out;
            for (const auto& o : orders.propose())
                out << o.supplier;
            return out;
        };
        // Once both cards of the saved order are on order, that supplier's order drops out of the
        // proposal.
        QCOMPARE(suppliers(), (QStringList{QString(), QStringLiteral("Vini Sud")}));

        QCOMPARE(orders.receive(barolo, 2), PurchaseOrders::Receipt::Done);
        QVERIFY(orders.load(id).isOpen());
        QCOMPARE(orders.load(id).lines[0].received, 2.0);
        // The card's stock was 1, and receiving 2 makes it 3.
        QCOMPARE(value(db, QStringLiteral("SELECT Quantita FROM Schede WHERE Descrizione = 'Barolo'")), 3.0);
        QCOMPARE(suppliers(), (QStringList{QString(), QStringLiteral("Vini Sud")}));
        // 5 were ordered and 2 received, leaving 3 open; 4 is more than that, and nothing is
        // loaded.
        QCOMPARE(orders.receive(barolo, 4), PurchaseOrders::Receipt::MoreThanOpen);
        QCOMPARE(orders.receive(barolo, 0), PurchaseOrders::Receipt::NoQuantity);
        QCOMPARE(orders.receive(barolo, 3), PurchaseOrders::Receipt::Done);
        QCOMPARE(orders.receive(barolo, 1), PurchaseOrders::Receipt::NothingOpen);
        // The second line's quantity of 6, typed over the proposed 4, is what gets received.
        QCOMPARE(orders.receive(saved.lines[1].id, 6), PurchaseOrders::Receipt::Done);
        QVERIFY(!orders.load(id).isOpen());
        QVERIFY(orders.openOrders().isEmpty());

        QCOMPARE(value(db, QStringLiteral("SELECT SUM(Ricevuta) FROM Ordini_righe")),
                 value(db, QStringLiteral("SELECT SUM(Quantita) FROM Giornale WHERE Causale = 'C'")));
        // Three loads in total: 2 and 3 bottles of the first card, then 6 of the other line. That
        // makes 11, the same as the sum of received quantities checked above.
        QCOMPARE(value(db, QStringLiteral("SELECT COUNT(*) FROM Giornale")), 3.0);
        QCOMPARE(value(db, QStringLiteral(
                               "SELECT COUNT(*) FROM Giornale g JOIN Ordini_carichi c ON c.Giornale = g.ID "
                               "WHERE c.Quantita = g.Quantita")),
                 3.0);
        QSqlQuery note = db.exec(QStringLiteral("SELECT Nota FROM Ordini_carichi"));
        while (note.next())
            QVERIFY2(note.value(0).toString().contains(QStringLiteral("%1").arg(id)) &&
                         note.value(0).toString().contains(QLatin1String("Enoteca Po")),
                     qPrintable(note.value(0).toString()));
        // The loads are at the order's price, and in the journal of the card.
        QCOMPARE(value(db, QStringLiteral("SELECT Prezzo_Acq FROM Schede WHERE Descrizione = 'Barolo'")),
                 20.0);
        QCOMPARE(value(db, QStringLiteral("SELECT SUM(Quantita) FROM Giornale WHERE Descrizione = 'Barolo'")),
                 5.0);
    }

    void printedOrderListsItsLines()
    {
        PurchaseOrders orders(*m_data);
        orders.ensureTables();
        const qint64 id = orders.save(orders.propose().at(1));
        const QString text =
            ReportExport::toText(PurchaseOrders::print(orders.load(id), [](const QString& key) {
                return key == QLatin1String("[ORDINE_TITOLO]") ? QStringLiteral("Order %1") : key;
            }));
        QVERIFY2(text.contains(QStringLiteral("Order %1 · 2026-12-17").arg(id)), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("Enoteca Po")), qPrintable(text));
        // The quantity prints as a whole number and the price with two decimals.
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Barolo\\s+5\\s+20\\.00"))),
                 qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Soave\\s+4\\s+9\\.00"))), qPrintable(text));
    }

    void csvQuotesWhatNeedsIt()
    {
        PurchaseOrders::Order o;
        o.supplier = QStringLiteral("Po, \"Enoteca\"");
        o.date = QDate(2026, 12, 17);
        PurchaseOrders::Line l;
        l.descrizione = QStringLiteral("=HYPERLINK(\"x\")");
        l.quantity = 6;
        l.price = 7.5;
        o.lines << l;
        const QByteArray csv = PurchaseOrders::csv(o);
        // The file starts with the UTF-8 byte order mark.
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        // The field holding a comma and quotes is quoted, with its inner quotes doubled. The text
        // starting with = gets a leading apostrophe before quoting. Empty fields stay empty, the
        // price has two decimals, and the record ends in CR LF.
        QVERIFY2(csv.contains("\"Po, \"\"Enoteca\"\"\",2026-12-17,,\"'=HYPERLINK(\"\"x\"\")\",,6,7.50\r\n"),
                 csv.constData());
    }
};

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(PurchaseOrdersTest)
#include "PurchaseOrdersTest.moc"
