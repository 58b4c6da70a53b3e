#include "Record.h"

#include "DataSetError.h"

Record::Record(std::shared_ptr<const FieldList> fields) : m_fields(std::move(fields))
{
    m_values.resize(m_fields->count());
    for (int i = 0; i < m_fields->count(); ++i)
        if (m_fields->at(i).kind == FieldKind::YesNo)
            m_values[i] = 0;
}

void Record::setValue(int i, const QVariant& v)
{
    const FieldDef& f = m_fields->at(i);
    if (v.isNull() || !v.isValid()) {
        m_values[i] = f.kind == FieldKind::YesNo ? QVariant(0) : QVariant();
        return;
    }
    switch (f.kind) {
    case FieldKind::DateTime:
        if (v.metaType().id() == QMetaType::QDateTime)
            m_values[i] = v.toDateTime().isValid() ? QVariant(formatDateTime(v.toDateTime())) : QVariant();
        else if (v.metaType().id() == QMetaType::QDate)
            // A day alone is stored at midnight; no detour through the time zone rules.
            m_values[i] = v.toDate().isValid() ? QVariant(v.toDate().toString(Qt::ISODate) + QStringLiteral("T00:00:00"))
                                               : QVariant();
        else if (v.toString().isEmpty())
            m_values[i] = QVariant();
        else {
            const QDateTime dt = parseDateTime(v.toString());
            if (!dt.isValid())
                throw DataSetError(QStringLiteral("'%1' is not a valid date for field '%2'").arg(v.toString(), f.name));
            m_values[i] = formatDateTime(dt);
        }
        break;
    case FieldKind::YesNo:
        m_values[i] = v.toBool() ? 1 : 0;
        break;
    case FieldKind::Float: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            throw DataSetError(QStringLiteral("'%1' is not a valid number for field '%2'").arg(v.toString(), f.name));
        m_values[i] = d;
        break;
    }
    case FieldKind::SmallInt:
    case FieldKind::AutoInc:
    case FieldKind::Integer: {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (!ok)
            throw DataSetError(QStringLiteral("'%1' is not a valid integer for field '%2'").arg(v.toString(), f.name));
        m_values[i] = n;
        break;
    }
    case FieldKind::Text:
        m_values[i] = v.toString();
        break;
    }
}

bool Record::isNull(const QString& name) const
{
    return value(name).isNull();
}

QString Record::asString(const QString& name) const
{
    return value(name).toString();
}

double Record::asFloat(const QString& name) const
{
    return value(name).toDouble();
}

qint64 Record::asInteger(const QString& name) const
{
    return value(name).toLongLong();
}

bool Record::asBool(const QString& name) const
{
    return value(name).toBool();
}

QDateTime Record::asDateTime(const QString& name) const
{
    return parseDateTime(value(name).toString());
}

bool Record::sameStoredValues(const Record& other) const
{
    const int n = m_fields ? m_fields->storedCount() : 0;
    for (int i = 0; i < n; ++i)
        if (m_values.value(i) != other.m_values.value(i))
            return false;
    return true;
}

QDateTime Record::parseDateTime(const QString& iso)
{
    if (iso.size() != 19)
        return {};
    return QDateTime::fromString(iso, Qt::ISODate);
}

QString Record::formatDateTime(const QDateTime& dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}
