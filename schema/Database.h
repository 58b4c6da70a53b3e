#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class PgNotices;
class QSqlQuery;
class RowSource;
struct TableDef;
struct sqlite3;
struct pg_conn;

// One connection to a cellar: a cellar file, or a cellar on a PostgreSQL server (see setServer).
//
// A cellar file: Opening never creates a database: a missing file is an error.
// While open, the program is listed in the in-use marker beside the file ("sorvena.ldb" for
// "sorvena.mdb") and holds a shared lock on it, which ends with the process however it ends; a clean
// close takes it off and removes the marker when nobody else holds it.
class Database
{
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void setFileName(const QString& path) { m_fileName = path; }
    const QString& fileName() const { return m_fileName; }

    // A cellar on a PostgreSQL server, by a libpq connection text; empty returns to the file.
    void setServer(const QString& connection) { m_server = connection; }
    const QString& serverConnection() const { return m_server; }
    // Opening a server database that holds no cellar fails, unless one is about to be made there.
    void setExpectCellar(bool on) { m_expectCellar = on; }
    bool isServer() const { return !m_server.isEmpty(); }
    // "database on server" for messages and the info window; the file's path for a file.
    QString describe() const;
    // Asked when the server wants a password that libpq's own files do not give; empty gives up.
    // The answer lives only in the driver's connection and is never written or logged.
    std::function<QString(const QString& server, const QString& database)> askPassword;

    void open();
    void close();
    bool isOpen() const;

    QSqlDatabase& connection() { return m_db; }
    // The engine's own handle behind the connection, for the paths where Qt's layer costs too much.
    sqlite3* engine();
    // The server connection's own handle (libpq), for reading many rows.
    pg_conn* serverHandle();
    // The other programs connected to the same server database, by the name each gives itself
    // (computer and program); empty on a file.
    QStringList otherWorkstations();
    // Other workstations' changes, told by the server while the program waits; null on a file.
    PgNotices* notices() { return m_notices.get(); }

    // The storage of one table, or of a read-only statement, for a data set.
    std::unique_ptr<RowSource> rowSource(const TableDef& table);
    std::unique_ptr<RowSource> querySource(const QString& statement);

    // Prepares, binds every value as a parameter and runs; throws DataSetError with the engine's text.
    QSqlQuery exec(const QString& sql, const QVariantList& values = {});

    // Runs a read-only statement and hands each row to onRow, values as the engine stores them
    // (NULL, integer, double or text). The fast path for reading whole tables into memory.
    void forEachRow(const QString& sql, const std::function<void(const QVariant* values, int count)>& onRow);

    // Jobs that one workstation at a time may run on a server cellar.
    enum class Job { JournalCleanup = 1, Import = 2 };
    // Within a transaction: waits a few seconds while another workstation runs the same job, then
    // fails naming it. On a file the file's own write lock does this already.
    void holdJob(Job job, int waitMs = 10000);

    // Starts a transaction that will write: on a file it takes the write lock at once.
    void beginWriting();
    void transaction();
    bool inTransaction() const { return m_inTransaction; }
    // Told by owner before a commit (true; a failure fails the commit) and at a rollback (false): a
    // bulk writer sends or drops the rows it holds. An owner takes its watch off before it goes.
    void setTransactionWatch(const void* owner, std::function<void(bool committing)> watch);
    // On a server: the connection went (the server ended it, or went away) and is made again before
    // the next statement outside a transaction.
    bool connectionLost();
    void commit();
    void rollback();

    // True when another connection holds a lock on the file right now.
    bool heldElsewhere();

    static QString markerPathFor(const QString& databasePath);
    // True when a running program holds the database's in-use marker. A marker that nobody holds was
    // left by a program that ended without closing (whatever process ids it names): it is removed.
    static bool markerHeld(const QString& databasePath);

private:
    QSqlQuery execOnce(const QString& sql, const QVariantList& values);
    void enterMarker();
    void leaveMarker();
    void openServer();
    // A server connection lost outside a transaction is made again before the next statement; one
    // lost within a transaction fails that transaction first.
    void reviveServer();

    QString m_server;
    bool m_expectCellar = true;
    bool m_inTransaction = false;
    bool m_serverOpened = false; // opened on a server and not closed since: a lost link is made again
    std::unique_ptr<PgNotices> m_notices;
    std::vector<std::pair<const void*, std::function<void(bool)>>> m_watches;

    QString m_connectionName;
    QString m_fileName;
    QSqlDatabase m_db;
    int m_markerFd = -1; // holds the shared lock on the marker while open
};
