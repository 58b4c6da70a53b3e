/*
 * Wraps the system calls the housekeeping makes on the cellar's files and folder: turning names
 * into the system's encoding, giving new files the cellar's owner and mode, refusing anything that
 * is not a plain file, syncing, setting times, copying and spotting read-only files. Failures that
 * matter are thrown as a HousekeepingFailure, through raiseSystem where errno holds the cause.
 */
#include "CellarFiles.h"

#include "HousekeepingFailure.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace CellarFiles {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

void followCellar(int fd, const struct stat& cellar)
{
    // Giving a file to another owner needs an administrator's rights, so otherwise only the group
    // is changed (uid_t(-1) leaves the owner as it is); the mode keeps the cellar's read and write
    // bits and always adds the owner's, so a cellar at 0440 gives 0640 and one at 0644 stays 0644.
    if (::fchown(fd, cellar.st_uid, cellar.st_gid) != 0)
        (void)::fchown(fd, uid_t(-1), cellar.st_gid);
    ::fchmod(fd, (cellar.st_mode & 0666) | 0600);
}

void requireRegular(const QString& path, const struct stat& st)
{
    if (!S_ISREG(st.st_mode))
        throw HousekeepingFailure{
            Housekeeping::Problem::NotAFile, path,
            QString::fromLatin1(S_ISDIR(st.st_mode) ? "a folder" : "not a regular file")};
}

void syncFolder(const QString& folder)
{
    // Syncing the folder itself makes the names created, renamed or removed in it durable; a
    // folder that cannot be opened is passed over without an error.
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool sameTime(const struct timespec& a, const struct timespec& b)
{
    // Both parts must match, so two times one nanosecond apart count as different.
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

void stamp(int fd, const QString& path, const struct timespec& mtime)
{
    // The access time is set to now and the modification time to mtime.
    const struct timespec times[2] = {{0, UTIME_NOW}, mtime};
    if (fd >= 0)
        ::futimens(fd, times);
    else
        ::utimensat(AT_FDCWD, native(path).constData(), times, 0);
}

void copyInto(const QString& from, int to, const QString& toPath)
{
    const int in = ::open(native(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        HousekeepingFailure::raiseSystem(from);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), size_t(buffer.size()));
        if (n < 0) {
            // errno is saved across close, which may change it, so raiseSystem reports the read's
            // own error.
            const int error = errno;
            ::close(in);
            errno = error;
            HousekeepingFailure::raiseSystem(from);
        }
        if (n == 0)
            break;
        // A write may take fewer bytes than asked, so the loop writes the rest until the whole
        // chunk is out.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer.constData() + done, size_t(n - done));
            if (w < 0) {
                const int error = errno;
                ::close(in);
                errno = error;
                HousekeepingFailure::raiseSystem(toPath);
            }
            done += w;
        }
    }
    ::close(in);
    // The copy counts as complete only once it is on disk.
    if (::fsync(to) != 0)
        HousekeepingFailure::raiseSystem(toPath);
}

bool readOnly(const QString& file, const QString& folder, const struct stat& st, QString& why)
{
    // A file nobody may write was made read-only on purpose, even for an account that could override it.
    if ((st.st_mode & 0222) == 0)
        return true;
    // The file is tested before the folder, and why takes the words of the first that fails;
    // access tests the process's real user.
    for (const QString& path : {file, folder})
        if (::access(native(path).constData(), W_OK) != 0) {
            why = QString::fromLocal8Bit(std::strerror(errno));
            return true;
        }
    return false;
}

} // namespace CellarFiles
