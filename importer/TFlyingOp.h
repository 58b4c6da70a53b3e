#pragma once

#include <QString>
#include <QStringList>

class FlyingOpDialogs;

// Collects the files of a folder that match a mask (optionally from its subfolders too) and copies
// them under the same relative names into another folder, asking before it overwrites a file or
// creates a missing folder. Nothing is thrown to the caller: a copy that the user breaks off or
// that fails ends with one of the two messages, and the caller goes on.
class TFlyingOp
{
public:
    enum class Outcome { NothingToCopy, Copied, Aborted, Failed };

    explicit TFlyingOp(FlyingOpDialogs& dialogs) : m_dialogs(dialogs) {}

    const QString& sourceDirectory() const { return m_sourceDirectory; }
    void setSourceDirectory(const QString& folder) { m_sourceDirectory = folder; }
    const QString& destinationDirectory() const { return m_destinationDirectory; }
    void setDestinationDirectory(const QString& folder) { m_destinationDirectory = folder; }
    const QString& fileMask() const { return m_fileMask; }
    void setFileMask(const QString& mask) { m_fileMask = mask; }
    bool recurseDirectory() const { return m_recurseDirectory; }
    void setRecurseDirectory(bool recurse) { m_recurseDirectory = recurse; }
    // Full names of the collected files.
    const QStringList& fileList() const { return m_fileList; }
    void setFileList(const QStringList& files) { m_fileList = files; }
    // Create missing destination folders without asking.
    bool createDirectory() const { return m_createDirectory; }
    void setCreateDirectory(bool create) { m_createDirectory = create; }

    // Files of the subfolders come before those of the folder itself; within a folder by name,
    // ignoring case. A missing folder contributes nothing.
    void buildFileList();
    // The outcome is for callers that report it themselves; the user has already seen the message.
    Outcome copy();

    static QString abortedMessage();
    static QString failedMessage();

private:
    void collect(QString folder, QStringList& into) const;
    QString destinationFor(const QString& relative) const;
    Outcome copyAll();

    FlyingOpDialogs& m_dialogs;
    QString m_sourceDirectory;
    QString m_destinationDirectory;
    QString m_fileMask = QStringLiteral("*.*");
    bool m_recurseDirectory = false;
    QStringList m_fileList;
    bool m_createDirectory = false;
};
