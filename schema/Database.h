#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

class QSqlQuery;
class RowSource;
struct TableDef;
struct sqlite3;

// One connection to a cellar file. Opening never creates a database: a missing file is an error.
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

    void open();
    void close();
    bool isOpen() const;

    QSqlDatabase& connection() { return m_db; }
    // The engine's own handle behind the connection, for the paths where Qt's layer costs too much.
    sqlite3* engine();

    // The storage of one table, or of a read-only statement, for a data set.
    std::unique_ptr<RowSource> rowSource(const TableDef& table);
    std::unique_ptr<RowSource> querySource(const QString& statement);

    // Prepares, binds every value as a parameter and runs; throws DataSetError with the engine's text.
    QSqlQuery exec(const QString& sql, const QVariantList& values = {});

    // Runs a read-only statement and hands each row to onRow, values as the engine stores them
    // (NULL, integer, double or text). The fast path for reading whole tables into memory.
    void forEachRow(const QString& sql, const std::function<void(const QVariant* values, int count)>& onRow);

    void transaction();
    void commit();
    void rollback();

    // True when another connection holds a lock on the file right now.
    bool heldElsewhere();

    static QString markerPathFor(const QString& databasePath);
    // True when a running program holds the database's in-use marker. A marker that nobody holds was
    // left by a program that ended without closing (whatever process ids it names): it is removed.
    static bool markerHeld(const QString& databasePath);

private:
    void enterMarker();
    void leaveMarker();

    QString m_connectionName;
    QString m_fileName;
    QSqlDatabase m_db;
    int m_markerFd = -1; // holds the shared lock on the marker while open
};
