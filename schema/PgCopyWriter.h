#pragma once

#include "TableDef.h"

#include <QByteArray>
#include <QList>

#include <string>
#include <string_view>
#include <vector>

class Database;

// The server side of TableWriter: each row is gathered in COPY's text form and the rows go to the
// server a chunk at a time, each chunk a COPY statement of its own, so that the connection is free
// for other statements between two rows. A refusal shows when its chunk is sent (by a post that fills
// one, by send(), or by the commit of the caller's transaction, which sends what is left first); the
// server then spoils that transaction, so none of it is stored.
class PgCopyWriter
{
public:
    // columns: the table's fields written, in the order the writer numbers them.
    PgCopyWriter(Database& db, const TableDef& table, const QList<int>& columns, bool keptIds);
    ~PgCopyWriter();
    PgCopyWriter(const PgCopyWriter&) = delete;
    PgCopyWriter& operator=(const PgCopyWriter&) = delete;

    void setNull(int column);
    void setText(int column, std::string_view utf8);
    void setDouble(int column, double value);
    void setInteger(int column, qint64 value);

    // Ends the row; sends the chunk when it is full.
    void post();
    // Sends every row gathered; throws DataSetError with the server's text when it refuses them.
    void send();
    // Forgets every row gathered.
    void drop();

private:
    Database& m_db;
    QString m_table;
    QByteArray m_copy; // "COPY table (columns) FROM STDIN"
    bool m_keptIds;
    bool m_withinTransaction = false; // the rows gathered belong to the caller's transaction
    std::vector<std::string> m_cells; // each column's value in COPY's text form
    QByteArray m_chunk;
    qint64 m_rows = 0; // rows in m_chunk
};
