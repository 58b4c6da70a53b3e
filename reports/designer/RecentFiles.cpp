/*
 * Keeps recent files as absolute paths, newest first and at most kMax of them; load reads them
 * from an ini file, and each add or remove writes them back. Without an ini name the list stays in
 * memory only.
 */
#include "RecentFiles.h"

#include <QFileInfo>
#include <QSettings>

void RecentFiles::load(const QString& iniFile)
{
    m_iniFile = iniFile;
    m_files.clear();
    if (m_iniFile.isEmpty())
        return;
    QSettings settings(m_iniFile, QSettings::IniFormat);
    m_files = settings.value(QStringLiteral("DESIGNER/Recent")).toStringList().mid(0, kMax);
}

void RecentFiles::add(const QString& fileName)
{
    const QString path = QFileInfo(fileName).absoluteFilePath();
    // Removing first moves a path that is already listed to the front rather than listing it
    // twice.
    m_files.removeAll(path);
    m_files.prepend(path);
    while (m_files.size() > kMax)
        m_files.removeLast();
    store();
}

void RecentFiles::remove(const QString& fileName)
{
    m_files.removeAll(QFileInfo(fileName).absoluteFilePath());
    store();
}

void RecentFiles::store() const
{
    if (m_iniFile.isEmpty())
        return;
    QSettings settings(m_iniFile, QSettings::IniFormat);
    settings.setValue(QStringLiteral("DESIGNER/Recent"), m_files);
}
