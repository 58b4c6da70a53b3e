/*
 * Finds the program's data folder: first SORVENA_DATA_FROM_BIN relative to the executable's
 * folder, when an application object exists, then the source tree's data folder, else an empty
 * string. file and preferring build on it.
 */
#include "ProgramDataDir.h"

#include "SourceDir.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef SORVENA_DATA_FROM_BIN
#define SORVENA_DATA_FROM_BIN "../share/sorvena"
#endif

QString ProgramDataDir::path()
{
    // Found through the program's own place, so an install works wherever its prefix lies.
    if (QCoreApplication::instance()) {
        // The literals are joined at compile time, e.g. "/" "../share/sorvena" becomes
        // "/../share/sorvena", and canonicalFilePath resolves the "..".
        const QFileInfo beside(QCoreApplication::applicationDirPath() +
                               QStringLiteral("/" SORVENA_DATA_FROM_BIN));
        if (beside.isDir())
            return beside.canonicalFilePath();
    }
    const QFileInfo source(QStringLiteral(SORVENA_SOURCE_DIR "/data"));
    return source.isDir() ? source.canonicalFilePath() : QString();
}

QString ProgramDataDir::file(const QString& relative)
{
    const QString dir = path();
    if (dir.isEmpty())
        return {};
    const QString candidate = QDir(dir).filePath(relative);
    return QFileInfo::exists(candidate) ? candidate : QString();
}

// A working-folder file wins over a shipped one; with neither present, the working name is still
// returned.
QString ProgramDataDir::preferring(const QString& workingFile, const QString& relative)
{
    if (QFileInfo::exists(workingFile))
        return workingFile;
    const QString shipped = file(relative);
    return shipped.isEmpty() ? workingFile : shipped;
}
