/*
 * Restores the cellar from its backup in order. First the current cellar file is copied into a new
 * file named sorvena-damaged-<time>.mdb in folder. Next any "-journal" file is moved beside that
 * copy. Only then is the cellar truncated and filled with the backup's bytes. Last, the folder is
 * synced and CellarFiles::stamp gives the backup path the rewritten cellar's modification time.
 */
#include "BackupRestore.h"

#include "CellarFiles.h"
#include "HousekeepingFailure.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using CellarFiles::native;

QString BackupRestore::run(const QString& folder, const QString& cellar, const QString& backup)
{
    // The damaged file is kept aside first: whatever happens next, its bytes are not lost.
    const QString stampText = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    struct stat cellarStat;
    if (::stat(native(cellar).constData(), &cellarStat) != 0)
        HousekeepingFailure::raiseSystem(cellar);
    // requireRegular checks the stat result before anything is copied.
    CellarFiles::requireRegular(cellar, cellarStat);
    QString aside;
    int asideFd = -1;
    // Here n = 1 gives no suffix and n = 2 gives "-2". O_EXCL means an existing file is never
    // overwritten. Any error other than EEXIST throws, and so does EEXIST once n passes 100.
    for (int n = 1; asideFd < 0; ++n) {
        aside = QDir(folder).filePath(QStringLiteral("sorvena-damaged-%1%2.mdb")
                                          .arg(stampText, n > 1 ? QStringLiteral("-%1").arg(n) : QString()));
        asideFd = ::open(native(aside).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (asideFd < 0 && (errno != EEXIST || n > 100))
            HousekeepingFailure::raiseSystem(aside);
    }
    CellarFiles::followCellar(asideFd, cellarStat);
    // A failed copy removes the partial aside file and passes the error on.
    try {
        CellarFiles::copyInto(cellar, asideFd, aside);
    } catch (...) {
        ::close(asideFd);
        ::unlink(native(aside).constData());
        throw;
    }
    ::close(asideFd);
    const QString journal = cellar + QStringLiteral("-journal");
    // The journal goes with the damaged copy, so the engine will not apply the old journal to the
    // restored file.
    if (QFileInfo::exists(journal))
        ::rename(native(journal).constData(), native(aside + QStringLiteral("-journal")).constData());

    // Written into the cellar file itself, so that a link or the owner and mode stay as they are.
    const int fd = ::open(native(cellar).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        HousekeepingFailure::raiseSystem(cellar);
    try {
        CellarFiles::copyInto(backup, fd, cellar);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    CellarFiles::syncFolder(folder);
    struct stat after;
    // The backup is stamped only when the cellar can be stat'ed again; otherwise that step is
    // skipped.
    if (::stat(native(cellar).constData(), &after) == 0)
        CellarFiles::stamp(-1, backup, after.st_mtim);
    return aside;
}
