#pragma once

#include <QByteArray>
#include <QString>

struct sqlite3_file;
struct sqlite3_vfs;

// A file written through the engine's own file layer, so that its writes meet the same failures (and
// the same test doubles) as the engine's. Failures are thrown as a HousekeepingFailure about errorFile.
class EngineFile
{
public:
    EngineFile(const QString& path, const QString& errorFile);
    ~EngineFile();
    EngineFile(const EngineFile&) = delete;
    EngineFile& operator=(const EngineFile&) = delete;

    void write(const char* data, int bytes, qint64 offset);

private:
    [[noreturn]] void fail(int rc) const;

    QByteArray m_name; // the file layer keeps the name for as long as the file is open
    QString m_errorFile;
    sqlite3_vfs* m_vfs = nullptr;
    sqlite3_file* m_file = nullptr;
};
