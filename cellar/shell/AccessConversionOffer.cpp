#include "AccessConversionOffer.h"

#include "AccessConverter.h"
#include "AccessFile.h"
#include "BuiltInFiles.h"
#include "CellarSchema.h"
#include "Messenger.h"
#include "Translator.h"

#include <QApplication>
#include <QDir>
#include <QLocale>

bool AccessConversionOffer::run(const QString& folder)
{
    const QString path = folder + CellarSchema::fileName();
    if (!AccessFile::isAccessFile(path))
        return false;
    // The start-up reads the language only after opening the database: the question cannot wait.
    Translator translator;
    try {
        translator.load(folder + QStringLiteral("language.ini"));
    } catch (...) {
        translator.setLines(Translator::readLines(BuiltInFiles::languageFileFor(QLocale())));
    }
    const QString kept = QDir::toNativeSeparators(folder + AccessConverter::keptOriginalName());
    if (!m_messenger.question(translator.traduci(QStringLiteral("[ACCESS_TROVATO]")) + QLatin1Char('\n') +
                              QDir::toNativeSeparators(path) + QStringLiteral("\n-> ") + kept))
        return false;
    AccessConverter converter;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool converted = converter.convertInPlace(path);
    QApplication::restoreOverrideCursor();
    if (!converted) {
        m_messenger.warning(translator.traduci(QStringLiteral("[ACCESS_NON_CONVERTITO]")) +
                            QLatin1Char('\n') + converter.error());
        return false;
    }
    m_messenger.warning(translator.traduci(QStringLiteral("[ACCESS_CONVERTITO]")) + QLatin1Char('\n') + kept);
    return true;
}
