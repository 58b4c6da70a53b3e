/*
 * Proposes, stores, receives and exports purchase orders for the cellar. propose works out, per
 * supplier, the whole bottles each card needs to reach its Scorta level, counting bottles already
 * on open order lines; save writes one order head and its lines in a transaction; load and
 * openOrders read them back. receive books part of an order line as a stock load through
 * StockMovement and, within that same movement, adds to the line's received quantity and links the
 * journal row to it. csv and print turn a loaded order into a spreadsheet file or a prepared
 * report.
 */
#include "PurchaseOrders.h"

#include "CellarData.h"
#include "CellarSchema.h"
#include "DataSet.h"
#include "DataSetError.h"
#include "DataSetTransaction.h"
#include "Database.h"
#include "MemoryDataSet.h"
#include "ReportDataSources.h"
#include "ReportEngine.h"
#include "ServerSchema.h"
#include "StockMovement.h"

#include <cmath>

#include <QSqlQuery>

namespace {

// Quotes one CSV field: a text opening with =, +, - or @ gets a leading apostrophe first, then a
// text with a comma, quote or line break is wrapped in quotes with inner quotes doubled, so Rosso
// "X" becomes "Rosso ""X""".
QByteArray csvField(const QString& text)
{
    QString t = text;
    // A spreadsheet would run a text that starts as a formula.
    if (!t.isEmpty() && QStringLiteral("=+-@").contains(t.front()))
        t.prepend(QLatin1Char('\''));
    if (t.contains(QLatin1Char(',')) || t.contains(QLatin1Char('"')) || t.contains(QLatin1Char('\n')) ||
        t.contains(QLatin1Char('\r')))
        t = QLatin1Char('"') + t.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return t.toUtf8();
}

} // namespace

// True when any line still has a positive open quantity; an order with no lines is never open.
bool PurchaseOrders::Order::isOpen() const
{
    for (const Line& l : lines)
        if (l.open() > 0)
            return true;
    return false;
}

PurchaseOrders::PurchaseOrders(CellarData& data) : m_data(data) {}

// Creates the side tables for orders when they are missing, with server-specific statements on a
// server connection.
void PurchaseOrders::ensureTables()
{
    Database& db = m_data.DB();
    // A server has its own words for them (numbers it gives, double precision).
    if (db.isServer())
        return ServerSchema::ensureSideTables(db);
    for (const QString& sql : CellarSchema::sideTableStatements())
        db.exec(sql);
}

QVector<PurchaseOrders::Order> PurchaseOrders::propose()
{
    ensureTables();
    QVector<Order> orders;
    // Bottles already on an open order count as coming: saving the proposal and asking again must
    // not order them twice.
    m_data.DB().forEachRow(
        QStringLiteral(
            "SELECT s.\"Fornitore\", s.\"ID\", s.\"Codice\", s.\"Descrizione\", s.\"Anno\", "
            "COALESCE(s.\"Scorta\", 0) - COALESCE(s.\"Quantita\", 0) - COALESCE(o.\"Aperta\", 0), "
            "COALESCE(s.\"Prezzo_Acq\", 0) FROM \"Schede\" s LEFT JOIN (SELECT \"Scheda\", "
            "SUM(\"Quantita\" - \"Ricevuta\") AS \"Aperta\" FROM \"Ordini_righe\" WHERE "
            "\"Ricevuta\" < \"Quantita\" GROUP BY \"Scheda\") o ON o.\"Scheda\" = s.\"ID\" "
            "WHERE COALESCE(s.\"Quantita\", 0) + COALESCE(o.\"Aperta\", 0) < COALESCE(s.\"Scorta\", 0) "
            "ORDER BY NULLIF(s.\"Fornitore\", ''), NULLIF(s.\"Descrizione\", ''), s.\"ID\""),
        [&](const QVariant* v, int) {
            const QString supplier = v[0].toString();
            // Rows arrive sorted by supplier, so a new order starts exactly when the supplier
            // changes.
            if (orders.isEmpty() || orders.last().supplier != supplier) {
                Order o;
                o.supplier = supplier;
                o.date = m_data.clock().now().date();
                orders.append(o);
            }
            Line l;
            l.card = v[1].toLongLong();
            l.codice = v[2].toString();
            l.descrizione = v[3].toString();
            l.anno = v[4].toString();
            // Whole bottles: a level of 6 and a stock of 2.5 order 4.
            l.quantity = std::ceil(v[5].toDouble() - 1e-9);
            l.price = v[6].toDouble();
            orders.last().lines.append(l);
        });
    return orders;
}

qint64 PurchaseOrders::save(const Order& order)
{
    Database& db = m_data.DB();
    db.transaction();
    try {
        QSqlQuery head = db.exec(
            QStringLiteral("INSERT INTO \"Ordini\" (\"Fornitore\", \"Data\") VALUES (?, ?) RETURNING \"ID\""),
            {order.supplier.isEmpty() ? QVariant() : QVariant(order.supplier),
             order.date.toString(Qt::ISODate)});
        // The number as the engine gave it: a server tells no "last inserted" row.
        const qint64 id = head.next() ? head.value(0).toLongLong() : 0;
        head.finish(); // a file engine commits no transaction while a statement is still open
        for (const Line& l : order.lines) {
            // Lines with a zero, negative or NaN quantity are left out of the stored order.
            if (!(l.quantity > 0))
                continue;
            db.exec(QStringLiteral(
                        "INSERT INTO \"Ordini_righe\" (\"Ordine\", \"Scheda\", \"Codice\", \"Descrizione\", "
                        "\"Anno\", \"Quantita\", \"Prezzo\") VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {id, l.card, l.codice, l.descrizione, l.anno, l.quantity, l.price});
        }
        db.commit();
        return id;
    } catch (...) {
        // Any failure undoes the head and the lines written so far, then passes the error on.
        db.rollback();
        throw;
    }
}

// Reads one order with all its lines in ID order, received ones included; a number with no head
// row throws a DataSetError.
PurchaseOrders::Order PurchaseOrders::load(qint64 id)
{
    Order o;
    bool found = false;
    m_data.DB().forEachRow(
        QStringLiteral("SELECT \"ID\", \"Fornitore\", \"Data\" FROM \"Ordini\" WHERE \"ID\" = %1").arg(id),
        [&](const QVariant* v, int) {
            found = true;
            o.id = v[0].toLongLong();
            o.supplier = v[1].toString();
            o.date = QDate::fromString(v[2].toString(), Qt::ISODate);
        });
    if (!found)
        throw DataSetError(QStringLiteral("There is no order number %1.").arg(id));
    m_data.DB().forEachRow(
        QStringLiteral(
            "SELECT \"ID\", \"Scheda\", \"Codice\", \"Descrizione\", \"Anno\", \"Quantita\", \"Ricevuta\", "
            "\"Prezzo\" FROM \"Ordini_righe\" WHERE \"Ordine\" = %1 ORDER BY \"ID\"")
            .arg(id),
        [&](const QVariant* v, int) {
            o.lines.append(Line{v[0].toLongLong(), v[1].toLongLong(), v[2].toString(), v[3].toString(),
                                v[4].toString(), v[5].toDouble(), v[6].toDouble(), v[7].toDouble()});
        });
    return o;
}

// An order is listed once if any of its lines is still short of its quantity; each is then loaded
// in full.
QVector<PurchaseOrders::Order> PurchaseOrders::openOrders()
{
    QVector<qint64> ids;
    m_data.DB().forEachRow(
        QStringLiteral("SELECT DISTINCT \"Ordine\" FROM \"Ordini_righe\" WHERE \"Ricevuta\" < "
                       "\"Quantita\" ORDER BY \"Ordine\""),
        [&](const QVariant* v, int) { ids << v[0].toLongLong(); });
    QVector<Order> orders;
    for (qint64 id : ids)
        orders << load(id);
    return orders;
}

// Builds the journal note for a receipt: the translated text when the language file has one, else
// the built-in text, so order 12 from a supplier Rossi gives Order 12 of the order date, followed
// by (Rossi).
QString PurchaseOrders::noteFor(const Order& order) const
{
    QString note = m_data.traduci(QStringLiteral("[ORDINE_NOTA]"));
    if (note == QLatin1String("[ORDINE_NOTA]"))
        note = QStringLiteral("Order %1 of %2");
    return note.arg(order.id).arg(order.date.toString(Qt::ISODate)) +
           (order.supplier.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(order.supplier));
}

// Books quantity bottles of one order line as a load and returns why not when it cannot. The order
// is loaded again from the database, so the open quantity checked is the stored one; a small
// margin lets a receipt equal to the open quantity pass in spite of double rounding.
PurchaseOrders::Receipt PurchaseOrders::receive(qint64 lineId, double quantity)
{
    if (!(quantity > 0))
        return Receipt::NoQuantity;
    qint64 orderId = 0;
    m_data.DB().forEachRow(
        QStringLiteral("SELECT \"Ordine\" FROM \"Ordini_righe\" WHERE \"ID\" = %1").arg(lineId),
        [&](const QVariant* v, int) { orderId = v[0].toLongLong(); });
    if (!orderId)
        throw DataSetError(QStringLiteral("There is no order line number %1.").arg(lineId));
    const Order order = load(orderId);
    const Line* line = nullptr;
    for (const Line& l : order.lines)
        if (l.id == lineId)
            line = &l;
    if (line->open() <= 0)
        return Receipt::NothingOpen;
    if (quantity > line->open() + 1e-9)
        return Receipt::MoreThanOpen;
    DataSet& schede = m_data.Schede();
    // The load moves through the Schede data set, which must be open and placed on the line's
    // card.
    if (!schede.isOpen())
        schede.open();
    if (!schede.locate(QStringLiteral("ID"), line->card))
        return Receipt::CardGone;
    StockMovement movement(m_data);
    StockMovement::Boxes boxes;
    // The order's price becomes the load's purchase price; the sale price is the one the card
    // holds now.
    boxes.prAcq = line->price;
    boxes.prVen = schede.asFloat(QStringLiteral("Prezzo_Ven"));
    boxes.quant = quantity;
    const QString note = noteFor(order);
    bool tooMuch = false;
    // The receipt goes with the load or not at all; the guard against receiving more than is open
    // holds against another program receiving the same line at the same time.
    movement.setWithinMovement([&](qint64 journalRow) {
        Database& db = m_data.DB();
        // The condition in the WHERE clause raises Ricevuta only while the total stays within the
        // ordered quantity, so a line received by another connection in the meantime updates no
        // row.
        QSqlQuery update =
            db.exec(QStringLiteral("UPDATE \"Ordini_righe\" SET \"Ricevuta\" = \"Ricevuta\" + ? "
                                   "WHERE \"ID\" = ? AND \"Ricevuta\" + ? <= \"Quantita\" + 0.000001"),
                    {quantity, lineId, quantity});
        if (update.numRowsAffected() != 1) {
            // The flag tells the catch below that this error means too much was received, so it
            // turns into MoreThanOpen instead of an exception.
            tooMuch = true;
            throw DataSetError(QStringLiteral("The order line %1 was received meanwhile.").arg(lineId));
        }
        db.exec(
            QStringLiteral("INSERT INTO \"Ordini_carichi\" (\"Giornale\", \"Riga\", \"Quantita\", \"Nota\") "
                           "VALUES (?, ?, ?, ?)"),
            {journalRow, lineId, quantity, note});
    });
    try {
        switch (movement.make(StockMovement::Kind::Load, boxes)) {
        case StockMovement::Outcome::Done:
            return Receipt::Done;
        case StockMovement::Outcome::CardGone:
            return Receipt::CardGone;
        case StockMovement::Outcome::NoQuantity:
            return Receipt::NoQuantity;
        case StockMovement::Outcome::NotEnoughStock:
            break;
        }
    } catch (const DataSetError&) {
        if (tooMuch)
            return Receipt::MoreThanOpen;
        // Any other database error reaches the caller unchanged.
        throw;
    }
    return Receipt::NoQuantity;
}

QByteArray PurchaseOrders::csv(const Order& order)
{
    QByteArray out("\xEF\xBB\xBF");
    // A header row naming the columns, then one row per line, each ended by CR LF.
    out += "Fornitore,Data,Codice,Descrizione,Anno,Quantita,Prezzo_Acq\r\n";
    for (const Line& l : order.lines) {
        out += csvField(order.supplier) + ',' + order.date.toString(Qt::ISODate).toUtf8() + ',' +
               csvField(l.codice) + ',' + csvField(l.descrizione) + ',' + csvField(l.anno) + ',' +
               QByteArray::number(l.quantity, 'g', 12) + ',' + QByteArray::number(l.price, 'f', 2) + "\r\n";
    }
    return out;
}

PreparedReport PurchaseOrders::print(const Order& order,
                                     const std::function<QString(const QString&)>& translate)
{
    // The lines are copied into an in-memory data set, which the data band below walks under the
    // name Ordine.Righe.
    MemoryDataSet rows({QStringLiteral("Codice"), QStringLiteral("Descrizione"), QStringLiteral("Anno"),
                        QStringLiteral("Quantita"), QStringLiteral("Prezzo")});
    for (const Line& l : order.lines)
        rows.addRow({l.codice, l.descrizione, l.anno, l.quantity, l.price});
    ReportDataSources sources;
    sources.add(QStringLiteral("Ordine.Righe"), &rows);
    // Makes a one-line text object of width w at x, 50 units high; the callers place columns edge
    // to edge, 0 to 1900.
    auto text = [](const QString& t, int x, int w, bool bold = false,
                   ReportObject::HAlign align = ReportObject::HAlign::Left) {
        ReportObject o;
        o.text = t;
        o.geometry = QRect(x, 0, w, 50);
        o.bold = bold;
        o.hAlign = align;
        o.wordWrap = false;
        return o;
    };
    const auto right = ReportObject::HAlign::Right;
    ReportBand title;
    title.kind = ReportBand::Kind::ReportTitle;
    title.height = 200;
    // The title band holds the order number and date in a larger bold font, 80 high, and the
    // supplier line below it at 100.
    ReportObject heading = text(QString(), 0, 1900, true);
    heading.text = translate(QStringLiteral("[ORDINE_TITOLO]")).arg(order.id) + QStringLiteral(" · ") +
                   order.date.toString(Qt::ISODate);
    heading.fontSize = 14;
    heading.geometry.setHeight(80);
    ReportObject supplier =
        text(translate(QStringLiteral("[FORNITORE]")) + QStringLiteral(": ") + order.supplier, 0, 1900);
    supplier.geometry.moveTop(100);
    title.objects << heading << supplier;
    ReportBand columns;
    columns.kind = ReportBand::Kind::ColumnHeader;
    columns.height = 60;
    // The headings use the same x and width as the data fields below, so each heading stands over
    // its column.
    columns.objects << text(translate(QStringLiteral("[CODICE]")), 0, 340, true)
                    << text(translate(QStringLiteral("[DESCRIZIONE]")), 340, 800, true)
                    << text(translate(QStringLiteral("[ANNO]")), 1140, 180, true)
                    << text(translate(QStringLiteral("[QUANTITA]")), 1320, 220, true, right)
                    << text(translate(QStringLiteral("[PREZZO_ACQUISTO]")), 1540, 360, true, right);
    ReportBand data;
    data.dataSet = QStringLiteral("Ordine.Righe");
    data.height = 50;
    ReportObject quantity = text(QStringLiteral("[Ordine.Righe.\"Quantita\"]"), 1320, 220, false, right);
    // Quantity prints with no decimals and price with two, the same as in the CSV.
    quantity.displayFormat = QStringLiteral("0");
    ReportObject price = text(QStringLiteral("[Ordine.Righe.\"Prezzo\"]"), 1540, 360, false, right);
    price.displayFormat = QStringLiteral("0.00");
    data.objects << text(QStringLiteral("[Ordine.Righe.\"Codice\"]"), 0, 340)
                 << text(QStringLiteral("[Ordine.Righe.\"Descrizione\"]"), 340, 800)
                 << text(QStringLiteral("[Ordine.Righe.\"Anno\"]"), 1140, 180) << quantity << price;
    ReportPage page;
    page.bands << title << columns << data;
    Report report;
    // The report title repeats the heading text, translated order number and date.
    report.title = heading.text;
    report.pages << page;
    return ReportEngine(report, sources).prepare();
}
