#pragma once

#include <QString>
#include <QStringList>

// The templates opened or saved last, newest first, kept in an ini file when one is given.
class RecentFiles
{
public:
    static constexpr int kMax = 8;

    // Reads the list from the section "DESIGNER" of iniFile; an empty name keeps the list in memory.
    void load(const QString& iniFile);
    const QStringList& files() const { return m_files; }
    void add(const QString& fileName);
    void remove(const QString& fileName);

private:
    void store() const;

    QString m_iniFile;
    QStringList m_files;
};
