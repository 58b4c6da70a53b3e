#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

// A count file, as a handheld scanner or a spreadsheet writes it: a card's code (or bottle tag
// "SRV:<ID>") and a count per line, separated by a comma, semicolon or tab; a first line whose count is
// no number is a header. Every code must name exactly one card and appear once: the problems are
// listed, and a file that has any is not used.
class CountFile
{
public:
    struct Entry
    {
        qint64 cardId = 0;
        QString code;
        double count = 0;
    };
    struct Result
    {
        QVector<Entry> entries;
        QStringList unknown;    // codes no card (or several cards) has
        QStringList duplicates; // codes, or cards, given more than once
        QStringList badLines;   // "line N: text"
        bool usable() const { return unknown.isEmpty() && duplicates.isEmpty() && badLines.isEmpty(); }
    };

    // cardsOf gives the IDs of the cards a code or tag names (none, one or several).
    static Result read(const QByteArray& bytes,
                       const std::function<QVector<qint64>(const QString& code)>& cardsOf);
};
