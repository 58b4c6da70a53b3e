#include "PgCopyWriter.h"

#include "DataSetError.h"
#include "Database.h"
#include "ServerSchema.h"

#include <charconv>
#include <libpq-fe.h>

namespace {
constexpr int kChunkBytes = 1 << 20;

QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// One statement whose result is of no interest; the server's complaint when it fails.
void run(PGconn* conn, const char* sql, const char* const* values = nullptr, int count = 0)
{
    PGresult* r = PQexecParams(conn, sql, count, nullptr, values, nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(r);
    PQclear(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw DataSetError(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
}
} // namespace

PgCopyWriter::PgCopyWriter(Database& db, const TableDef& table, const QList<int>& columns, bool keptIds)
    : m_db(db), m_table(table.name), m_keptIds(keptIds)
{
    QStringList names;
    for (int f : columns)
        names << quoted(table.fields[f].name);
    m_copy = QStringLiteral("COPY %1 (%2) FROM STDIN")
                 .arg(quoted(table.name), names.join(QStringLiteral(", ")))
                 .toUtf8();
    m_cells.resize(std::size_t(columns.size()));
    m_chunk.reserve(kChunkBytes + 4096);
    // Rows still here when the caller commits go first; a rollback takes them back unsent.
    m_db.setTransactionWatch(this, [this](bool committing) {
        if (committing)
            send();
        else if (m_withinTransaction)
            drop();
    });
}

PgCopyWriter::~PgCopyWriter()
{
    m_db.setTransactionWatch(this, {});
    // Rows left go now: outside a transaction they are stored, within one they go with it.
    if (m_rows == 0)
        return;
    try {
        send();
    } catch (const DataSetError&) {
        // The server has spoilt the caller's transaction: its commit fails and nothing is stored.
    }
}

void PgCopyWriter::setNull(int column)
{
    m_cells.at(std::size_t(column)).assign("\\N");
}

void PgCopyWriter::setText(int column, std::string_view utf8)
{
    std::string& cell = m_cells.at(std::size_t(column));
    cell.clear();
    // The four bytes that end or split a row, or escape, are escaped; every other byte goes as it is.
    for (const char c : utf8) {
        switch (c) {
        case '\\':
            cell += "\\\\";
            break;
        case '\t':
            cell += "\\t";
            break;
        case '\n':
            cell += "\\n";
            break;
        case '\r':
            cell += "\\r";
            break;
        default:
            cell += c;
        }
    }
}

void PgCopyWriter::setDouble(int column, double value)
{
    // The shortest text that reads back as the same number.
    char number[32];
    const auto r = std::to_chars(number, number + sizeof number, value);
    m_cells.at(std::size_t(column)).assign(number, r.ptr);
}

void PgCopyWriter::setInteger(int column, qint64 value)
{
    char number[24];
    const auto r = std::to_chars(number, number + sizeof number, value);
    m_cells.at(std::size_t(column)).assign(number, r.ptr);
}

void PgCopyWriter::post()
{
    if (m_rows == 0)
        m_withinTransaction = m_db.inTransaction();
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        if (i > 0)
            m_chunk += '\t';
        m_chunk.append(m_cells[i].data(), qsizetype(m_cells[i].size()));
    }
    m_chunk += '\n';
    ++m_rows;
    if (m_chunk.size() >= kChunkBytes)
        send();
}

void PgCopyWriter::drop()
{
    m_chunk.clear();
    m_rows = 0;
}

void PgCopyWriter::send()
{
    if (m_rows == 0)
        return;
    const QByteArray chunk = m_chunk;
    m_chunk.clear();
    m_rows = 0;
    PGconn* conn = m_db.serverHandle();
    // Rows written in bulk are told to the other workstations once for the chunk, not row by row:
    // the flag lasts to the end of the caller's transaction, so it is put back at once.
    run(conn, "SELECT set_config('sorvena.bulk', 'on', true)");
    PGresult* start = PQexec(conn, m_copy.constData());
    const bool copying = PQresultStatus(start) == PGRES_COPY_IN;
    PQclear(start);
    if (!copying)
        throw DataSetError(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
    const bool sent = PQputCopyData(conn, chunk.constData(), int(chunk.size())) == 1;
    bool ok = PQputCopyEnd(conn, sent ? nullptr : "the rows could not be sent") == 1 && sent;
    QString error;
    while (PGresult* r = PQgetResult(conn)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK) {
            ok = false;
            error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        }
        PQclear(r);
    }
    if (!ok)
        throw DataSetError(error.isEmpty() ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : error);
    run(conn, "SELECT set_config('sorvena.bulk', 'off', true)");
    const QByteArray channel = ServerSchema::channel().toUtf8();
    const QByteArray notice = (m_table + QStringLiteral(" I 0 0")).toUtf8();
    const char* values[] = {channel.constData(), notice.constData()};
    run(conn, "SELECT pg_notify($1, $2)", values, 2);
    if (m_keptIds)
        ServerSchema::resetIdentities(m_db);
}
