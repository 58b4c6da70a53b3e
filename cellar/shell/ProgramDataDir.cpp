#include "ProgramDataDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString ProgramDataDir::path()
{
    const QString bin = QCoreApplication::applicationDirPath();
    if (!bin.isEmpty()) {
        const QFileInfo installed(bin + QStringLiteral("/../share/sorvena"));
        if (installed.isDir())
            return installed.canonicalFilePath();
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
