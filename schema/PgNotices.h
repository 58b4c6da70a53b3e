#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

class Database;

// What the other workstations changed, as the server's triggers tell it: a notice names the table,
// the operation and the row (a whole statement for the journal). Notices are gathered, so that a
// burst of them (an import, a clean-up) is read once: the first one is passed on at once, the rest
// of those that come within about 100 ms after it together.
class PgNotices : public QObject
{
    Q_OBJECT
public:
    explicit PgNotices(Database& db);
    ~PgNotices() override;

    // Changes whenever another connection committed a change to table; cheap to ask.
    quint64 mark(const QString& table);
    // The rows of table the notices between two of its marks named, each once; false when they
    // cannot be named (a notice for a whole statement, the connection made again, too many rows, or
    // notices long forgotten): then the table is to be compared whole.
    bool rowsBetween(const QString& table, quint64 from, quint64 to, QVector<qint64>* ids) const;

    // Beyond this many rows, comparing the table whole costs less than asking for each.
    static constexpr int namedRowsAtMost = 1000;

    static constexpr int gatherMs = 100;

    // The connection was made again: what was told meanwhile is lost, so every mark moves.
    void reattach();

Q_SIGNALS:
    // Some tables changed: the sets over them may look (see mark).
    void changed();

private:
    void take(const QString& payload, bool fromLoop);
    void pass();
    void drain();

    Database& m_db;
    QHash<QString, quint64> m_marks;
    QHash<QString, quint64> m_pending;
    // Per table, the row each notice named (0: a whole statement), in the order they came; the
    // first one held is notice number base + 1.
    struct Told
    {
        quint64 base = 0;
        QVector<qint64> rows;
    };
    QHash<QString, Told> m_told;
    QTimer m_gather;
    int m_ownPid = 0;
    quint64 m_epoch = 0; // raised at every reattaching
};
