/*
 * Copies files built into the program's Qt resources into a working folder. Language files come
 * from ":/lang/" and the manual tree from ":/manual". Report templates come from an installed
 * "templates" folder, or from ":/templates" when there is none. Language files and manuals replace
 * whatever is in the folder, while templates already there are left alone. createCellar pairs a
 * new database file with the templates.
 */
#include "BuiltInFiles.h"

#include "CellarSchema.h"
#include "ProgramDataDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace {
const QString kLang = QStringLiteral(":/lang/");

void copyReplacing(const QString& from, const QString& to)
{
    // The old file is removed first because QFile::copy does not overwrite an existing target.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw std::runtime_error(
            QStringLiteral("Cannot write %1").arg(QDir::toNativeSeparators(to)).toStdString());
    // Resource files come read-only; the user's copies must stay writable.
    QFile::setPermissions(to, QFile::permissions(to) | QFile::WriteOwner | QFile::WriteUser);
}
} // namespace

QStringList BuiltInFiles::languageFiles()
{
    QStringList out;
    // Only plain files are listed, sorted by name.
    const QStringList names = QDir(kLang).entryList({QStringLiteral("*.lng")}, QDir::Files, QDir::Name);
    for (const QString& name : names)
        out << kLang + name;
    return out;
}

QString BuiltInFiles::languageFileFor(const QLocale& locale)
{
    // Only the language counts, not the country: Swiss German gives deutsch.lng and Spanish gives
    // english.lng.
    switch (locale.language()) {
    case QLocale::Italian:
        return kLang + QStringLiteral("italiano.lng");
    case QLocale::German:
        return kLang + QStringLiteral("deutsch.lng");
    case QLocale::French:
        return kLang + QStringLiteral("francais.lng");
    default:
        return kLang + QStringLiteral("english.lng");
    }
}

void BuiltInFiles::installInto(const QString& folder, const QLocale& locale)
{
    const QDir dir(folder);
    const QStringList languages = languageFiles();
    for (const QString& file : languages)
        copyReplacing(file, dir.filePath(QFileInfo(file).fileName()));
    // The locale's file is copied once more as language.ini, replacing any earlier choice.
    copyReplacing(languageFileFor(locale), dir.filePath(QStringLiteral("language.ini")));
    QDirIterator it(QStringLiteral(":/manual"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // mid(2) drops the ":/" prefix, so ":/manual/x" lands at folder/manual/x.
        const QString target = dir.filePath(file.mid(2));
        if (!QDir().mkpath(QFileInfo(target).path()))
            throw std::runtime_error(
                QStringLiteral("Cannot create %1").arg(QFileInfo(target).path()).toStdString());
        copyReplacing(file, target);
    }
    installTemplates(folder);
}

void BuiltInFiles::installTemplates(const QString& folder)
{
    const QDir dir(folder);
    // The shipped files when there are (an installation may carry newer ones), else the built-in copies.
    const QString shipped = ProgramDataDir::file(QStringLiteral("templates"));
    QDirIterator it(shipped.isEmpty() ? QStringLiteral(":/templates") : shipped, {QStringLiteral("*.frf")},
                    QDir::Files);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = dir.filePath(QFileInfo(file).fileName());
        // A template the user has changed is theirs.
        if (QFileInfo::exists(target))
            continue;
        if (!QFile::copy(file, target))
            throw std::runtime_error(QStringLiteral("Cannot write %1").arg(target).toStdString());
        // The owner may read and write a new template; group and others may only read it.
        QFile::setPermissions(target,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
}

void BuiltInFiles::createCellar(const QString& folder)
{
    // The database file is created first and the templates installed after it.
    CellarSchema::createDatabase(QDir(folder).filePath(CellarSchema::fileName()));
    installTemplates(folder);
}
