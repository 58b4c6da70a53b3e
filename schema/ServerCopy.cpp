#include "ServerCopy.h"

#include "CellarSchema.h"
#include "DataSetError.h"
#include "Database.h"
#include "ServerSchema.h"
#include "TableWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <charconv>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>

namespace {
QString q(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

bool hasId(const TableDef& t)
{
    return !t.fields.isEmpty() && t.fields.first().kind == FieldKind::AutoInc;
}

// A text in COPY's text form: its bytes, with the four that end or split a row escaped.
void appendCopyText(QByteArray& out, const char* p, int n)
{
    const char* run = p;
    const char* end = p + n;
    for (; p < end; ++p) {
        const char c = *p;
        if (c != '\\' && c != '\t' && c != '\n' && c != '\r')
            continue;
        out.append(run, p - run);
        out += c == '\\' ? "\\\\" : c == '\t' ? "\\t" : c == '\n' ? "\\n" : "\\r";
        run = p + 1;
    }
    out.append(run, end - run);
}

// One value of the file in COPY's text form, as stored: a number in the shortest text that reads
// back as the same number, a text byte for byte.
void appendCopyValue(QByteArray& out, sqlite3_stmt* row, int column)
{
    char number[32];
    switch (sqlite3_column_type(row, column)) {
    case SQLITE_NULL:
        out += "\\N";
        return;
    case SQLITE_INTEGER: {
        const auto r = std::to_chars(number, number + sizeof number, sqlite3_column_int64(row, column));
        out.append(number, r.ptr - number);
        return;
    }
    case SQLITE_FLOAT: {
        const auto r = std::to_chars(number, number + sizeof number, sqlite3_column_double(row, column));
        out.append(number, r.ptr - number);
        return;
    }
    default:
        appendCopyText(out, reinterpret_cast<const char*>(sqlite3_column_text(row, column)),
                       sqlite3_column_bytes(row, column));
    }
}

[[noreturn]] void failed(PGconn* conn)
{
    throw DataSetError(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
}

void runOn(PGconn* conn, const char* sql)
{
    PGresult* r = PQexec(conn, sql);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    PQclear(r);
    if (!ok)
        failed(conn);
}

// Streams one table of the file into the server through COPY; its row count.
qint64 copyTable(Database& file, PGconn* conn, const TableDef& t, bool keepIds)
{
    QStringList names;
    QStringList fileNames;
    for (const FieldDef& f : t.fields) {
        if (f.kind == FieldKind::AutoInc && !keepIds)
            continue;
        names << q(f.name);
        fileNames << QLatin1Char('[') + f.name + QLatin1Char(']');
    }
    const QByteArray copy =
        QStringLiteral("COPY %1 (%2) FROM STDIN").arg(q(t.name), names.join(QStringLiteral(", "))).toUtf8();
    PGresult* start = PQexec(conn, copy.constData());
    const bool copying = PQresultStatus(start) == PGRES_COPY_IN;
    PQclear(start);
    if (!copying)
        failed(conn);
    QByteArray buffer;
    buffer.reserve(1 << 20);
    qint64 rows = 0;
    bool sent = true;
    const auto flush = [&] {
        if (!buffer.isEmpty() && PQputCopyData(conn, buffer.constData(), int(buffer.size())) != 1)
            sent = false;
        buffer.clear();
    };
    // Straight from the file's engine: a row is read and written as text without becoming values.
    const QByteArray select =
        QStringLiteral("SELECT %1 FROM [%2] ORDER BY rowid").arg(fileNames.join(QStringLiteral(", ")), t.name).toUtf8();
    sqlite3* handle = file.engine();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(handle, select.constData(), int(select.size()), &raw, nullptr) != SQLITE_OK) {
        PQputCopyEnd(conn, "the cellar file could not be read");
        while (PGresult* r = PQgetResult(conn))
            PQclear(r);
        throw DataSetError(QString::fromUtf8(sqlite3_errmsg(handle)));
    }
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    const int n = sqlite3_column_count(raw);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            if (i)
                buffer += '\t';
            appendCopyValue(buffer, raw, i);
        }
        buffer += '\n';
        ++rows;
        if (buffer.size() > (1 << 20) - 4096)
            flush();
    }
    if (step != SQLITE_DONE) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(handle));
        PQputCopyEnd(conn, "the cellar file could not be read");
        while (PGresult* r = PQgetResult(conn))
            PQclear(r);
        throw DataSetError(why);
    }
    flush();
    if (!sent || PQputCopyEnd(conn, nullptr) != 1)
        failed(conn);
    bool ok = true;
    while (PGresult* r = PQgetResult(conn)) {
        ok = ok && PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
    }
    if (!ok)
        failed(conn);
    return rows;
}

qint64 countOn(PGconn* conn, const TableDef& t)
{
    const QByteArray sql = QStringLiteral("SELECT count(*) FROM %1").arg(q(t.name)).toUtf8();
    PGresult* r = PQexec(conn, sql.constData());
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        PQclear(r);
        failed(conn);
    }
    const qint64 n = QByteArray(PQgetvalue(r, 0, 0)).toLongLong();
    PQclear(r);
    return n;
}
} // namespace

ServerCopy::Counts ServerCopy::toServer(Database& file, Database& server, bool append)
{
    PGconn* conn = server.serverHandle();
    Counts counts;
    runOn(conn, "BEGIN");
    try {
        // Rows copied in bulk are told to the other workstations once for each table, not row by row.
        runOn(conn, "SET LOCAL sorvena.bulk = 'on'");
        const bool present = ServerSchema::present(server);
        if (!present) {
            for (const QString& sql : ServerSchema::createStatements())
                server.exec(sql);
        }
        const TableDef& cards = CellarSchema::table(QStringLiteral("Schede"));
        const TableDef& journal = CellarSchema::table(QStringLiteral("Giornale"));
        const bool holdsRows = present && (countOn(conn, cards) > 0 || countOn(conn, journal) > 0);
        if (holdsRows && !append)
            throw DataSetError(
                QStringLiteral("The server database already holds cards or journal rows: nothing was "
                               "copied. Copy into an empty cellar, or add the rows with --append."));
        for (const TableDef& t : CellarSchema::tables()) {
            const bool mainRows = t.name == cards.name || t.name == journal.name;
            if (append && !mainRows)
                continue; // the server's own configuration, prints and sort choices stay
            if (!append && !mainRows)
                runOn(conn, QStringLiteral("DELETE FROM %1").arg(q(t.name)).toUtf8().constData());
            const qint64 n = copyTable(file, conn, t, !append && hasId(t));
            if (t.name == cards.name)
                counts.cards = n;
            else if (t.name == journal.name)
                counts.journal = n;
        }
        ServerSchema::resetIdentities(server);
        for (const TableDef& t : CellarSchema::tables())
            server.exec(QStringLiteral("SELECT pg_notify(?, ?)"),
                        {ServerSchema::channel(), t.name + QStringLiteral(" C 0 0")});
        runOn(conn, "COMMIT");
    } catch (...) {
        PGresult* r = PQexec(conn, "ROLLBACK");
        PQclear(r);
        throw;
    }
    return counts;
}

ServerCopy::Counts ServerCopy::fromServer(Database& server, const QString& filePath)
{
    if (QFileInfo::exists(filePath))
        throw DataSetError(QStringLiteral("The file %1 exists already: a copy is never written over it.")
                               .arg(QFileInfo(filePath).absoluteFilePath()));
    const QString temp = filePath + QStringLiteral(".copy");
    QFile::remove(temp);
    Counts counts;
    try {
        CellarSchema::createDatabase(temp);
        Database file;
        file.setFileName(temp);
        file.open();
        // One snapshot of the server: rows committed meanwhile come all or not at all.
        server.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        file.transaction();
        for (const TableDef& t : CellarSchema::tables()) {
            file.exec(QStringLiteral("DELETE FROM [%1]").arg(t.name));
            TableWriter writer(file, t.name, TableWriter::Ids::Kept);
            QStringList names;
            for (const FieldDef& f : t.fields)
                names << q(f.name);
            qint64 rows = 0;
            server.forEachRow(
                QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                    .arg(names.join(QStringLiteral(", ")), q(t.name), q(ServerSchema::rowIdColumn(t))),
                [&](const QVariant* values, int n) {
                    writer.newRow();
                    for (int i = 0; i < n; ++i)
                        writer.setValue(i, values[i]);
                    writer.post();
                    ++rows;
                });
            if (t.name == QLatin1String("Schede"))
                counts.cards = rows;
            else if (t.name == QLatin1String("Giornale"))
                counts.journal = rows;
        }
        file.commit();
        server.exec(QStringLiteral("COMMIT"));
        file.close();
    } catch (...) {
        if (server.isOpen())
            server.rollback();
        QFile::remove(temp);
        throw;
    }
    // rename() never replaces a file: one made meanwhile by someone else survives.
    if (!QFile::rename(temp, filePath)) {
        QFile::remove(temp);
        throw DataSetError(QStringLiteral("Cannot write %1").arg(filePath));
    }
    return counts;
}
