#include "PgRowSource.h"

#include "DataSetError.h"
#include "Database.h"
#include "PgNotices.h"
#include "RowStore.h"
#include "ServerSchema.h"

#include <QSet>
#include <cstdlib>
#include <libpq-fe.h>
#include <memory>
#include <vector>

namespace {
QString q(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

using Result = std::unique_ptr<PGresult, void (*)(PGresult*)>;

// Values travel as text; the server takes each as the type of the column it meets.
Result run(Database& db, const QString& sql, const QVariantList& values = {})
{
    PGconn* conn = db.serverHandle();
    std::vector<QByteArray> texts(size_t(values.size()));
    std::vector<const char*> params(size_t(values.size()), nullptr);
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        if (v.isNull())
            continue;
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            texts[size_t(i)] = QByteArray::number(v.toDouble(), 'g', 17);
            break;
        case QMetaType::Bool:
            texts[size_t(i)] = v.toBool() ? "1" : "0";
            break;
        case QMetaType::QDateTime:
            texts[size_t(i)] = v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toUtf8();
            break;
        default:
            texts[size_t(i)] = v.toString().toUtf8();
        }
        params[size_t(i)] = texts[size_t(i)].constData();
    }
    const QByteArray text = sql.toUtf8();
    Result r(
        PQexecParams(conn, text.constData(), int(params.size()), nullptr, params.data(), nullptr, nullptr, 0),
        PQclear);
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw DataSetError(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
    return r;
}

// One cell of a text result into the store, as its column's kind holds it.
void takeCell(PGresult* r, int row, int from, FieldKind kind, RowStore& store, int slot, int col)
{
    if (PQgetisnull(r, row, from))
        return;
    const char* p = PQgetvalue(r, row, from);
    switch (kind) {
    case FieldKind::Float:
        store.setReal(slot, col, std::strtod(p, nullptr));
        break;
    case FieldKind::SmallInt:
    case FieldKind::AutoInc:
    case FieldKind::YesNo:
    case FieldKind::Integer:
        store.setInteger(slot, col, std::strtoll(p, nullptr, 10));
        break;
    case FieldKind::Text:
    case FieldKind::DateTime:
        store.setText(slot, col, p, PQgetlength(r, row, from));
        break;
    }
}
} // namespace

PgRowSource::PgRowSource(Database& db, const TableDef& table) : m_db(db), m_table(table) {}

PgRowSource::PgRowSource(Database& db, const QString& statement)
    : m_db(db), m_statement(serverStatement(statement))
{
}

QString PgRowSource::serverStatement(const QString& statement)
{
    QString out;
    out.reserve(statement.size());
    bool inText = false;
    for (const QChar c : statement) {
        if (c == QLatin1Char('\''))
            inText = !inText;
        if (!inText && (c == QLatin1Char('[') || c == QLatin1Char(']')))
            out += QLatin1Char('"');
        else
            out += c;
    }
    return out;
}

QString PgRowSource::table() const
{
    return q(m_table.name);
}

QString PgRowSource::rowId() const
{
    return q(ServerSchema::rowIdColumn(m_table));
}

// The row id, the version, then the table's columns.
QString PgRowSource::selectColumns() const
{
    QStringList cols;
    for (const FieldDef& f : m_table.fields)
        cols << q(f.name);
    return QStringLiteral("SELECT %1, %2, %3 FROM %4")
        .arg(rowId(), ServerSchema::versionColumn(), cols.join(QStringLiteral(", ")), table());
}

namespace {
int takeRow(PGresult* r, int row, const TableDef& t, RowStore& store, QHash<qint64, qint64>& versions)
{
    const qint64 id = std::strtoll(PQgetvalue(r, row, 0), nullptr, 10);
    const int slot = store.addRow(id);
    versions.insert(id, std::strtoll(PQgetvalue(r, row, 1), nullptr, 10));
    const int n = store.columns();
    for (int c = 0; c < n; ++c)
        takeCell(r, row, c + 2, t.fields[c].kind, store, slot, c);
    return slot;
}
} // namespace

void PgRowSource::checkColumns()
{
    if (!m_statement.isEmpty())
        return;
    const Result r = run(m_db,
                         QStringLiteral("SELECT lower(column_name) FROM information_schema.columns "
                                        "WHERE table_schema = current_schema() AND table_name = $1"),
                         {m_table.name});
    QSet<QString> present;
    for (int i = 0; i < PQntuples(r.get()); ++i)
        present.insert(QString::fromUtf8(PQgetvalue(r.get(), i, 0)));
    if (present.isEmpty())
        throw DataSetError(QStringLiteral("The server database has no table '%1'").arg(m_table.name));
    QStringList missing;
    for (const FieldDef& f : m_table.fields)
        if (!present.contains(f.name.toLower()))
            missing << f.name;
    if (!missing.isEmpty())
        throw DataSetError(QStringLiteral("Table '%1' of the server database lacks column(s) %2")
                               .arg(m_table.name, missing.join(QStringLiteral(", "))));
}

void PgRowSource::sizeHint(qint64* rows, qint64* textBytes)
{
    *rows = 0;
    *textBytes = 0;
    if (!m_statement.isEmpty())
        return;
    const Result r = run(
        m_db, QStringLiteral("SELECT COALESCE(max(%1), 0), pg_table_size($1) FROM %2").arg(rowId(), table()),
        {table()});
    if (PQntuples(r.get()) == 1) {
        *rows = std::strtoll(PQgetvalue(r.get(), 0, 0), nullptr, 10);
        *textBytes = std::strtoll(PQgetvalue(r.get(), 0, 1), nullptr, 10);
    }
}

void PgRowSource::readAll(RowStore& store, const std::function<void(int)>& onRow)
{
    if (!m_statement.isEmpty()) {
        const Result r = run(m_db, m_statement);
        PGresult* res = r.get();
        const int n = PQnfields(res);
        store.reset(n);
        QList<FieldDef> defs;
        for (int i = 0; i < n; ++i) {
            FieldDef f;
            f.name = QString::fromUtf8(PQfname(res, i));
            switch (PQftype(res, i)) {
            case 700:  // real
            case 701:  // double precision
            case 1700: // numeric
                f.kind = FieldKind::Float;
                break;
            case 20: // bigint
            case 21: // smallint
            case 23: // integer
                f.kind = FieldKind::Integer;
                break;
            default:
                f.kind = FieldKind::Text;
            }
            defs << f;
        }
        m_table.fields = defs;
        for (int row = 0; row < PQntuples(res); ++row) {
            const int slot = store.addRow(0);
            for (int c = 0; c < n; ++c)
                takeCell(res, row, c, defs[c].kind, store, slot, c);
        }
        return;
    }
    const Result r = run(m_db, selectColumns() + QStringLiteral(" ORDER BY ") + rowId());
    m_versions.clear();
    m_versions.reserve(PQntuples(r.get()));
    for (int row = 0; row < PQntuples(r.get()); ++row) {
        const int slot = takeRow(r.get(), row, m_table, store, m_versions);
        if (onRow)
            onRow(slot);
    }
}

bool PgRowSource::readNear(RowStore& store, qint64 fromId, bool forward, int limit,
                           const std::function<bool(int)>& keep, QVector<int>* kept)
{
    const QString sql =
        selectColumns() + (forward ? QStringLiteral(" WHERE %1 > $1::bigint ORDER BY %1 ASC LIMIT $2")
                                   : QStringLiteral(" WHERE %1 < $1::bigint ORDER BY %1 DESC LIMIT $2"))
                              .arg(rowId());
    // A filter may refuse many rows: they are read a batch at a time until enough are kept.
    const int batch = std::max(limit, 256);
    int taken = 0;
    qint64 from = fromId;
    while (true) {
        const Result r = run(m_db, sql, {from, batch});
        const int rows = PQntuples(r.get());
        for (int row = 0; row < rows; ++row) {
            const qsizetype mark = store.arenaBytes();
            const int slot = takeRow(r.get(), row, m_table, store, m_versions);
            from = store.rowId(slot);
            if (keep && !keep(slot)) {
                store.truncate(slot, mark);
                continue;
            }
            if (kept)
                *kept << slot;
            if (++taken >= limit)
                return false;
        }
        if (rows < batch)
            return true;
    }
}

int PgRowSource::countBefore(qint64 beforeId, RowStore& scratch, const std::function<bool(int)>& pass)
{
    if (!pass) {
        const Result r = run(
            m_db, QStringLiteral("SELECT count(*) FROM %1 WHERE %2 < $1::bigint").arg(table(), rowId()), {beforeId});
        return PQntuples(r.get()) ? int(std::strtoll(PQgetvalue(r.get(), 0, 0), nullptr, 10)) : 0;
    }
    const Result r =
        run(m_db, selectColumns() + QStringLiteral(" WHERE %1 < $1::bigint ORDER BY %1").arg(rowId()), {beforeId});
    scratch.reset(int(m_table.fields.size()));
    QHash<qint64, qint64> unused;
    int n = 0;
    for (int row = 0; row < PQntuples(r.get()); ++row) {
        scratch.truncate(0, 0);
        if (pass(takeRow(r.get(), row, m_table, scratch, unused)))
            ++n;
    }
    return n;
}

qint64 PgRowSource::idAt(int position)
{
    const Result r =
        run(m_db, QStringLiteral("SELECT %1 FROM %2 ORDER BY %1 LIMIT 1 OFFSET $1").arg(rowId(), table()),
            {position});
    return PQntuples(r.get()) ? std::strtoll(PQgetvalue(r.get(), 0, 0), nullptr, 10) : 0;
}

void PgRowSource::readRows(const QVector<qint64>& ids, RowStore& store)
{
    if (ids.isEmpty())
        return;
    QStringList list;
    for (qint64 id : ids)
        list << QString::number(id);
    // In the order asked for, as one statement.
    const Result r =
        run(m_db, selectColumns() + QStringLiteral(" WHERE %1 = ANY ($1::bigint[])").arg(rowId()),
            {QLatin1Char('{') + list.join(QLatin1Char(',')) + QLatin1Char('}')});
    QHash<qint64, int> rowOf;
    for (int row = 0; row < PQntuples(r.get()); ++row)
        rowOf.insert(std::strtoll(PQgetvalue(r.get(), row, 0), nullptr, 10), row);
    for (qint64 id : ids) {
        const auto it = rowOf.constFind(id);
        if (it != rowOf.constEnd())
            takeRow(r.get(), it.value(), m_table, store, m_versions);
        else
            m_versions.remove(id);
    }
}

qint64 PgRowSource::insert(const QVector<int>& columns, const QVariantList& values)
{
    QStringList cols, marks;
    for (int i = 0; i < columns.size(); ++i) {
        cols << q(m_table.fields[columns[i]].name);
        marks << QLatin1Char('$') + QString::number(i + 1);
    }
    const QString sql =
        cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING %2, %3")
                             .arg(table(), rowId(), ServerSchema::versionColumn())
                       : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4, %5")
                             .arg(table(), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")),
                                  rowId(), ServerSchema::versionColumn());
    const Result r = run(m_db, sql, values);
    if (PQntuples(r.get()) != 1)
        throw DataSetError(QStringLiteral("The server stored no row in table '%1'").arg(m_table.name));
    const qint64 id = std::strtoll(PQgetvalue(r.get(), 0, 0), nullptr, 10);
    m_versions.insert(id, std::strtoll(PQgetvalue(r.get(), 0, 1), nullptr, 10));
    return id;
}

bool PgRowSource::update(qint64 id, const QVector<int>& columns, const QVariantList& values,
                         const Expected& expected)
{
    QStringList sets;
    QVariantList binds = values;
    for (int c : columns)
        sets << QStringLiteral("%1 = $%2").arg(q(m_table.fields[c].name)).arg(sets.size() + 1);
    binds << id;
    QString where = QStringLiteral("%1 = $%2::bigint").arg(rowId()).arg(binds.size());
    const auto version = m_versions.constFind(id);
    if (version != m_versions.constEnd()) {
        binds << version.value();
        where += QStringLiteral(" AND %1 = $%2").arg(ServerSchema::versionColumn()).arg(binds.size());
    }
    // Text columns compare by their bytes: a change of case by another writer is seen too.
    for (int i = 0; i < expected.columns.size(); ++i) {
        binds << expected.values.value(i);
        where += QStringLiteral(" AND %1 IS NOT DISTINCT FROM $%2")
                     .arg(q(m_table.fields[expected.columns[i]].name))
                     .arg(binds.size());
    }
    if (sets.isEmpty()) {
        const Result r = run(m_db, QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(table(), where), binds);
        return PQntuples(r.get()) == 1;
    }
    const Result r =
        run(m_db,
            QStringLiteral("UPDATE %1 SET %2 WHERE %3 RETURNING %4")
                .arg(table(), sets.join(QStringLiteral(", ")), where, ServerSchema::versionColumn()),
            binds);
    if (PQntuples(r.get()) != 1)
        return false;
    m_versions.insert(id, std::strtoll(PQgetvalue(r.get(), 0, 0), nullptr, 10));
    return true;
}

bool PgRowSource::remove(qint64 id)
{
    const Result r = run(m_db, QStringLiteral("DELETE FROM %1 WHERE %2 = $1::bigint").arg(table(), rowId()), {id});
    m_versions.remove(id);
    return std::strtoll(PQcmdTuples(r.get()), nullptr, 10) == 1;
}

// The server's triggers tell what other workstations committed; counting their notices costs no
// statement.
quint64 PgRowSource::changeMark()
{
    PgNotices* notices = m_db.notices();
    if (!notices || !m_statement.isEmpty())
        return 0;
    return notices->mark(m_table.name);
}

bool PgRowSource::changedRows(quint64 from, quint64 to, QVector<qint64>* ids)
{
    PgNotices* notices = m_db.notices();
    return notices && m_statement.isEmpty() && notices->rowsBetween(m_table.name, from, to, ids);
}
