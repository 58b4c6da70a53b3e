#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

// The files delivered with the cellar program and built into it: the language files, the manuals
// and the pictures. A working folder without its own language file gets them from here.
class BuiltInFiles
{
public:
    // Resource paths of the language files.
    static QStringList languageFiles();
    // The language file for the locale's language; English when there is none for it.
    static QString languageFileFor(const QLocale& locale);

    // Copies the language files, the manual folder and the shipped report templates into folder and
    // makes the locale's language the active "language.ini". Throws std::runtime_error when a file
    // cannot be written.
    static void installInto(const QString& folder, const QLocale& locale);
    // Copies the delivered report templates into folder, leaving alone those the user already has there.
    static void installTemplates(const QString& folder);
    // A new, empty cellar in folder with what it needs to print: the database file and the report
    // templates. The same for "sorvena-tool newdb" and the program's own offer. Throws DataSetError or
    // std::runtime_error.
    static void createCellar(const QString& folder);
};
