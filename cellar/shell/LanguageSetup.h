#pragma once

#include <QString>
#include <QStringList>

class Mymsg;
class Translator;

// The program's language table: read at the start from "language.ini" in the working folder (the
// system's language on a first start or when the file gives nothing), and changed to another file at
// the user's choice. Each change sets what follows from it: the fallback for keys the user's copy lacks,
// the locale, the captions of the message box's answers.
class LanguageSetup
{
public:
    LanguageSetup(Translator& translator, Mymsg& mymsg);

    // The start-up's reading; a file that cannot be used is told and the system's language is used.
    void load();
    // Switches to the language file and keeps it in the folder's "language.ini". An unreadable file
    // throws before the table is touched.
    void switchTo(const QString& file, const QString& folder);

    // The names of the files offered, and the index of the language in use (0 when none matches).
    QStringList names(const QStringList& files, int& current) const;

private:
    void changed();

    Translator& m_translator;
    Mymsg& m_mymsg;
};
