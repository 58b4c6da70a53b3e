#pragma once

#include <QString>
#include <functional>

class ProgressSink;

// Start-up care of the database files when nobody has the cellar open: a fresh backup copy of the
// database as it is, then the database compacted in place.
//
// The cellar is checked (a database, with the cellar's tables, passing the engine's quick check) before
// either file is changed. The backup is a copy of the file's bytes made under a read transaction (so no
// writer can change them meanwhile; the engine's online backup for a database in write-ahead mode),
// written through the engine's file layer to a temporary file that takes the backup's name only once
// it is complete, on disk and the check has passed, so a valid backup always exists. The check runs
// beside the copy, on a connection and a thread of its own.
//
// The compaction runs inside the database file itself (atomic through the engine's journal) and only
// when the file has free pages, so the cellar keeps its inode, links, owner and mode: a cellar made for
// incremental vacuum moves only the pages that lie past the free ones; an older cellar is rebuilt whole
// once and made so. When the cellar has not changed since the last backup and has no free pages,
// nothing is read or written.
class Housekeeping
{
public:
    enum class Outcome {
        Skipped,    // a running program holds the in-use marker: nothing touched
        NoDatabase, // no database file: nothing to do here
        UpToDate,   // the backup already holds the cellar as it is and there is nothing to compact
        Done,       // backup replaced, and the database compacted when it had free pages
        Problem,    // see problem: nothing was lost, the files are as the report says
        Stopped,    // the user stopped it: the cellar as it was, the backup as it was or replaced by
                    // a complete newer one; the rest is done at a later start
    };
    enum class Problem {
        None,
        Empty,        // the file has no bytes at all
        NotADatabase, // not a database file
        Damaged,      // a database that fails the engine's quick check
        NotACellar,   // a database without the cellar's tables
        Incomplete,   // a cellar table lacks a column, or has one of another type
        NotAFile,     // the name is taken by a folder, a pipe or a device
        ReadOnly,     // the cellar or its folder cannot be written
        NoAccess,     // the file cannot be opened by this account
        InUse,        // another program holds the database
        DiskFull,
        DiskError,
        Other,
    };
    struct Report
    {
        Outcome outcome = Outcome::Skipped;
        Problem problem = Problem::None;
        QString file;   // the file the problem is about
        QString detail; // the engine's or the system's own words
        bool compacted = false;
        bool noBackup = false; // no backup copy exists, so no message may speak of one

        // The cellar itself is unusable (empty, not a cellar, damaged, incomplete): the backup may be put
        // back.
        bool cellarUnusable() const;
    };

    explicit Housekeeping(const QString& folder);

    // Never throws: every failure comes back in the report, with both files as they were (or the
    // backup replaced by a complete newer one).
    Report run();

    // Checks a file as the start-up does, touching nothing.
    Report check(const QString& path) const;
    // Checks the cellar file (for a cellar that fails to open while the marker kept the housekeeping off).
    Report diagnose() const { return check(cellarPath()); }
    // The backup exists and passes the same check.
    bool backupIsValid() const;

    // Puts the backup back under the cellar's name, writing into the cellar file itself (so its links,
    // owner and mode stay) after a copy of the damaged file was kept aside under a new name, returned in
    // keptAs. The report is a problem when it could not be done; the backup is never touched.
    Report restoreBackup(QString& keptAs);

    // Removes temporary files of the program's own naming ("mdbXXXXXX.tmp" and their journals) that
    // no running copy holds. Returns how many files went.
    int removeStaleTemporaries() const;

    QString cellarPath() const;
    QString backupPath() const;

    // Called after each step of run() with its name; the crash test ends the process there.
    std::function<void(const char* step)> afterStep;
    // Told how far the backup copy has got and asked, all through the check and the compaction,
    // whether to go on; may be null. Stopping throws away the half-made copy and lets the engine
    // roll a half-done compaction back.
    ProgressSink* progress = nullptr;
    // Pages the backup copies per step (a plain copy writes at most 64 KB at a time): large enough to
    // cost nothing, small enough that the crash test can stop it half-way.
    int backupPagesPerStep = 2048;
    static const char* const* stepNames(); // null-terminated

private:
    void step(const char* name) const;
    // False once the progress sink asked to stop.
    bool goOn(qint64 done, qint64 total) const;

    QString m_folder;
};
