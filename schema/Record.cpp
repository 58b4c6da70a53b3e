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
            m_values[i] =
                v.toDate().isValid() ? QVariant(formatDayTime(v.toDate(), QTime(0, 0))) : QVariant();
        else if (v.toString().isEmpty())
            m_values[i] = QVariant();
        else {
            const QDateTime dt = parseDateTime(v.toString());
            if (!dt.isValid())
                throw DataSetError(
                    QStringLiteral("'%1' is not a valid date for field '%2'").arg(v.toString(), f.name));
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
            throw DataSetError(
                QStringLiteral("'%1' is not a valid number for field '%2'").arg(v.toString(), f.name));
        m_values[i] = d;
        break;
    }
    case FieldKind::SmallInt:
    case FieldKind::AutoInc:
    case FieldKind::Integer: {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (!ok)
            throw DataSetError(
                QStringLiteral("'%1' is not a valid integer for field '%2'").arg(v.toString(), f.name));
        m_values[i] = n;
        break;
    }
    case FieldKind::Text: {
        // An empty text is stored as a missing one, whoever writes it, so sorts and searches see one
        // kind of empty.
        const QString t = v.toString();
        m_values[i] = t.isEmpty() ? QVariant() : QVariant(t);
        break;
    }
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

// The one reading of a stored date in the programs: "YYYY-MM-DD", then optionally 'T' or a blank and
// "HH:MM" or "HH:MM:SS". Written by hand, as it runs for every card read.
bool Record::splitDateTime(const QString& iso, QDate* day, QTime* time)
{
    const int n = int(iso.size());
    if (n != 10 && n != 16 && n != 19)
        return false;
    if (iso[4] != QLatin1Char('-') || iso[7] != QLatin1Char('-'))
        return false;
    if (n > 10 && ((iso[10] != QLatin1Char('T') && iso[10] != QLatin1Char(' ')) || iso[13] != QLatin1Char(':') ||
                   (n == 19 && iso[16] != QLatin1Char(':'))))
        return false;
    auto num = [&iso](int from, int len) {
        int v = 0;
        for (int i = from; i < from + len; ++i) {
            const int d = iso[i].unicode() - '0';
            if (d < 0 || d > 9)
                return -1;
            v = v * 10 + d;
        }
        return v;
    };
    *day = QDate(num(0, 4), num(5, 2), num(8, 2));
    *time = n > 10 ? QTime(num(11, 2), num(14, 2), n == 19 ? num(17, 2) : 0) : QTime(0, 0);
    return day->isValid() && time->isValid();
}

bool Record::storedDateText(const QVariant& value, QString* out)
{
    const int type = value.metaType().id();
    QDate day;
    QTime time(0, 0);
    if (type == QMetaType::QDate) {
        day = value.toDate();
    } else if (type == QMetaType::QDateTime) {
        day = value.toDateTime().date();
        time = value.toDateTime().time();
    } else if (type != QMetaType::QString || !splitDateTime(value.toString().trimmed(), &day, &time)) {
        return false;
    }
    if (!day.isValid() || !time.isValid() || day.year() < 1 || day.year() > 9999)
        return false;
    *out = formatDayTime(day, time);
    return true;
}

QDateTime Record::parseDateTime(const QString& iso)
{
    QDate day;
    QTime time;
    if (!splitDateTime(iso, &day, &time))
        return {};
    // A stored day is a wall-clock value. Where the zone skips that hour (summer time starting at
    // midnight) local time cannot hold it; the same wall clock is then given in UTC, so that date()
    // and time() still read what is stored.
    QDateTime local(day, time);
    if (local.isValid() && local.date() == day && local.time() == time)
        return local;
    return QDateTime(day, time, Qt::UTC);
}

QString Record::formatDateTime(const QDateTime& dt)
{
    return formatDayTime(dt.date(), dt.time());
}

QString Record::formatDayTime(const QDate& d, const QTime& t)
{
    // Written by hand: the importer stores a million of these, and the general formatter is slow.
    const int year = d.year();
    if (year < 1 || year > 9999)
        throw DataSetError(
            QStringLiteral("The date %1 is outside the years 1 to 9999").arg(d.toString(Qt::ISODate)));
    char buf[20];
    auto put = [&buf](int at, int value, int digits) {
        for (int k = digits - 1; k >= 0; --k) {
            buf[at + k] = char('0' + value % 10);
            value /= 10;
        }
    };
    put(0, year, 4);
    buf[4] = '-';
    put(5, d.month(), 2);
    buf[7] = '-';
    put(8, d.day(), 2);
    buf[10] = 'T';
    put(11, t.hour(), 2);
    buf[13] = ':';
    put(14, t.minute(), 2);
    buf[16] = ':';
    put(17, t.second(), 2);
    return QString::fromLatin1(buf, 19);
}
