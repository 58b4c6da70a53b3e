/*
 * Collects the files under a source folder that match a mask and copies each one to the same
 * relative path under a destination folder, using FlyingOpDialogs for progress, questions and the
 * final message. buildFileList or setFileList must fill the list before copy runs. copyAll takes
 * each listed name, drops its first sourceDirectory().size() characters to get the relative part,
 * and joins that part to both folders. Every listed name must therefore begin with the source
 * folder as it was set.
 */
#include "TFlyingOp.h"

#include "FlyingOpDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace {
const QChar separator = QLatin1Char('/');

// Adds the separator only when it is missing, so "C:/old" becomes "C:/old/" and "C:/old/" stays as
// it is.
QString withSeparator(QString folder)
{
    if (!folder.endsWith(separator))
        folder += separator;
    return folder;
}

// Passes the name in the local file-name encoding so that std::filesystem opens the same file
// QFileInfo checked.
std::filesystem::path fsPath(const QString& name)
{
    return std::filesystem::path(QFile::encodeName(name).toStdString());
}
} // namespace

QString TFlyingOp::abortedMessage()
{
    return QStringLiteral("Op\u00e9ration interrompu par l'utilisateur");
}

QString TFlyingOp::failedMessage()
{
    return QStringLiteral("L'op\u00e9ration a \u00e9chou\u00e9e");
}

// The list is replaced, not added to, so calling this twice does not list files twice.
void TFlyingOp::buildFileList()
{
    QStringList collected;
    collect(m_sourceDirectory, collected);
    m_fileList = collected;
}

void TFlyingOp::collect(QString folder, QStringList& into) const
{
    // Each collected name is this folder, ending in a separator, followed by the entry's name, so
    // the names stay full paths.
    folder = withSeparator(folder);
    const QDir dir(folder);
    if (!dir.exists())
        return;
    const QDir::SortFlags order = QDir::Name | QDir::IgnoreCase;
    if (m_recurseDirectory) {
        // Linked folders are left out so that a link to a parent cannot make the walk endless.
        const QStringList subfolders = dir.entryList(
            QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | QDir::NoSymLinks, order);
        for (const QString& sub : subfolders)
            collect(folder + sub, into);
    }
    const QStringList files =
        dir.entryList(QStringList{m_fileMask}, QDir::Files | QDir::Hidden | QDir::System, order);
    for (const QString& name : files) {
        // Dot entries and empty names are kept out of the list.
        if (!name.isEmpty() && name != QLatin1String(".") && name != QLatin1String(".."))
            into << folder + name;
    }
}

// Example: with a destination of "D:/new" and a relative part of "/sub/a.doc", neither the first
// nor the second case applies, so the result is "D:/new/sub/a.doc". With "D:/new/", the first case
// drops the leading separator and gives the same path.
QString TFlyingOp::destinationFor(const QString& relative) const
{
    // Either folder may be given with or without its final separator.
    const bool folderEnds = m_destinationDirectory.endsWith(separator);
    const bool relativeStarts = relative.startsWith(separator);
    if (folderEnds && relativeStarts)
        return m_destinationDirectory + relative.mid(1);
    if (!folderEnds && !relativeStarts && !m_destinationDirectory.isEmpty())
        return m_destinationDirectory + separator + relative;
    return m_destinationDirectory + relative;
}

// With an empty list, no dialog opens and no message appears.
TFlyingOp::Outcome TFlyingOp::copy()
{
    if (m_fileList.isEmpty())
        return Outcome::NothingToCopy;
    m_dialogs.copyStarted(static_cast<int>(m_fileList.size()));
    const Outcome outcome = copyAll();
    m_dialogs.copyFinished();
    if (outcome == Outcome::Aborted)
        m_dialogs.showMessage(abortedMessage());
    else if (outcome == Outcome::Failed)
        m_dialogs.showMessage(failedMessage());
    return outcome;
}

TFlyingOp::Outcome TFlyingOp::copyAll()
{
    const int total = static_cast<int>(m_fileList.size());
    const qsizetype k = m_sourceDirectory.size();
    // A "yes to all" answer holds only for the rest of this copy. Folder creation starts from the
    // createDirectory setting.
    bool overwriteAll = false;
    bool createAll = m_createDirectory;
    for (int i = 0; i < total; ++i) {
        const QString relative = m_fileList[i].mid(k);
        const QString source = m_sourceDirectory + relative;
        const QString destination = destinationFor(relative);
        // The progress is asked for before each file. Cancelling stops the copy, and the files
        // already copied stay in place.
        if (!m_dialogs.copyProgress(i, total, source))
            return Outcome::Aborted;

        const QString folder = QFileInfo(destination).absolutePath();
        if (!QFileInfo(folder).isDir()) {
            if (!createAll) {
                const FlyingOpDialogs::Answer answer = m_dialogs.confirmCreateFolder(folder);
                if (answer == FlyingOpDialogs::Answer::Cancel)
                    return Outcome::Aborted;
                // "No" skips only this file, and the next file asks again.
                if (answer == FlyingOpDialogs::Answer::No)
                    continue;
                createAll = answer == FlyingOpDialogs::Answer::YesToAll;
            }
            // mkpath creates every missing level of the folder path.
            if (!QDir().mkpath(folder))
                return Outcome::Failed;
        }

        const QFileInfo target(destination);
        // isSymLink also catches a broken link, for which exists() is false.
        if (target.exists() || target.isSymLink()) {
            // A folder that has the file's name cannot be replaced, so the whole copy fails.
            if (target.isDir())
                return Outcome::Failed;
            if (!overwriteAll) {
                const FlyingOpDialogs::Answer answer = m_dialogs.confirmOverwrite(destination);
                if (answer == FlyingOpDialogs::Answer::Cancel)
                    return Outcome::Aborted;
                if (answer == FlyingOpDialogs::Answer::No)
                    continue;
                overwriteAll = answer == FlyingOpDialogs::Answer::YesToAll;
            }
        }

        // Fails, rather than emptying the file, when source and destination are the same file.
        std::error_code ec;
        // A failure is reported either by the return value or by the error code, and either one
        // counts.
        if (!std::filesystem::copy_file(fsPath(source), fsPath(destination),
                                        std::filesystem::copy_options::overwrite_existing, ec) ||
            ec)
            return Outcome::Failed;
    }
    return Outcome::Copied;
}
