#pragma once

#include <QString>
#include <optional>

// The tag printed on our own bottle labels, "SRV:" and the card's ID: scanned into any search box it
// names exactly one card, whatever other card holds the same digits in its texts.
class CardTag
{
public:
    // The card's ID when text is a tag (blanks around it and the prefix's case do not matter).
    static std::optional<qint64> parse(const QString& text);
    static QString make(qint64 id) { return QStringLiteral("SRV:%1").arg(id); }
};
