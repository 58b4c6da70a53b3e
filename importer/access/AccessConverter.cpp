#include "AccessConverter.h"

#include "AccessFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {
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
} // namespace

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
    m_error = message;
    return false;
}

void AccessConverter::removeTemporary(const QString& tempCellar)
{
    const QFileInfo info(tempCellar);
    const QString base = info.dir().filePath(info.completeBaseName());
    for (const QString& f : {tempCellar, tempCellar + QStringLiteral("-journal"),
                             tempCellar + QStringLiteral(".new"), tempCellar + QStringLiteral(".new-journal"),
                             base + QStringLiteral(".ldb"), base + QStringLiteral(".mdb.ldb")})
        QFile::remove(f);
}

bool AccessConverter::convert(const QString& accessFile, const QString& newCellar)
{
    m_error.clear();
    if (QFileInfo::exists(newCellar) || QFileInfo(newCellar).isSymLink())
        return fail(QStringLiteral("%1 exists already: a conversion never writes over a cellar")
                        .arg(native(newCellar)));
    const QDir folder = QFileInfo(newCellar).dir();
    if (!folder.exists())
        return fail(QStringLiteral("the folder %1 does not exist").arg(native(folder.path())));
    const QString temp =
        folder.filePath(QStringLiteral(".sorvena-convert-%1-%2.mdb")
                            .arg(QCoreApplication::applicationPid())
                            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    removeTemporary(temp);
    if (!runChild(accessFile, temp)) {
        removeTemporary(temp);
        return false;
    }
    // rename(2) would replace a file made meanwhile; link + unlink never does.
    if (::link(QFile::encodeName(temp).constData(), QFile::encodeName(newCellar).constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        removeTemporary(temp);
        return fail(QStringLiteral("the new cellar cannot be named %1: %2").arg(native(newCellar), why));
    }
    QFile::remove(temp);
    removeTemporary(temp);
    showLog();
    return true;
}

bool AccessConverter::convertInPlace(const QString& path)
{
    m_error.clear();
    const QFileInfo info(path);
    const QString kept = info.dir().filePath(keptOriginalName());
    if (QFileInfo::exists(kept) || QFileInfo(kept).isSymLink())
        return fail(
            QStringLiteral("%1 exists already: move it away first, so that the original Access file can be "
                           "kept under that name")
                .arg(native(kept)));
    const QString temp =
        info.dir().filePath(QStringLiteral(".sorvena-convert-%1-%2.mdb")
                                .arg(QCoreApplication::applicationPid())
                                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    removeTemporary(temp);
    if (!runChild(path, temp)) {
        removeTemporary(temp);
        return false;
    }
    const QByteArray original = QFile::encodeName(path);
    const QByteArray keptName = QFile::encodeName(kept);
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
    int timeLimit = m_timeLimitMs;
    if (timeLimit <= 0) {
        // Far above what a sound file needs (about a second for 20 MB here), far below for ever.
        const qint64 megabytes = QFileInfo(accessFile).size() >> 20;
        timeLimit = int(qMin<qint64>(60000 + megabytes * 2000, 3600000));
    }
    if (!QFileInfo(m_program).isExecutable())
        return fail(QStringLiteral("the converter program %1 is missing").arg(native(m_program)));

    int out[2];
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
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(source.constData()),
                    const_cast<char*>(target.constData()), nullptr};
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
    const qint64 deadline = nowMs() + timeLimit;
    const auto takeLines = [&](bool all) {
        for (int nl; (nl = int(pending.indexOf('\n'))) >= 0 || (all && !pending.isEmpty());) {
            const QByteArray line = nl >= 0 ? pending.left(nl) : pending;
            pending.remove(0, nl >= 0 ? nl + 1 : pending.size());
            const QString text = QString::fromUtf8(line.mid(2));
            if (line.startsWith("L ")) {
                log << text;
            } else if (line.startsWith("E ")) {
                childError = text;
            }
        }
    };
    for (;;) {
        const qint64 left = deadline - nowMs();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, int(qMin<qint64>(left, 1000)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        pending.append(buffer, n);
        takeLines(false);
    }
    ::close(out[0]);
    // A child that closed its output may still be busy: it keeps the same deadline.
    int status = 0;
    for (;;) {
        const pid_t done = timedOut ? 0 : ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            break;
        if (done == 0 && (timedOut || nowMs() >= deadline)) {
            timedOut = true;
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        if (done == 0)
            ::usleep(10000);
    }
    takeLines(true);

    const QString file = native(accessFile);
    if (timedOut)
        return fail(QStringLiteral("%1 could not be read within %2 seconds: it is probably damaged")
                        .arg(file)
                        .arg(timeLimit / 1000.0));
    if (WIFSIGNALED(status))
        return fail(QStringLiteral("%1 is damaged: reading it stopped the converter (signal %2)")
                        .arg(file)
                        .arg(WTERMSIG(status)));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return fail(childError.isEmpty() ? QStringLiteral("%1 could not be converted").arg(file)
                                         : childError);
    if (!QFileInfo::exists(tempCellar))
        return fail(QStringLiteral("%1 could not be converted: no cellar was written").arg(file));
    m_childLog = log;
    return true;
}
