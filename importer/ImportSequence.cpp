#include "ImportSequence.h"

#include "DataSetError.h"
#include "ImportMapping.h"
#include "ImportObserver.h"
#include "TFlyingOp.h"
#include "TableWriter.h"
#include "V3TableCopy.h"

#include <QFile>

#include <exception>

namespace {
std::string localPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString countLine(qint64 count, const char* what)
{
    return QStringLiteral("Copiato : %1 %2").arg(count).arg(QLatin1String(what));
}
} // namespace

ImportSequence::ImportSequence(ImportObserver& observer, FlyingOpDialogs& dialogs)
    : m_observer(observer), m_dialogs(dialogs)
{
}

QString ImportSequence::joinPath(const QString& folder, const QString& name)
{
    QString base = folder;
    if (base.size() > 1 && (base.endsWith(QLatin1Char('/')) || base.endsWith(QLatin1Char('\\'))))
        base.chop(1);
    else if (base == QLatin1String("/") || base == QLatin1String("\\"))
        base.clear();
    return base + QLatin1Char('/') + name;
}

QStringList ImportSequence::successLines()
{
    return {QString(), QStringLiteral("IMPORTAZIONE TERMINATA CON SUCCESSO"),
            QStringLiteral("Ora potete cancellare il file di importazione")};
}

QStringList ImportSequence::failureLines()
{
    return {QStringLiteral("ERRORI NELL'IMPORTAZIONE"),
            QStringLiteral("Ricontrollare le cartelle e riprovare")};
}

bool ImportSequence::run(const QString& oldFolder, const QString& newFolder)
{
    m_lastError.clear();
    try {
        importAll(oldFolder, newFolder);
        return true;
    } catch (const DataSetError& e) {
        m_lastError = e.message();
    } catch (const std::exception& e) {
        m_lastError = QString::fromLocal8Bit(e.what());
    } catch (...) {
        m_lastError = QStringLiteral("unknown failure");
    }
    fail();
    return false;
}

void ImportSequence::fail()
{
    for (const QString& line : failureLines())
        m_observer.appendLine(line);
    m_db.close();
    m_cards.close();
    m_journal.close();
}

void ImportSequence::importAll(const QString& oldFolder, const QString& newFolder)
{
    const QString archive = joinPath(oldFolder, QStringLiteral("archivi"));
    m_db.close();
    m_db.setFileName(joinPath(newFolder, QStringLiteral("sorvena.mdb")));
    m_db.open();

    const auto openV3 = [this](TVolgaTable& table, const QString& path) {
        table.close();
        table.setTableName(localPath(path));
        table.setPassword(m_password);
        table.setPasswordPrompt(m_prompt);
        table.open();
    };

    openV3(m_cards, joinPath(archive, QStringLiteral("sorvena3.d")));
    {
        TableWriter Schede_new(m_db, QStringLiteral("Schede"));
        V3TableCopy(m_db, m_observer, ImportMapping::cards()).copy(m_cards, Schede_new);
        m_observer.appendLine(countLine(Schede_new.rowCount(), "Schede vini"));
    }
    m_cards.close();

    openV3(m_journal, joinPath(archive, QStringLiteral("giornale3.d")));
    {
        TableWriter giornale_new(m_db, QStringLiteral("Giornale"));
        V3TableCopy(m_db, m_observer, ImportMapping::journal()).copy(m_journal, giornale_new);
        m_observer.appendLine(countLine(giornale_new.rowCount(), "Movimenti"));
    }
    m_journal.close();

    TFlyingOp documents(m_dialogs);
    documents.setFileMask(QStringLiteral("*.rtf"));
    documents.setRecurseDirectory(false);
    documents.setCreateDirectory(false);
    documents.setSourceDirectory(archive);
    documents.setDestinationDirectory(joinPath(newFolder, QStringLiteral("archivi")));
    documents.buildFileList();
    documents.copy();
    m_observer.appendLine(countLine(documents.fileList().size(), "Files"));

    for (const QString& line : successLines())
        m_observer.appendLine(line);
}
