/*
 * Runs the import in a fixed order. It chooses and opens the cellar as a file or on a server, and
 * accepts or refuses a cellar that already holds rows. It then copies cards and journal inside one
 * transaction, commits, and copies the .rtf documents. run resets the state of each run and turns
 * every exception into a failure that rolls back and disconnects, treating a stop through the
 * progress sink separately. The observer receives every log line, and the dialogs answer the
 * append question and the document copy's questions.
 */
#include "ImportSequence.h"

#include "CellarInUse.h"

#include "DataSetError.h"
#include "EngineChoice.h"
#include "FlyingOpDialogs.h"
#include "ImportMapping.h"
#include "ImportObserver.h"
#include "TFlyingOp.h"
#include "TableWriter.h"
#include "V3TableCopy.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include <exception>

namespace {
std::string localPath(const QString& path)
{
    // The path in the system's file-name encoding, since the version-3 table takes a byte string
    // as its name.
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
    // "C:\old\" becomes "C:\old/archivi". A lone "/" or "\" is cleared so the result is "/archivi"
    // rather than "//archivi", and an empty folder also gives "/archivi".
    if (base.size() > 1 && (base.endsWith(QLatin1Char('/')) || base.endsWith(QLatin1Char('\\'))))
        base.chop(1);
    else if (base == QLatin1String("/") || base == QLatin1String("\\"))
        base.clear();
    return base + QLatin1Char('/') + name;
}

QString ImportSequence::heldLine(const QString& newFolder)
{
    return QStringLiteral("Attenzione: l'archivio %1 \u00e8 aperto in un altro programma (Sorvena?). "
                          "L'importazione prosegue: i dati importati si aggiungono a quelli che quel "
                          "programma sta usando.")
        .arg(QDir::toNativeSeparators(joinPath(newFolder, QStringLiteral("sorvena.mdb"))));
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

QStringList ImportSequence::stoppedLines()
{
    return {QStringLiteral("IMPORTAZIONE INTERROTTA"),
            QStringLiteral("Nessun dato aggiunto: il nuovo archivio \u00e8 rimasto com'era")};
}

QString ImportSequence::targetName(const QString& newFolder) const
{
    if (m_db.isServer())
        return m_db.describe();
    return QDir::toNativeSeparators(joinPath(newFolder, QStringLiteral("sorvena.mdb")));
}

bool ImportSequence::run(const QString& oldFolder, const QString& newFolder)
{
    // Resetting everything here makes the accessors describe only this run.
    m_lastError.clear();
    m_stopped = false;
    m_refusedToAppend = false;
    m_cardsFound = m_movementsFound = 0;
    m_heldByAnotherProgram = false;
    try {
        importAll(oldFolder, newFolder);
        if (m_refusedToAppend && m_inTransaction) {
            // Refused before writing: the server's import lock goes with the transaction.
            m_db.rollback();
            m_inTransaction = false;
        }
        // A refusal returns false without failure lines, since mayAddTo has already logged the
        // reason.
        return !m_refusedToAppend;
    } catch (const V3TableCopy::Stopped&) {
        m_stopped = true;
        m_lastError = QStringLiteral("stopped by the user");
        for (const QString& line : stoppedLines())
            m_observer.appendLine(line);
        undo();
        return false;
    } catch (const DataSetError& e) {
        m_lastError = e.message();
    } catch (const std::exception& e) {
        m_lastError = QString::fromLocal8Bit(e.what());
    } catch (...) {
        m_lastError = QStringLiteral("unknown failure");
    }
    // Every other exception ends here: the failure lines are logged, then the transaction is
    // rolled back and everything is closed.
    fail();
    return false;
}

void ImportSequence::fail()
{
    for (const QString& line : failureLines())
        m_observer.appendLine(line);
    undo();
}

void ImportSequence::undo()
{
    if (m_inTransaction)
        m_db.rollback();
    // Both version-3 tables are closed too, so a later run starts from closed tables.
    m_inTransaction = false;
    m_db.close();
    m_cards.close();
    m_journal.close();
}

bool ImportSequence::mayAddTo(const QString& newFolder)
{
    // An import stopped half-way leaves its rows behind; running it again would store them twice.
    const auto count = [this](const char* table) {
        // A query that returns no row counts as 0.
        QSqlQuery q = m_db.exec(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(QLatin1String(table)));
        return q.next() ? q.value(0).toLongLong() : 0;
    };
    m_cardsFound = count("Schede");
    m_movementsFound = count("Giornale");
    // An empty cellar asks nothing; only a non-empty one reaches the question.
    if (m_cardsFound == 0 && m_movementsFound == 0)
        return true;
    const QString file = targetName(newFolder);
    const QString found =
        QStringLiteral("Il nuovo archivio %1 contiene gi\u00e0 %2 schede vini e %3 movimenti, forse di "
                       "un'importazione precedente o interrotta.")
            .arg(file)
            .arg(m_cardsFound)
            .arg(m_movementsFound);
    const QString fresh =
        m_db.isServer()
            ? QStringLiteral("Per ripartire da capo: creare un database vuoto sul server, farne un "
                             "archivio con \"sorvena-tool newdb --server\" e ripetere l'importazione.")
            : QStringLiteral("Per ripartire da capo: spostare o cancellare %1, creare un archivio "
                             "vuoto (avviando Sorvena in quella cartella, o con \"sorvena-tool "
                             "newdb\") e ripetere l'importazione.")
                  .arg(file);
    // The question joins the finding, the question itself and how to start afresh, worded for a
    // server or for the file in the new folder.
    if (m_dialogs.confirmAppend(found +
                                QStringLiteral("\n\nAggiungere comunque i dati importati a quelli "
                                               "presenti?\n\n") +
                                fresh))
        return true;
    m_refusedToAppend = true;
    m_lastError = QStringLiteral("%1 already holds %2 cards and %3 movements")
                      .arg(file)
                      .arg(m_cardsFound)
                      .arg(m_movementsFound);
    m_observer.appendLine(found);
    m_observer.appendLine(QStringLiteral("Importazione non eseguita: nessun dato aggiunto."));
    m_observer.appendLine(fresh);
    // On a server the transaction opened in importAll is still open, and rolling it back releases
    // the import lock before disconnecting.
    if (m_inTransaction)
        m_db.rollback();
    m_inTransaction = false;
    m_db.close();
    return false;
}

void ImportSequence::importAll(const QString& oldFolder, const QString& newFolder)
{
    const QString archive = joinPath(oldFolder, QStringLiteral("archivi"));
    m_db.close();
    QString server = m_server;
    // A connection given through setServer wins over the new folder's sorvena.ini; an error
    // reading that file ends the run as a failure.
    if (server.isEmpty()) {
        const EngineChoice engine = EngineChoice::read(newFolder);
        if (!engine.error().isEmpty())
            throw DataSetError(engine.error());
        if (engine.isServer())
            server = engine.connection();
    }
    m_db.setServer(server);
    if (server.isEmpty()) {
        m_db.setFileName(joinPath(newFolder, QStringLiteral("sorvena.mdb")));
        // Asked before connecting, when the marker lists only the others.
        m_heldByAnotherProgram = cellarHeldByAnotherProgram(newFolder);
    }
    m_db.open();
    // Logged only after the cellar opened, so a failure to open leaves just the failure lines.
    if (m_heldByAnotherProgram)
        m_observer.appendLine(heldLine(newFolder));
    if (m_db.isServer()) {
        // Other workstations go on working meanwhile, but a second import waits or is told who holds
        // the first, and the rows found are counted under that lock.
        m_db.transaction();
        m_inTransaction = true;
        m_db.holdJob(Database::Job::Import);
    }
    // Rows are counted before any row is written.
    if (!mayAddTo(newFolder))
        return;

    const auto openV3 = [this](TVolgaTable& table, const QString& path) {
        table.close();
        table.setTableName(localPath(path));
        table.setPassword(m_password);
        table.setPasswordPrompt(m_prompt);
        table.open();
    };

    // Cards and journal in one transaction: a failure or a kill anywhere in them leaves the cellar
    // as it was before the import, never cards without their movements.
    if (!m_inTransaction)
        m_db.transaction();
    // On a server the transaction that already holds the import lock is reused, so the lock, the
    // count and the writes share one transaction.
    m_inTransaction = true;
    openV3(m_cards, joinPath(archive, QStringLiteral("sorvena3.d")));
    {
        // Each writer and copy lives in its own block, so it is destroyed before its version-3
        // table closes and before the commit.
        TableWriter Schede_new(m_db, QStringLiteral("Schede"));
        V3TableCopy copy(m_db, m_observer, ImportMapping::cards());
        copy.setProgress(m_progress);
        copy.copy(m_cards, Schede_new);
        m_observer.appendLine(countLine(Schede_new.rowCount(), "Schede vini"));
    }
    m_cards.close();

    openV3(m_journal, joinPath(archive, QStringLiteral("giornale3.d")));
    {
        TableWriter giornale_new(m_db, QStringLiteral("Giornale"));
        V3TableCopy copy(m_db, m_observer, ImportMapping::journal());
        copy.setProgress(m_progress);
        copy.copy(m_journal, giornale_new);
        m_observer.appendLine(countLine(giornale_new.rowCount(), "Movimenti"));
    }
    m_journal.close();
    // The commit comes before the documents. An exception during the document copy still makes run
    // report failure, but only closes the cellar, since nothing is left to roll back.
    m_db.commit();
    m_inTransaction = false;

    // Only *.rtf files directly inside the old archivi folder go to the new archivi folder; the
    // logged count is the size of the built list.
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
