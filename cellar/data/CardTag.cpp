#include "CardTag.h"

std::optional<qint64> CardTag::parse(const QString& text)
{
    const QString t = text.trimmed();
    if (!t.startsWith(QLatin1String("SRV:"), Qt::CaseInsensitive))
        return std::nullopt;
    const QStringView digits = QStringView(t).mid(4);
    // Digits only: no sign, no blanks, nothing a number reader would forgive.
    if (digits.isEmpty() || digits.size() > 18)
        return std::nullopt;
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const qint64 id = digits.toLongLong();
    if (id <= 0)
        return std::nullopt;
    return id;
}
