/*
 * Checks the cellar file in folder before the database is opened. When AccessFile recognises it,
 * the user is asked through Messenger whether to convert it in place, and the outcome is reported.
 * Texts come from folder's language.ini, or from the built-in language file for the system locale
 * when that cannot be loaded. The conversion runs under a ProgressWindow that closes before the
 * outcome is reported.
 */
#include "AccessConversionOffer.h"

#include "AccessConverter.h"
#include "AccessFile.h"
#include "BuiltInFiles.h"
#include "CellarSchema.h"
#include "Messenger.h"
#include "ProgressWindow.h"
#include "Translator.h"

#include <QApplication>
#include <QDir>
#include <QLocale>

bool AccessConversionOffer::run(const QString& folder)
{
    const QString path = folder + CellarSchema::fileName();
    // A file of any other kind returns false at once, with nothing shown.
    if (!AccessFile::isAccessFile(path))
        return false;
    // The start-up reads the language only after opening the database: the question cannot wait.
    Translator translator;
    try {
        translator.load(folder + QStringLiteral("language.ini"));
    } catch (...) {
        // Any failure to load falls back to the built-in file, so every question and warning still
        // has its text.
        translator.setLines(Translator::readLines(BuiltInFiles::languageFileFor(QLocale())));
    }
    const QString kept = QDir::toNativeSeparators(folder + AccessConverter::keptOriginalName());
    // Renaming the original under an Access that still writes to it would lose what it writes next.
    const AccessConverter::AccessLock lock = AccessConverter::accessLockOf(path);
    // With the lock held nothing is asked or renamed; the user is only warned.
    if (lock == AccessConverter::AccessLock::Held) {
        m_messenger.warning(translator.traduci(QStringLiteral("[ACCESS_IN_USO]")) + QLatin1Char('\n') +
                            QDir::toNativeSeparators(path));
        return false;
    }
    QString question = translator.traduci(QStringLiteral("[ACCESS_TROVATO]")) + QLatin1Char('\n') +
                       QDir::toNativeSeparators(path) + QStringLiteral("\n-> ") + kept;
    // A lock file nobody visibly holds: only the user knows whether Access is closed everywhere.
    if (lock == AccessConverter::AccessLock::Left)
        question += QStringLiteral("\n\n") + translator.traduci(QStringLiteral("[ACCESS_LDB]")) +
                    QLatin1Char('\n') + QDir::toNativeSeparators(AccessConverter::lockFileOf(path));
    // A refusal returns false and leaves the files untouched.
    if (!m_messenger.question(question))
        return false;
    AccessConverter converter;
    // A left-over lock file is accepted only here, after the user was shown it in the question and
    // agreed.
    converter.setLockFileAccepted(lock == AccessConverter::AccessLock::Left);
    bool converted = false;
    {
        // The block ends the progress window's lifetime before either message below is shown.
        ProgressWindow progress(translator.traduci(QStringLiteral("[PROGRESS_ACCESS]")),
                                translator.traduci(QStringLiteral("[PROGRESS_STOP]")), nullptr);
        converter.setProgress(&progress);
        converted = converter.convertInPlace(path);
    }
    if (!converted) {
        m_messenger.warning(translator.traduci(QStringLiteral("[ACCESS_NON_CONVERTITO]")) +
                            QLatin1Char('\n') + converter.error());
        return false;
    }
    m_messenger.warning(translator.traduci(QStringLiteral("[ACCESS_CONVERTITO]")) + QLatin1Char('\n') + kept);
    return true;
}
