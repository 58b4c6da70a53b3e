/*
 * Writes each input to one file in a temporary directory kept for the whole process, removes the
 * last run's output files, and runs the full conversion. Logging is dropped and every
 * std::exception is swallowed.
 */
#include "AccessFuzzExercise.h"

#include "AccessConversion.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <exception>

void AccessFuzzExercise::run(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString access = dir.filePath(QStringLiteral("input.mdb"));
    const QString cellar = dir.filePath(QStringLiteral("output.sqlite"));
    {
        QFile file(access);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    // The wildcard also takes any files whose names extend the output's name.
    for (const QString& name : QDir(dir.path()).entryList({QStringLiteral("output.sqlite*")}, QDir::Files))
        QFile::remove(dir.filePath(name));
    try {
        AccessConversion([](const QString&) {}).run(access, cellar);
    } catch (const std::exception&) {
    }
}
