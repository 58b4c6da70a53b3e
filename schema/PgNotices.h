#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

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
    // Rows named since the last taking (0 stands for "some rows": read the table again).
    QSet<qint64> takeRows(const QString& table);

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
    QHash<QString, QSet<qint64>> m_rows;
    QTimer m_gather;
    int m_ownPid = 0;
    quint64 m_epoch = 0; // raised at every reattaching
};
