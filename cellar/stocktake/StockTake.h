#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

class CellarData;
class Database;

// A stock-take: a snapshot of the stock of every card counted (all, or those of some positions, types
// or groups), the bottles counted since, the variance, and the posting of one correction movement per
// card whose count differs. The correction is the count less the snapshot, made on the stock as it is
// when posted, so bottles that left between the snapshot and the posting stay gone. Only counted cards
// are corrected: a card nobody counted keeps its stock. A count is kept in the cellar and can be
// continued later, posted once, or abandoned.
class StockTake
{
public:
    struct Selection
    {
        QStringList positions, types, groups; // each empty for every one
    };
    struct Line
    {
        qint64 cardId = 0;
        QString code, description, vintage, position;
        double snapshot = 0, counted = 0, price = 0;
        bool isCounted = false;
        double difference() const { return isCounted ? counted - snapshot : 0; }
        double valueDifference() const { return difference() * price; }
    };
    struct Totals
    {
        int cards = 0, counted = 0, differing = 0;
        double difference = 0, valueDifference = 0;
    };
    struct Posting
    {
        int made = 0;
        QStringList refused; // cards whose correction the stock of now no longer allows
        // Cards whose stock another movement changed between the snapshot and the posting: their
        // correction was made on top of that change, which stays, and the user is told.
        QStringList changedMeanwhile;
    };
    // A counted card's correction: the count against the stock it was counted from.
    struct Correction
    {
        qint64 cardId = 0;
        double snapshot = 0, counted = 0;
        QString description; // named in the posting's lists
    };

    // The open count, 0 when there is none (nothing is created by looking).
    static qint64 openCount(Database& db);
    // A new count with its snapshot, in one transaction; refused (0) while another is open.
    static qint64 start(Database& db, const Selection& selection, const QDateTime& now);
    static void setCount(Database& db, qint64 take, qint64 cardId, double count);
    // A scanned bottle: one more of that card. False when the card is not in the count.
    static bool addOne(Database& db, qint64 take, qint64 cardId);
    // The lines in position order, then description.
    static QVector<Line> lines(Database& db, qint64 take);
    static Totals totals(const QVector<Line>& lines);
    static void abandon(Database& db, qint64 take);
    // One correction movement per counted card that differs, with the movement rules (relative and
    // guarded stock, the journal row, the reason "correction"), and the count closed, all in one
    // transaction: a failure leaves the count open and the stock as it was.
    static Posting post(CellarData& data, qint64 take);
    // The same corrections without a saved count (a count file given to sorvena-tool), in one
    // transaction.
    static Posting correct(CellarData& data, const QVector<Correction>& corrections);

private:
    // Within the caller's transaction.
    static Posting makeCorrections(CellarData& data, const QVector<Correction>& corrections,
                                   QVector<qint64>& touched);
    static void showStored(CellarData& data, const QVector<qint64>& touched);
};
