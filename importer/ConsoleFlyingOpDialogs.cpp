/*
 * Answers copy questions on the console.
 */
#include "ConsoleFlyingOpDialogs.h"

#include <QDir>

FlyingOpDialogs::Answer ConsoleFlyingOpDialogs::confirmOverwrite(const QString& destinationFile)
{
    // Existing files are replaced only when m_overwrite is set. Otherwise the skipped file is
    // reported on the error stream and left alone.
    if (m_overwrite)
        return Answer::Yes;
    m_err << "skipped (exists already, use --overwrite to replace it): "
          << QDir::toNativeSeparators(destinationFile).toStdString() << "\n";
    return Answer::No;
}

void ConsoleFlyingOpDialogs::showMessage(const QString& text)
{
    m_err << text.toStdString() << "\n";
}
