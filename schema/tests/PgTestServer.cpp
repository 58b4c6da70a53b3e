/*
 * Starts a throwaway PostgreSQL server for tests from the newest server programs under
 * /usr/lib/postgresql, with its data, log and socket in a temporary folder. start checks the
 * programs and Qt's driver, makes the folder, runs initdb and then resume, which starts the server
 * with pg_ctl on a socket in that folder. stop shuts it down, and the destructor calls stop.
 * createDatabase adds numbered databases, optionally copied from a template, and connection builds
 * the option string to reach one. sharedPgTestServer hands out one process-wide server, started on
 * first use and stopped as the application shuts down.
 */
#include "PgTestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVersionNumber>
#include <pwd.h>
#include <unistd.h>

namespace {
bool asRoot()
{
    return ::geteuid() == 0;
}

// The account that runs the server's programs: root may not.
const passwd* serverAccount()
{
    // Null when not running as root, so a non-null account means the programs run as postgres.
    return asRoot() ? ::getpwnam("postgres") : nullptr;
}
} // namespace

PgTestServer::PgTestServer() = default;

PgTestServer::~PgTestServer()
{
    stop();
}

QString PgTestServer::binFolder()
{
    // The newest installed major version.
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    // A default QVersionNumber compares below any parsed one, so among folders holding initdb the
    // highest wins; with 14 and 16 present, 16 is chosen.
    QVersionNumber best;
    QString found;
    for (const QString& v : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QVersionNumber n = QVersionNumber::fromString(v);
        if (QFileInfo::exists(root.filePath(v + QStringLiteral("/bin/initdb"))) && n > best) {
            best = n;
            found = root.filePath(v + QStringLiteral("/bin"));
        }
    }
    // Empty when no version has initdb; start reports that case.
    return found;
}

bool PgTestServer::run(const QString& program, const QStringList& args, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // m_dir must already exist, which start ensures before any run.
    p.setWorkingDirectory(m_dir->path());
    const QString path = QDir(binFolder()).filePath(program);
    if (asRoot())
        p.start(QStringLiteral("runuser"),
                QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), path} +
                    args);
    else
        p.start(path, args);
    // Fails on timeout, a crash or a nonzero exit; the merged output goes into m_error.
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        // A process still running after the timeout is killed and waited for before returning.
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished();
        }
        m_error = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAll()).trimmed();
        return false;
    }
    return true;
}

bool PgTestServer::start()
{
    if (m_running)
        return true;
    if (binFolder().isEmpty()) {
        m_error =
            QStringLiteral("no PostgreSQL server programs under /usr/lib/postgresql (package postgresql)");
        return false;
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        m_error = QStringLiteral("Qt's PostgreSQL driver is missing (package libqt6sql6-psql)");
        return false;
    }
    const passwd* account = serverAccount();
    if (asRoot() && !account) {
        m_error = QStringLiteral("running as root and no account \"postgres\" to run the server");
        return false;
    }
    // A short path: the socket's name must fit in a few dozen bytes.
    m_dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/sorvena-pg-XXXXXX"));
    if (!m_dir->isValid()) {
        m_error = QStringLiteral("no temporary folder: ") + m_dir->errorString();
        return false;
    }
    // As root, the postgres account must own the folder to create the data and socket in it.
    if (account &&
        ::chown(QFile::encodeName(m_dir->path()).constData(), account->pw_uid, account->pw_gid) != 0) {
        m_error = QStringLiteral("cannot give the temporary folder to \"postgres\"");
        return false;
    }
    const QString data = m_dir->filePath(QStringLiteral("data"));
    // Creates the cluster with user sorvena, trust authentication, UTF-8 and the C locale;
    // --no-sync skips flushing to disk; up to 120 s.
    if (!run(QStringLiteral("initdb"),
             {QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("sorvena"),
              QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
              QStringLiteral("--locale=C"), QStringLiteral("--no-sync")},
             120000))
        return false;
    if (!resume())
        return false;
    // A test that crashes never stops its server: a watchman stops it and removes the folder once
    // this process is gone.
    const QString watch =
        QStringLiteral("while [ -d /proc/%1 ]; do sleep 1; done; \"$0\" -D \"$1\" -m immediate stop "
                       ">/dev/null 2>&1; rm -rf \"$2\"")
            .arg(QCoreApplication::applicationPid());
    const QStringList watchArgs{QStringLiteral("-c"), watch,
                                QDir(binFolder()).filePath(QStringLiteral("pg_ctl")), data, m_dir->path()};
    // Detached so it outlives this process; as root it runs as postgres, the folder's owner.
    if (asRoot())
        QProcess::startDetached(QStringLiteral("runuser"),
                                QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                            QStringLiteral("--"), QStringLiteral("sh")} +
                                    watchArgs);
    else
        QProcess::startDetached(QStringLiteral("sh"), watchArgs);
    return true;
}

bool PgTestServer::resume()
{
    if (m_running)
        return true;
    // An empty listen_addresses opens no TCP port, -k puts the socket in the temporary folder, and
    // the fsync and commit settings trade durability for speed.
    const QString options =
        QStringLiteral(
            "-c listen_addresses='' -k %1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off")
            .arg(m_dir->path());
    // -w waits until the server is ready, with -t allowing up to 60 s.
    if (!run(QStringLiteral("pg_ctl"),
             {QStringLiteral("-D"), m_dir->filePath(QStringLiteral("data")), QStringLiteral("-l"),
              m_dir->filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("-t"),
              QStringLiteral("60"), QStringLiteral("-o"), options, QStringLiteral("start")},
             90000))
        return false;
    // Set only after pg_ctl succeeded; a later resume restarts on the same data folder.
    m_running = true;
    return true;
}

void PgTestServer::stop()
{
    if (!m_running)
        return;
    // A failed stop is not reported; m_running is cleared regardless.
    run(QStringLiteral("pg_ctl"),
        {QStringLiteral("-D"), m_dir->filePath(QStringLiteral("data")), QStringLiteral("-m"),
         QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")},
        60000);
    m_running = false;
}

QString PgTestServer::socketFolder() const
{
    // Empty until start has made the folder.
    return m_dir ? m_dir->path() : QString();
}

QString PgTestServer::connection(const QString& database) const
{
    // A host given as a folder path makes libpq connect through the Unix socket in that folder.
    return QStringLiteral("host=%1 dbname=%2 user=sorvena").arg(socketFolder(), database);
}

QString PgTestServer::createDatabase(const QString& copyOf)
{
    // Names run cellar1, cellar2, and so on for this server.
    const QString name = QStringLiteral("cellar%1").arg(++m_databases);
    // A unique connection name keeps this short-lived link apart from any other.
    const QString link = QStringLiteral("pgtest-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), link);
        db.setConnectOptions(connection(QStringLiteral("postgres")));
        if (!db.open()) {
            m_error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            const QString copy =
                copyOf.isEmpty() ? QString() : QStringLiteral(" TEMPLATE \"%1\"").arg(copyOf);
            if (!q.exec(QStringLiteral("CREATE DATABASE \"%1\"%2").arg(name, copy)))
                m_error = q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(link);
    // The connection string is returned even when creation failed; m_error then holds the reason.
    return connection(name);
}

namespace {
PgTestServer& theSharedServer()
{
    static PgTestServer server;
    return server;
}
} // namespace

PgTestServer& sharedPgTestServer()
{
    PgTestServer& server = theSharedServer();
    // A non-empty socket folder means start has already run; otherwise it is started now.
    if (!server.socketFolder().isEmpty() || server.start()) {
        // Stopped while the application still runs: processes cannot be run once it is gone.
        static const bool stopAtExit = [] {
            // qAddPostRoutine runs while QCoreApplication is being destroyed, when pg_ctl can
            // still be run.
            qAddPostRoutine([] { theSharedServer().stop(); });
            return true;
        }();
        Q_UNUSED(stopAtExit);
    }
    return server;
}
