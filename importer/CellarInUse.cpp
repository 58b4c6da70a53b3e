#include "CellarInUse.h"

#include "CellarSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <signal.h>

bool cellarHeldByAnotherProgram(const QString& folder)
{
    QFile marker(QDir(folder).filePath(CellarSchema::markerFileName()));
    if (!marker.open(QIODevice::ReadOnly))
        return false;
    const qint64 self = QCoreApplication::applicationPid();
    // Entries are "PID PROGRAM", one a line.
    for (const QByteArray& line : marker.read(64 * 1024).split('\n')) {
        bool number = false;
        const qint64 pid = line.split(' ').first().toLongLong(&number);
        if (!number || pid <= 0 || pid == self)
            continue;
        if (::kill(pid_t(pid), 0) == 0 || errno == EPERM)
            return true;
    }
    return false;
}
