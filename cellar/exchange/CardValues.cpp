#include "CardValues.h"

#include "Record.h"

#include <QRegularExpression>
#include <cmath>

QString CardValues::toText(const FieldDef& field, const QVariant& stored)
{
    if (stored.isNull())
        return {};
    switch (field.kind) {
    case FieldKind::DateTime: {
        // Split as written, without the time zone rules: a stored day is a wall-clock value.
        QDate day;
        QTime time;
        if (!Record::splitDateTime(stored.toString(), &day, &time))
            return stored.toString();
        return time == QTime(0, 0) ? day.toString(Qt::ISODate)
                                   : day.toString(Qt::ISODate) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
    }
    case FieldKind::YesNo:
        return stored.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case FieldKind::Float:
        return QString::number(stored.toDouble(), 'g', 15);
    default:
        return stored.toString();
    }
}

bool CardValues::parseNumber(const QString& text, double& value)
{
    bool plain = false;
    value = text.toDouble(&plain);
    if (plain && std::isfinite(value))
        return true;
    QString t = text.trimmed();
    t.remove(QChar(0x00A0)).remove(QLatin1Char(' '));
    bool ok = false;
    value = t.toDouble(&ok);
    if (ok && std::isfinite(value))
        return true;
    // A decimal comma, as European spreadsheets write it, with no point beside it.
    if (!t.contains(QLatin1Char('.')) && t.count(QLatin1Char(',')) == 1) {
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        value = t.toDouble(&ok);
        return ok && std::isfinite(value);
    }
    return false;
}

QDateTime CardValues::parseDate(const QString& text)
{
    const QString t = text.trimmed();
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2}))?)?$"));
    static const QRegularExpression dayFirst(QStringLiteral("^(\\d{1,2})[./](\\d{1,2})[./](\\d{4})$"));
    QRegularExpressionMatch m = iso.match(t);
    if (m.hasMatch()) {
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        const QTime time = m.captured(4).isEmpty()
                               ? QTime(0, 0)
                               : QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        return d.isValid() && time.isValid() ? QDateTime(d, time, Qt::UTC) : QDateTime();
    }
    m = dayFirst.match(t);
    if (m.hasMatch()) {
        const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        return d.isValid() ? QDateTime(d, QTime(0, 0), Qt::UTC) : QDateTime();
    }
    return {};
}

bool CardValues::fromText(const FieldDef& field, const QString& text, QVariant& value, QString& problemKey)
{
    value = QVariant();
    if (field.kind != FieldKind::Text && text.trimmed().isEmpty())
        return true;
    switch (field.kind) {
    case FieldKind::Text:
        if (text.isEmpty())
            return true;
        if (text.size() > field.length) {
            problemKey = QStringLiteral("[CSV_CELLA_LUNGA]");
            return false;
        }
        value = text;
        return true;
    case FieldKind::Float: {
        double d = 0;
        if (!parseNumber(text, d)) {
            problemKey = QStringLiteral("[CSV_CELLA_NUMERO]");
            return false;
        }
        value = d;
        return true;
    }
    case FieldKind::DateTime: {
        const QDateTime dt = parseDate(text);
        if (!dt.isValid()) {
            problemKey = QStringLiteral("[CSV_CELLA_DATA]");
            return false;
        }
        value = Record::formatDayTime(dt.date(), dt.time());
        return true;
    }
    case FieldKind::YesNo: {
        const QString t = text.trimmed().toLower();
        static const QStringList yes = {QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("true"),
                                        QStringLiteral("yes"), QStringLiteral("y"), QStringLiteral("si"),
                                        QStringLiteral("sì"), QStringLiteral("ja"), QStringLiteral("oui"),
                                        QStringLiteral("vero"), QStringLiteral("wahr"), QStringLiteral("vrai")};
        static const QStringList no = {QStringLiteral("0"), QStringLiteral("false"), QStringLiteral("no"),
                                       QStringLiteral("n"), QStringLiteral("nein"), QStringLiteral("non"),
                                       QStringLiteral("falso"), QStringLiteral("falsch"), QStringLiteral("faux")};
        if (yes.contains(t))
            value = 1;
        else if (no.contains(t))
            value = 0;
        else {
            problemKey = QStringLiteral("[CSV_CELLA_SINO]");
            return false;
        }
        return true;
    }
    default:
        value = text;
        return true;
    }
}

bool CardValues::same(const FieldDef& field, const QVariant& a, const QVariant& b)
{
    switch (field.kind) {
    case FieldKind::Text:
        return a.toString() == b.toString();
    case FieldKind::Float: {
        // An empty number counts as zero, as the cellar shows and computes it.
        const double x = a.toDouble(), y = b.toDouble();
        return x == y || std::fabs(x - y) <= 1e-12 * std::fmax(std::fabs(x), std::fabs(y));
    }
    case FieldKind::YesNo:
        return a.toInt() == b.toInt();
    default:
        return a.isNull() ? b.isNull() || b.toString().isEmpty() : a.toString() == b.toString();
    }
}
