#pragma once

#include <QString>

// A bottle tag "SRV:<ID>" names a card by its ID rather than its code.
namespace BottleTag {
// The card ID a tag names, 0 when the text is no tag.
inline qint64 cardId(const QString& text)
{
    const QString t = text.trimmed();
    if (!t.startsWith(QLatin1String("SRV:"), Qt::CaseInsensitive))
        return 0;
    bool ok = false;
    const qint64 id = t.mid(4).toLongLong(&ok);
    return ok && id > 0 ? id : 0;
}
} // namespace BottleTag
