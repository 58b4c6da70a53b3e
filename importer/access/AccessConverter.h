#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Converts an Access cellar into a new cellar file, safely: the file is read by a child process
// under a time limit (the library can crash or loop for ever on a damaged file), the new cellar is
// written under a temporary name beside its target and takes its name only when everything went
// well. On any failure nothing is left behind and the Access file is untouched.
class AccessConverter
{
public:
    using Log = std::function<void(const QString& line)>;

    AccessConverter();

    // The child program; by default "sorvena-access-convert" beside the running program, or in
    // ../libexec/sorvena once installed.
    void setProgram(const QString& program) { m_program = program; }
    // 0: a limit that grows with the file's size.
    void setTimeLimitMs(int ms) { m_timeLimitMs = ms; }
    void setLog(Log log) { m_log = std::move(log); }

    // Writes newCellar from accessFile; refuses when newCellar exists already.
    bool convert(const QString& accessFile, const QString& newCellar);
    // The Access file at path becomes "sorvena_access.mdb" in its folder and the new cellar takes
    // path's name; only after a successful conversion.
    bool convertInPlace(const QString& path);

    static QString keptOriginalName() { return QStringLiteral("sorvena_access.mdb"); }

    // Why the last conversion failed, naming the file; empty after a success.
    const QString& error() const { return m_error; }

private:
    bool runChild(const QString& accessFile, const QString& tempCellar);
    static void removeTemporary(const QString& tempCellar);
    bool fail(const QString& message);
    void showLog();

    QString m_program;
    int m_timeLimitMs = 0;
    Log m_log;
    QString m_error;
    QStringList m_childLog; // held back until the new cellar has its name
};
