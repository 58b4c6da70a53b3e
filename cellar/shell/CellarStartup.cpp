#include "CellarStartup.h"

#include "BuiltInFiles.h"
#include "CellarData.h"
#include "CellarProblemText.h"
#include "CellarSchema.h"
#include "DataSetError.h"
#include "ErrorHandler.h"
#include "Mymsg.h"
#include "ProgressWindow.h"

#include <QDir>
#include <QFileInfo>

CellarStartup::CellarStartup(CellarData& data, Mymsg& mymsg, std::function<QString(const QString&)> translate,
                             const QString& folder)
    : m_data(data), m_mymsg(mymsg), m_translate(std::move(translate)), m_folder(folder)
{
}

bool CellarStartup::keepFiles()
{
    // Skipped by itself while another running program holds the cellar. A large cellar's backup and
    // compaction show their progress and can be stopped; what is left waits for a later start.
    Housekeeping keeping(m_folder);
    ProgressWindow progress(m_translate(QStringLiteral("[PROGRESS_HOUSEKEEPING]")),
                            m_translate(QStringLiteral("[PROGRESS_STOP]")), nullptr);
    keeping.progress = &progress;
    const Housekeeping::Report report = keeping.run();
    return report.outcome != Housekeeping::Outcome::Problem || problem(report);
}

bool CellarStartup::problem(const Housekeeping::Report& report)
{
    const QString text = CellarProblemText::text(report, m_translate);
    if (!report.cellarUnusable()) {
        // The cellar itself is sound: the program goes on, and storing tells its own errors.
        m_mymsg.error(text);
        return true;
    }
    Housekeeping keeping(m_folder);
    if (!keeping.backupIsValid()) {
        m_mymsg.error(text + QStringLiteral("\n\n") + m_translate(QStringLiteral("[HK_NESSUN_BACKUP]")));
        return false;
    }
    if (!m_mymsg.question(text + QStringLiteral("\n\n") + m_translate(QStringLiteral("[HK_RIPRISTINO]")) +
                          QLatin1Char('\n') + QDir::toNativeSeparators(keeping.backupPath())))
        return false;
    QString keptAs;
    const Housekeeping::Report restored = keeping.restoreBackup(keptAs);
    if (restored.outcome == Housekeeping::Outcome::Problem) {
        m_mymsg.error(CellarProblemText::text(restored, m_translate));
        return false;
    }
    m_mymsg.warning(m_translate(QStringLiteral("[HK_RIPRISTINATO]")) + QLatin1Char('\n') +
                    QDir::toNativeSeparators(keptAs));
    return true;
}

bool CellarStartup::connect()
{
    const QString path = m_folder + CellarSchema::fileName();
    if (QFileInfo::exists(path)) {
        try {
            // The engine takes an empty file for an empty database; it holds no cellar.
            if (QFileInfo(path).size() > 0) {
                m_data.connectTo(path);
                return true;
            }
        } catch (const DataSetError&) {
        }
        // One message that says what is wrong with the file, rather than the engine's bare words.
        const Housekeeping::Report report = Housekeeping(m_folder).diagnose();
        if (report.outcome != Housekeeping::Outcome::Problem)
            return ErrorHandler::guard(m_mymsg, [&] { m_data.connectTo(path); });
        return problem(report) && ErrorHandler::guard(m_mymsg, [&] { m_data.connectTo(path); });
    }
    if (!m_mymsg.question(QDir::toNativeSeparators(path) + QStringLiteral("\n\n") +
                          m_translate(QStringLiteral("[CREA_ARCHIVIO]")) + QLatin1Char('\n') +
                          QDir::toNativeSeparators(m_folder)))
        return false;
    return ErrorHandler::guard(m_mymsg, [&] {
        BuiltInFiles::createCellar(m_folder);
        m_data.connectTo(path);
    });
}
