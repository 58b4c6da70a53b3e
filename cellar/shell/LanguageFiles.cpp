/*
 * Lists the language files on offer from two folders and finds the name each one goes by. Names
 * are compared without regard to case, so a folder file hides a delivered one that differs only in
 * case.
 */
#include "LanguageFiles.h"

#include "Translator.h"

#include <QDir>
#include <QFileInfo>

QStringList LanguageFiles::offered(const QString& folder, const QString& shipped)
{
    QStringList files;
    QStringList names;
    // The folder comes first, so its files win over shipped ones of the same name; an empty place
    // is skipped.
    for (const QString& place : {folder, shipped}) {
        if (place.isEmpty())
            continue;
        const QDir dir(place);
        const QStringList found = dir.entryList({QStringLiteral("*.lng")}, QDir::Files, QDir::Name);
        for (const QString& file : found) {
            if (names.contains(file, Qt::CaseInsensitive))
                continue;
            names << file;
            files << dir.filePath(file);
        }
    }
    return files;
}

QString LanguageFiles::name(const QString& path)
{
    Translator file;
    try {
        file.setLines(Translator::readLines(path));
    } catch (...) {
        // A file that cannot be read is still offered, under its file name.
        return QFileInfo(path).completeBaseName();
    }
    const QString key = QStringLiteral("[LINGUA_NOME]");
    const QString given = file.traduci(key).trimmed();
    // A result equal to the key, or a blank one, counts as no name.
    return given.isEmpty() || given == key ? QFileInfo(path).completeBaseName() : given;
}
