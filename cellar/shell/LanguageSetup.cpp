#include "LanguageSetup.h"

#include "BuiltInFiles.h"
#include "DeliveredLanguage.h"
#include "ErrorHandler.h"
#include "LanguageFiles.h"
#include "Mymsg.h"
#include "Translator.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

LanguageSetup::LanguageSetup(Translator& translator, Mymsg& mymsg) : m_translator(translator), m_mymsg(mymsg)
{
}

void LanguageSetup::load()
{
    const QString file = QStringLiteral("language.ini");
    const QString builtIn = BuiltInFiles::languageFileFor(QLocale());
    const auto keep = [this] {
        ErrorHandler::guard(m_mymsg, [this] { m_translator.save(QStringLiteral("language.ini")); });
    };
    // A first start: nothing to complain about, the system's language is used and kept.
    if (!QFileInfo::exists(file)) {
        m_translator.setLines(Translator::readLines(builtIn));
        keep();
        changed();
        return;
    }
    try {
        m_translator.load(file);
        // A file that gives none of the program's texts (another encoding, garbage) would leave every
        // caption showing its key: the built-in language is used instead, and the file left alone.
        if (m_translator.givesAnyOf(Translator::keysOf(Translator::readLines(builtIn)))) {
            changed();
            return;
        }
        m_translator.setLines(Translator::readLines(builtIn));
        changed();
        m_mymsg.warning(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()) +
                        QStringLiteral("\n\n") + m_translator.traduci(QStringLiteral("[LINGUA_VUOTA]")));
        return;
    } catch (...) {
        ErrorHandler::showCurrent(m_mymsg);
    }
    // Go on in the system's language, and keep it for the next start.
    m_translator.setLines(Translator::readLines(builtIn));
    changed();
    keep();
}

void LanguageSetup::switchTo(const QString& file, const QString& folder)
{
    // An unreadable file changes nothing: it is read whole before the table is touched.
    m_translator.setLines(Translator::readLines(file));
    changed();
    m_translator.save(folder + QStringLiteral("language.ini"));
}

QStringList LanguageSetup::names(const QStringList& files, int& current) const
{
    QStringList names;
    current = 0;
    const QString currentName = m_translator.traduci(QStringLiteral("[LINGUA_NOME]"));
    for (const QString& f : files) {
        names << LanguageFiles::name(f);
        if (names.last() == currentName)
            current = int(names.size()) - 1;
    }
    return names;
}

void LanguageSetup::changed()
{
    // Keys newer than the user's copy come from the delivered file of the same language.
    const QString delivered = DeliveredLanguage::fileFor(m_translator.lines());
    m_translator.setFallback(delivered.isEmpty() ? QStringList() : Translator::readLines(delivered));
    // Dates and numbers as the language file says; a file naming no locale leaves them as they are.
    if (m_translator.traduci(QStringLiteral("[LOCALE]")) != QLatin1String("[LOCALE]"))
        QLocale::setDefault(DeliveredLanguage::localeFor(m_translator, QLocale::system()));
    m_mymsg.setAnswers(m_translator.traduci(QStringLiteral("[RISPOSTA_SI]")),
                       m_translator.traduci(QStringLiteral("[RISPOSTA_NO]")));
}
