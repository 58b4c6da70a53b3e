#include "TableWriter.h"

#include "CellarSchema.h"
#include "DataSetError.h"
#include "Database.h"
#include "Record.h"

#include <QSqlError>

TableWriter::TableWriter(Database& db, const QString& tableName) : m_db(db), m_table(CellarSchema::table(tableName))
{
    if (m_table.isNull())
        throw DataSetError(QStringLiteral("Table '%1' is not part of the cellar database").arg(tableName));
    m_fields = std::make_shared<FieldList>(m_table.fields);
    QStringList cols, marks;
    for (int i = 0; i < m_table.fields.size(); ++i) {
        if (m_table.fields[i].kind == FieldKind::AutoInc)
            continue;
        m_columns << i;
        cols << QLatin1Char('"') + m_table.fields[i].name + QLatin1Char('"');
        marks << QStringLiteral("?");
    }
    m_insert = QSqlQuery(db.connection());
    if (!m_insert.prepare(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                              .arg(m_table.name, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))))
        throw DataSetError(m_insert.lastError().text());
    const Record blank(m_fields);
    for (int c : m_columns)
        m_blank << blank.value(c);
    m_scratch = blank;
    newRow();
}

void TableWriter::newRow()
{
    m_row = m_blank;
}

int TableWriter::columnOf(const QString& field) const
{
    const int f = m_fields->require(field);
    const int at = m_columns.indexOf(f);
    if (at < 0)
        throw DataSetError(QStringLiteral("Field '%1' cannot be modified").arg(m_table.fields[f].name));
    return at;
}

void TableWriter::setValue(int column, const QVariant& value)
{
    // Same conversions as a data set applies to a typed value.
    const int f = m_columns.at(column);
    m_scratch.setValue(f, value);
    m_row[column] = m_scratch.value(f);
}

void TableWriter::post()
{
    for (int i = 0; i < m_row.size(); ++i)
        m_insert.bindValue(i, std::as_const(m_row)[i]);
    if (!m_insert.exec())
        throw DataSetError(m_insert.lastError().text());
    newRow();
}

qint64 TableWriter::rowCount()
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(m_table.name));
    return q.next() ? q.value(0).toLongLong() : 0;
}
