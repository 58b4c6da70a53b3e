#pragma once

#include "Database.h"
#include "TVolgaTable.h"

#include <QString>
#include <QStringList>

#include <string>

class FlyingOpDialogs;
class ImportObserver;
class ProgressSink;
class VolgaPasswordPrompt;

// The import of a version-3 installation into a version-4 cellar: the wine cards, the journal and
// the card documents, with the log lines the user reads. Free of widgets: the window and the command
// line differ only in the observer, the copy dialogs and the password prompt they give it.
class ImportSequence
{
public:
    ImportSequence(ImportObserver& observer, FlyingOpDialogs& dialogs);

    // Asked for typed passwords of protected version-3 files; may be null (no typed attempts).
    void setPasswordPrompt(VolgaPasswordPrompt* prompt) { m_prompt = prompt; }
    // Tried first on protected version-3 files; empty for none.
    void setPassword(const std::string& password) { m_password = password; }
    // The cellar on a server (a libpq connection text) that takes the rows; the new folder still
    // takes the card documents. Empty: the engine the new folder's sorvena.ini names, by default its file.
    void setServer(const QString& connection) { m_server = connection; }

    // Told how far the cards and the journal have got; when it asks to stop, the import is undone
    // (the new cellar stays as it was) and stopped() says so. May be null.
    void setProgress(ProgressSink* progress) { m_progress = progress; }

    // Runs the whole import from the version-3 program folder to the version-4 one and returns
    // whether it succeeded. The log tells the user either way; the cellar stays connected after a
    // success and is disconnected after a failure.
    bool run(const QString& oldFolder, const QString& newFolder);

    // Why the last run failed (never shown in the log); empty after a success.
    const QString& lastError() const { return m_lastError; }
    // The last run was stopped through the progress sink, with nothing written.
    bool stopped() const { return m_stopped; }
    // The last run stopped because the new cellar already held rows and adding to them was refused.
    bool refusedToAppend() const { return m_refusedToAppend; }
    // Cards and movements the new cellar held when the last run found it not empty.
    qint64 cardsFound() const { return m_cardsFound; }
    qint64 movementsFound() const { return m_movementsFound; }
    Database& database() { return m_db; }
    // The last run found the new cellar open in another program (and said so in the log).
    bool heldByAnotherProgram() const { return m_heldByAnotherProgram; }

    // The folder as typed, with "/" and name after it; one final "/" or "\" of the folder is dropped.
    static QString joinPath(const QString& folder, const QString& name);

    // The cellar the rows go to, for messages: the file in the new folder, or the server's database.
    QString targetName(const QString& newFolder) const;

    // The log line that says another program has the new cellar open.
    static QString heldLine(const QString& newFolder);
    static QStringList successLines();
    static QStringList failureLines();
    static QStringList stoppedLines();

private:
    void importAll(const QString& oldFolder, const QString& newFolder);
    bool mayAddTo(const QString& newFolder);
    void fail();
    void undo();

    ImportObserver& m_observer;
    FlyingOpDialogs& m_dialogs;
    VolgaPasswordPrompt* m_prompt = nullptr;
    ProgressSink* m_progress = nullptr;
    bool m_stopped = false;
    std::string m_password;
    QString m_server;
    Database m_db;
    TVolgaTable m_cards;
    TVolgaTable m_journal;
    QString m_lastError;
    bool m_refusedToAppend = false;
    qint64 m_cardsFound = 0;
    qint64 m_movementsFound = 0;
    bool m_heldByAnotherProgram = false;
    bool m_inTransaction = false;
};
