#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

class Translator;

// Which delivered language a user's language file is written in, and the conventions that go with it.
// A language file names its locale under "[LOCALE]"; a file copied before that key existed is known by
// the entries it shares with the delivered files.
class DeliveredLanguage
{
public:
    // Resource path of the delivered file of the language the lines are in; empty when they share
    // nothing with any delivered file.
    static QString fileFor(const QStringList& lines);
    // Dates and numbers: the system's conventions when the system speaks the table's language (they
    // carry the user's country), otherwise those of the language file.
    static QLocale localeFor(const Translator& table, const QLocale& system);
};
