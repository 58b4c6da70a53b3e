/*
 * Writes new rows into one cellar table. A SQLite file uses a single prepared INSERT reused for
 * every row, and a server uses a PgCopyWriter. The caller sets columns with the set functions,
 * then post stores the row and clears the set marks, posting any column left unset as empty.
 * finish sends what the copy writer holds, and rowCount finishes first so its count includes those
 * rows. Column numbers are positions among the written columns, not the table's fields, because an
 * AutoInc column is left out when IDs are assigned.
 */
#include "TableWriter.h"

#include "CellarSchema.h"
#include "DataSetError.h"
#include "Database.h"
#include "PgCopyWriter.h"
#include "Record.h"

#include <QSqlQuery>
#include <sqlite3.h>

namespace {
// Only a table known to the cellar schema can get a writer.
const TableDef& cellarTable(const QString& name)
{
    const TableDef& t = CellarSchema::table(name);
    if (t.isNull())
        throw DataSetError(QStringLiteral("Table '%1' is not part of the cellar database").arg(name));
    return t;
}
} // namespace

TableWriter::TableWriter(Database& db, const QString& tableName, Ids ids)
    : TableWriter(db, cellarTable(tableName), ids)
{
}

TableWriter::TableWriter(Database& db, const TableDef& table, Ids ids) : m_db(db), m_table(table)
{
    m_fields = std::make_shared<FieldList>(m_table.fields);
    QStringList cols, marks;
    for (int i = 0; i < m_table.fields.size(); ++i) {
        // With assigned IDs, the numbering column is left to the database. With kept IDs, it is
        // written like any other.
        if (m_table.fields[i].kind == FieldKind::AutoInc && ids == Ids::Assigned)
            continue;
        // m_columns maps each written column to its field index in the table.
        m_columns << i;
        cols << QLatin1Char('"') + m_table.fields[i].name + QLatin1Char('"');
        marks << QStringLiteral("?");
    }
    // setValue passes each value through this record and binds what the record holds afterwards.
    m_scratch = Record(m_fields);
    m_set.assign(std::size_t(m_columns.size()), 0);
    // One buffer per column for date texts. They are bound without copying, so each must stay
    // intact until the row is posted.
    m_dates.resize(std::size_t(m_columns.size()));
    if (db.isServer()) {
        m_copy = std::make_unique<PgCopyWriter>(db, m_table, m_columns, ids == Ids::Kept);
        return;
    }
    const QByteArray sql =
        QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
            .arg(m_table.name, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
            .toUtf8();
    sqlite3* engine = db.engine();
    if (sqlite3_prepare_v2(engine, sql.constData(), int(sql.size()), &m_insert, nullptr) != SQLITE_OK)
        throw DataSetError(QString::fromUtf8(sqlite3_errmsg(engine)));
}

TableWriter::~TableWriter()
{
    sqlite3_finalize(m_insert);
}

void TableWriter::newRow()
{
    // Only the marks are cleared. Bound values stay until post overwrites the unmarked ones with
    // empty.
    std::fill(m_set.begin(), m_set.end(), 0);
}

int TableWriter::columnOf(const QString& field) const
{
    const int f = m_fields->require(field);
    const int at = m_columns.indexOf(f);
    // A field left out of the insert, such as an assigned ID, cannot be written.
    if (at < 0)
        throw DataSetError(QStringLiteral("Field '%1' cannot be modified").arg(m_table.fields[f].name));
    return at;
}

void TableWriter::check(int rc)
{
    if (rc != SQLITE_OK)
        throw DataSetError(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_insert))));
}

void TableWriter::setValue(int column, const QVariant& value)
{
    const int f = m_columns.at(column);
    m_scratch.setValue(f, value);
    const QVariant& v = m_scratch.value(f);
    if (v.isNull()) {
        setNull(column);
        return;
    }
    // Doubles bind as reals; ints, long integers and booleans bind as integers, with true as 1.
    // Anything else binds as its text.
    switch (v.metaType().id()) {
    case QMetaType::Double:
        setDouble(column, v.toDouble());
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        setInteger(column, v.toLongLong());
        break;
    default:
        setText(column, v.toString().toStdString());
        break;
    }
}

void TableWriter::setNull(int column)
{
    // A yes/no column is never empty: no answer stores no.
    if (m_copy) {
        if (kindOf(column) == FieldKind::YesNo)
            m_copy->setInteger(column, 0);
        else
            m_copy->setNull(column);
        m_set.at(std::size_t(column)) = 1;
        return;
    }
    check(kindOf(column) == FieldKind::YesNo ? sqlite3_bind_int(m_insert, column + 1, 0)
                                             : sqlite3_bind_null(m_insert, column + 1));
    m_set.at(std::size_t(column)) = 1;
}

void TableWriter::setText(int column, std::string_view utf8)
{
    // An empty text is stored as a missing one, as the data sets store it: one kind of empty to sort.
    if (utf8.empty())
        return setNull(column);
    if (m_copy)
        m_copy->setText(column, utf8);
    else
        check(sqlite3_bind_text(m_insert, column + 1, utf8.data(), int(utf8.size()), SQLITE_TRANSIENT));
    m_set.at(std::size_t(column)) = 1;
}

void TableWriter::setTextKept(int column, std::string_view utf8)
{
    if (utf8.empty())
        return setNull(column);
    if (m_copy)
        m_copy->setText(column, utf8);
    else
        check(sqlite3_bind_text(m_insert, column + 1, utf8.data(), int(utf8.size()), SQLITE_STATIC));
    m_set.at(std::size_t(column)) = 1;
}

void TableWriter::setDouble(int column, double value)
{
    if (m_copy)
        m_copy->setDouble(column, value);
    else
        check(sqlite3_bind_double(m_insert, column + 1, value));
    m_set.at(std::size_t(column)) = 1;
}

void TableWriter::setInteger(int column, qint64 value)
{
    if (m_copy)
        m_copy->setInteger(column, value);
    else
        check(sqlite3_bind_int64(m_insert, column + 1, value));
    m_set.at(std::size_t(column)) = 1;
}

void TableWriter::setDateTime(int column, int year, int month, int day, int hour, int minute, int second)
{
    // February allows 29 here, and the leap test below refuses it in other years: 1900 is not
    // leap, 2000 is.
    static const int monthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > monthDays[month - 1] ||
        (month == 2 && day == 29 && !leap) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59)
        throw DataSetError(QStringLiteral("%1-%2-%3 %4:%5:%6 is not a valid date for field '%7'")
                               .arg(year)
                               .arg(month)
                               .arg(day)
                               .arg(hour)
                               .arg(minute)
                               .arg(second)
                               .arg(m_table.fields[m_columns[column]].name));
    // Written digit by digit: a formatted print costs more than the rest of the row's conversions.
    char* text = m_dates.at(std::size_t(column)).data();
    // Fills width digits from the right, then the separator, and moves past them. Month 3 gives
    // "03" followed by '-'.
    const auto digits = [&text](int value, int width, char after) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            text[i] = char('0' + value % 10);
        text[width] = after;
        text += width + 1;
    };
    // The result is YYYY-MM-DDTHH:MM:SS, 19 characters then a NUL. A year below 1000 gets leading
    // zeros.
    digits(year, 4, '-');
    digits(month, 2, '-');
    digits(day, 2, 'T');
    digits(hour, 2, ':');
    digits(minute, 2, ':');
    digits(second, 2, '\0');
    setTextKept(column, std::string_view(m_dates[std::size_t(column)].data(), 19));
}

void TableWriter::post()
{
    // Unset columns are bound empty, or no for yes/no, so a value bound for an earlier row never
    // carries over.
    for (std::size_t i = 0; i < m_set.size(); ++i)
        if (!m_set[i])
            setNull(int(i));
    if (m_copy) {
        newRow();
        m_copy->post();
        return;
    }
    const int rc = sqlite3_step(m_insert);
    // The statement is reset and the marks cleared before throwing, so the writer can take the
    // next row.
    if (rc != SQLITE_DONE) {
        const QString error = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_insert)));
        sqlite3_reset(m_insert);
        newRow();
        throw DataSetError(error);
    }
    sqlite3_reset(m_insert);
    newRow();
}

void TableWriter::finish()
{
    if (m_copy)
        m_copy->send();
}

qint64 TableWriter::rowCount()
{
    finish();
    // Counts every row in the table, including rows stored before this writer.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(m_table.name));
    return q.next() ? q.value(0).toLongLong() : 0;
}
