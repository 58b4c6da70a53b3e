/*
 * Turns engine result codes and system error numbers into the housekeeping's problem kinds, and
 * copies a caught failure into a report whose outcome it marks as a problem. raiseSystem reads
 * errno at once and throws with the system's message as the detail.
 */
#include "HousekeepingFailure.h"

#include <cerrno>
#include <cstring>
#include <sqlite3.h>

using Problem = Housekeeping::Problem;

void HousekeepingFailure::into(Housekeeping::Report& report) const
{
    report.outcome = Housekeeping::Outcome::Problem;
    report.problem = problem;
    report.file = file;
    report.detail = detail;
}

Problem HousekeepingFailure::fromEngine(int rc)
{
    // Only the low byte is the primary code, so an extended code such as a read error maps to the
    // same problem as its primary one.
    switch (rc & 0xff) {
    case SQLITE_FULL:
        return Problem::DiskFull;
    case SQLITE_IOERR:
        return Problem::DiskError;
    case SQLITE_NOTADB:
        return Problem::NotADatabase;
    case SQLITE_CORRUPT:
        return Problem::Damaged;
    case SQLITE_READONLY:
        return Problem::ReadOnly;
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH:
        return Problem::NoAccess;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Problem::InUse;
    default:
        return Problem::Other;
    }
}

Problem HousekeepingFailure::fromSystem(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return Problem::DiskFull;
    case EIO:
        return Problem::DiskError;
    case EACCES:
    case EPERM:
        return Problem::NoAccess;
    case EROFS:
        return Problem::ReadOnly;
    default:
        return Problem::Other;
    }
}

void HousekeepingFailure::raiseSystem(const QString& file)
{
    // errno is read before anything else, since building the strings could change it.
    const int error = errno;
    throw HousekeepingFailure{fromSystem(error), file, QString::fromLocal8Bit(std::strerror(error))};
}
