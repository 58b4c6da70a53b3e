#include "Database.h"

#include "PgNotices.h"
#include "RoutedRowSource.h"
#include "ServerConnection.h"
#include "ServerSchema.h"

#include "DataSetError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlDriver>
#include <QSysInfo>
#include <QUuid>
#include <QVector>
#include <memory>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString markerEntry()
{
    return QString::number(QCoreApplication::applicationPid()) + QLatin1Char(' ')
        + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

bool processAlive(qint64 pid)
{
    if (pid <= 0)
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}
} // namespace

Database::Database() : m_connectionName(QStringLiteral("sorvena-") + QUuid::createUuid().toString()) {}

Database::~Database()
{
    close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QString Database::markerPathFor(const QString& databasePath)
{
    QFileInfo info(databasePath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".ldb"));
}

QString Database::describe() const
{
    if (!isServer())
        return QDir::toNativeSeparators(QFileInfo(m_fileName).absoluteFilePath());
    QString error;
    const ServerConnection c = ServerConnection::parse(m_server, &error);
    if (c.isNull())
        return QStringLiteral("?");
    return QStringLiteral("%1 (%2)").arg(c.database(), c.server());
}

void Database::openServer()
{
    QString error;
    const ServerConnection c = ServerConnection::parse(m_server, &error);
    if (c.isNull())
        throw DataSetError(QStringLiteral("The server connection cannot be read: %1.").arg(error));
    if (!m_db.isValid())
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
    if (!m_db.isValid())
        throw DataSetError(
            QStringLiteral("Qt's PostgreSQL driver is not installed (package libqt6sql6-psql)."));
    // Other workstations list who is connected by this name.
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    c.applyTo(m_db, (QSysInfo::machineHostName() + QLatin1Char(' ') + program).left(63));
    bool opened = m_db.open();
    if (!opened && askPassword) {
        const QString text = m_db.lastError().text();
        if (text.contains(QLatin1String("no password supplied")) ||
            text.contains(QLatin1String("password authentication failed"))) {
            const QString password = askPassword(c.server(), c.database());
            if (!password.isEmpty()) {
                m_db.setPassword(password);
                opened = m_db.open();
            }
        }
    }
    if (!opened) {
        const QString text = m_db.lastError().text().trimmed();
        m_db.setPassword(QString());
        throw DataSetError(QStringLiteral("The database %1 on the server %2 cannot be opened: %3")
                               .arg(c.database(), c.server(), text));
    }
    try {
        // Texts travel as UTF-8 whatever the server's default.
        exec(QStringLiteral("SET client_encoding TO 'UTF8'"));
        if (m_expectCellar && !ServerSchema::present(*this))
            throw DataSetError(QStringLiteral("The database %1 on the server %2 holds no cellar.")
                                   .arg(c.database(), c.server()));
    } catch (const DataSetError&) {
        m_db.close();
        throw;
    }
    m_notices = std::make_unique<PgNotices>(*this);
    m_serverOpened = true;
}

void Database::open()
{
    if (isOpen())
        return;
    if (isServer()) {
        openServer();
        return;
    }
    if (m_fileName.isEmpty())
        throw DataSetError(QStringLiteral("No database file has been named."));
    const QFileInfo file(m_fileName);
    // A folder, pipe or device is not opened: a pipe would block for good.
    if (file.exists() && !file.isFile())
        throw DataSetError(QStringLiteral("'%1' is not a regular file (it is a folder, a pipe or a device).")
                               .arg(QDir::toNativeSeparators(file.absoluteFilePath())));
    if (!file.isFile())
        throw DataSetError(QStringLiteral("Could not find file '%1'.").arg(QDir::toNativeSeparators(
            QFileInfo(m_fileName).absoluteFilePath())));
    if (!m_db.isValid())
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(m_fileName);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!m_db.open())
        throw DataSetError(m_db.lastError().text());
    try {
        // The cellar stays one file: rollback journal, every commit on disk before it returns.
        exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        exec(QStringLiteral("PRAGMA synchronous=FULL"));
        // A file that is not a database at all is refused here rather than at the first table.
        exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const DataSetError&) {
        m_db.close();
        throw;
    }
    enterMarker();
}

void Database::close()
{
    m_serverOpened = false;
    m_inTransaction = false;
    m_notices.reset();
    if (m_db.isValid() && m_db.isOpen())
        m_db.close();
    leaveMarker();
}

bool Database::isOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

// A set may be made before the database is pointed at its cellar: its storage follows the engine.
std::unique_ptr<RowSource> Database::rowSource(const TableDef& table)
{
    return std::make_unique<RoutedRowSource>(*this, table);
}

std::unique_ptr<RowSource> Database::querySource(const QString& statement)
{
    return std::make_unique<RoutedRowSource>(*this, statement);
}

QSqlQuery Database::exec(const QString& sql, const QVariantList& values)
{
    try {
        return execOnce(sql, values);
    } catch (const DataSetError& e) {
        if (!connectionLost())
            throw;
        // A read that met a connection the server ended meanwhile is made once more on a new one.
        if (!m_inTransaction && sql.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive))
            return execOnce(sql, values);
        throw DataSetError(QStringLiteral("The connection to the database %1 was lost: %2 Nothing of this "
                                          "change was stored. Do it again once the server answers.")
                               .arg(describe(), e.message().trimmed()));
    }
}

QSqlQuery Database::execOnce(const QString& sql, const QVariantList& values)
{
    reviveServer();
    if (!isOpen())
        throw DataSetError(QStringLiteral("The database is not open."));
    QSqlQuery q(m_db);
    // On a server, a forward-only result would hold the connection until read to its end, and the
    // data sets' own reading shares that connection: the server's results come whole.
    q.setForwardOnly(!isServer());
    // The server prepares only what has values: a schema change cannot be prepared.
    if (isServer() && values.isEmpty()) {
        if (!q.exec(sql))
            throw DataSetError(q.lastError().text());
        return q;
    }
    if (!q.prepare(sql))
        throw DataSetError(q.lastError().text());
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw DataSetError(q.lastError().text());
    return q;
}

bool Database::connectionLost()
{
    if (!isServer() || !m_serverOpened)
        return false;
    // The driver counts a connection the server dropped as closed; one that failed under the data
    // sets' own statements only libpq knows of.
    if (!m_db.isOpen())
        return true;
    const QVariant h = m_db.driver()->handle();
    const bool named = qstrcmp(h.typeName(), "PGconn*") == 0 || qstrcmp(h.typeName(), "pg_conn*") == 0;
    PGconn* conn = named ? *static_cast<PGconn* const*>(h.constData()) : nullptr;
    return !conn || PQstatus(conn) == CONNECTION_BAD;
}

void Database::reviveServer()
{
    if (!connectionLost())
        return;
    if (m_inTransaction)
        throw DataSetError(QStringLiteral("The connection to the database %1 was lost during the transaction: "
                                          "nothing of it was stored. Do it again once the server answers.")
                               .arg(describe()));
    m_db.close();
    if (!m_db.open())
        throw DataSetError(QStringLiteral("The database %1 does not answer: %2 Nothing was stored. Check that "
                                          "the server is running and this computer reaches it, then try again.")
                               .arg(describe(), m_db.lastError().text().trimmed()));
    if (m_notices)
        m_notices->reattach();
}

pg_conn* Database::serverHandle()
{
    reviveServer();
    if (!isOpen() || !isServer())
        throw DataSetError(QStringLiteral("The database is not open."));
    const QVariant h = m_db.driver()->handle();
    // Qt 6 names the type after the structure behind libpq's typedef.
    const bool named = qstrcmp(h.typeName(), "PGconn*") == 0 || qstrcmp(h.typeName(), "pg_conn*") == 0;
    if (!h.isValid() || !named || !*static_cast<PGconn* const*>(h.constData()))
        throw DataSetError(QStringLiteral("The database driver gives no server handle."));
    return *static_cast<PGconn* const*>(h.constData());
}

sqlite3* Database::engine()
{
    if (!isOpen())
        throw DataSetError(QStringLiteral("The database is not open."));
    if (isServer())
        throw DataSetError(QStringLiteral("This step works on a cellar file only, not on a server."));
    const QVariant h = m_db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0 || !*static_cast<sqlite3* const*>(h.constData()))
        throw DataSetError(QStringLiteral("The database driver gives no engine handle."));
    return *static_cast<sqlite3* const*>(h.constData());
}

void Database::forEachRow(const QString& sql, const std::function<void(const QVariant*, int)>& onRow)
{
    if (!isOpen())
        throw DataSetError(QStringLiteral("The database is not open."));
    if (isServer()) {
        QSqlQuery q = exec(sql);
        const int n = q.record().count();
        QVector<QVariant> values(n);
        while (q.next()) {
            for (int i = 0; i < n; ++i) {
                const QVariant v = q.value(i);
                // As the file engine gives them: integers, doubles and texts.
                switch (v.typeId()) {
                case QMetaType::Int:
                case QMetaType::LongLong:
                case QMetaType::Short:
                case QMetaType::UInt:
                case QMetaType::ULongLong:
                    values[i] = v.isNull() ? QVariant() : QVariant(v.toLongLong());
                    break;
                case QMetaType::Bool:
                    values[i] = v.isNull() ? QVariant() : QVariant(qlonglong(v.toBool()));
                    break;
                default:
                    values[i] = v;
                }
            }
            onRow(values.constData(), n);
        }
        return;
    }
    // Straight through the engine Qt's driver itself uses: the driver's own row cache costs more than
    // the reading when a table of many thousand cards is loaded.
    sqlite3* handle = engine();
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &raw, nullptr) != SQLITE_OK)
        throw DataSetError(QString::fromUtf8(sqlite3_errmsg(handle)));
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    const int n = sqlite3_column_count(raw);
    QVector<QVariant> values(n);
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(raw, i)) {
            case SQLITE_NULL:
                values[i] = QVariant();
                break;
            case SQLITE_INTEGER:
                values[i] = qlonglong(sqlite3_column_int64(raw, i));
                break;
            case SQLITE_FLOAT:
                values[i] = sqlite3_column_double(raw, i);
                break;
            default:
                values[i] = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, i)),
                                              sqlite3_column_bytes(raw, i));
                break;
            }
        }
        onRow(values.constData(), n);
    }
    if (rc != SQLITE_DONE)
        throw DataSetError(QString::fromUtf8(sqlite3_errmsg(handle)));
}

QStringList Database::otherWorkstations()
{
    if (!isOpen() || !isServer())
        return {};
    QSqlQuery q =
        exec(QStringLiteral("SELECT application_name, count(*) FROM pg_stat_activity WHERE datname = "
                            "current_database() AND pid <> pg_backend_pid() AND application_name <> '' "
                            "GROUP BY application_name ORDER BY application_name"));
    QStringList out;
    while (q.next())
        out << (q.value(1).toInt() > 1
                    ? QStringLiteral("%1 (%2)").arg(q.value(0).toString()).arg(q.value(1).toInt())
                    : q.value(0).toString());
    return out;
}

void Database::holdJob(Job job, int waitMs)
{
    if (!isServer())
        return;
    const int kJobs = 0x5356; // the program's own space of advisory locks
    exec(QStringLiteral("SET LOCAL lock_timeout = %1").arg(std::max(waitMs, 1)));
    try {
        exec(QStringLiteral("SELECT pg_advisory_xact_lock(?, ?)"), {kJobs, int(job)});
    } catch (const DataSetError&) {
        // The lock waited in vain and the transaction is spoilt: the caller's rollback ends it.
        QString holder;
        QSqlDatabase look = QSqlDatabase::cloneDatabase(m_db, m_connectionName + QStringLiteral("-look"));
        if (look.open()) {
            QSqlQuery q(look);
            q.prepare(
                QStringLiteral("SELECT a.application_name FROM pg_locks l JOIN pg_stat_activity a ON a.pid = "
                               "l.pid WHERE l.locktype = 'advisory' AND l.granted AND l.classid = ? AND "
                               "l.objid = ? AND l.objsubid = 2"));
            q.addBindValue(kJobs);
            q.addBindValue(int(job));
            if (q.exec() && q.next())
                holder = q.value(0).toString();
            look.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName + QStringLiteral("-look"));
        throw DataSetError(
            QStringLiteral("Another workstation (%1) is doing the same job on the server database "
                           "%2 right now: nothing was changed. Try again when it is done.")
                .arg(holder.isEmpty() ? QStringLiteral("?") : holder, describe()));
    }
}

void Database::beginWriting()
{
    // A file's writers queue for its lock; a server's transactions meet row by row.
    exec(isServer() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    m_inTransaction = true;
}

void Database::transaction()
{
    reviveServer();
    bool begun = m_db.transaction();
    // A connection that went while the program waited shows only now; a transaction not begun lost
    // nothing, and begins on a connection made again.
    if (!begun && connectionLost()) {
        reviveServer();
        begun = m_db.transaction();
    }
    if (!begun)
        throw DataSetError(m_db.lastError().text());
    m_inTransaction = true;
}

void Database::setTransactionWatch(const void* owner, std::function<void(bool)> watch)
{
    m_watches.erase(std::remove_if(m_watches.begin(), m_watches.end(),
                                   [owner](const auto& w) { return w.first == owner; }),
                    m_watches.end());
    if (watch)
        m_watches.emplace_back(owner, std::move(watch));
}

void Database::commit()
{
    for (const auto& w : std::vector(m_watches))
        w.second(true);
    // A commit that fails leaves the transaction to the caller's rollback.
    if (!m_db.commit())
        throw DataSetError(m_db.lastError().text());
    m_inTransaction = false;
}

void Database::rollback()
{
    for (const auto& w : std::vector(m_watches))
        w.second(false);
    m_inTransaction = false;
    m_db.rollback();
}

bool Database::heldElsewhere()
{
    if (!isOpen() || isServer())
        return false;
    QSqlQuery q(m_db);
    // With no waiting, an exclusive lock is refused exactly when another connection holds any lock.
    q.exec(QStringLiteral("PRAGMA busy_timeout=0"));
    const bool busy = !q.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    if (!busy)
        q.exec(QStringLiteral("ROLLBACK"));
    q.exec(QStringLiteral("PRAGMA busy_timeout=5000"));
    return busy;
}

bool Database::markerHeld(const QString& databasePath)
{
    const QString path = markerPathFor(databasePath);
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno != ENOENT; // a marker this account may not even read is not ours to judge
    struct stat mine;
    bool held = true;
    if (::fstat(fd, &mine) == 0 && S_ISREG(mine.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        held = false;
        // Only the file that was locked goes, not one another program made meanwhile.
        struct stat now;
        if (::stat(name.constData(), &now) == 0 && now.st_ino == mine.st_ino && now.st_dev == mine.st_dev)
            ::unlink(name.constData());
    }
    ::close(fd);
    return held;
}

void Database::enterMarker()
{
    const QString path = markerPathFor(m_fileName);
    const QByteArray name = QFile::encodeName(path);
    QLockFile guard(path + QStringLiteral(".lock"));
    guard.tryLock(2000);
    for (int attempt = 0; attempt < 5 && m_markerFd < 0; ++attempt) {
        const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        struct stat locked, now;
        if (::flock(fd, LOCK_SH) != 0 || ::fstat(fd, &locked) != 0) {
            ::close(fd);
            return;
        }
        // A marker found stale and removed between the open and the lock: make a new one.
        if (::stat(name.constData(), &now) != 0 || now.st_ino != locked.st_ino || now.st_dev != locked.st_dev) {
            ::close(fd);
            continue;
        }
        // Whoever may write the cellar may use the marker: it takes the cellar's group and mode.
        struct stat cellar;
        if (locked.st_size == 0 && locked.st_uid == ::geteuid() &&
            ::stat(QFile::encodeName(m_fileName).constData(), &cellar) == 0) {
            if (::fchown(fd, cellar.st_uid, cellar.st_gid) != 0)
                (void)::fchown(fd, uid_t(-1), cellar.st_gid);
            ::fchmod(fd, (cellar.st_mode & 0666) | 0600);
        }
        const QByteArray line = markerEntry().toUtf8() + '\n';
        if (::write(fd, line.constData(), size_t(line.size())) < 0) {
            // Without its line the marker still does its work: the lock is what counts.
        }
        m_markerFd = fd;
    }
}

void Database::leaveMarker()
{
    if (m_markerFd < 0)
        return;
    const QString path = markerPathFor(m_fileName);
    QLockFile guard(path + QStringLiteral(".lock"));
    guard.tryLock(2000);
    QFile marker(path);
    QList<QByteArray> lines;
    if (marker.open(QIODevice::ReadOnly | QIODevice::Text)) {
        lines = marker.readAll().split('\n');
        marker.close();
    }
    ::close(m_markerFd);
    m_markerFd = -1;
    // Nobody else holds it: it goes.
    if (!markerHeld(m_fileName))
        return;
    const QByteArray mine = markerEntry().toUtf8();
    lines.removeAll(QByteArray());
    lines.removeOne(mine);
    // Entries of programs that ended without closing are dropped too.
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const QByteArray& line) {
                    return !processAlive(line.split(' ').first().toLongLong());
                }),
                lines.end());
    if (marker.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        marker.write(lines.isEmpty() ? QByteArray() : lines.join('\n') + '\n');
}
