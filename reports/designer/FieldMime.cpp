/*
 * Carries a dragged field in two forms: its own MIME type, holding data set and field joined by a
 * newline in UTF-8, and plain text holding the expression that prints it, for targets that take
 * only text. fromMimeData reads back only the own format.
 */
#include "FieldMime.h"

#include <QMimeData>

const char* FieldMime::mimeType()
{
    return "application/x-sorvena-report-field";
}

QString FieldMime::expression() const
{
    QString name = field;
    // Quotes are doubled inside the quoted name, so a field a"b becomes "a""b".
    name.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QStringLiteral("[%1.\"%2\"]").arg(dataSet, name);
}

QMimeData* FieldMime::toMimeData() const
{
    auto* data = new QMimeData;
    data->setData(QLatin1String(mimeType()), (dataSet + QLatin1Char('\n') + field).toUtf8());
    data->setText(expression());
    return data;
}

bool FieldMime::fromMimeData(const QMimeData* data, FieldMime* field)
{
    if (!data || !data->hasFormat(QLatin1String(mimeType())))
        return false;
    const QString text = QString::fromUtf8(data->data(QLatin1String(mimeType())));
    const int cut = text.indexOf(QLatin1Char('\n'));
    // Rejects data with no newline (cut is -1), an empty data set (cut is 0) or an empty field
    // (newline last); a field name containing a newline stays whole, since the split is at the
    // first one.
    if (cut <= 0 || cut == text.size() - 1)
        return false;
    field->dataSet = text.left(cut);
    field->field = text.mid(cut + 1);
    return true;
}
