/*
 * Creates, locks and removes the program's temporary files. The constructor picks a random name of
 * six letters and digits and creates it exclusively, so no existing file is ever reused. It then
 * takes an exclusive flock, held until the descriptor closes, and hands the descriptor and the
 * cellar's stat to CellarFiles::followCellar. removeStale depends on that lock: a file it can lock
 * at once without waiting is held by no running copy.
 */
#include "LockedTempFile.h"

#include "CellarFiles.h"
#include "HousekeepingFailure.h"

#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using CellarFiles::native;

namespace {

// The program's own temporary names, those of today and those an older version left behind.
const QRegularExpression kTempName(QStringLiteral("^mdb[A-Za-z0-9]{6}\\.tmp(-journal)?$"));

} // namespace

LockedTempFile::LockedTempFile(const QString& folder, const struct stat& cellar, const QString& errorFile)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Up to 100 names are tried. Only a name that already exists moves on to the next one; any
    // other open failure is thrown at once.
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        QString name = QStringLiteral("mdb");
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(62)]);
        m_path = QDir(folder).filePath(name + QStringLiteral(".tmp"));
        // O_EXCL fails on any existing name, a symbolic link included, so a file that is not this
        // object's own is never opened.
        m_fd = ::open(native(m_path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (m_fd < 0 && errno != EEXIST)
            HousekeepingFailure::raiseSystem(errorFile);
    }
    // All 100 names were taken, and errno still holds EEXIST from the last try.
    if (m_fd < 0)
        HousekeepingFailure::raiseSystem(errorFile);
    ::flock(m_fd, LOCK_EX);
    CellarFiles::followCellar(m_fd, cellar);
}

LockedTempFile::~LockedTempFile()
{
    if (!m_kept) {
        ::unlink(native(m_path).constData());
        ::unlink(native(m_path + QStringLiteral("-journal")).constData());
    }
    ::close(m_fd);
}

int LockedTempFile::removeStale(const QString& folder)
{
    int removed = 0;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral("mdb*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!kTempName.match(name).hasMatch())
            continue;
        // A journal is judged by its main file's lock: "-journal" has 8 characters, so
        // "mdbAbC123.tmp-journal" gives "mdbAbC123.tmp".
        const QString main = dir.filePath(name.endsWith(QLatin1String("-journal")) ? name.chopped(8) : name);
        const int fd = ::open(native(main).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            // A journal whose file is gone belongs to nobody.
            if (errno == ENOENT && ::unlink(native(dir.filePath(name)).constData()) == 0)
                ++removed;
            continue;
        }
        // A copy that is writing the file holds its lock; one that was killed holds nothing.
        struct stat st;
        // Only a regular file whose lock is granted without waiting is removed, along with its
        // journal; the close below releases the lock.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            for (const QString& stale : {main, main + QStringLiteral("-journal")})
                if (::unlink(native(stale).constData()) == 0)
                    ++removed;
        }
        ::close(fd);
    }
    return removed;
}
