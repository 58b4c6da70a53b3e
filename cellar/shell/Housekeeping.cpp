#include "Housekeeping.h"

#include "CellarSchema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Problem = Housekeeping::Problem;

struct Failure
{
    Problem problem;
    QString file;
    QString detail;

    void into(Housekeeping::Report& report) const
    {
        report.outcome = Housekeeping::Outcome::Problem;
        report.problem = problem;
        report.file = file;
        report.detail = detail;
    }
};

const char* const kSteps[] = {"stale-removed",  "checked",   "backup-partial", "backup-written",
                              "backup-renamed", "compacted", "stamped",        nullptr};

// The program's own temporary names, those of today and those an older version left behind.
const QRegularExpression kTempName(QStringLiteral("^mdb[A-Za-z0-9]{6}\\.tmp(-journal)?$"));

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

Problem fromEngine(int rc)
{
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

Problem fromSystem(int error)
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

[[noreturn]] void failSystem(const QString& file)
{
    const int error = errno;
    throw Failure{fromSystem(error), file, QString::fromLocal8Bit(std::strerror(error))};
}

// One connection through the engine's own interface: the online backup and the engine's error codes
// are not reachable through Qt's driver.
class Connection
{
public:
    Connection(const QString& path, int flags) : m_path(path)
    {
        const int rc = sqlite3_open_v2(native(path).constData(), &m_db, flags, nullptr);
        if (m_db)
            sqlite3_extended_result_codes(m_db, 1);
        if (rc != SQLITE_OK)
            fail(rc);
        sqlite3_busy_timeout(m_db, 2000);
    }
    ~Connection() { sqlite3_close_v2(m_db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return m_db; }

    [[noreturn]] void fail(int rc, const QString& file = QString()) const
    {
        const QString text =
            m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        throw Failure{fromEngine(rc), file.isEmpty() ? m_path : file, text};
    }

    int run(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }
    void exec(const char* sql)
    {
        const int rc = run(sql);
        if (rc != SQLITE_OK)
            fail(rc);
    }

    // One column of every row of a statement.
    QStringList column(const QString& sql, int index = 0)
    {
        sqlite3_stmt* statement = nullptr;
        const QByteArray text = sql.toUtf8();
        int rc = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &statement, nullptr);
        if (rc != SQLITE_OK)
            fail(rc);
        QStringList out;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, index)));
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE)
            fail(rc);
        return out;
    }

    int freePages() { return column(QStringLiteral("PRAGMA freelist_count")).value(0).toInt(); }

    // The database is a cellar: it passes the engine's quick check and has the cellar's tables.
    void checkCellar()
    {
        // The check looks for damage to the file; rows that break a column's CHECK rule are not
        // damage, and evaluating those rules over every row would cost more than the check itself.
        exec("PRAGMA ignore_check_constraints=ON");
        const QStringList result = column(QStringLiteral("PRAGMA quick_check"));
        exec("PRAGMA ignore_check_constraints=OFF");
        if (result != QStringList{QStringLiteral("ok")})
            throw Failure{Problem::Damaged, m_path, result.value(0)};
        const QStringList names =
            column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        for (const TableDef& table : CellarSchema::tables())
            if (!names.contains(table.name, Qt::CaseInsensitive))
                throw Failure{Problem::NotACellar, m_path, QStringLiteral("no table %1").arg(table.name)};
    }

    // Another connection holds a lock on the file right now.
    bool heldElsewhere()
    {
        sqlite3_busy_timeout(m_db, 0);
        const int rc = run("BEGIN EXCLUSIVE");
        sqlite3_busy_timeout(m_db, 2000);
        if (rc == SQLITE_OK) {
            run("ROLLBACK");
            return false;
        }
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
            return true;
        fail(rc);
    }

private:
    QString m_path;
    sqlite3* m_db = nullptr;
};

// A temporary file of the program's naming in the folder, locked for as long as this object lives so
// that another copy's clean-up knows it is not stale; removed unless kept.
class TempFile
{
public:
    TempFile(const QString& folder, mode_t mode, const QString& errorFile)
    {
        static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            QString name = QStringLiteral("mdb");
            for (int i = 0; i < 6; ++i)
                name += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(62)]);
            m_path = QDir(folder).filePath(name + QStringLiteral(".tmp"));
            m_fd = ::open(native(m_path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (m_fd < 0 && errno != EEXIST)
                failSystem(errorFile);
        }
        if (m_fd < 0)
            failSystem(errorFile);
        ::flock(m_fd, LOCK_EX);
        ::fchmod(m_fd, mode);
    }
    ~TempFile()
    {
        if (!m_kept) {
            ::unlink(native(m_path).constData());
            ::unlink(native(m_path + QStringLiteral("-journal")).constData());
        }
        ::close(m_fd);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const QString& path() const { return m_path; }
    int fd() const { return m_fd; }
    void keep() { m_kept = true; }

private:
    QString m_path;
    int m_fd = -1;
    bool m_kept = false;
};

void syncFolder(const QString& folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool sameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Gives the backup the cellar's modification time: the mark that it holds the cellar as it is now.
void stamp(int fd, const QString& path, const struct timespec& mtime)
{
    const struct timespec times[2] = {{0, UTIME_NOW}, mtime};
    if (fd >= 0)
        ::futimens(fd, times);
    else
        ::utimensat(AT_FDCWD, native(path).constData(), times, 0);
}

// Copies every byte of from into the open file to (from its start), then syncs it.
void copyInto(const QString& from, int to, const QString& toPath)
{
    const int in = ::open(native(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        failSystem(from);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), size_t(buffer.size()));
        if (n < 0) {
            const int error = errno;
            ::close(in);
            errno = error;
            failSystem(from);
        }
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer.constData() + done, size_t(n - done));
            if (w < 0) {
                const int error = errno;
                ::close(in);
                errno = error;
                failSystem(toPath);
            }
            done += w;
        }
    }
    ::close(in);
    if (::fsync(to) != 0)
        failSystem(toPath);
}

bool readOnly(const QString& file, const QString& folder, const struct stat& st, QString& why)
{
    // A file nobody may write was made read-only on purpose, even for an account that could override it.
    if ((st.st_mode & 0222) == 0)
        return true;
    for (const QString& path : {file, folder})
        if (::access(native(path).constData(), W_OK) != 0) {
            why = QString::fromLocal8Bit(std::strerror(errno));
            return true;
        }
    return false;
}

} // namespace

bool Housekeeping::Report::cellarUnusable() const
{
    return outcome == Outcome::Problem && (problem == Problem::Empty || problem == Problem::NotADatabase ||
                                           problem == Problem::Damaged || problem == Problem::NotACellar);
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
    int removed = 0;
    const QDir dir(m_folder);
    const QStringList names =
        dir.entryList({QStringLiteral("mdb*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!kTempName.match(name).hasMatch())
            continue;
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
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            for (const QString& stale : {main, main + QStringLiteral("-journal")})
                if (::unlink(native(stale).constData()) == 0)
                    ++removed;
        }
        ::close(fd);
    }
    return removed;
}

Housekeeping::Report Housekeeping::check(const QString& path) const
{
    Report report;
    report.outcome = Outcome::Done;
    try {
        struct stat st;
        if (::stat(native(path).constData(), &st) != 0)
            failSystem(path);
        if (st.st_size == 0)
            throw Failure{Problem::Empty, path, QString()};
        // The cellar is opened as the program opens it, so that a journal left by a crash is rolled back.
        Connection db(path, path == cellarPath() ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
        db.checkCellar();
    } catch (const Failure& failure) {
        failure.into(report);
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
    if (QFileInfo::exists(QDir(m_folder).filePath(CellarSchema::markerFileName()))) {
        report.outcome = Outcome::Skipped;
        return report;
    }
    const QString cellar = cellarPath();
    const QString backup = backupPath();
    if (!QFileInfo(cellar).isFile()) {
        report.outcome = Outcome::NoDatabase;
        return report;
    }
    try {
        removeStaleTemporaries();
        step("stale-removed");

        struct stat cellarStat;
        if (::stat(native(cellar).constData(), &cellarStat) != 0)
            failSystem(cellar);
        if (cellarStat.st_size == 0)
            throw Failure{Problem::Empty, cellar, QString()};

        // Opens read-only by itself when the file cannot be written.
        Connection db(cellar, SQLITE_OPEN_READWRITE);

        QString why;
        const bool cannotWrite = readOnly(cellar, m_folder, cellarStat, why);

        // Nothing to do: the backup holds the cellar as it is, and there is nothing to compact. Costs a
        // look at two files' times and at the database's first page, whatever the cellar's size.
        struct stat backupStat;
        if (!cannotWrite && ::stat(native(backup).constData(), &backupStat) == 0 &&
            S_ISREG(backupStat.st_mode) && backupStat.st_size > 0 &&
            sameTime(backupStat.st_mtim, cellarStat.st_mtim) &&
            !QFileInfo::exists(cellar + QStringLiteral("-journal")) && db.freePages() == 0) {
            report.outcome = Outcome::UpToDate;
            return report;
        }

        db.checkCellar();
        if (cannotWrite)
            throw Failure{Problem::ReadOnly, cellar, why};
        if (db.heldElsewhere())
            throw Failure{Problem::InUse, cellar, QString()};
        step("checked");

        writeBackup(db.handle(), cellarStat);

        if (db.freePages() > 0) {
            db.exec("PRAGMA synchronous=FULL");
            // Rewrites the file in place, atomically through the engine's journal.
            db.exec("VACUUM");
            report.compacted = true;
            step("compacted");
            struct stat after;
            if (::stat(native(cellar).constData(), &after) == 0)
                stamp(-1, backup, after.st_mtim);
            step("stamped");
        }
        report.outcome = Outcome::Done;
    } catch (const Failure& failure) {
        failure.into(report);
    }
    return report;
}

void Housekeeping::writeBackup(sqlite3* source, const struct stat& cellarStat)
{
    const QString backup = backupPath();
    TempFile temp(m_folder, (cellarStat.st_mode & 0666) | 0600, backup);
    {
        Connection target(temp.path(), SQLITE_OPEN_READWRITE);
        // The temporary file is thrown away on any failure and synced once at the end.
        target.exec("PRAGMA journal_mode=OFF");
        target.exec("PRAGMA synchronous=OFF");
        sqlite3_backup* copy = sqlite3_backup_init(target.handle(), "main", source, "main");
        if (!copy)
            target.fail(sqlite3_extended_errcode(target.handle()), backup);
        int rc;
        bool first = true;
        while ((rc = sqlite3_backup_step(copy, backupPagesPerStep)) == SQLITE_OK) {
            if (first)
                step("backup-partial");
            first = false;
        }
        sqlite3_backup_finish(copy);
        if (rc != SQLITE_DONE) {
            const Problem problem = fromEngine(rc);
            const bool cellarsFault = problem == Problem::Damaged || problem == Problem::NotADatabase;
            throw Failure{problem, cellarsFault ? cellarPath() : backup,
                          QString::fromUtf8(sqlite3_errstr(rc))};
        }
    }
    if (::fsync(temp.fd()) != 0)
        failSystem(backup);
    stamp(temp.fd(), temp.path(), cellarStat.st_mtim);
    step("backup-written");
    if (::rename(native(temp.path()).constData(), native(backup).constData()) != 0)
        failSystem(backup);
    temp.keep();
    step("backup-renamed");
    syncFolder(m_folder);
}

Housekeeping::Report Housekeeping::restoreBackup(QString& keptAs)
{
    Report report = check(backupPath());
    if (report.outcome == Outcome::Problem)
        return report;
    const QString cellar = cellarPath();
    try {
        // The damaged file is kept aside first: whatever happens next, its bytes are not lost.
        const QString stampText = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString aside;
        int asideFd = -1;
        for (int n = 1; asideFd < 0; ++n) {
            aside = QDir(m_folder).filePath(
                QStringLiteral("sorvena-damaged-%1%2.mdb")
                    .arg(stampText, n > 1 ? QStringLiteral("-%1").arg(n) : QString()));
            asideFd = ::open(native(aside).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (asideFd < 0 && (errno != EEXIST || n > 100))
                failSystem(aside);
        }
        try {
            copyInto(cellar, asideFd, aside);
        } catch (...) {
            ::close(asideFd);
            ::unlink(native(aside).constData());
            throw;
        }
        ::close(asideFd);
        const QString journal = cellar + QStringLiteral("-journal");
        if (QFileInfo::exists(journal))
            ::rename(native(journal).constData(), native(aside + QStringLiteral("-journal")).constData());

        // Written into the cellar file itself, so that a link or the owner and mode stay as they are.
        const int fd = ::open(native(cellar).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
            failSystem(cellar);
        try {
            copyInto(backupPath(), fd, cellar);
        } catch (...) {
            ::close(fd);
            throw;
        }
        ::close(fd);
        syncFolder(m_folder);
        struct stat after;
        if (::stat(native(cellar).constData(), &after) == 0)
            stamp(-1, backupPath(), after.st_mtim);
        keptAs = aside;
        report.outcome = Outcome::Done;
    } catch (const Failure& failure) {
        failure.into(report);
    }
    return report;
}
