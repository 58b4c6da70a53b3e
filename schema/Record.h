#pragma once

#include "FieldList.h"

#include <QByteArray>
#include <QDateTime>
#include <QVariant>
#include <QVector>
#include <memory>

// One row of a data set. Values are kept as the database gives them (dates as ISO text); the
// typed readers turn an empty value into empty text, zero, false or an invalid date.
class Record
{
public:
    Record() = default;
    explicit Record(std::shared_ptr<const FieldList> fields);

    const FieldList& fields() const { return *m_fields; }
    bool isEmpty() const { return !m_fields; }

    QVariant value(int i) const { return m_values.value(i); }
    QVariant value(const QString& name) const { return m_values.value(m_fields->require(name)); }
    void setValue(int i, const QVariant& v);
    void setValue(const QString& name, const QVariant& v) { setValue(m_fields->require(name), v); }
    // Takes a value as the database delivered it, without conversion.
    void setRaw(int i, const QVariant& v) { m_values[i] = v; }

    bool isNull(const QString& name) const;
    QString asString(const QString& name) const;
    double asFloat(const QString& name) const;
    qint64 asInteger(const QString& name) const;
    bool asBool(const QString& name) const;
    QDateTime asDateTime(const QString& name) const;

    // The row's database key (rowid); 0 for a row not stored yet.
    qint64 rowId() const { return m_rowId; }
    void setRowId(qint64 id) { m_rowId = id; }

    // Scratch space that a data set's calculation rule may fill, e.g. a prepared search key.
    const QByteArray& prepared() const { return m_prepared; }
    void setPrepared(const QByteArray& p) { m_prepared = p; }

    bool sameStoredValues(const Record& other) const;

    // "YYYY-MM-DDTHH:MM:SS" <-> QDateTime, local time; empty or malformed text gives an invalid date.
    // Where local time has no such wall-clock time (a summer-time gap), the date comes back in UTC
    // with the same date() and time().
    static QDateTime parseDateTime(const QString& iso);
    // Date and time of a stored "YYYY-MM-DDTHH:MM:SS" (or "YYYY-MM-DD", or a blank for the T, or no
    // seconds), without any time zone; false when malformed.
    static bool splitDateTime(const QString& iso, QDate* day, QTime* time);
    // A date given as a date, a date and time, or their text, in the stored form; false when the value
    // cannot be a date.
    static bool storedDateText(const QVariant& value, QString* out);
    static QString formatDateTime(const QDateTime& dt);
    static QString formatDayTime(const QDate& day, const QTime& time);

private:
    std::shared_ptr<const FieldList> m_fields;
    QVector<QVariant> m_values;
    QByteArray m_prepared;
    qint64 m_rowId = 0;
};
