#include "CellarProblemText.h"

#include <QDir>

QString CellarProblemText::key(Housekeeping::Problem problem)
{
    using Problem = Housekeeping::Problem;
    switch (problem) {
    case Problem::Empty:
        return QStringLiteral("[HK_VUOTO]");
    case Problem::NotADatabase:
    case Problem::NotACellar:
        return QStringLiteral("[HK_NON_ARCHIVIO]");
    case Problem::Damaged:
        return QStringLiteral("[HK_DANNEGGIATO]");
    case Problem::ReadOnly:
        return QStringLiteral("[HK_SOLA_LETTURA]");
    case Problem::NoAccess:
        return QStringLiteral("[HK_ACCESSO]");
    case Problem::InUse:
        return QStringLiteral("[HK_IN_USO]");
    case Problem::DiskFull:
        return QStringLiteral("[HK_DISCO_PIENO]");
    case Problem::DiskError:
        return QStringLiteral("[HK_ERRORE_DISCO]");
    case Problem::None:
    case Problem::Other:
        break;
    }
    return QStringLiteral("[HK_ERRORE]");
}

QString CellarProblemText::text(const Housekeeping::Report& report, const Translate& traduci)
{
    QString out =
        QDir::toNativeSeparators(report.file) + QStringLiteral("\n\n") + traduci(key(report.problem));
    if (!report.detail.isEmpty())
        out += QStringLiteral("\n(") + report.detail + QLatin1Char(')');
    return out;
}
