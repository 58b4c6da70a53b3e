#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

#include <functional>

class ProgressSink;

// Converts an Access cellar into a new cellar file, safely: the file is read by a child process
// under a time limit (the library can crash or loop for ever on a damaged file), the new cellar is
// written under a temporary name beside its target and takes its name only when everything went
// well. On any failure nothing is left behind and the Access file is untouched. A conversion stopped
// by SIGTERM, SIGINT or SIGHUP removes its temporary file before the program ends; one killed
// outright leaves it, and the next conversion in that folder removes it.
class AccessConverter
{
public:
    using Log = std::function<void(const QString& line)>;

    // Access keeps a lock file beside an open database ("sorvena.ldb" beside "sorvena.mdb").
    enum class AccessLock {
        None, // no lock file (or only a marker of our own programs, all of them ended)
        Held, // a program holds a lock on the file or its lock file: Access has it open right now
        Left, // a lock file nobody visibly holds: left by an Access that ended badly, or Access on
              // another computer whose locks this system cannot see
    };
    static AccessLock accessLockOf(const QString& accessFile);
    static QString lockFileOf(const QString& accessFile);

    AccessConverter();

    // The child program; by default "sorvena-access-convert" beside the running program, or in
    // ../libexec/sorvena once installed.
    void setProgram(const QString& program) { m_program = program; }
    // 0: a limit that grows with the file's size.
    void setTimeLimitMs(int ms) { m_timeLimitMs = ms; }
    void setLog(Log log) { m_log = std::move(log); }
    // Told the rows copied so far; when it asks to stop, the conversion ends with nothing left behind
    // (the Access file as it was) and stopped() says so. May be null.
    void setProgress(ProgressSink* progress) { m_progress = progress; }
    bool stopped() const { return m_stopped; }

    // Writes newCellar from accessFile; refuses when newCellar exists already.
    bool convert(const QString& accessFile, const QString& newCellar);
    // The Access file at path becomes "sorvena_access.mdb" in its folder and the new cellar takes
    // path's name; only after a successful conversion. Refused while Access holds the file, and
    // while its lock file is there unless the user said Access is closed (setLockFileAccepted): the
    // original would be renamed under an Access still writing to it. A lock file the user let pass
    // goes with the original, as "sorvena_access.ldb".
    bool convertInPlace(const QString& path);
    void setLockFileAccepted(bool accepted) { m_lockFileAccepted = accepted; }

    static QString keptOriginalName() { return QStringLiteral("sorvena_access.mdb"); }
    static QString keptLockFileName() { return QStringLiteral("sorvena_access.ldb"); }

    // Why the last conversion failed, naming the file; empty after a success.
    const QString& error() const { return m_error; }

private:
    bool runChild(const QString& accessFile, const QString& tempCellar);
    static QString temporaryIn(const QDir& folder);
    static void removeTemporary(const QString& tempCellar);
    void removeStaleTemporaries(const QDir& folder);
    bool refuseHeld(const QString& accessFile, AccessLock lock);
    bool fail(const QString& message);
    void showLog();

    QString m_program;
    bool m_lockFileAccepted = false;
    int m_timeLimitMs = 0;
    Log m_log;
    ProgressSink* m_progress = nullptr;
    bool m_stopped = false;
    QString m_error;
    QStringList m_childLog; // held back until the new cellar has its name
};
