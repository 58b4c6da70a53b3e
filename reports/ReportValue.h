#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// A value of a report expression: nothing, a number, a text, a date and time, or a truth value.
class ReportValue
{
public:
    enum class Type { Null, Number, Text, Date, Bool };

    ReportValue() = default;
    static ReportValue number(double v);
    static ReportValue text(const QString& v);
    static ReportValue date(const QDateTime& v);
    static ReportValue boolean(bool v);
    // Numbers, texts, dates (also ISO texts from a data set stay texts: the set knows its own types).
    static ReportValue fromVariant(const QVariant& v);

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }
    bool isNumber() const { return m_type == Type::Number; }
    bool isText() const { return m_type == Type::Text; }
    bool isDate() const { return m_type == Type::Date; }

    double toNumber() const;
    QString toText() const; // plain form, no display format
    bool toBool() const;
    QDateTime toDate() const { return m_date; }

    // How the data set shows a field's value; empty for computed values.
    const QString& display() const { return m_display; }
    bool hasDisplay() const { return m_hasDisplay; }
    void setDisplay(const QString& d)
    {
        m_display = d;
        m_hasDisplay = true;
    }

    // -1, 0, 1; numbers numerically, dates by time, otherwise as texts.
    static int compare(const ReportValue& a, const ReportValue& b);

private:
    Type m_type = Type::Null;
    double m_number = 0.0;
    QString m_text;
    QDateTime m_date;
    QString m_display;
    bool m_hasDisplay = false;
};
