/*
 * Holds one report value as a type tag plus storage. The factories set the tag and one field,
 * fromVariant maps Qt variant types onto them, and the to* methods convert any type on demand.
 * Truth values keep 1 or 0 in m_number, so toNumber, toBool and compare treat them like numbers.
 * compare is built on toNumber and toText, so their rules decide the ordering.
 */
#include "ReportValue.h"

#include <QLocale>
#include <cmath>

ReportValue ReportValue::number(double v)
{
    ReportValue r;
    r.m_type = Type::Number;
    r.m_number = v;
    return r;
}

ReportValue ReportValue::text(const QString& v)
{
    ReportValue r;
    r.m_type = Type::Text;
    r.m_text = v;
    return r;
}

ReportValue ReportValue::date(const QDateTime& v)
{
    // An invalid date and time becomes Null rather than a Date, so every Date value holds a valid
    // moment.
    if (!v.isValid())
        return ReportValue();
    ReportValue r;
    r.m_type = Type::Date;
    r.m_date = v;
    return r;
}

ReportValue ReportValue::boolean(bool v)
{
    ReportValue r;
    r.m_type = Type::Bool;
    r.m_number = v ? 1.0 : 0.0;
    return r;
}

ReportValue ReportValue::fromVariant(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return ReportValue();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return boolean(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return number(v.toDouble());
    case QMetaType::QDate:
        // A bare date becomes midnight local time, which toText then prints without a time.
        return date(v.toDate().startOfDay());
    case QMetaType::QDateTime:
        return date(v.toDateTime());
    default:
        return text(v.toString());
    }
}

double ReportValue::toNumber() const
{
    switch (m_type) {
    case Type::Number:
    case Type::Bool:
        return m_number;
    case Type::Text: {
        bool ok = false;
        // The C locale's form is tried first, then the system locale's. So "1.5" reads in any
        // locale, and "1,5" reads where the decimal sign is a comma. A text that neither reads
        // gives 0.
        const double d = m_text.trimmed().toDouble(&ok);
        if (ok)
            return d;
        const double l = QLocale().toDouble(m_text.trimmed(), &ok);
        return ok ? l : 0.0;
    }
    // For example, 1 January 1900 at noon gives 2.5.
    case Type::Date:
        // Days since 30 December 1899 with the time as a fraction, the customary day number of desktop
        // databases, so that date arithmetic gives days.
        return double(m_date.date().toJulianDay() - QDate(1899, 12, 30).toJulianDay()) +
               m_date.time().msecsSinceStartOfDay() / 86400000.0;
    case Type::Null:
        break;
    }
    return 0.0;
}

QString ReportValue::toText() const
{
    switch (m_type) {
    case Type::Text:
        return m_text;
    case Type::Number: {
        // Whole numbers below 1e15 in magnitude print without decimals, so 3.0 prints as "3". The
        // rest use up to 15 significant digits with the locale's decimal sign and no grouping.
        if (std::isfinite(m_number) && m_number == std::floor(m_number) && std::fabs(m_number) < 1e15)
            return QString::number(qint64(m_number));
        QLocale plain;
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        return plain.toString(m_number, 'g', 15);
    }
    case Type::Bool:
        return m_number != 0.0 ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Date: {
        QString f = QLocale().dateFormat(QLocale::ShortFormat);
        // A short format with a two-digit year is widened, so "dd.MM.yy" becomes "dd.MM.yyyy".
        if (!f.contains(QLatin1String("yyyy")))
            f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        // A value at exactly midnight prints as the date alone; any other time adds hours and
        // minutes.
        if (m_date.time() == QTime(0, 0))
            return QLocale().toString(m_date.date(), f);
        return QLocale().toString(m_date, f + QStringLiteral(" HH:mm"));
    }
    case Type::Null:
        break;
    }
    return QString();
}

bool ReportValue::toBool() const
{
    switch (m_type) {
    case Type::Bool:
    case Type::Number:
        return m_number != 0.0;
    case Type::Text:
        // Only the empty text, "false" in any case and "0" are false, so "no" and "0.0" are true.
        return !m_text.isEmpty() && m_text.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0 &&
               m_text != QLatin1String("0");
    case Type::Date:
        return true;
    case Type::Null:
        break;
    }
    return false;
}

int ReportValue::compare(const ReportValue& a, const ReportValue& b)
{
    // Two dates compare by moment. Mixes of numbers, truth values, dates and Null compare through
    // toNumber with Null as 0, so Null sorts after -1 and before 5. Two Nulls, or anything with a
    // text, compare as texts, case-sensitively: text "10" sorts before number 9.
    if (a.isDate() && b.isDate())
        return a.m_date < b.m_date ? -1 : (b.m_date < a.m_date ? 1 : 0);
    const bool numeric = (a.isNumber() || a.m_type == Type::Bool || a.isDate() || a.isNull()) &&
                         (b.isNumber() || b.m_type == Type::Bool || b.isDate() || b.isNull()) &&
                         !(a.isNull() && b.isNull());
    if (numeric) {
        const double x = a.toNumber(), y = b.toNumber();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const int c = QString::compare(a.toText(), b.toText());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
