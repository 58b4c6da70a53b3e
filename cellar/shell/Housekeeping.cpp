#include "Housekeeping.h"

#include "CellarSchema.h"
#include "Database.h"
#include "ProgressSink.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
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

const char* const kSteps[] = {"stale-removed",  "backup-partial", "checked", "backup-written",
                              "backup-renamed", "compacted",      "stamped", nullptr};

// Largest cellar compacted with the rebuilt copy held in memory.
constexpr qint64 kCompactInMemory = 384LL << 20;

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

// The engine's rule for the kind of value a declared column type stores.
QString affinity(const QString& declared)
{
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("INT")))
        return QStringLiteral("INTEGER");
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) ||
        t.contains(QLatin1String("TEXT")))
        return QStringLiteral("TEXT");
    if (t.isEmpty() || t.contains(QLatin1String("BLOB")))
        return QStringLiteral("BLOB");
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) ||
        t.contains(QLatin1String("DOUB")))
        return QStringLiteral("REAL");
    return QStringLiteral("NUMERIC");
}

QString affinityOf(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Text:
    case FieldKind::DateTime:
        return QStringLiteral("TEXT");
    case FieldKind::Float:
        return QStringLiteral("REAL");
    case FieldKind::SmallInt:
    case FieldKind::AutoInc:
    case FieldKind::YesNo:
    case FieldKind::Integer:
        break;
    }
    return QStringLiteral("INTEGER");
}

// The cellar's files take the cellar's owner where this account may give it (an administrator's), and
// otherwise its group, and its mode: whoever may read the cellar may read them too.
void followCellar(int fd, const struct stat& cellar)
{
    if (::fchown(fd, cellar.st_uid, cellar.st_gid) != 0)
        (void)::fchown(fd, uid_t(-1), cellar.st_gid);
    ::fchmod(fd, (cellar.st_mode & 0666) | 0600);
}

// Anything at the cellar's name that is not a plain file (a folder, a pipe that would block the
// reader, a device) is refused before it is opened.
void requireRegular(const QString& path, const struct stat& st)
{
    if (!S_ISREG(st.st_mode))
        throw Failure{Problem::NotAFile, path,
                      QString::fromLatin1(S_ISDIR(st.st_mode) ? "a folder" : "not a regular file")};
}

// The user stopped the housekeeping through its progress window.
struct Stopped
{
};

// Lets the progress sink stop a statement of the engine half-way; the engine then rolls it back.
struct Interruption
{
    const std::function<bool()> goOn;
    bool stopped = false;

    static int handler(void* self)
    {
        auto* i = static_cast<Interruption*>(self);
        i->stopped = i->stopped || !i->goOn();
        return i->stopped ? 1 : 0;
    }
};

[[noreturn]] void failSystem(const QString& file)
{
    const int error = errno;
    throw Failure{fromSystem(error), file, QString::fromLocal8Bit(std::strerror(error))};
}

// The first column of a statement's first row, as text.
QByteArray pragmaText(sqlite3* db, const char* sql, const QString& file)
{
    sqlite3_stmt* statement = nullptr;
    QByteArray out;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(statement)) == SQLITE_ROW)
        out = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE && rc != SQLITE_OK)
        throw Failure{fromEngine(rc), file, QString::fromUtf8(sqlite3_errmsg(db))};
    return out;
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
    qint64 number(const char* pragma) { return column(QString::fromLatin1(pragma)).value(0).toLongLong(); }

    // A read transaction: the file cannot change under it (in the engine's rollback journal mode a
    // writer needs every reader gone before it writes the file), and a journal left by a crash is
    // rolled back first.
    void beginRead()
    {
        exec("BEGIN");
        column(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    }
    void endRead() { run("COMMIT"); }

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
        // A table without one of its columns (or with one that stores another kind of value) opens
        // with an error only later, once its backup would already have been replaced.
        QStringList faults;
        for (const TableDef& table : CellarSchema::tables()) {
            QString quoted = table.name;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            const QString info = QStringLiteral("PRAGMA table_info(\"%1\")").arg(quoted);
            const QStringList columns = column(info, 1);
            const QStringList types = column(info, 2);
            QStringList missing, wrong;
            for (const FieldDef& field : table.fields) {
                if (field.calculated)
                    continue;
                qsizetype at = -1;
                for (qsizetype i = 0; i < columns.size() && at < 0; ++i)
                    if (columns[i].compare(field.name, Qt::CaseInsensitive) == 0)
                        at = i;
                if (at < 0)
                    missing << field.name;
                else if (affinity(types[at]) != affinityOf(field.kind))
                    wrong << QStringLiteral("%1 (%2)").arg(field.name, types[at]);
            }
            if (!missing.isEmpty())
                faults << QStringLiteral("Table '%1' lacks the column(s) %2")
                              .arg(table.name, missing.join(QStringLiteral(", ")));
            if (!wrong.isEmpty())
                faults << QStringLiteral("Table '%1' has columns of another type: %2")
                              .arg(table.name, wrong.join(QStringLiteral(", ")));
        }
        if (!faults.isEmpty())
            throw Failure{Problem::Incomplete, m_path, faults.join(QStringLiteral("; "))};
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
    TempFile(const QString& folder, const struct stat& cellar, const QString& errorFile)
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
        followCellar(m_fd, cellar);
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

// The engine's quick check of a file on a connection of its own, in a thread of its own: it reads the
// file beside the backup copy, which waits for its verdict before it takes the backup's name.
class ParallelCheck
{
public:
    explicit ParallelCheck(const QString& path)
        : m_thread([this, path] {
              try {
                  Connection db(path, SQLITE_OPEN_READONLY);
                  {
                      const std::lock_guard<std::mutex> lock(m_mutex);
                      m_handle = m_interrupted ? nullptr : db.handle();
                  }
                  const auto unregister = qScopeGuard([this] {
                      const std::lock_guard<std::mutex> lock(m_mutex);
                      m_handle = nullptr;
                  });
                  if (!m_interrupted)
                      db.checkCellar();
              } catch (const Failure& failure) {
                  m_failure = failure;
              } catch (...) {
                  m_failure = Failure{Problem::Other, path, QString()};
              }
              m_done = true;
          })
    {
    }
    ~ParallelCheck()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    ParallelCheck(const ParallelCheck&) = delete;
    ParallelCheck& operator=(const ParallelCheck&) = delete;

    // Waits for the check, asking goOn (when given) all the while; throws what it found, or Stopped.
    void wait(const std::function<bool()>& goOn = {})
    {
        while (goOn && !m_done) {
            if (!goOn()) {
                interrupt();
                throw Stopped();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (m_thread.joinable())
            m_thread.join();
        if (m_failure)
            throw *m_failure;
    }
    // Ends the check early; it then finds nothing.
    void interrupt()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_interrupted = true;
            if (m_handle)
                sqlite3_interrupt(m_handle);
        }
        if (m_thread.joinable())
            m_thread.join();
        m_failure.reset();
    }

private:
    std::optional<Failure> m_failure;
    std::mutex m_mutex;
    sqlite3* m_handle = nullptr;
    bool m_interrupted = false;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// A file written through the engine's own file layer, so that its writes meet the same failures (and
// the same test doubles) as the engine's.
class EngineFile
{
public:
    EngineFile(const QString& path, const QString& errorFile) : m_name(native(path)), m_errorFile(errorFile)
    {
        m_vfs = sqlite3_vfs_find(nullptr);
        m_file = static_cast<sqlite3_file*>(sqlite3_malloc(m_vfs->szOsFile));
        if (!m_file)
            throw Failure{Problem::Other, errorFile, QString::fromUtf8(sqlite3_errstr(SQLITE_NOMEM))};
        std::memset(m_file, 0, size_t(m_vfs->szOsFile));
        int flags = 0;
        const int rc = m_vfs->xOpen(m_vfs, m_name.constData(), m_file,
                                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_MAIN_DB, &flags);
        if (rc != SQLITE_OK || !m_file->pMethods) {
            sqlite3_free(m_file);
            m_file = nullptr;
            fail(rc == SQLITE_OK ? SQLITE_CANTOPEN : rc);
        }
    }
    ~EngineFile()
    {
        if (m_file) {
            m_file->pMethods->xClose(m_file);
            sqlite3_free(m_file);
        }
    }
    EngineFile(const EngineFile&) = delete;
    EngineFile& operator=(const EngineFile&) = delete;

    void write(const char* data, int bytes, qint64 offset)
    {
        const int rc = m_file->pMethods->xWrite(m_file, data, bytes, offset);
        if (rc != SQLITE_OK)
            fail(rc);
    }

private:
    [[noreturn]] void fail(int rc) const
    {
        throw Failure{fromEngine(rc), m_errorFile, QString::fromUtf8(sqlite3_errstr(rc))};
    }

    QByteArray m_name; // the file layer keeps the name for as long as the file is open
    QString m_errorFile;
    sqlite3_vfs* m_vfs = nullptr;
    sqlite3_file* m_file = nullptr;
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
        requireRegular(path, st);
        if (st.st_size == 0)
            throw Failure{Problem::Empty, path, QString()};
        // The cellar is opened as the program opens it, so that a journal left by a crash is rolled back.
        Connection db(path, path == cellarPath() ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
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
        requireRegular(cellar, found);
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
                writeBackup(db.handle(), cellarStat, [this, &checking] {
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
            Interruption interruption{[this] { return goOn(0, 0); }};
            if (progress)
                sqlite3_progress_handler(db.handle(), 1000, &Interruption::handler, &interruption);
            try {
                db.exec("PRAGMA synchronous=FULL");
                const qint64 autoVacuum = db.number("PRAGMA auto_vacuum");
                if (autoVacuum == 2) {
                    // Moves the pages that lie past the free ones into them and cuts the file short:
                    // atomically through the engine's journal, which holds only the pages that move.
                    db.exec("PRAGMA incremental_vacuum");
                } else {
                    // An older cellar is rebuilt whole once, and from then on gives its free pages back
                    // in place as above.
                    if (autoVacuum == 0)
                        db.exec("PRAGMA auto_vacuum=INCREMENTAL");
                    // The rebuilt file is made in memory and held in the cache until it is written back,
                    // so the journal is synced once rather than at every spill; a very large cellar uses
                    // files.
                    const qint64 bytes = db.number("PRAGMA page_count") * db.number("PRAGMA page_size");
                    if (bytes <= kCompactInMemory) {
                        db.exec("PRAGMA temp_store=MEMORY");
                        db.exec(QStringLiteral("PRAGMA cache_size=-%1")
                                    .arg(bytes / 1024 + 1024)
                                    .toUtf8()
                                    .constData());
                    }
                    // Rewrites the file in place, atomically through the engine's journal.
                    db.exec("VACUUM");
                }
            } catch (const Failure&) {
                // Stopped half-way, the engine has rolled the compaction back.
                if (interruption.stopped)
                    throw Stopped();
                throw;
            }
            sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);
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
        report.noBackup = !QFileInfo(backup).isFile();
    } catch (const Stopped&) {
        report.outcome = Outcome::Stopped;
    }
    return report;
}

void Housekeeping::writeBackup(sqlite3* source, const struct stat& cellarStat,
                               const std::function<void()>& beforeRename)
{
    const QString backup = backupPath();
    TempFile temp(m_folder, cellarStat, backup);
    if (pragmaText(source, "PRAGMA journal_mode", cellarPath()).compare("wal", Qt::CaseInsensitive) == 0)
        copyByPages(source, temp.path());
    else
        copyFile(source, temp.path());
    if (::fsync(temp.fd()) != 0)
        failSystem(backup);
    stamp(temp.fd(), temp.path(), cellarStat.st_mtim);
    beforeRename();
    step("backup-written");
    if (::rename(native(temp.path()).constData(), native(backup).constData()) != 0)
        failSystem(backup);
    temp.keep();
    step("backup-renamed");
    syncFolder(m_folder);
}

// The database file's bytes as they are, read through the connection's own file while it holds its
// read transaction, so that no writer can change them half-way.
void Housekeeping::copyFile(sqlite3* source, const QString& to)
{
    const QString backup = backupPath();
    sqlite3_file* from = nullptr;
    if (sqlite3_file_control(source, "main", SQLITE_FCNTL_FILE_POINTER, &from) != SQLITE_OK || !from ||
        !from->pMethods)
        throw Failure{Problem::Other, cellarPath(), QStringLiteral("no file behind the connection")};
    const qint64 pageSize = pragmaText(source, "PRAGMA page_size", cellarPath()).toLongLong();
    const qint64 bytes = pragmaText(source, "PRAGMA page_count", cellarPath()).toLongLong() * pageSize;
    // The file layer moves at most one largest page per call.
    const qint64 piece = std::max<qint64>(pageSize, 65536 / pageSize * pageSize);
    const qint64 chunk =
        std::clamp<qint64>(qint64(std::max(1, backupPagesPerStep)) * pageSize, pageSize, piece);
    std::unique_ptr<char[]> buffer(new char[size_t(chunk)]);
    EngineFile target(to, backup);
    for (qint64 at = 0; at < bytes; at += chunk) {
        const int n = int(std::min(chunk, bytes - at));
        const int rc = from->pMethods->xRead(from, buffer.get(), n, at);
        if (rc != SQLITE_OK) {
            // A file shorter than its pages is damaged.
            const int code = rc == SQLITE_IOERR_SHORT_READ ? SQLITE_CORRUPT : rc;
            throw Failure{fromEngine(code), cellarPath(), QString::fromUtf8(sqlite3_errstr(code))};
        }
        target.write(buffer.get(), n, at);
        if (at == 0)
            step("backup-partial");
        if (!goOn(at + n, bytes))
            throw Stopped();
    }
}

// A database kept in write-ahead mode has part of its pages outside the file: the engine's online
// backup copies what a reader sees.
void Housekeeping::copyByPages(sqlite3* source, const QString& to)
{
    const QString backup = backupPath();
    Connection target(to, SQLITE_OPEN_READWRITE);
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
        const int pages = sqlite3_backup_pagecount(copy);
        if (!goOn(pages - sqlite3_backup_remaining(copy), pages)) {
            sqlite3_backup_finish(copy);
            throw Stopped();
        }
    }
    sqlite3_backup_finish(copy);
    if (rc != SQLITE_DONE) {
        const Problem problem = fromEngine(rc);
        const bool cellarsFault = problem == Problem::Damaged || problem == Problem::NotADatabase;
        throw Failure{problem, cellarsFault ? cellarPath() : backup, QString::fromUtf8(sqlite3_errstr(rc))};
    }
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
        struct stat cellarStat;
        if (::stat(native(cellar).constData(), &cellarStat) != 0)
            failSystem(cellar);
        requireRegular(cellar, cellarStat);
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
        followCellar(asideFd, cellarStat);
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
