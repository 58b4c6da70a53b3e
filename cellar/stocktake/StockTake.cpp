#include "StockTake.h"

#include "CellarData.h"
#include "DataSetError.h"
#include "Database.h"
#include "MovementReasons.h"
#include "SideTables.h"
#include "StockMovement.h"

#include <QSqlQuery>
#include <cmath>

namespace {
constexpr double kSame = 0.005; // counts hold two decimals at most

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
    if (!SideTables::exists(db, SideTables::counts()))
        return 0;
    QSqlQuery q = db.exec(QStringLiteral("SELECT MAX(\"ID\") FROM \"Inventario\" WHERE \"Stato\" = 'A'"));
    return q.next() ? q.value(0).toLongLong() : 0;
}

qint64 StockTake::start(Database& db, const Selection& selection, const QDateTime& now)
{
    SideTables::ensure(db);
    if (openCount(db))
        return 0;
    QString where = QStringLiteral(" WHERE 1 = 1");
    QVariantList values;
    addIn(where, values, QStringLiteral("Collocazione"), selection.positions);
    addIn(where, values, QStringLiteral("Tipologia"), selection.types);
    addIn(where, values, QStringLiteral("Gruppo"), selection.groups);
    db.transaction();
    try {
        QStringList shown;
        for (const QStringList* part : {&selection.positions, &selection.types, &selection.groups})
            shown << part->join(QLatin1Char(','));
        // The number as the engine gave it: a server tells no "last inserted" row.
        QSqlQuery made =
            db.exec(QStringLiteral("INSERT INTO \"Inventario\" (\"Inizio\", \"Stato\", \"Selezione\") "
                                   "VALUES (?, 'A', ?) RETURNING \"ID\""),
                    {now.toString(Qt::ISODate).left(19), shown.join(QLatin1Char(';')).left(255)});
        const qint64 take = made.next() ? made.value(0).toLongLong() : 0;
        made.finish(); // a file engine commits no transaction while a statement is still open
        QVariantList all{take};
        all += values;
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
        if (std::abs(l.difference()) >= kSame)
            ++t.differing;
        t.difference += l.difference();
        t.valueDifference += l.valueDifference();
    }
    return t;
}

void StockTake::abandon(Database& db, qint64 take)
{
    db.exec(QStringLiteral("UPDATE \"Inventario\" SET \"Stato\" = 'X' WHERE \"ID\" = ? AND \"Stato\" = 'A'"),
            {take});
}

StockTake::Posting StockTake::post(CellarData& data, qint64 take)
{
    Database& db = data.DB();
    Posting result;
    // Closed first: a second posting of the same count, from another window or program, finds it closed.
    QSqlQuery close = db.exec(
        QStringLiteral("UPDATE \"Inventario\" SET \"Stato\" = 'P' WHERE \"ID\" = ? AND \"Stato\" = 'A'"),
        {take});
    if (close.numRowsAffected() != 1)
        return result;
    close.finish();
    DataSet& schede = data.Schede();
    if (!schede.isOpen())
        schede.open();
    const bool filtered = schede.isFiltered();
    if (filtered)
        schede.setFiltered(false);
    StockMovement movement(data);
    const MovementNote note{MovementReasons::correctionKey(), QString(), 0};
    for (const Line& l : lines(db, take)) {
        const double change = l.difference();
        if (!l.isCounted || std::abs(change) < kSame)
            continue;
        if (!schede.locate(QStringLiteral("ID"), l.cardId)) {
            result.refused << l.description;
            continue;
        }
        StockMovement::Boxes boxes{schede.asFloat(QStringLiteral("Prezzo_Acq")),
                                   schede.asFloat(QStringLiteral("Prezzo_Ven")), std::abs(change)};
        const StockMovement::Outcome outcome =
            movement.make(change > 0 ? StockMovement::Kind::Load : StockMovement::Kind::Unload, boxes, note);
        if (outcome == StockMovement::Outcome::Done)
            ++result.made;
        else
            result.refused << l.description;
    }
    if (filtered)
        schede.setFiltered(true);
    return result;
}
