#include "Housekeeping.h"

#include "BackupCopy.h"
#include "BackupRestore.h"
#include "CellarCompaction.h"
#include "CellarFiles.h"
#include "CellarSchema.h"
#include "Database.h"
#include "EngineConnection.h"
#include "HousekeepingFailure.h"
#include "HousekeepingStopped.h"
#include "LockedTempFile.h"
#include "ParallelCheck.h"
#include "ProgressSink.h"

#include <QDir>
#include <QFileInfo>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

using Failure = HousekeepingFailure;
using Stopped = HousekeepingStopped;
using CellarFiles::native;

const char* const kSteps[] = {"stale-removed",  "backup-partial", "checked", "backup-written",
                              "backup-renamed", "compacted",      "stamped", nullptr};

} // namespace

bool Housekeeping::Report::cellarUnusable() const
{
    return outcome == Outcome::Problem &&
           (problem == Problem::Empty || problem == Problem::NotADatabase || problem == Problem::Damaged ||
            problem == Problem::NotACellar || problem == Problem::Incomplete);
}

Housekeeping::Housekeeping(const QString& folder) : m_folder(folder) {}

const char* const* Housekeeping::stepNames()
{
    return kSteps;
}

void Housekeeping::step(const char* name) const
{
    if (afterStep)
        afterStep(name);
}

bool Housekeeping::goOn(qint64 done, qint64 total) const
{
    return !progress || progress->step(done, total);
}

QString Housekeeping::cellarPath() const
{
    return QDir(m_folder).filePath(CellarSchema::fileName());
}

QString Housekeeping::backupPath() const
{
    return QDir(m_folder).filePath(CellarSchema::backupFileName());
}

int Housekeeping::removeStaleTemporaries() const
{
    return LockedTempFile::removeStale(m_folder);
}

Housekeeping::Report Housekeeping::check(const QString& path) const
{
    Report report;
    report.outcome = Outcome::Done;
    try {
        struct stat st;
        if (::stat(native(path).constData(), &st) != 0)
            Failure::raiseSystem(path);
        CellarFiles::requireRegular(path, st);
        if (st.st_size == 0)
            throw Failure{Problem::Empty, path, QString()};
        // The cellar is opened as the program opens it, so that a journal left by a crash is rolled back.
        EngineConnection db(path, path == cellarPath() ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
        db.checkCellar();
    } catch (const Failure& failure) {
        failure.into(report);
        report.noBackup = !QFileInfo(backupPath()).isFile();
    }
    return report;
}

bool Housekeeping::backupIsValid() const
{
    return QFileInfo(backupPath()).isFile() && check(backupPath()).outcome == Outcome::Done;
}

Housekeeping::Report Housekeeping::run()
{
    Report report;
    const QString cellar = cellarPath();
    const QString backup = backupPath();
    // Only a running program's lock on the marker keeps the housekeeping off; a marker that nobody
    // holds was left by a program that ended without closing, and goes.
    if (Database::markerHeld(cellar)) {
        report.outcome = Outcome::Skipped;
        return report;
    }
    struct stat found;
    if (::stat(native(cellar).constData(), &found) != 0) {
        report.outcome = Outcome::NoDatabase;
        return report;
    }
    try {
        CellarFiles::requireRegular(cellar, found);
        removeStaleTemporaries();
        step("stale-removed");

        struct stat cellarStat;
        if (::stat(native(cellar).constData(), &cellarStat) != 0)
            Failure::raiseSystem(cellar);
        if (cellarStat.st_size == 0)
            throw Failure{Problem::Empty, cellar, QString()};

        // Opens read-only by itself when the file cannot be written.
        EngineConnection db(cellar, SQLITE_OPEN_READWRITE);

        QString why;
        const bool cannotWrite = CellarFiles::readOnly(cellar, m_folder, cellarStat, why);

        // Nothing to do: the backup holds the cellar as it is, and there is nothing to compact. Costs a
        // look at two files' times and at the database's first page, whatever the cellar's size.
        struct stat backupStat;
        if (!cannotWrite && ::stat(native(backup).constData(), &backupStat) == 0 &&
            S_ISREG(backupStat.st_mode) && backupStat.st_size > 0 &&
            CellarFiles::sameTime(backupStat.st_mtim, cellarStat.st_mtim) &&
            !QFileInfo::exists(cellar + QStringLiteral("-journal")) && db.freePages() == 0) {
            report.outcome = Outcome::UpToDate;
            return report;
        }

        // A cellar that cannot be written or that another program holds is checked all the same, so
        // that damage is what the report tells first.
        bool held = false;
        std::optional<Failure> refused;
        if (!cannotWrite) {
            try {
                held = db.heldElsewhere();
            } catch (const Failure& failure) {
                refused = failure;
            }
        }
        if (cannotWrite || held || refused) {
            db.checkCellar();
            if (cannotWrite)
                throw Failure{Problem::ReadOnly, cellar, why};
            if (held)
                throw Failure{Problem::InUse, cellar, QString()};
            throw *refused;
        }

        // The check and the backup copy both read the whole file: side by side, under one read
        // transaction that keeps the file as it is, and the copy takes the backup's name only once the
        // check passed.
        db.beginRead();
        {
            ParallelCheck checking(cellar);
            try {
                BackupCopy copy(
                    m_folder, cellar, backup, backupPagesPerStep, [this](const char* name) { step(name); },
                    [this](qint64 done, qint64 total) { return goOn(done, total); });
                copy.write(db.handle(), cellarStat, [this, &checking] {
                    checking.wait([this] { return goOn(0, 0); });
                    step("checked");
                });
            } catch (const Failure&) {
                checking.wait(); // damage found by the check is told before the backup's own trouble
                throw;
            } catch (const Stopped&) {
                checking.interrupt();
                throw;
            }
        }
        const int freePages = db.freePages();
        db.endRead();

        if (freePages > 0) {
            CellarCompaction::run(db, progress ? std::function<bool()>([this] { return goOn(0, 0); })
                                               : std::function<bool()>());
            report.compacted = true;
            step("compacted");
            struct stat after;
            if (::stat(native(cellar).constData(), &after) == 0)
                CellarFiles::stamp(-1, backup, after.st_mtim);
            step("stamped");
        }
        report.outcome = Outcome::Done;
    } catch (const Failure& failure) {
        failure.into(report);
        report.noBackup = !QFileInfo(backup).isFile();
    } catch (const Stopped&) {
        report.outcome = Outcome::Stopped;
    }
    return report;
}

Housekeeping::Report Housekeeping::restoreBackup(QString& keptAs)
{
    Report report = check(backupPath());
    if (report.outcome == Outcome::Problem)
        return report;
    try {
        keptAs = BackupRestore::run(m_folder, cellarPath(), backupPath());
        report.outcome = Outcome::Done;
    } catch (const Failure& failure) {
        failure.into(report);
    }
    return report;
}
