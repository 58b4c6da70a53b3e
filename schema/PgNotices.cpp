#include "PgNotices.h"

#include "Database.h"
#include "ServerSchema.h"

#include <QSqlDriver>
#include <QSet>
#include <libpq-fe.h>

PgNotices::PgNotices(Database& db) : m_db(db)
{
    m_gather.setSingleShot(true);
    m_gather.setInterval(gatherMs);
    connect(&m_gather, &QTimer::timeout, this, &PgNotices::pass);
    QSqlDriver* driver = db.connection().driver();
    m_ownPid = PQbackendPID(db.serverHandle());
    connect(driver, &QSqlDriver::notification, this,
            [this](const QString& name, QSqlDriver::NotificationSource source, const QVariant& payload) {
                if (name == ServerSchema::channel() && source != QSqlDriver::SelfSource)
                    take(payload.toString(), true);
            });
    driver->subscribeToNotification(ServerSchema::channel());
}

void PgNotices::reattach()
{
    ++m_epoch;
    m_ownPid = PQbackendPID(m_db.serverHandle());
    m_db.connection().driver()->subscribeToNotification(ServerSchema::channel());
    Q_EMIT changed();
}

PgNotices::~PgNotices()
{
    if (m_db.isOpen())
        m_db.connection().driver()->unsubscribeFromNotification(ServerSchema::channel());
}

void PgNotices::take(const QString& payload, bool fromLoop)
{
    const QStringList parts = payload.split(QLatin1Char(' '));
    if (parts.size() < 3)
        return;
    const QString& table = parts[0];
    m_pending[table] += 1;
    Told& told = m_told[table];
    bool named = false;
    const qint64 id = parts[2].toLongLong(&named);
    told.rows << (named ? id : 0);
    // Only the latest notices are kept: a set that has not looked for that long compares all.
    if (told.rows.size() > 4 * namedRowsAtMost) {
        told.rows.remove(0, 2 * namedRowsAtMost);
        told.base += 2 * namedRowsAtMost;
    }
    if (!fromLoop)
        return; // asked by a set right now: it looks for itself
    // The first of a burst goes on at once; the others wait for the gathering to end.
    if (!m_gather.isActive()) {
        pass();
        m_gather.start();
    }
}

void PgNotices::pass()
{
    if (m_pending.isEmpty())
        return;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
        m_marks[it.key()] += it.value();
    m_pending.clear();
    Q_EMIT changed();
}

// Notices that came in while this connection ran a statement of its own wait in libpq, where the
// driver would meet them only at the next traffic on the connection.
void PgNotices::drain()
{
    PGconn* conn = m_db.serverHandle();
    if (PQconsumeInput(conn) == 0)
        return;
    while (PGnotify* n = PQnotifies(conn)) {
        if (QString::fromUtf8(n->relname) == ServerSchema::channel() && n->be_pid != m_ownPid)
            take(QString::fromUtf8(n->extra), false);
        PQfreemem(n);
    }
}

quint64 PgNotices::mark(const QString& table)
{
    drain();
    // Asked by a set (a check before a store, a window coming up): what has come counts now.
    if (!m_pending.isEmpty()) {
        for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
            m_marks[it.key()] += it.value();
        m_pending.clear();
    }
    return m_marks.value(table) + (m_epoch << 40);
}

bool PgNotices::rowsBetween(const QString& table, quint64 from, quint64 to, QVector<qint64>* ids) const
{
    constexpr quint64 counted = (quint64(1) << 40) - 1;
    if ((from >> 40) != m_epoch || (to >> 40) != m_epoch)
        return false;
    from &= counted;
    to &= counted;
    if (to < from || to - from > quint64(namedRowsAtMost))
        return false;
    const auto it = m_told.constFind(table);
    if (to == from)
        return true;
    if (it == m_told.constEnd() || from < it->base || to > it->base + quint64(it->rows.size()))
        return false;
    QSet<qint64> seen;
    for (quint64 n = from; n < to; ++n) {
        const qint64 id = it->rows[qsizetype(n - it->base)];
        if (id == 0)
            return false;
        if (!seen.contains(id)) {
            seen.insert(id);
            ids->append(id);
        }
    }
    return true;
}
