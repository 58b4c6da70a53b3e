#pragma once

#include "PreparedReport.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <functional>

class CellarData;

// Purchase orders made from the reorder list: one per supplier, each line a card below its reorder
// level with the quantity that brings it back up (or what the user types). Saved orders live in side
// tables of their own ("Ordini", "Ordini_righe", "Ordini_carichi"), made when missing; the cellar's own
// tables keep their columns. Receiving a line, in part or whole, is a load through StockMovement, and
// the receipt is written in the movement's own transaction with the note naming the order.
class PurchaseOrders
{
public:
    struct Line
    {
        qint64 id = 0;
        qint64 card = 0;
        QString codice, descrizione, anno;
        double quantity = 0; // ordered
        double received = 0;
        double price = 0; // purchase price per bottle
        double open() const { return quantity - received; }
    };
    struct Order
    {
        qint64 id = 0;
        QString supplier;
        QDate date;
        QVector<Line> lines;
        bool isOpen() const;
    };
    enum class Receipt { Done, NothingOpen, MoreThanOpen, NoQuantity, CardGone };

    explicit PurchaseOrders(CellarData& data);

    // Makes the side tables when the cellar has none yet.
    void ensureTables();
    // The orders the reorder list proposes: cards whose stock is below their reorder level, by
    // supplier (cards without one make an order of their own), each for the bottles it lacks once
    // what is still open on saved orders has come.
    QVector<Order> propose();
    // Saves an order with its lines (quantities of zero or less are left out); returns its ID.
    qint64 save(const Order& order);
    Order load(qint64 id);
    QVector<Order> openOrders();
    // Receives quantity bottles of line lineId: a load of the card in the journal, at the line's price.
    Receipt receive(qint64 lineId, double quantity);
    // The note a received movement carries, naming its order.
    QString noteFor(const Order& order) const;

    // The order as a spreadsheet file (UTF-8, comma separated, quoted as RFC 4180 says).
    static QByteArray csv(const Order& order);
    // The order printed by the report engine, its headings through translate.
    static PreparedReport print(const Order& order, const std::function<QString(const QString&)>& translate);

private:
    CellarData& m_data;
};
