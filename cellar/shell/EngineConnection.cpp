#include "EngineConnection.h"

#include "CellarFiles.h"
#include "CellarSchema.h"
#include "HousekeepingFailure.h"

#include <sqlite3.h>

namespace {

using Problem = Housekeeping::Problem;

// The engine's rule for the kind of value a declared column type stores.
QString affinity(const QString& declared)
{
    // The tests run in this order, as the engine's own do: "FLOATING POINT" holds "INT" and so is
    // INTEGER, "VARCHAR(20)" is TEXT, and "DECIMAL(10,2)" matches nothing and is NUMERIC.
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("INT")))
        return QStringLiteral("INTEGER");
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) ||
        t.contains(QLatin1String("TEXT")))
        return QStringLiteral("TEXT");
    if (t.isEmpty() || t.contains(QLatin1String("BLOB")))
        return QStringLiteral("BLOB");
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) ||
        t.contains(QLatin1String("DOUB")))
        return QStringLiteral("REAL");
    return QStringLiteral("NUMERIC");
}

QString affinityOf(FieldKind kind)
{
    // Dates are stored as text; every integer kind, and any kind not listed, is INTEGER.
    switch (kind) {
    case FieldKind::Text:
    case FieldKind::DateTime:
        return QStringLiteral("TEXT");
    case FieldKind::Float:
        return QStringLiteral("REAL");
    case FieldKind::SmallInt:
    case FieldKind::AutoInc:
    case FieldKind::YesNo:
    case FieldKind::Integer:
        break;
    }
    return QStringLiteral("INTEGER");
}

} // namespace

EngineConnection::EngineConnection(const QString& path, int flags) : m_path(path)
{
    const int rc = sqlite3_open_v2(CellarFiles::native(path).constData(), &m_db, flags, nullptr);
    // Extended codes are turned on even when opening failed, as long as a handle exists, so fail
    // can report that handle's own message.
    if (m_db)
        sqlite3_extended_result_codes(m_db, 1);
    if (rc != SQLITE_OK)
        fail(rc);
    // Waits up to 2000 ms for another connection's lock before a statement gives up as busy.
    sqlite3_busy_timeout(m_db, 2000);
}

EngineConnection::~EngineConnection()
{
    sqlite3_close_v2(m_db);
}

void EngineConnection::fail(int rc, const QString& file) const
{
    // Without a handle only the code's generic text is available.
    const QString text =
        m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw HousekeepingFailure{HousekeepingFailure::fromEngine(rc), file.isEmpty() ? m_path : file, text};
}

int EngineConnection::run(const char* sql)
{
    // Returns the engine's code without throwing, for statements whose failure the caller handles
    // itself.
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
}

void EngineConnection::exec(const char* sql)
{
    const int rc = run(sql);
    if (rc != SQLITE_OK)
        fail(rc);
}

QStringList EngineConnection::column(const QString& sql, int index)
{
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = sql.toUtf8();
    // Only the first statement in sql is prepared.
    int rc = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &statement, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    QStringList out;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, index)));
    // The statement is finalized before fail may throw, so it is not left open.
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE)
        fail(rc);
    return out;
}

int EngineConnection::freePages()
{
    return column(QStringLiteral("PRAGMA freelist_count")).value(0).toInt();
}

qint64 EngineConnection::number(const char* pragma)
{
    return column(QString::fromLatin1(pragma)).value(0).toLongLong();
}

void EngineConnection::beginRead()
{
    exec("BEGIN");
    // A plain BEGIN takes no lock until the first read; this query takes it now, rolling back any
    // journal left by a crash.
    column(QStringLiteral("SELECT count(*) FROM sqlite_master"));
}

void EngineConnection::endRead()
{
    // The result is not checked, so ending the read never throws.
    run("COMMIT");
}

void EngineConnection::checkCellar()
{
    // The check looks for damage to the file; rows that break a column's CHECK rule are not
    // damage, and evaluating those rules over every row would cost more than the check itself.
    exec("PRAGMA ignore_check_constraints=ON");
    // A sound file yields the single row "ok"; otherwise the first line becomes the failure's
    // detail.
    const QStringList result = column(QStringLiteral("PRAGMA quick_check"));
    exec("PRAGMA ignore_check_constraints=OFF");
    if (result != QStringList{QStringLiteral("ok")})
        throw HousekeepingFailure{Problem::Damaged, m_path, result.value(0)};
    const QStringList names = column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    for (const TableDef& table : CellarSchema::tables())
        if (!names.contains(table.name, Qt::CaseInsensitive))
            throw HousekeepingFailure{Problem::NotACellar, m_path,
                                      QStringLiteral("no table %1").arg(table.name)};
    // A table without one of its columns (or with one that stores another kind of value) opens
    // with an error only later, once its backup would already have been replaced.
    QStringList faults;
    for (const TableDef& table : CellarSchema::tables()) {
        QString quoted = table.name;
        // Doubling every quote keeps the name a single identifier inside the quotes.
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        const QString info = QStringLiteral("PRAGMA table_info(\"%1\")").arg(quoted);
        // Columns 1 and 2 of table_info are each column's name and declared type.
        const QStringList columns = column(info, 1);
        const QStringList types = column(info, 2);
        QStringList missing, wrong;
        for (const FieldDef& field : table.fields) {
            // Calculated fields are not stored, so there is no column to look for.
            if (field.calculated)
                continue;
            qsizetype at = -1;
            // Column names match without regard to case.
            for (qsizetype i = 0; i < columns.size() && at < 0; ++i)
                if (columns[i].compare(field.name, Qt::CaseInsensitive) == 0)
                    at = i;
            if (at < 0)
                missing << field.name;
            else if (affinity(types[at]) != affinityOf(field.kind))
                wrong << QStringLiteral("%1 (%2)").arg(field.name, types[at]);
        }
        if (!missing.isEmpty())
            faults << QStringLiteral("Table '%1' lacks the column(s) %2")
                          .arg(table.name, missing.join(QStringLiteral(", ")));
        if (!wrong.isEmpty())
            faults << QStringLiteral("Table '%1' has columns of another type: %2")
                          .arg(table.name, wrong.join(QStringLiteral(", ")));
    }
    // Every table is looked at first, so one failure lists all missing and mistyped columns,
    // joined with "; ".
    if (!faults.isEmpty())
        throw HousekeepingFailure{Problem::Incomplete, m_path, faults.join(QStringLiteral("; "))};
}

bool EngineConnection::heldElsewhere()
{
    // With no wait the lock attempt answers at once instead of after two seconds; the wait is put
    // back before the result is looked at.
    sqlite3_busy_timeout(m_db, 0);
    const int rc = run("BEGIN EXCLUSIVE");
    sqlite3_busy_timeout(m_db, 2000);
    // The exclusive lock was granted, so nobody else held the file; rolling back gives it up
    // again.
    if (rc == SQLITE_OK) {
        run("ROLLBACK");
        return false;
    }
    // The low byte is the primary code, so extended codes such as SQLITE_LOCKED_SHAREDCACHE count
    // as held too.
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        return true;
    // Any other failure is thrown.
    fail(rc);
}
