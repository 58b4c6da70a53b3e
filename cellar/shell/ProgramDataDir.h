#pragma once

#include <QString>

// The folder of the files shipped with the programs (language files, manual, pictures, report
// templates): "share/sorvena" beside the "bin" folder of an installed program, or the source tree's
// "data" folder when the program runs from its build tree. Empty when neither exists.
class ProgramDataDir
{
public:
    static QString path();
    // path() + "/" + relative when that file exists, otherwise empty.
    static QString file(const QString& relative);
};
