/*
 * Turns a housekeeping report into the user's message: key picks the language entry for the kind
 * of problem, and text puts the file's path above the translated entry and the system's detail
 * below it.
 */
#include "CellarProblemText.h"

#include <QDir>

QString CellarProblemText::key(Housekeeping::Problem problem, bool noBackup)
{
    using Problem = Housekeeping::Problem;
    switch (problem) {
    case Problem::Empty:
        return QStringLiteral("[HK_VUOTO]");
    // NotADatabase and NotACellar share one entry.
    case Problem::NotADatabase:
    case Problem::NotACellar:
        return QStringLiteral("[HK_NON_ARCHIVIO]");
    case Problem::Incomplete:
        return QStringLiteral("[HK_INCOMPLETO]");
    case Problem::NotAFile:
        return QStringLiteral("[FILE_NON_REGOLARE]");
    case Problem::Damaged:
        return QStringLiteral("[HK_DANNEGGIATO]");
    case Problem::ReadOnly:
        return QStringLiteral("[HK_SOLA_LETTURA]");
    case Problem::NoAccess:
        return QStringLiteral("[HK_ACCESSO]");
    case Problem::InUse:
        return QStringLiteral("[HK_IN_USO]");
    case Problem::DiskFull:
        // The disk problems and the general fallback each have a second entry for when no backup
        // copy exists.
        return noBackup ? QStringLiteral("[HK_DISCO_PIENO_SENZA_COPIA]") : QStringLiteral("[HK_DISCO_PIENO]");
    case Problem::DiskError:
        return noBackup ? QStringLiteral("[HK_ERRORE_DISCO_SENZA_COPIA]")
                        : QStringLiteral("[HK_ERRORE_DISCO]");
    case Problem::None:
    // None and Other have no entry of their own and take the general one below.
    case Problem::Other:
        break;
    }
    return noBackup ? QStringLiteral("[HK_ERRORE_SENZA_COPIA]") : QStringLiteral("[HK_ERRORE]");
}

QString CellarProblemText::text(const Housekeeping::Report& report, const Translate& traduci)
{
    // For a file /a/c.db with detail "disk I/O error" the text is the path, a blank line, the
    // entry, then "(disk I/O error)" on its own line; an empty detail adds nothing.
    QString out = QDir::toNativeSeparators(report.file) + QStringLiteral("\n\n") +
                  traduci(key(report.problem, report.noBackup));
    if (!report.detail.isEmpty())
        out += QStringLiteral("\n(") + report.detail + QLatin1Char(')');
    return out;
}
