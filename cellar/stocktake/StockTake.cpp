/*
 * Runs a stocktake stored in the Inventario and Inventario_righe tables. start snapshots the stock
 * of the selected cards under a new open count ('A'), setCount and addOne record what was counted,
 * and post closes the count as 'P' and writes a journal correction for each counted card that
 * differs. correct applies the same corrections without a count. makeCorrections reads the stored
 * cards once, updates stock and prices, and writes a journal row and a note per change. showStored
 * then refreshes the windows' data sets. abandon marks the count 'X', and only one count is open
 * at a time.
 */
#include "StockTake.h"

#include "CellarData.h"
#include "DataSetError.h"
#include "Database.h"
#include "MoneyRounding.h"
#include "MovementReasons.h"
#include "Record.h"
#include "SideTables.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>

namespace {
// Two quantities closer than this are treated as equal, both when counting differing lines and
// when choosing which cards need a correction.
constexpr double kSame = 0.005; // counts hold two decimals at most
// As in a movement: an unload of the whole stock is not refused for a hair's breadth.
constexpr double kStockSlack = 1e-9;

// A statement prepared once and run for every correction with its values bound.
class Prepared
{
public:
    // Forward-only, and the statement is prepared at construction, so a bad statement fails before
    // any correction is made.
    Prepared(Database& db, const QString& sql) : m_query(db.connection())
    {
        m_query.setForwardOnly(true);
        if (!m_query.prepare(sql))
            throw DataSetError(m_query.lastError().text());
    }
    // Values bind by position in the order of the statement's marks. Any failure throws, which
    // unwinds the caller's transaction.
    QSqlQuery& run(const QVariantList& values)
    {
        for (int i = 0; i < values.size(); ++i)
            m_query.bindValue(i, values[i]);
        if (!m_query.exec())
            throw DataSetError(m_query.lastError().text());
        return m_query;
    }

private:
    QSqlQuery m_query;
};

// NULL is compared as an empty text, so asking for "" selects cards with no position, type or
// group. An empty list adds no condition at all.
void addIn(QString& where, QVariantList& values, const QString& column, const QStringList& wanted)
{
    if (wanted.isEmpty())
        return;
    QStringList marks;
    for (const QString& w : wanted) {
        marks << QStringLiteral("?");
        values << w;
    }
    where += QStringLiteral(" AND COALESCE(\"%1\", '') IN (%2)").arg(column, marks.join(QLatin1Char(',')));
}
} // namespace

qint64 StockTake::openCount(Database& db)
{
    // Without the table no count was ever started.
    if (!SideTables::exists(db, SideTables::counts()))
        return 0;
    QSqlQuery q = db.exec(QStringLiteral("SELECT MAX(\"ID\") FROM \"Inventario\" WHERE \"Stato\" = 'A'"));
    return q.next() ? q.value(0).toLongLong() : 0;
}

// Returns the new count's ID, or 0 when a count is already open.
qint64 StockTake::start(Database& db, const Selection& selection, const QDateTime& now)
{
    SideTables::ensure(db);
    if (openCount(db))
        return 0;
    // The always-true start lets each filter be appended as " AND ...".
    QString where = QStringLiteral(" WHERE 1 = 1");
    QVariantList values;
    addIn(where, values, QStringLiteral("Collocazione"), selection.positions);
    addIn(where, values, QStringLiteral("Tipologia"), selection.types);
    addIn(where, values, QStringLiteral("Gruppo"), selection.groups);
    db.transaction();
    try {
        QStringList shown;
        // The selection is kept for display as positions;types;groups, each list joined with
        // commas and the whole cut to 255 characters.
        for (const QStringList* part : {&selection.positions, &selection.types, &selection.groups})
            shown << part->join(QLatin1Char(','));
        // The number as the engine gave it: a server tells no "last inserted" row.
        QSqlQuery made =
            db.exec(QStringLiteral("INSERT INTO \"Inventario\" (\"Inizio\", \"Stato\", \"Selezione\") "
                                   "VALUES (?, 'A', ?) RETURNING \"ID\""),
                    {now.toString(Qt::ISODate).left(19), shown.join(QLatin1Char(';')).left(255)});
        const qint64 take = made.next() ? made.value(0).toLongLong() : 0;
        made.finish(); // a file engine commits no transaction while a statement is still open
        // The count's ID binds first, then the filter values, in the order their marks appear in
        // the statement.
        QVariantList all{take};
        all += values;
        // A card with a NULL stock is snapshot as 0.
        db.exec(QStringLiteral(
                    "INSERT INTO \"Inventario_righe\" (\"ID_Inventario\", \"ID_Scheda\", \"Giacenza\") "
                    "SELECT ?, \"ID\", COALESCE(\"Quantita\", 0) FROM \"Schede\"") +
                    where,
                all);
        db.commit();
        return take;
    } catch (...) {
        db.rollback();
        throw;
    }
}

void StockTake::setCount(Database& db, qint64 take, qint64 cardId, double count)
{
    // Overwrites any earlier count; it does nothing for a card that is not in this count.
    db.exec(QStringLiteral("UPDATE \"Inventario_righe\" SET \"Contate\" = ? WHERE \"ID_Inventario\" = ? AND "
                           "\"ID_Scheda\" = ?"),
            {count, take, cardId});
}

bool StockTake::addOne(Database& db, qint64 take, qint64 cardId)
{
    QSqlQuery q =
        db.exec(QStringLiteral("UPDATE \"Inventario_righe\" SET \"Contate\" = COALESCE(\"Contate\", 0) + 1 "
                               "WHERE \"ID_Inventario\" = ? AND \"ID_Scheda\" = ?"),
                {take, cardId});
    // False when the card is not part of this count. A first scan of a card counts it as 1.
    return q.numRowsAffected() == 1;
}

QVector<StockTake::Line> StockTake::lines(Database& db, qint64 take)
{
    QVector<Line> out;
    if (!take || !SideTables::exists(db, SideTables::countLines()))
        return out;
    QSqlQuery q = db.exec(
        QStringLiteral(
            "SELECT r.\"ID_Scheda\", s.\"Codice\", s.\"Descrizione\", s.\"Anno\", s.\"Collocazione\", "
            "r.\"Giacenza\", r.\"Contate\", s.\"Prezzo_Acq\" FROM \"Inventario_righe\" r JOIN \"Schede\" s "
            "ON s.\"ID\" = r.\"ID_Scheda\" WHERE r.\"ID_Inventario\" = ? "
            "ORDER BY NULLIF(s.\"Collocazione\", '') IS NULL, s.\"Collocazione\", s.\"Descrizione\", "
            "s.\"ID\""),
        {take});
    while (q.next()) {
        Line l;
        l.cardId = q.value(0).toLongLong();
        l.code = q.value(1).toString();
        l.description = q.value(2).toString();
        l.vintage = q.value(3).toString();
        l.position = q.value(4).toString();
        l.snapshot = q.value(5).toDouble();
        l.isCounted = !q.value(6).isNull();
        l.counted = q.value(6).toDouble();
        l.price = q.value(7).toDouble();
        out << l;
    }
    return out;
}

StockTake::Totals StockTake::totals(const QVector<Line>& lines)
{
    Totals t;
    for (const Line& l : lines) {
        ++t.cards;
        if (!l.isCounted)
            continue;
        ++t.counted;
        // Small differences still add to the sums, but a line counts as differing only from 0.005
        // on.
        if (std::abs(l.difference()) >= kSame)
            ++t.differing;
        t.difference += l.difference();
        t.valueDifference += l.valueDifference();
    }
    return t;
}

void StockTake::abandon(Database& db, qint64 take)
{
    // Only an open count changes, so a posted count stays posted.
    db.exec(QStringLiteral("UPDATE \"Inventario\" SET \"Stato\" = 'X' WHERE \"ID\" = ? AND \"Stato\" = 'A'"),
            {take});
}

StockTake::Posting StockTake::post(CellarData& data, qint64 take)
{
    Database& db = data.DB();
    Posting result;
    // Without the table there is no count to post, and an empty result is returned.
    if (!SideTables::exists(db, SideTables::counts()))
        return result;
    // Made before the transaction: a table made inside one would be undone with a failed posting.
    SideTables::ensure(db);
    QVector<qint64> touched;
    db.beginWriting();
    try {
        // Closed in the same transaction: a second posting of the same count, from another window or
        // program, finds it closed, and a failed posting leaves it open.
        QSqlQuery close = db.exec(
            QStringLiteral("UPDATE \"Inventario\" SET \"Stato\" = 'P' WHERE \"ID\" = ? AND \"Stato\" = 'A'"),
            {take});
        // No row means the count is already posted, abandoned or unknown. Nothing is written and
        // the result stays empty.
        if (close.numRowsAffected() != 1) {
            close.finish();
            db.rollback();
            return result;
        }
        close.finish();
        QVector<Correction> corrections;
        // Cards nobody counted get no correction.
        for (const Line& l : lines(db, take))
            if (l.isCounted)
                corrections.push_back({l.cardId, l.snapshot, l.counted, l.description});
        result = makeCorrections(data, corrections, touched);
        db.commit();
    } catch (...) {
        db.rollback();
        throw;
    }
    // Runs after the commit, so the windows only reload rows that are stored.
    showStored(data, touched);
    return result;
}

StockTake::Posting StockTake::correct(CellarData& data, const QVector<Correction>& corrections)
{
    Database& db = data.DB();
    SideTables::ensure(db);
    QVector<qint64> touched;
    Posting result;
    db.beginWriting();
    try {
        result = makeCorrections(data, corrections, touched);
        db.commit();
    } catch (...) {
        db.rollback();
        throw;
    }
    showStored(data, touched);
    return result;
}

StockTake::Posting StockTake::makeCorrections(CellarData& data, const QVector<Correction>& corrections,
                                              QVector<qint64>& touched)
{
    Database& db = data.DB();
    Posting result;
    QHash<qint64, int> wanted; // card -> its correction
    wanted.reserve(corrections.size());
    // Inserting again overwrites, so for a card given twice only its last correction counts. For
    // example, entries 0 and 2 for card 7 leave only entry 2, and entry 0 is skipped by the check
    // in the loop below.
    for (int i = 0; i < corrections.size(); ++i) {
        const Correction& c = corrections[i];
        if (std::abs(c.counted - c.snapshot) >= kSame)
            wanted.insert(c.cardId, i);
    }
    if (wanted.isEmpty())
        return result;

    // Every card as stored now, read once within the transaction (no other writer can come between
    // this reading and the writing): the stock, the texts the journal keeps and the prices.
    struct Stored
    {
        bool found = false;
        double stock = 0, purchase = 0, sale = 0, markUp = 0;
        QVariant code, description, vintage;
    };
    // Indexed like the corrections, so each wanted card's stored state sits at its correction's
    // index.
    QVector<Stored> stored(corrections.size());
    // One pass over every card instead of one query per card. Cards that were not wanted are
    // ignored.
    db.forEachRow(QStringLiteral("SELECT \"ID\", \"Quantita\", \"Codice\", \"Descrizione\", \"Anno\", "
                                 "\"Prezzo_Acq\", \"Prezzo_Ven\", \"Ricarico\" FROM \"Schede\""),
                  [&](const QVariant* v, int) {
                      const auto it = wanted.constFind(v[0].toLongLong());
                      if (it == wanted.constEnd())
                          return;
                      Stored& s = stored[*it];
                      s.found = true;
                      s.stock = v[1].toDouble();
                      s.code = v[2];
                      s.description = v[3];
                      s.vintage = v[4];
                      s.purchase = v[5].toDouble();
                      s.sale = v[6].toDouble();
                      s.markUp = v[7].toDouble();
                  });

    // The movement rules of StockMovement, as statements prepared once for the whole count.
    Prepared update(
        db, QStringLiteral("UPDATE \"Schede\" SET \"Quantita\" = COALESCE(\"Quantita\", 0) + ?, "
                           "\"Ultimo_carico\" = ?, \"Prezzo_Acq\" = ?, \"Prezzo_Ven\" = ? WHERE \"ID\" = ? "
                           "AND (CAST(? AS DOUBLE PRECISION) >= 0 OR COALESCE(\"Quantita\", 0) >= ?)"));
    QString journalSql = QStringLiteral(
        "INSERT INTO \"Giornale\" (\"Causale\", \"Data\", \"Codice\", \"Descrizione\", \"Anno\", "
        "\"Quantita\", \"Prezzo_acq\", \"Prezzo_ven\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    // A server returns the new row's ID through RETURNING, while a file engine gives it as the
    // last inserted ID.
    if (db.isServer())
        journalSql += QStringLiteral(" RETURNING \"ID\"");
    Prepared journal(db, journalSql);
    Prepared note(db, QStringLiteral("INSERT INTO \"Giornale_note\" (\"ID_Giornale\", \"ID_Scheda\", "
                                     "\"Motivo\") VALUES (?, ?, ?)"));
    const QString today = Record::formatDayTime(data.clock().now().date(), QTime(0, 0));
    const QString reason = MovementReasons::correctionKey();
    const QString load = QStringLiteral("C"), unload = QStringLiteral("S");
    for (int i = 0; i < corrections.size(); ++i) {
        const Correction& c = corrections[i];
        if (!wanted.contains(c.cardId) || wanted.value(c.cardId) != i)
            continue;
        const Stored& s = stored[i];
        if (!s.found) {
            result.refused << c.description;
            continue;
        }
        // The change is counted less snapshot, so sales made meanwhile are kept. With snapshot 10,
        // counted 8 and a stock of 9 now, the change is -2 and the card ends at 7.
        const double change = roundToCents(c.counted - c.snapshot);
        const double purchase = roundToCents(s.purchase);
        // Without a stored sale price it is derived as purchase times markup, for example 10 × 1.5
        // = 15.00.
        const double sale = s.sale != 0.0 ? roundToCents(s.sale) : roundToCents(purchase * s.markUp);
        QSqlQuery& u = update.run({change, today, purchase, sale, c.cardId, change, -change - kStockSlack});
        const bool changed = u.numRowsAffected() == 1;
        u.finish();
        if (!changed) {
            result.refused << c.description;
            continue;
        }
        // The card is still corrected; it is only listed so the user can check it.
        if (std::abs(s.stock - c.snapshot) >= kSame)
            result.changedMeanwhile << c.description;
        QSqlQuery& j = journal.run(
            {change > 0 ? load : unload, today, s.code, s.description, s.vintage, change, purchase, sale});
        const qint64 journalId =
            db.isServer() ? (j.next() ? j.value(0).toLongLong() : 0) : j.lastInsertId().toLongLong();
        j.finish();
        // The note ties the journal row to its card and marks it with the correction reason.
        note.run({journalId, c.cardId, reason}).finish();
        touched << c.cardId;
        ++result.made;
    }
    return result;
}

// The windows' sets show the stored cards and the new journal rows.
void StockTake::showStored(CellarData& data, const QVector<qint64>& touched)
{
    if (touched.isEmpty())
        return;
    DataSet& schede = data.Schede();
    if (schede.isOpen()) {
        // Refreshing rows can move the cursor, so the current card is remembered and found again
        // afterwards.
        const qint64 current = schede.recNo() >= 0 ? schede.current().rowId() : 0;
        for (qint64 id : touched)
            schede.refreshRow(id);
        if (current)
            schede.locate(QStringLiteral("ID"), current);
    }
    if (data.giornale().isOpen())
        data.giornale().refresh();
}
