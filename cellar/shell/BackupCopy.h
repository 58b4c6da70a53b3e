#pragma once

#include <QString>
#include <functional>
#include <sys/stat.h>

struct sqlite3;

// The backup copy of the cellar: the database file's bytes as a connection holding its read
// transaction sees them, written to a temporary file that takes the backup's name only once it is
// complete, on disk and stamped with the cellar's time. Failures are thrown as a HousekeepingFailure,
// a stop as HousekeepingStopped; the half-made copy is then thrown away.
class BackupCopy
{
public:
    BackupCopy(const QString& folder, const QString& cellar, const QString& backup, int pagesPerStep,
               std::function<void(const char*)> step, std::function<bool(qint64, qint64)> goOn);

    // Calls beforeRename once the copy is complete and on disk: it may still refuse it by throwing.
    void write(sqlite3* source, const struct stat& cellarStat, const std::function<void()>& beforeRename);

private:
    void copyFile(sqlite3* source, const QString& to);
    void copyByPages(sqlite3* source, const QString& to);

    QString m_folder;
    QString m_cellar;
    QString m_backup;
    int m_pagesPerStep;
    std::function<void(const char*)> m_step;
    std::function<bool(qint64, qint64)> m_goOn;
};
