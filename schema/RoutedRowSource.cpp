/*
 * Passes every storage request to an inner source for the table or statement, built for whichever
 * engine the database uses at the time of the call.
 */
#include "RoutedRowSource.h"

#include "Database.h"
#include "PgRowSource.h"
#include "SqliteRowSource.h"

RoutedRowSource::RoutedRowSource(Database& db, const TableDef& table) : m_db(db), m_table(table) {}

RoutedRowSource::RoutedRowSource(Database& db, const QString& statement) : m_db(db), m_statement(statement) {}

QList<FieldDef> RoutedRowSource::columns() const
{
    // Before the first request has built an inner source, the columns come from the table given at
    // construction.
    return m_inner ? m_inner->columns() : m_table.fields;
}

RowSource& RoutedRowSource::inner()
{
    const bool server = m_db.isServer();
    // The source is built on first use and rebuilt when isServer() no longer matches the engine it
    // was made for; the old source is destroyed then.
    if (!m_inner || server != m_innerOnServer) {
        if (server)
            m_inner = m_statement.isEmpty() ? std::make_unique<PgRowSource>(m_db, m_table)
                                            : std::make_unique<PgRowSource>(m_db, m_statement);
        else
            m_inner = m_statement.isEmpty() ? std::make_unique<SqliteRowSource>(m_db, m_table)
                                            : std::make_unique<SqliteRowSource>(m_db, m_statement);
        m_innerOnServer = server;
    }
    return *m_inner;
}
