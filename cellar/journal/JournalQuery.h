#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>

class Database;

// The journal as the journal window shows it: newest first, filtered by card, days, cause and
// reason, with each row's side data. A bounded read: a journal of millions of rows shows its newest
// rows that pass the filter at once, and the filter narrows it to older ones.
class JournalQuery
{
public:
    struct Filter
    {
        QString code;      // the card's code (empty: every card, unless cardId is set)
        qint64 cardId = 0; // a card without a code: the rows recorded against it
        QDate from, to;    // inclusive; invalid = open
        QString cause;     // "C", "S" or empty for both
        QString reason;    // a reason's key, or empty for any
    };
    struct Row
    {
        qint64 id = 0;
        QDate day;
        QString cause, code, description, vintage;
        double quantity = 0, purchase = 0, sale = 0;
        QString reason, note;
        qint64 reverses = 0;   // the row this one undoes
        qint64 reversedBy = 0; // the row that undoes this one
    };

    // Rows held at most; the window says when there are more.
    static constexpr int kLimit = 1000;

    // Reads at most limit rows; `more` tells whether further rows pass the filter.
    static QVector<Row> read(Database& db, const Filter& filter, int limit = kLimit, bool* more = nullptr);
};
