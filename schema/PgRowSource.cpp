#include "PgRowSource.h"

#include "DataSetError.h"
#include "Database.h"
#include "PgNotices.h"
#include "RowStore.h"
#include "ServerSchema.h"

#include <QLocale>
#include <QSet>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <libpq-fe.h>
#include <memory>
#include <vector>

namespace {
QString q(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

using Result = std::unique_ptr<PGresult, void (*)(PGresult*)>;

// Values travel as text; the server takes each as the type of the column it meets. Rows of a table
// come back in binary: numbers as the server holds them, so that neither side writes or parses their
// digits.
Result run(Database& db, const QString& sql, const QVariantList& values = {}, bool binary = false,
           bool repeatable = true)
{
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
    for (int attempt = 0;; ++attempt) {
        PGconn* conn = db.serverHandle();
        Result r(PQexecParams(conn, text.constData(), int(params.size()), nullptr, params.data(), nullptr,
                              nullptr, binary ? 1 : 0),
                 PQclear);
        const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            return r;
        const QString error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        if (!db.connectionLost())
            throw DataSetError(error);
        // A connection the server ended while the program waited (a restart, an idle time-out) is made
        // again, and a statement that cannot count twice runs once more on it: a read, or a write
        // checked against the row's version. Within a transaction the transaction fails whole.
        if (attempt == 0 && repeatable && !db.inTransaction())
            continue;
        throw DataSetError(
            QStringLiteral("The connection to the database %1 was lost: %2 Nothing of this change "
                           "was stored. Do it again once the server answers.")
                .arg(db.describe(), error));
    }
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

// The server's binary forms are big-endian.
quint64 bigEndian(const char* p, int bytes)
{
    quint64 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | quint8(p[i]);
    return v;
}

// How a column of a binary result is read: by the type the server sent it as.
enum class Binary { Real8, Real4, Int8, Int4, Int2, Bytes };

bool binaryForm(Oid type, Binary* form)
{
    switch (type) {
    case 701:
        *form = Binary::Real8;
        return true;
    case 700:
        *form = Binary::Real4;
        return true;
    case 20:
        *form = Binary::Int8;
        return true;
    case 23:
        *form = Binary::Int4;
        return true;
    case 21:
        *form = Binary::Int2;
        return true;
    case 16:
        *form = Binary::Int2;
        return true; // boolean: one byte, 0 or 1
    case 25:         // text
    case 1043:       // varchar
    case 1042:       // char
    case 19:         // name
        *form = Binary::Bytes;
        return true;
    default:
        return false;
    }
}

// One cell of a binary result into the store, as its column's kind holds it.
void takeBinaryValue(const char* p, int n, Binary form, FieldKind kind, RowStore& store, int slot, int col)
{
    double real = 0;
    qint64 integer = 0;
    switch (form) {
    case Binary::Real8: {
        const quint64 bits = bigEndian(p, 8);
        std::memcpy(&real, &bits, sizeof real);
        break;
    }
    case Binary::Real4: {
        const quint32 bits = quint32(bigEndian(p, 4));
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        real = f;
        break;
    }
    case Binary::Int8:
        integer = qint64(bigEndian(p, 8));
        break;
    case Binary::Int4:
        integer = qint32(quint32(bigEndian(p, 4)));
        break;
    case Binary::Int2:
        integer = n == 1 ? qint64(quint8(p[0])) : qint64(qint16(quint16(bigEndian(p, 2))));
        break;
    case Binary::Bytes:
        if (kind == FieldKind::Text || kind == FieldKind::DateTime)
            store.setText(slot, col, p, n);
        else if (kind == FieldKind::Float)
            store.setReal(slot, col, QByteArray(p, n).toDouble());
        else
            store.setInteger(slot, col, QByteArray(p, n).toLongLong());
        return;
    }
    const bool isReal = form == Binary::Real8 || form == Binary::Real4;
    switch (kind) {
    case FieldKind::Float:
        store.setReal(slot, col, isReal ? real : double(integer));
        break;
    case FieldKind::SmallInt:
    case FieldKind::AutoInc:
    case FieldKind::YesNo:
    case FieldKind::Integer:
        store.setInteger(slot, col, isReal ? qint64(real) : integer);
        break;
    case FieldKind::Text:
    case FieldKind::DateTime: {
        const QByteArray text = isReal ? QByteArray::number(real, 'g', QLocale::FloatingPointShortest)
                                       : QByteArray::number(integer);
        store.setText(slot, col, text.constData(), int(text.size()));
        break;
    }
    }
}
void takeBinaryCell(PGresult* r, int row, int from, Binary form, FieldKind kind, RowStore& store, int slot,
                    int col)
{
    if (!PQgetisnull(r, row, from))
        takeBinaryValue(PQgetvalue(r, row, from), PQgetlength(r, row, from), form, kind, store, slot, col);
}

// A row id or version in one of the server's binary integer forms.
qint64 binaryInteger(const char* p, int n, Binary form)
{
    switch (form) {
    case Binary::Int8:
        return n == 8 ? qint64(bigEndian(p, 8)) : 0;
    case Binary::Int4:
        return n == 4 ? qint32(quint32(bigEndian(p, 4))) : 0;
    case Binary::Int2:
        return n == 1 ? qint64(quint8(p[0])) : n == 2 ? qint16(quint16(bigEndian(p, 2))) : 0;
    default:
        return QByteArray(p, n).toLongLong();
    }
}

[[noreturn]] void unreadable()
{
    throw DataSetError(QStringLiteral("The server sent a row in a form this program does not read."));
}

// One row of a binary COPY (after its field count) into the store: the row id, the version, then the
// table's columns, each in the form probed for its column.
int takeCopyRow(const char* p, const char* end, const QVector<Binary>& forms, const TableDef& t,
                RowStore& store, QHash<qint64, qint64>& versions)
{
    const char* at = nullptr;
    int length = 0;
    const auto next = [&] {
        if (end - p < 4)
            unreadable();
        length = qint32(quint32(bigEndian(p, 4)));
        p += 4;
        if (length < 0) {
            at = nullptr;
            return;
        }
        if (end - p < length)
            unreadable();
        at = p;
        p += length;
    };
    next();
    const qint64 id = at ? binaryInteger(at, length, forms[0]) : 0;
    const int slot = store.addRow(id);
    next();
    versions.insert(id, at ? binaryInteger(at, length, forms[1]) : 0);
    for (int c = 0; c + 2 < forms.size(); ++c) {
        next();
        if (at)
            takeBinaryValue(at, length, forms[c + 2], t.fields[c].kind, store, slot, c);
    }
    return slot;
}

// A table's rows through "COPY (...) TO STDOUT (FORMAT binary)", each handed to take (its fields, after
// the count) as it arrives: no result is made for a row, and the taking overlaps the server's sending.
// A connection the server ended before the copy began is made again and the copy runs once more on
// it, as run() does; one lost after rows came fails the read.
void copyRowsOut(Database& db, const QByteArray& copy, int fields,
                 const std::function<void(const char* p, const char* end)>& take)
{
    static const char signature[] = "PGCOPY\n\377\r\n";
    for (int attempt = 0;; ++attempt) {
        PGconn* conn = db.serverHandle();
        PGresult* start = PQexec(conn, copy.constData());
        const bool copying = PQresultStatus(start) == PGRES_COPY_OUT;
        PQclear(start);
        if (!copying) {
            const QString error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
            if (!db.connectionLost())
                throw DataSetError(error);
            if (attempt == 0 && !db.inTransaction())
                continue;
            throw DataSetError(
                QStringLiteral("The connection to the database %1 was lost: %2 Nothing of this "
                               "change was stored. Do it again once the server answers.")
                    .arg(db.describe(), error));
        }
        bool header = true;
        char* line = nullptr;
        int length = 0;
        while ((length = PQgetCopyData(conn, &line, 0)) > 0) {
            std::unique_ptr<char, void (*)(void*)> held(line, PQfreemem);
            const char* p = line;
            const char* end = line + length;
            try {
                if (header) {
                    // The signature, the flags and the header's extension come before the first row.
                    header = false;
                    if (end - p < 19 || std::memcmp(p, signature, 11) != 0)
                        unreadable();
                    p += 19 + qint32(quint32(bigEndian(p + 15, 4)));
                    if (p > end)
                        unreadable();
                }
                if (end - p < 2)
                    unreadable();
                const int count = qint16(quint16(bigEndian(p, 2)));
                if (count == -1)
                    continue; // the end
                if (count != fields)
                    unreadable();
                take(p + 2, end);
            } catch (...) {
                // The rest read off, so that the connection is free for the next statement.
                held.reset();
                while (PQgetCopyData(conn, &line, 0) > 0)
                    PQfreemem(line);
                while (PGresult* r = PQgetResult(conn))
                    PQclear(r);
                throw;
            }
        }
        bool ok = length == -1;
        QString error;
        while (PGresult* r = PQgetResult(conn)) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK) {
                ok = false;
                error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
            }
            PQclear(r);
        }
        if (ok)
            return;
        if (error.isEmpty())
            error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        if (db.connectionLost())
            throw DataSetError(
                QStringLiteral("The connection to the database %1 was lost: %2 Nothing of this "
                               "change was stored. Do it again once the server answers.")
                    .arg(db.describe(), error));
        throw DataSetError(error);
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
// Rows of a table as read: in binary where every column's type has a binary form this reads (the
// cellar's always do), else as text.
struct TableRows
{
    Result result{nullptr, PQclear};
    QVector<Binary> forms; // empty: text

    PGresult* get() const { return result.get(); }
    int count() const { return PQntuples(result.get()); }
    qint64 integer(int row, int column) const
    {
        const char* p = PQgetvalue(result.get(), row, column);
        if (forms.isEmpty())
            return std::strtoll(p, nullptr, 10);
        switch (forms[column]) {
        case Binary::Int8:
            return qint64(bigEndian(p, 8));
        case Binary::Int4:
            return qint32(quint32(bigEndian(p, 4)));
        case Binary::Int2:
            return qint16(quint16(bigEndian(p, 2)));
        default:
            return QByteArray(p, PQgetlength(result.get(), row, column)).toLongLong();
        }
    }
};

TableRows readTable(Database& db, const QString& sql, const QVariantList& values = {})
{
    TableRows rows;
    rows.result = run(db, sql, values, true);
    const int n = PQnfields(rows.get());
    rows.forms.resize(n);
    for (int c = 0; c < n; ++c)
        if (!binaryForm(PQftype(rows.get(), c), &rows.forms[c])) {
            rows.forms.clear();
            rows.result = run(db, sql, values, false);
            break;
        }
    return rows;
}

// A table's rows handed to take one at a time as the server sends them (libpq's single-row mode):
// each is taken in while the next ones are still on their way, and the whole result is never held a
// second time beside the store. Binary where every column's type has a binary form this reads, else
// as text. A connection the server ended before the first row is made again and the read runs once
// more on it, as run() does; one lost after rows were taken fails the read.
void streamTable(Database& db, const QString& sql, const std::function<void(const TableRows&)>& take)
{
    const QByteArray text = sql.toUtf8();
    bool binary = true;
    for (int attempt = 0;; ++attempt) {
        PGconn* conn = db.serverHandle();
        bool sent = PQsendQueryParams(conn, text.constData(), 0, nullptr, nullptr, nullptr, nullptr,
                                      binary ? 1 : 0) == 1;
        if (sent)
            PQsetSingleRowMode(conn);
        TableRows rows;
        bool first = true, asText = false, taken = false;
        QString error;
        while (sent) {
            PGresult* next = PQgetResult(conn);
            if (!next)
                break;
            rows.result.reset(next);
            const ExecStatusType status = PQresultStatus(next);
            if (status != PGRES_SINGLE_TUPLE) {
                if (status != PGRES_TUPLES_OK && error.isEmpty())
                    error = QString::fromUtf8(PQresultErrorMessage(next)).trimmed();
                continue;
            }
            if (asText)
                continue; // read off: the statement runs again as text
            if (first) {
                first = false;
                const int n = PQnfields(next);
                rows.forms.resize(binary ? n : 0);
                for (int c = 0; binary && c < n; ++c)
                    if (!binaryForm(PQftype(next, c), &rows.forms[c]))
                        asText = true;
                if (asText)
                    continue;
            }
            try {
                take(rows);
            } catch (...) {
                // The rest read off, so that the connection is free for the next statement.
                rows.result.reset();
                while (PGresult* rest = PQgetResult(conn))
                    PQclear(rest);
                throw;
            }
            taken = true;
        }
        rows.result.reset();
        if (sent && error.isEmpty()) {
            if (!asText)
                return;
            binary = false;
            --attempt;
            continue;
        }
        if (error.isEmpty())
            error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        if (!db.connectionLost())
            throw DataSetError(error);
        if (attempt == 0 && !taken && !db.inTransaction())
            continue;
        throw DataSetError(
            QStringLiteral("The connection to the database %1 was lost: %2 Nothing of this change "
                           "was stored. Do it again once the server answers.")
                .arg(db.describe(), error));
    }
}

int takeRow(const TableRows& r, int row, const TableDef& t, RowStore& store, QHash<qint64, qint64>& versions)
{
    const qint64 id = r.integer(row, 0);
    const int slot = store.addRow(id);
    versions.insert(id, r.integer(row, 1));
    const int n = store.columns();
    PGresult* res = r.get();
    if (r.forms.isEmpty()) {
        for (int c = 0; c < n; ++c)
            takeCell(res, row, c + 2, t.fields[c].kind, store, slot, c);
    } else {
        const Binary* forms = r.forms.constData() + 2;
        for (int c = 0; c < n; ++c)
            takeBinaryCell(res, row, c + 2, forms[c], t.fields[c].kind, store, slot, c);
    }
    return slot;
}
} // namespace

void PgRowSource::checkColumns()
{
    if (!m_statement.isEmpty())
        return;
    // From the catalogue itself: the information schema's view of it costs a planning of its own.
    const Result r = run(m_db,
                         QStringLiteral("SELECT lower(attname) FROM pg_attribute WHERE attrelid = "
                                        "to_regclass(quote_ident($1)) AND attnum > 0 AND NOT attisdropped"),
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
    m_versions.clear();
    const QString select = selectColumns() + QStringLiteral(" ORDER BY ") + rowId();
    if (!m_probed) {
        // A binary COPY names no types: the columns' forms are asked for once, by a read of no rows.
        m_copyForms.clear();
        for (const Binary form : readTable(m_db, select + QStringLiteral(" LIMIT 0")).forms)
            m_copyForms << int(form);
        m_probed = true;
    }
    QVector<Binary> forms;
    forms.reserve(m_copyForms.size());
    for (const int form : std::as_const(m_copyForms))
        forms << Binary(form);
    if (forms.isEmpty()) {
        streamTable(m_db, select, [&](const TableRows& r) {
            const int slot = takeRow(r, 0, m_table, store, m_versions);
            if (onRow)
                onRow(slot);
        });
        return;
    }
    const QByteArray copy =
        (QStringLiteral("COPY (") + select + QStringLiteral(") TO STDOUT (FORMAT binary)")).toUtf8();
    copyRowsOut(m_db, copy, int(forms.size()), [&](const char* p, const char* end) {
        const int slot = takeCopyRow(p, end, forms, m_table, store, m_versions);
        if (onRow)
            onRow(slot);
    });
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
        const TableRows r = readTable(m_db, sql, {from, batch});
        const int rows = r.count();
        for (int row = 0; row < rows; ++row) {
            const qsizetype mark = store.arenaBytes();
            const int slot = takeRow(r, row, m_table, store, m_versions);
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
        const Result r =
            run(m_db, QStringLiteral("SELECT count(*) FROM %1 WHERE %2 < $1::bigint").arg(table(), rowId()),
                {beforeId});
        return PQntuples(r.get()) ? int(std::strtoll(PQgetvalue(r.get(), 0, 0), nullptr, 10)) : 0;
    }
    const TableRows r =
        readTable(m_db, selectColumns() + QStringLiteral(" WHERE %1 < $1::bigint ORDER BY %1").arg(rowId()),
                  {beforeId});
    scratch.reset(int(m_table.fields.size()));
    QHash<qint64, qint64> unused;
    int n = 0;
    for (int row = 0; row < r.count(); ++row) {
        scratch.truncate(0, 0);
        if (pass(takeRow(r, row, m_table, scratch, unused)))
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
    const TableRows r =
        readTable(m_db, selectColumns() + QStringLiteral(" WHERE %1 = ANY ($1::bigint[])").arg(rowId()),
                  {QLatin1Char('{') + list.join(QLatin1Char(',')) + QLatin1Char('}')});
    QHash<qint64, int> rowOf;
    for (int row = 0; row < r.count(); ++row)
        rowOf.insert(r.integer(row, 0), row);
    for (qint64 id : ids) {
        const auto it = rowOf.constFind(id);
        if (it != rowOf.constEnd())
            takeRow(r, it.value(), m_table, store, m_versions);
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
    // A new row is never sent twice: it could be stored twice.
    const Result r = run(m_db, sql, values, false, false);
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
    const Result r =
        run(m_db, QStringLiteral("DELETE FROM %1 WHERE %2 = $1::bigint").arg(table(), rowId()), {id});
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
