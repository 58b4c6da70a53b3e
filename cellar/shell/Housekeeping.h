#pragma once

#include <QString>
#include <functional>

// Start-up care of the database files when nobody has the cellar open: a fresh backup copy of the
// database as it is, then the database compacted in place.
//
// Nothing is copied byte by byte from an open file and nothing is written over the database until a
// checked compacted copy exists: the database is opened first (so a journal left by a crash is rolled
// back), the backup and the compacted copy are written by SQLite itself, and the copy only takes the
// database's name after it passed the engine's integrity check. Any failure leaves the database as it was.
class Housekeeping
{
public:
    enum class Outcome {
        Skipped,           // the in-use marker is there: nothing touched
        NoDatabase,        // no database file: nothing to do here
        Compacted,         // backup replaced and database compacted
        CompactedNoBackup, // the backup could not be written; the database was still compacted
    };

    explicit Housekeeping(const QString& folder);

    // Throws DataSetError (database untouched) when the database cannot be opened, is held by another
    // program, or cannot be compacted.
    Outcome run();

    // The check a compacted copy must pass before it replaces the database; tests put a failing one here.
    std::function<bool(const QString& copyPath, QString& error)> checkCopy;

    // The copy passed the engine's integrity check.
    static bool integrityCheck(const QString& path, QString& error);

private:
    QString path(const QString& name) const;

    QString m_folder;
};
