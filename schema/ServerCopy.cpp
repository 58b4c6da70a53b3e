#include "ServerCopy.h"

#include "CellarSchema.h"
#include "ChunkQueue.h"
#include "DataSetError.h"
#include "Database.h"
#include "ServerSchema.h"
#include "TableWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <thread>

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

// Ends a COPY the program gives up on, so that the connection can end its transaction.
void abandonCopy(PGconn* conn)
{
    PQputCopyEnd(conn, "the cellar file could not be read");
    while (PGresult* r = PQgetResult(conn))
        PQclear(r);
}

// Streams one table of the file into the server through COPY; its row count. The file is read on a
// thread of its own while this one sends, a few chunks ahead at most: the server never waits for the
// file, nor the file for the server.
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
    // Straight from the file's engine: a row is read and written as text without becoming values.
    const QByteArray select = QStringLiteral("SELECT %1 FROM [%2] ORDER BY rowid")
                                  .arg(fileNames.join(QStringLiteral(", ")), t.name)
                                  .toUtf8();
    sqlite3* handle = file.engine();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(handle, select.constData(), int(select.size()), &raw, nullptr) != SQLITE_OK) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(handle));
        abandonCopy(conn);
        throw DataSetError(why);
    }
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    // Chunks small enough that the server's socket stays filled while the next one is made.
    constexpr int kChunkBytes = 256 << 10;
    ChunkQueue chunks(4);
    qint64 rows = 0;
    QString readError;
    // The file's connection is used by this thread alone until it is joined.
    const auto readRows = [&] {
        const int n = sqlite3_column_count(raw);
        QByteArray buffer;
        buffer.reserve(kChunkBytes + 4096);
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
            for (int i = 0; i < n; ++i) {
                if (i)
                    buffer += '\t';
                appendCopyValue(buffer, raw, i);
            }
            buffer += '\n';
            ++rows;
            if (buffer.size() >= kChunkBytes) {
                if (!chunks.push(std::move(buffer)))
                    break;
                buffer = QByteArray();
                buffer.reserve(kChunkBytes + 4096);
            }
        }
        if (step != SQLITE_DONE && step != SQLITE_ROW)
            readError = QString::fromUtf8(sqlite3_errmsg(handle));
        else if (step == SQLITE_DONE && !buffer.isEmpty())
            chunks.push(std::move(buffer));
        chunks.close();
    };
    std::thread reader([&] {
        try {
            readRows();
        } catch (const std::exception& e) {
            readError = QString::fromUtf8(e.what());
            chunks.close();
        }
    });
    bool sent = true;
    QByteArray chunk;
    while (chunks.pop(chunk)) {
        // A refusal by the server shows here: the reading stops and the rest is not sent.
        if (PQputCopyData(conn, chunk.constData(), int(chunk.size())) != 1) {
            sent = false;
            chunks.cancel();
        }
    }
    reader.join();
    if (!readError.isEmpty()) {
        abandonCopy(conn);
        throw DataSetError(readError);
    }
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

// One field of COPY's text form back to its bytes; false for the missing value.
bool copyField(const char* p, const char* end, std::string& out)
{
    out.clear();
    if (end - p == 2 && p[0] == '\\' && p[1] == 'N')
        return false;
    for (; p < end; ++p) {
        if (*p != '\\' || p + 1 == end) {
            out += *p;
            continue;
        }
        const char c = *++p;
        switch (c) {
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'v':
            out += '\v';
            break;
        case 'x': {
            int v = 0, digits = 0;
            while (digits < 2 && p + 1 < end && std::isxdigit(static_cast<unsigned char>(p[1]))) {
                const char h = *++p;
                v = v * 16 + (h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
                ++digits;
            }
            out += char(v);
            break;
        }
        default:
            if (c >= '0' && c <= '7') {
                int v = c - '0', digits = 1;
                while (digits < 3 && p + 1 < end && p[1] >= '0' && p[1] <= '7') {
                    v = v * 8 + (*++p - '0');
                    ++digits;
                }
                out += char(v);
            } else {
                out += c;
            }
        }
    }
    return true;
}

// One row of COPY's text form (without its line end) into the file.
void takeCopyRow(const TableDef& t, const char* p, const char* end, std::string& field, TableWriter& writer)
{
    writer.newRow();
    const int n = int(t.fields.size());
    for (int i = 0; i < n; ++i) {
        const char* stop = static_cast<const char*>(std::memchr(p, '\t', size_t(end - p)));
        if (!stop)
            stop = end;
        if (!copyField(p, stop, field)) {
            writer.setNull(i);
        } else {
            switch (t.fields[i].kind) {
            case FieldKind::Float:
                writer.setDouble(i, std::strtod(field.c_str(), nullptr));
                break;
            case FieldKind::SmallInt:
            case FieldKind::AutoInc:
            case FieldKind::YesNo:
            case FieldKind::Integer:
                writer.setInteger(i, std::strtoll(field.c_str(), nullptr, 10));
                break;
            case FieldKind::Text:
            case FieldKind::DateTime:
                writer.setText(i, field);
                break;
            }
        }
        p = stop < end ? stop + 1 : end;
    }
    writer.post();
}

// Streams one table of the server into the file through COPY TO; its row count. Numbers come as
// the server's shortest text that reads back as the same number.
qint64 copyTableOut(PGconn* conn, const TableDef& t, TableWriter& writer, const QString& orderBy = QString())
{
    QStringList names;
    for (const FieldDef& f : t.fields)
        names << q(f.name);
    const QByteArray copy = QStringLiteral("COPY (SELECT %1 FROM %2 ORDER BY %3) TO STDOUT")
                                .arg(names.join(QStringLiteral(", ")), q(t.name),
                                     orderBy.isEmpty() ? q(ServerSchema::rowIdColumn(t)) : orderBy)
                                .toUtf8();
    PGresult* start = PQexec(conn, copy.constData());
    const bool copying = PQresultStatus(start) == PGRES_COPY_OUT;
    PQclear(start);
    if (!copying)
        failed(conn);
    std::string field;
    qint64 rows = 0;
    char* line = nullptr;
    int length = 0;
    while ((length = PQgetCopyData(conn, &line, 0)) > 0) {
        std::unique_ptr<char, void (*)(void*)> held(line, PQfreemem);
        const char* p = line;
        const char* end = line + length;
        if (end > p && end[-1] == '\n')
            --end;
        try {
            takeCopyRow(t, p, end, field, writer);
        } catch (...) {
            // The rest of the rows read off, so that the connection can end its transaction.
            while (PQgetCopyData(conn, &line, 0) > 0)
                PQfreemem(line);
            while (PGresult* r = PQgetResult(conn))
                PQclear(r);
            throw;
        }
        ++rows;
    }
    bool ok = length == -1;
    while (PGresult* r = PQgetResult(conn)) {
        ok = ok && PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
    }
    if (!ok)
        failed(conn);
    return rows;
}

// A side table as both sides know it: the server's columns the file has too, typed by the server's
// words for them; no columns when either side lacks the table.
TableDef sideTable(Database& file, Database& server, const QString& name)
{
    QStringList inFile;
    QSqlQuery f = file.exec(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {name});
    while (f.next())
        inFile << f.value(0).toString();
    TableDef t;
    t.name = name;
    QSqlQuery s = server.exec(QStringLiteral("SELECT column_name, data_type FROM information_schema.columns "
                                             "WHERE table_schema = current_schema() AND table_name = ? "
                                             "ORDER BY ordinal_position"),
                              {name});
    while (s.next()) {
        const QString column = s.value(0).toString();
        if (!inFile.contains(column, Qt::CaseInsensitive))
            continue;
        const QString type = s.value(1).toString();
        FieldDef field;
        field.name = column;
        field.kind = type == QLatin1String("bigint") || type == QLatin1String("integer") ||
                             type == QLatin1String("smallint")
                         ? FieldKind::Integer
                     : type == QLatin1String("double precision") || type == QLatin1String("real") ||
                             type == QLatin1String("numeric")
                         ? FieldKind::Float
                         : FieldKind::Text;
        t.fields << field;
    }
    return t;
}

// The side tables of the file onto the server, in place of the server's own rows of them, with
// their IDs: they name journal rows and cards, whose IDs the copy keeps. The numbers the server
// gives (stock-takes, orders) go on after the copied ones.
void copySideTablesIn(Database& file, Database& server)
{
    PGconn* conn = server.serverHandle();
    ServerSchema::ensureSideTables(server);
    CellarSchema::createDeliveredPrintsTable(server);
    const QStringList tables = CellarSchema::sideTables();
    for (auto it = tables.crbegin(); it != tables.crend(); ++it)
        runOn(conn, QStringLiteral("DELETE FROM %1").arg(q(*it)).toUtf8().constData());
    for (const QString& name : tables) {
        const TableDef t = sideTable(file, server, name);
        if (t.fields.isEmpty())
            continue;
        copyTable(file, conn, t, true);
        if (t.indexOf(QStringLiteral("ID")) >= 0)
            server.exec(
                QStringLiteral("SELECT setval(s, COALESCE((SELECT max(\"ID\") FROM %1), 0) + 1, false) "
                               "FROM pg_get_serial_sequence(?, 'ID') AS s WHERE s IS NOT NULL")
                    .arg(q(name)),
                {q(name)});
    }
}

// The server's side tables into the file, made there as the programs make them.
void copySideTablesOut(Database& server, Database& file)
{
    for (const QString& sql : CellarSchema::sideTableStatements())
        file.exec(sql);
    for (const QString& name : CellarSchema::sideTables()) {
        const TableDef t = sideTable(file, server, name);
        if (t.fields.isEmpty())
            continue;
        file.exec(QStringLiteral("DELETE FROM %1").arg(q(name)));
        TableWriter writer(file, t, TableWriter::Ids::Kept);
        copyTableOut(server.serverHandle(), t, writer, QStringLiteral("1"));
    }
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
        // Tables made here are filled before their keys, indexes and triggers are added.
        if (!present) {
            for (const QString& sql : ServerSchema::tableStatements())
                server.exec(sql);
        }
        const TableDef& cards = CellarSchema::table(QStringLiteral("Schede"));
        const TableDef& journal = CellarSchema::table(QStringLiteral("Giornale"));
        const bool holdsRows = present && (countOn(conn, cards) > 0 || countOn(conn, journal) > 0);
        if (holdsRows && !append)
            throw DataSetError(
                QStringLiteral("The server database already holds cards or journal rows: nothing was "
                               "copied. Copy into an empty cellar, or add the rows with --append."));
        try {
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
            if (!present) {
                for (const QString& sql : ServerSchema::keyStatements())
                    server.exec(sql);
            }
            ServerSchema::resetIdentities(server);
            // Added rows take new IDs: what the side tables say of the file's rows has nothing to
            // name on the server, and the server's own side rows stay.
            if (!append)
                copySideTablesIn(file, server);
        } catch (const DataSetError& e) {
            throw DataSetError(QStringLiteral("The cellar file %1 could not be copied to the database %2: %3 "
                                              "Nothing was copied; correct the cause and copy again.")
                                   .arg(QDir::toNativeSeparators(file.fileName()), server.describe(),
                                        e.message().trimmed()));
        }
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
    PGconn* conn = server.serverHandle();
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
            const qint64 rows = copyTableOut(conn, t, writer);
            if (t.name == QLatin1String("Schede"))
                counts.cards = rows;
            else if (t.name == QLatin1String("Giornale"))
                counts.journal = rows;
        }
        copySideTablesOut(server, file);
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
