#include "TableWriter.h"

#include "CellarSchema.h"
#include "DataSetError.h"
#include "Database.h"
#include "Record.h"

#include <QSqlQuery>
#include <sqlite3.h>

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
    const QByteArray sql = QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                               .arg(m_table.name, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
                               .toUtf8();
    sqlite3* engine = db.engine();
    if (sqlite3_prepare_v2(engine, sql.constData(), int(sql.size()), &m_insert, nullptr) != SQLITE_OK)
        throw DataSetError(QString::fromUtf8(sqlite3_errmsg(engine)));
    const Record blank(m_fields);
    for (int c : m_columns)
        m_blank << blank.value(c);
    m_scratch = blank;
    newRow();
}

TableWriter::~TableWriter()
{
    sqlite3_finalize(m_insert);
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
    sqlite3_reset(m_insert);
    for (int i = 0; i < m_row.size(); ++i) {
        const QVariant& v = std::as_const(m_row)[i];
        const int at = i + 1;
        int rc;
        if (v.isNull()) {
            rc = sqlite3_bind_null(m_insert, at);
        } else {
            switch (v.metaType().id()) {
            case QMetaType::Double:
                rc = sqlite3_bind_double(m_insert, at, v.toDouble());
                break;
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(m_insert, at, v.toLongLong());
                break;
            default: {
                const QString text = v.toString();
                rc = sqlite3_bind_text16(m_insert, at, text.utf16(), int(text.size() * sizeof(char16_t)),
                                         SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            throw DataSetError(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_insert))));
    }
    if (sqlite3_step(m_insert) != SQLITE_DONE) {
        const QString error = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_insert)));
        sqlite3_reset(m_insert);
        throw DataSetError(error);
    }
    sqlite3_reset(m_insert);
    newRow();
}

qint64 TableWriter::rowCount()
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(m_table.name));
    return q.next() ? q.value(0).toLongLong() : 0;
}
