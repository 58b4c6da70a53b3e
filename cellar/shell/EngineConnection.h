#pragma once

#include <QString>
#include <QStringList>

struct sqlite3;

// One connection through the engine's own interface: the online backup and the engine's error codes
// are not reachable through Qt's driver. Failures are thrown as a HousekeepingFailure naming the file.
class EngineConnection
{
public:
    EngineConnection(const QString& path, int flags);
    ~EngineConnection();
    EngineConnection(const EngineConnection&) = delete;
    EngineConnection& operator=(const EngineConnection&) = delete;

    sqlite3* handle() const { return m_db; }

    [[noreturn]] void fail(int rc, const QString& file = QString()) const;

    int run(const char* sql);
    void exec(const char* sql);

    // One column of every row of a statement.
    QStringList column(const QString& sql, int index = 0);

    int freePages();
    qint64 number(const char* pragma);

    // A read transaction: the file cannot change under it (in the engine's rollback journal mode a
    // writer needs every reader gone before it writes the file), and a journal left by a crash is
    // rolled back first.
    void beginRead();
    void endRead();

    // The database is a cellar: it passes the engine's quick check and has the cellar's tables.
    void checkCellar();

    // Another connection holds a lock on the file right now.
    bool heldElsewhere();

private:
    QString m_path;
    sqlite3* m_db = nullptr;
};
