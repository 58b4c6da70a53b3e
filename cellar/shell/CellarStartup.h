#pragma once

#include "Housekeeping.h"

#include <QString>
#include <functional>

class CellarData;
class Mymsg;

// The start-up's care of the cellar file in a folder: the housekeeping's backup and compaction with its
// progress shown, a damaged cellar put back from its backup when the user agrees, the connection, and a
// new cellar where there is none. Each step tells the user what went wrong and returns false when the
// program cannot go on.
class CellarStartup
{
public:
    CellarStartup(CellarData& data, Mymsg& mymsg, std::function<QString(const QString&)> translate,
                  const QString& folder);

    bool keepFiles();
    bool connect();

private:
    bool problem(const Housekeeping::Report& report);

    CellarData& m_data;
    Mymsg& m_mymsg;
    std::function<QString(const QString&)> m_translate;
    QString m_folder;
};
