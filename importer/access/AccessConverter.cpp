/*
 * Runs a separate converter program on an Access file under a deadline and gives the cellar it
 * wrote its final name only after the child ends cleanly. convert and convertInPlace follow one
 * path: check the target and the Access lock state, remove temporaries left by ended conversions,
 * let runChild fill a fresh temporary name, then link or rename that file into place. The child
 * reports through its standard output in lines starting "L ", "E " or "P "; log lines wait in
 * m_childLog and reach the log only once the cellar has its name. A StopSignals object lives
 * through each conversion, turning SIGTERM, SIGINT and SIGHUP into a flag that the wait loops
 * check, and raising the signal again after cleanup.
 */
#include "AccessConverter.h"

#include "AccessFile.h"
#include "ProgressSink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// Handed to posix_spawn so the child gets this process's environment.
extern char** environ;

namespace {
// A monotonic clock in milliseconds, so a change of the wall clock neither stretches nor cuts a
// deadline.
qint64 nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

bool processAlive(qint64 pid)
{
    // Signal 0 only tests that the process exists; EPERM means it exists under another user, so it
    // still counts as alive. A pid of 0 or below would address a process group, hence the first
    // test.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// Files a conversion makes beside its target: the new cellar under a temporary name, the engine's
// journal and the in-use marker. Group 1: the pid of the program that converts.
const QRegularExpression& temporaryPattern()
{
    // Example: ".sorvena-convert-4711-00a1b2c3.mdb-journal" matches with group 1 "4711". The eight
    // hex digits are the zero-padded random field temporaryIn writes.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\.sorvena-convert-(\d+)-[0-9a-f]{8}(\.mdb(-journal|\.new|\.new-journal)?|\.ldb|\.ldb\.lock|\.mdb\.ldb|\.mdb\.ldb\.lock)$)"));
    return pattern;
}

// The signal that asked the program to end while a conversion ran; it ends it afterwards, once
// the temporary file is gone.
volatile sig_atomic_t stopSignal = 0;

// The handler only records the signal; the conversion code notices stopSignal and does all the
// cleanup itself.
void noteStop(int signal)
{
    stopSignal = signal;
}

// Constructor installs noteStop for the three signals and keeps the previous handlers; destructor
// puts them back first, so a signal recorded meanwhile is raised again under its previous
// disposition, after the conversion has removed its files.
class StopSignals
{
public:
    StopSignals()
    {
        // Each conversion starts with no recorded stop.
        stopSignal = 0;
        struct sigaction action
        {
        };
        action.sa_handler = noteStop;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no restart: the wait for the child wakes up
        for (std::size_t i = 0; i < std::size(m_signals); ++i)
            ::sigaction(m_signals[i], &action, &m_old[i]);
    }
    ~StopSignals()
    {
        for (std::size_t i = 0; i < std::size(m_signals); ++i)
            ::sigaction(m_signals[i], &m_old[i], nullptr);
        if (const int signal = stopSignal) {
            stopSignal = 0;
            ::raise(signal);
        }
    }
    // Not copyable: a copy would put the saved handlers back a second time.
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    const int m_signals[3] = {SIGTERM, SIGINT, SIGHUP};
    // m_old[i] holds the handler that was in place for m_signals[i].
    struct sigaction m_old[3]{};
};

// A lock another program holds on any part of the file (Samba and Wine show the locks of Windows
// programs as such locks).
bool lockedElsewhere(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened counts as not locked.
    if (fd < 0)
        return false;
    struct flock probe
    {
    };
    // F_GETLK asks whether a write lock over the whole file (l_len 0 reaches the end) would
    // conflict; l_type stays F_UNLCK when nothing blocks it. Locks of this process never conflict,
    // so only other programs' locks are seen.
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
    const bool held = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

// Our own programs' in-use marker has the same name as Access's lock file; its lines are
// "PID PROGRAM". True when the file is such a marker, with alive telling whether one of them runs.
bool isOwnMarker(const QString& path, bool& alive)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // At most 64 KiB are read; an empty file or one with a zero byte is taken as Access's own lock
    // file, not a marker.
    const QByteArray text = file.read(64 * 1024);
    if (text.isEmpty() || text.contains('\0'))
        return false;
    static const QRegularExpression line(QStringLiteral(R"(^(\d+) \S.*$)"));
    alive = false;
    // Every non-empty line must look like "812 sorvena"; one line that does not makes the whole
    // file no marker. alive turns true when any listed pid runs.
    for (const QByteArray& l : text.split('\n')) {
        if (l.isEmpty())
            continue;
        const QRegularExpressionMatch m = line.match(QString::fromUtf8(l));
        if (!m.hasMatch())
            return false;
        alive = alive || processAlive(m.captured(1).toLongLong());
    }
    return true;
}
} // namespace

QString AccessConverter::lockFileOf(const QString& accessFile)
{
    const QFileInfo info(accessFile);
    // "cellar.mdb" gives "cellar.ldb" in the same folder; completeBaseName drops only the last
    // suffix, so "a.b.mdb" gives "a.b.ldb".
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".ldb"));
}

AccessConverter::AccessLock AccessConverter::accessLockOf(const QString& accessFile)
{
    const QString lockFile = lockFileOf(accessFile);
    // Order matters: a lock seen by the system on either file wins; then no lock file means None;
    // then our own marker is Held or None by whether a listed program runs; any other lock file is
    // Left.
    if (lockedElsewhere(accessFile) || lockedElsewhere(lockFile))
        return AccessLock::Held;
    if (!QFileInfo::exists(lockFile))
        return AccessLock::None;
    bool alive = false;
    if (isOwnMarker(lockFile, alive))
        return alive ? AccessLock::Held : AccessLock::None;
    return AccessLock::Left;
}

bool AccessConverter::refuseHeld(const QString& accessFile, AccessLock lock)
{
    // Returns true when it refused, with m_error set; callers then return false.
    if (lock != AccessLock::Held)
        return false;
    fail(QStringLiteral("%1 is open in another program (Access?), which holds a lock on it or on %2: close "
                        "it and convert again")
             .arg(native(accessFile), native(lockFileOf(accessFile))));
    return true;
}

QString AccessConverter::temporaryIn(const QDir& folder)
{
    // The pid lets removeStaleTemporaries tell whose files these are; 32 random bits as eight hex
    // digits keep two conversions of one program apart.
    return folder.filePath(QStringLiteral(".sorvena-convert-%1-%2.mdb")
                               .arg(QCoreApplication::applicationPid())
                               .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
}

void AccessConverter::removeStaleTemporaries(const QDir& folder)
{
    // Hidden and System are needed because the names start with a dot.
    const QStringList names = folder.entryList({QStringLiteral(".sorvena-convert-*")},
                                               QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        const QRegularExpressionMatch m = temporaryPattern().match(name);
        // A conversion still running (in this program or another) keeps its files.
        if (!m.hasMatch() || processAlive(m.captured(1).toLongLong()))
            continue;
        // Files that cannot be removed are passed over silently.
        if (!QFile::remove(folder.filePath(name)))
            continue;
        // Only the cellar itself is reported; its journal and lock companions go without a line.
        if (m_log && name.endsWith(QLatin1String(".mdb")))
            m_log(QStringLiteral("Rimosso %1, lasciato da una conversione interrotta")
                      .arg(native(folder.filePath(name))));
    }
}

AccessConverter::AccessConverter()
{
    // Beside the program in the build tree; in the helpers' folder once installed.
    const QString here = QCoreApplication::applicationDirPath();
    m_program = here + QStringLiteral("/sorvena-access-convert");
    if (!QFileInfo(m_program).isExecutable())
        m_program = QDir::cleanPath(here + QStringLiteral("/../libexec/sorvena/sorvena-access-convert"));
}

bool AccessConverter::fail(const QString& message)
{
    // Always false, so callers can write "return fail(...)".
    m_error = message;
    return false;
}

void AccessConverter::removeTemporary(const QString& tempCellar)
{
    const QFileInfo info(tempCellar);
    const QString base = info.dir().filePath(info.completeBaseName());
    // The cellar's name and each companion the engine or a lock file can add beside it, the same
    // set temporaryPattern recognises; base is the name without ".mdb". Absent files are simply
    // not removed.
    for (const QString& f :
         {tempCellar, tempCellar + QStringLiteral("-journal"), tempCellar + QStringLiteral(".new"),
          tempCellar + QStringLiteral(".new-journal"), base + QStringLiteral(".ldb"),
          base + QStringLiteral(".ldb.lock"), base + QStringLiteral(".mdb.ldb"),
          base + QStringLiteral(".mdb.ldb.lock")})
        QFile::remove(f);
}

bool AccessConverter::convert(const QString& accessFile, const QString& newCellar)
{
    m_error.clear();
    // Declared first, so its destructor runs after every cleanup on each return path.
    const StopSignals stopSignals;
    // isSymLink catches a dangling link, which exists() reports as absent.
    if (QFileInfo::exists(newCellar) || QFileInfo(newCellar).isSymLink())
        return fail(QStringLiteral("%1 exists already: a conversion never writes over a cellar")
                        .arg(native(newCellar)));
    const QDir folder = QFileInfo(newCellar).dir();
    if (!folder.exists())
        return fail(QStringLiteral("the folder %1 does not exist").arg(native(folder.path())));
    // The original stays as it is, so a lock file left behind does not stop a copy being made; one
    // held right now means Access is writing to what would be read.
    const AccessLock lock = accessLockOf(accessFile);
    if (refuseHeld(accessFile, lock))
        return false;
    removeStaleTemporaries(folder);
    const QString temp = temporaryIn(folder);
    // Clears the fresh name too, should files of that name already be there.
    removeTemporary(temp);
    if (!runChild(accessFile, temp)) {
        removeTemporary(temp);
        return false;
    }
    // Prepended so the warning comes before the child's lines, and only after a success.
    if (lock == AccessLock::Left)
        m_childLog.prepend(
            QStringLiteral("Attenzione : c'è il file di blocco di Access %1; se Access aveva ancora aperto "
                           "l'archivio, le sue ultime modifiche possono mancare")
                .arg(native(lockFileOf(accessFile))));
    // rename(2) would replace a file made meanwhile; link + unlink never does.
    if (::link(QFile::encodeName(temp).constData(), QFile::encodeName(newCellar).constData()) != 0) {
        // errno is read before removeTemporary, whose calls may change it.
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        removeTemporary(temp);
        return fail(QStringLiteral("the new cellar cannot be named %1: %2").arg(native(newCellar), why));
    }
    // After link both names reach one file; dropping the temporary name leaves the cellar only
    // under newCellar.
    QFile::remove(temp);
    removeTemporary(temp);
    showLog();
    return true;
}

// After a success path holds the new cellar and the original sits beside it under
// keptOriginalName; after a failure the folder is as before.
bool AccessConverter::convertInPlace(const QString& path)
{
    m_error.clear();
    const StopSignals stopSignals;
    const QFileInfo info(path);
    const QString kept = info.dir().filePath(keptOriginalName());
    if (QFileInfo::exists(kept) || QFileInfo(kept).isSymLink())
        return fail(
            QStringLiteral("%1 exists already: move it away first, so that the original Access file can be "
                           "kept under that name")
                .arg(native(kept)));
    const AccessLock lock = accessLockOf(path);
    if (refuseHeld(path, lock))
        return false;
    const QString lockFile = lockFileOf(path);
    // A lock file nobody visibly holds may still be Access on another computer, so it needs the
    // user's word through setLockFileAccepted.
    if (lock == AccessLock::Left && !m_lockFileAccepted)
        return fail(
            QStringLiteral("%1 is there: Access may still have %2 open. Close Access on every computer "
                           "that uses it; if it is closed, the lock file was left by an Access that "
                           "ended badly")
                .arg(native(lockFile), native(path)));
    const QString keptLock = info.dir().filePath(keptLockFileName());
    // Checked only when there is a lock file to move.
    if (lock == AccessLock::Left && (QFileInfo::exists(keptLock) || QFileInfo(keptLock).isSymLink()))
        return fail(QStringLiteral("%1 exists already: move it away first, so that Access's lock file can go "
                                   "with the original")
                        .arg(native(keptLock)));
    removeStaleTemporaries(info.dir());
    const QString temp = temporaryIn(info.dir());
    removeTemporary(temp);
    if (!runChild(path, temp)) {
        removeTemporary(temp);
        return false;
    }
    const QByteArray original = QFile::encodeName(path);
    const QByteArray keptName = QFile::encodeName(kept);
    // link first, then rename: at every moment the original is reachable under one name or the
    // other.
    if (::link(original.constData(), keptName.constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        removeTemporary(temp);
        return fail(QStringLiteral("the Access file cannot be kept as %1: %2").arg(native(kept), why));
    }
    // The original stays reachable under its new name while the new cellar takes the old one in one step.
    if (::rename(QFile::encodeName(temp).constData(), original.constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(keptName.constData());
        removeTemporary(temp);
        return fail(QStringLiteral("the new cellar cannot be named %1: %2").arg(native(path), why));
    }
    removeTemporary(temp);
    // Access's lock file belongs to the original: it goes with it rather than standing beside the new
    // cellar as if that were in use. Never removed.
    if (lock == AccessLock::Left) {
        // Linked before removal, so the lock file is never missing from both names; if the link
        // fails it stays beside the new cellar.
        if (::link(QFile::encodeName(lockFile).constData(), QFile::encodeName(keptLock).constData()) == 0)
            QFile::remove(lockFile);
    }
    showLog();
    return true;
}

void AccessConverter::showLog()
{
    if (m_log)
        for (const QString& line : std::as_const(m_childLog))
            m_log(line);
    m_childLog.clear();
}

bool AccessConverter::runChild(const QString& accessFile, const QString& tempCellar)
{
    // With no limit set: 60 s plus 2 s per whole MiB, e.g. a 20 MiB file gets 100000 ms; from 1770
    // MiB up the cap of 3600000 ms applies.
    int timeLimit = m_timeLimitMs;
    if (timeLimit <= 0) {
        // Far above what a sound file needs (about a second for 20 MB here), far below for ever.
        const qint64 megabytes = QFileInfo(accessFile).size() >> 20;
        timeLimit = int(qMin<qint64>(60000 + megabytes * 2000, 3600000));
    }
    if (!QFileInfo(m_program).isExecutable())
        return fail(QStringLiteral("the converter program %1 is missing").arg(native(m_program)));

    int out[2];
    // O_CLOEXEC keeps the read end out of the child; adddup2 gives the child the write end as its
    // standard output, and the duplicate does not carry close-on-exec. Its standard error goes to
    // /dev/null.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return fail(QStringLiteral("the converter cannot be started: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(errno))));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const QByteArray program = QFile::encodeName(m_program);
    const QByteArray source = QFile::encodeName(accessFile);
    const QByteArray target = QFile::encodeName(tempCellar);
    // The child ends with this program, even when this one is killed outright.
    const QByteArray parent = QByteArray::number(qint64(::getpid()));
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(source.constData()),
                    const_cast<char*>(target.constData()), const_cast<char*>(parent.constData()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return fail(QStringLiteral("the converter cannot be started: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(spawned))));
    }

    QByteArray pending;
    QStringList log; // shown only after a success: after a failure nothing was converted
    QString childError;
    bool timedOut = false;
    m_stopped = false;
    qint64 rowsDone = 0, rowsTotal = 0;
    const qint64 deadline = nowMs() + timeLimit;
    // Takes every complete line from pending; with all true a last piece without a newline is
    // taken as well. "L " adds a log line, "E " keeps the last error, "P 150 3000" sets rowsDone
    // 150 and rowsTotal 3000; other lines are dropped.
    const auto takeLines = [&](bool all) {
        for (int nl; (nl = int(pending.indexOf('\n'))) >= 0 || (all && !pending.isEmpty());) {
            const QByteArray line = nl >= 0 ? pending.left(nl) : pending;
            pending.remove(0, nl >= 0 ? nl + 1 : pending.size());
            const QString text = QString::fromUtf8(line.mid(2));
            if (line.startsWith("L ")) {
                log << text;
            } else if (line.startsWith("E ")) {
                childError = text;
            } else if (line.startsWith("P ")) {
                const QStringList figures = text.split(QLatin1Char(' '));
                rowsDone = figures.value(0).toLongLong();
                rowsTotal = figures.value(1).toLongLong();
            }
        }
    };
    // Each turn checks a signal, then the progress sink, then the deadline, and only then waits
    // for output.
    for (;;) {
        if (stopSignal)
            break;
        if (m_progress && !m_progress->step(rowsDone, rowsTotal)) {
            m_stopped = true;
            break;
        }
        const qint64 left = deadline - nowMs();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        // A window waiting for the child is told often enough to stay responsive.
        const int ready = ::poll(&p, 1, int(qMin<qint64>(left, m_progress ? 50 : 1000)));
        // With SA_RESTART off a signal interrupts poll with EINTR, and the loop goes back to the
        // stopSignal check.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file, or a read error, ends reading; the child may still be running.
        if (n <= 0)
            break;
        pending.append(buffer, n);
        takeLines(false);
    }
    ::close(out[0]);
    // A child that closed its output may still be busy: it keeps the same deadline.
    int status = 0;
    for (;;) {
        // After a stop or timeout waitpid is skipped and done is 0, which leads straight to
        // SIGKILL; otherwise the child is polled every 10 ms until it exits or the deadline
        // passes.
        const pid_t done = timedOut || stopSignal || m_stopped ? 0 : ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            break;
        if (done == 0 && (timedOut || stopSignal || m_stopped || nowMs() >= deadline)) {
            timedOut = !stopSignal;
            timedOut = true;
            ::kill(pid, SIGKILL);
            // The blocking wait is retried only on EINTR, so the killed child is reaped before
            // returning.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        if (done == 0)
            ::usleep(10000);
    }
    // The child's last output, including a last line without a newline.
    takeLines(true);

    const QString file = native(accessFile);
    // A stop by the user or a signal is reported before a timeout, since both also end in SIGKILL.
    if (m_stopped)
        return fail(QStringLiteral("the conversion of %1 was stopped: nothing was written").arg(file));
    if (stopSignal)
        return fail(QStringLiteral("the conversion of %1 was stopped (signal %2)").arg(file).arg(stopSignal));
    if (timedOut)
        return fail(QStringLiteral("%1 could not be read within %2 seconds: it is probably damaged")
                        .arg(file)
                        .arg(timeLimit / 1000.0));
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        // Something from outside ended it; nothing says the file is damaged.
        if (signal == SIGTERM || signal == SIGINT || signal == SIGHUP || signal == SIGKILL)
            return fail(QStringLiteral("the conversion of %1 was stopped from outside (signal %2)")
                            .arg(file)
                            .arg(signal));
        return fail(QStringLiteral("%1 is damaged: reading it stopped the converter (signal %2)")
                        .arg(file)
                        .arg(signal));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return fail(childError.isEmpty() ? QStringLiteral("%1 could not be converted").arg(file)
                                         : childError);
    // A zero exit status alone does not count: the temporary cellar must also exist.
    if (!QFileInfo::exists(tempCellar))
        return fail(QStringLiteral("%1 could not be converted: no cellar was written").arg(file));
    m_childLog = log;
    return true;
}
