#include "PgNotices.h"

#include "Database.h"
#include "ServerSchema.h"

#include <QSqlDriver>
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
    m_rows[table].insert(parts[2].toLongLong());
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

QSet<qint64> PgNotices::takeRows(const QString& table)
{
    return m_rows.take(table);
}
