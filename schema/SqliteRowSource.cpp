/*
 * Reads and writes one table of a SQLite cellar through the engine's C interface, or runs one
 * read-only statement whose columns are learnt from its first row. Reads fill a RowStore slot by
 * slot from "rowid, columns..." rows. Reading near an ID, counting before one and finding a
 * position all walk rowid order, so the rowid is the key the store and the table share. Writes
 * bind values through Database::exec, and update succeeds only while the expected columns still
 * hold what the caller saw. For a statement source, checkColumns and sizeHint do nothing and
 * readAll runs the statement.
 */
#include "SqliteRowSource.h"

#include "DataSetError.h"
#include "Database.h"
#include "RowStore.h"

#include <QSet>
#include <QSqlQuery>
#include <sqlite3.h>

namespace {

// Square brackets: the engine reads a double-quoted name that matches no column as a text literal,
// so a column missing from the file would read as its own name instead of failing.
QString quoted(const QString& name)
{
    return QLatin1Char('[') + name + QLatin1Char(']');
}

// Owns one prepared statement for a scope, so a throw while stepping still finalizes it. Copies
// are barred so it is finalized once. fail reports the connection's latest error.
struct Statement
{
    sqlite3* engine = nullptr;
    sqlite3_stmt* st = nullptr;
    Statement(sqlite3* e, const QString& sql) : engine(e)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(engine, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
            fail();
    }
    ~Statement() { sqlite3_finalize(st); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    [[noreturn]] void fail() const { throw DataSetError(QString::fromUtf8(sqlite3_errmsg(engine))); }
};

// One cell of the current result row into the store, as the engine holds it.
void takeCell(sqlite3_stmt* st, int from, RowStore& store, int slot, int col)
{
    // The cell keeps the type the engine stored, not the column's declared kind. A NULL sets
    // nothing.
    switch (sqlite3_column_type(st, from)) {
    case SQLITE_NULL:
        break;
    case SQLITE_INTEGER:
        store.setInteger(slot, col, sqlite3_column_int64(st, from));
        break;
    case SQLITE_FLOAT:
        store.setReal(slot, col, sqlite3_column_double(st, from));
        break;
    default: {
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, from));
        // The byte count is read after the text pointer, so it is the length of that UTF-8 text.
        store.setText(slot, col, p, sqlite3_column_bytes(st, from));
    }
    }
}

// One row of a table statement ("rowid, columns...") into a new slot.
int takeRow(sqlite3_stmt* st, RowStore& store)
{
    // Result column 0 is the rowid, so table column c is result column c+1.
    const int slot = store.addRow(sqlite3_column_int64(st, 0));
    const int n = store.columns();
    for (int c = 0; c < n; ++c)
        takeCell(st, c + 1, store, slot, c);
    return slot;
}
} // namespace

SqliteRowSource::SqliteRowSource(Database& db, const TableDef& table) : m_db(db), m_table(table) {}

SqliteRowSource::SqliteRowSource(Database& db, const QString& statement) : m_db(db), m_statement(statement) {}

QString SqliteRowSource::selectColumns() const
{
    QStringList cols;
    for (const FieldDef& f : m_table.fields)
        cols << quoted(f.name);
    return QStringLiteral("SELECT rowid, %1 FROM %2")
        .arg(cols.join(QStringLiteral(", ")), quoted(m_table.name));
}

void SqliteRowSource::checkColumns()
{
    if (!m_statement.isEmpty())
        return;
    // table_info gives one row per column, with its name as the second value. Names are lowered
    // because the engine matches them without regard to case.
    QSqlQuery q = m_db.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(m_table.name)));
    QSet<QString> present;
    while (q.next())
        present.insert(q.value(1).toString().toLower());
    // No columns at all means the table does not exist.
    if (present.isEmpty())
        throw DataSetError(QStringLiteral("The database has no table '%1'").arg(m_table.name));
    QStringList missing;
    for (const FieldDef& f : m_table.fields)
        if (!present.contains(f.name.toLower()))
            missing << f.name;
    // Every missing column is named in one error, not only the first.
    if (!missing.isEmpty())
        throw DataSetError(QStringLiteral("Table '%1' of the database lacks the column(s) %2")
                               .arg(m_table.name, missing.join(QStringLiteral(", "))));
}

// Growing the held rows row by row would copy them over and over; the largest row id bounds the
// rows and the file's size the texts.
void SqliteRowSource::sizeHint(qint64* rows, qint64* textBytes)
{
    *rows = 0;
    *textBytes = 0;
    if (!m_statement.isEmpty())
        return;
    // max(rowid) may count more rows than there are after deletions, but never fewer. An empty
    // table gives NULL, read as 0.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT max(rowid) FROM %1").arg(quoted(m_table.name)));
    *rows = q.next() ? q.value(0).toLongLong() : 0;
    QSqlQuery size = m_db.exec(
        QStringLiteral("SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()"));
    *textBytes = size.next() ? size.value(0).toLongLong() : 0;
}

void SqliteRowSource::readAll(RowStore& store, const std::function<void(int)>& onRow)
{
    // A statement source reads through readQuery and never calls onRow.
    if (!m_statement.isEmpty()) {
        readQuery(store);
        return;
    }
    // Stored order: the engine walks the table by row id, the order every sort ends on.
    Statement s(m_db.engine(), selectColumns());
    int rc;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
        const int slot = takeRow(s.st, store);
        if (onRow)
            onRow(slot);
    }
    if (rc != SQLITE_DONE)
        s.fail();
}

void SqliteRowSource::readQuery(RowStore& store)
{
    Statement s(m_db.engine(), m_statement);
    const int n = sqlite3_column_count(s.st);
    // The store is set to the statement's column count before any row is added.
    store.reset(n);
    bool firstRow = true;
    int rc;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
        // A column whose first value is NULL or a blob counts as text. When the statement yields
        // no rows, the fields are not set.
        if (firstRow) {
            // A query's columns are known by their first row's values.
            QList<FieldDef> defs;
            for (int i = 0; i < n; ++i) {
                FieldDef f;
                f.name = QString::fromUtf8(sqlite3_column_name(s.st, i));
                const int t = sqlite3_column_type(s.st, i);
                f.kind = t == SQLITE_FLOAT     ? FieldKind::Float
                         : t == SQLITE_INTEGER ? FieldKind::Integer
                                               : FieldKind::Text;
                defs << f;
            }
            m_table.fields = defs;
            firstRow = false;
        }
        // Query rows have no rowid of their own, so each is stored under 0.
        const int slot = store.addRow(0);
        for (int c = 0; c < n; ++c)
            takeCell(s.st, c, store, slot, c);
    }
    if (rc != SQLITE_DONE)
        s.fail();
}

bool SqliteRowSource::readNear(RowStore& store, qint64 fromId, bool forward, int limit,
                               const std::function<bool(int)>& keep, QVector<int>* kept)
{
    // Reading backward orders by rowid descending, so in both directions the kept slots run from
    // nearest to farthest.
    Statement s(m_db.engine(), selectColumns() + (forward ? QStringLiteral(" WHERE rowid > ? ORDER BY rowid ASC")
                                                          : QStringLiteral(" WHERE rowid < ? ORDER BY rowid DESC")));
    sqlite3_bind_int64(s.st, 1, fromId);
    int rc;
    int taken = 0;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
        // Marks the arena's size before the row, so a refused row can be cut off together with its
        // texts.
        const qsizetype mark = store.arenaBytes();
        const int slot = takeRow(s.st, store);
        if (keep && !keep(slot)) {
            store.truncate(slot, mark); // a refused row takes no room
            continue;
        }
        if (kept)
            *kept << slot;
        // False means the limit stopped the walk and more rows may follow. True means the table's
        // end was reached. With limit 50, the 50th kept row returns false even if it was the last.
        if (++taken >= limit)
            return false;
    }
    if (rc != SQLITE_DONE)
        s.fail();
    return true;
}

int SqliteRowSource::countBefore(qint64 beforeId, RowStore& scratch, const std::function<bool(int)>& pass)
{
    // Without a filter, the engine counts by itself and no row is read.
    if (!pass) {
        QSqlQuery q = m_db.exec(
            QStringLiteral("SELECT count(*) FROM %1 WHERE rowid < ?").arg(quoted(m_table.name)), {beforeId});
        return q.next() ? q.value(0).toInt() : 0;
    }
    Statement s(m_db.engine(), selectColumns() + QStringLiteral(" WHERE rowid < ? ORDER BY rowid"));
    sqlite3_bind_int64(s.st, 1, beforeId);
    scratch.reset(int(m_table.fields.size()));
    int n = 0;
    int rc;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
        // The scratch store holds one row at a time and is emptied before each, so a count over
        // many rows takes the room of one.
        scratch.truncate(0, 0);
        if (pass(takeRow(s.st, scratch)))
            ++n;
    }
    if (rc != SQLITE_DONE)
        s.fail();
    return n;
}

qint64 SqliteRowSource::idAt(int position)
{
    // OFFSET counts in rowid order, so position 0 is the lowest rowid. A position past the end
    // gives 0.
    QSqlQuery q = m_db.exec(
        QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid LIMIT 1 OFFSET ?").arg(quoted(m_table.name)),
        {position});
    return q.next() ? q.value(0).toLongLong() : 0;
}

void SqliteRowSource::readRows(const QVector<qint64>& ids, RowStore& store)
{
    Statement s(m_db.engine(), selectColumns() + QStringLiteral(" WHERE rowid = ?"));
    for (qint64 id : ids) {
        // Resetting lets one prepared statement serve every id. An id with no row is skipped, so
        // the store may get fewer rows than ids.
        sqlite3_reset(s.st);
        sqlite3_bind_int64(s.st, 1, id);
        const int rc = sqlite3_step(s.st);
        if (rc == SQLITE_ROW)
            takeRow(s.st, store);
        else if (rc != SQLITE_DONE)
            s.fail();
    }
}

qint64 SqliteRowSource::insert(const QVector<int>& columns, const QVariantList& values)
{
    QStringList cols, marks;
    for (int c : columns) {
        cols << quoted(m_table.fields[c].name);
        marks << QStringLiteral("?");
    }
    // Only the listed columns are named, so the others take the table's defaults. lastInsertId
    // gives the new rowid.
    QSqlQuery q = m_db.exec(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(quoted(m_table.name), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
        values);
    return q.lastInsertId().toLongLong();
}

bool SqliteRowSource::update(qint64 id, const QVector<int>& columns, const QVariantList& values,
                             const Expected& expected)
{
    QStringList sets;
    for (int c : columns)
        sets << quoted(m_table.fields[c].name) + QStringLiteral(" = ?");
    QVariantList binds = values;
    QString where = QStringLiteral("rowid = ?");
    // The rowid is bound after the SET values and before the expected ones, following the order of
    // the marks in the statement.
    binds << id;
    // "IS" matches empty with empty; BINARY so that a change of case by another writer is seen too.
    for (int i = 0; i < expected.columns.size(); ++i) {
        where += QStringLiteral(" AND %1 IS ? COLLATE BINARY").arg(quoted(m_table.fields[expected.columns[i]].name));
        binds << expected.values.value(i);
    }
    // With nothing to set, only the check runs: true when the row still holds the expected values.
    if (sets.isEmpty()) {
        QSqlQuery q = m_db.exec(QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(quoted(m_table.name), where), binds);
        return q.next();
    }
    QSqlQuery q = m_db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                .arg(quoted(m_table.name), sets.join(QStringLiteral(", ")), where),
                            binds);
    // Zero changed rows means the row is gone or another writer changed an expected column since
    // it was read.
    return q.numRowsAffected() == 1;
}

bool SqliteRowSource::remove(qint64 id)
{
    QSqlQuery q = m_db.exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoted(m_table.name)), {id});
    // False when no row had that id.
    return q.numRowsAffected() == 1;
}

// The engine's own count of commits made by other connections: one small statement, no file read
// while nothing changed.
quint64 SqliteRowSource::changeMark()
{
    sqlite3* engine = m_db.engine();
    sqlite3_stmt* st = nullptr;
    // data_version changes when another connection commits, so comparing two marks tells whether
    // to read again.
    if (sqlite3_prepare_v2(engine, "PRAGMA data_version", -1, &st, nullptr) != SQLITE_OK)
        throw DataSetError(QString::fromUtf8(sqlite3_errmsg(engine)));
    quint64 mark = 0;
    // A step that gives no row leaves the mark at 0.
    if (sqlite3_step(st) == SQLITE_ROW)
        mark = quint64(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    return mark;
}
