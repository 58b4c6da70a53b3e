#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

// A private PostgreSQL server for tests: made in a temporary folder, listening on a Unix socket in
// that folder only (no TCP port), run by an account the server accepts (the server refuses to run
// as root: when the tests run as root, the "postgres" account the package makes runs it), and
// stopped with the object. Every database it makes is empty and belongs to the role "sorvena".
class PgTestServer
{
public:
    PgTestServer();
    ~PgTestServer();
    PgTestServer(const PgTestServer&) = delete;
    PgTestServer& operator=(const PgTestServer&) = delete;

    // Starts the server; false with the reason in error() when it cannot.
    bool start();
    // Stops the server; its databases stay for resume() to start it again on them.
    void stop();
    bool resume();
    const QString& error() const { return m_error; }

    // A new empty database, or a copy of the named one (which nobody may be connected to); its
    // connection text ("host=... dbname=... user=sorvena").
    QString createDatabase(const QString& copyOf = QString());
    // The connection text of a named database on this server.
    QString connection(const QString& database) const;
    // The folder holding the server's socket.
    QString socketFolder() const;
    // The folder with the server's programs (pg_dump, psql, ...).
    static QString binFolder();

private:
    bool run(const QString& program, const QStringList& args, int timeoutMs);

    std::unique_ptr<QTemporaryDir> m_dir;
    bool m_running = false;
    int m_databases = 0;
    QString m_error;
};

// Starts one server for a whole test program, or fails the first test that needs it.
PgTestServer& sharedPgTestServer();
