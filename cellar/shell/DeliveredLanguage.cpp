/*
 * Matches a user's language file to a delivered one, first by the locale it names under [LOCALE],
 * then by the entries it shares word for word, and picks the locale used for dates and numbers.
 */
#include "DeliveredLanguage.h"

#include "BuiltInFiles.h"
#include "Translator.h"

#include <QSet>

namespace {
const QString kLocaleKey = QStringLiteral("[LOCALE]");

QString localeName(const QStringList& lines)
{
    Translator t;
    t.setLines(lines);
    const QString name = t.traduci(kLocaleKey).trimmed();
    // The lookup gives back the key itself when the entry is absent, which counts as no name.
    return name == kLocaleKey ? QString() : name;
}
} // namespace

QString DeliveredLanguage::fileFor(const QStringList& lines)
{
    const QString named = localeName(lines);
    const QStringList delivered = BuiltInFiles::languageFiles();
    if (!named.isEmpty()) {
        // Only the language is compared, so a file naming de_AT matches a delivered file naming
        // de_DE.
        const QLocale::Language language = QLocale(named).language();
        for (const QString& file : delivered)
            if (QLocale(localeName(Translator::readLines(file))).language() == language)
                return file;
    }
    // An older copy: the delivered file with which it shares the most entries word for word.
    const QSet<QString> own(lines.cbegin(), lines.cend());
    QString best;
    int bestShared = 0;
    for (const QString& file : delivered) {
        int shared = 0;
        const QStringList theirs = Translator::readLines(file);
        // Only lines holding '=' count; a tie keeps the earlier file, since shared must beat
        // bestShared, and no shared line at all leaves best empty.
        for (const QString& line : theirs)
            if (line.contains(QLatin1Char('=')) && own.contains(line))
                ++shared;
        if (shared > bestShared) {
            best = file;
            bestShared = shared;
        }
    }
    return best;
}

QLocale DeliveredLanguage::localeFor(const Translator& table, const QLocale& system)
{
    const QString name = table.traduci(kLocaleKey).trimmed();
    if (name == kLocaleKey || name.isEmpty())
        return system;
    const QLocale file(name);
    // A name Qt cannot read gives the C language and falls back to the system's conventions.
    if (file.language() == QLocale::C)
        return system;
    return system.language() == file.language() ? system : file;
}
