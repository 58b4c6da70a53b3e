#pragma once

#include <QString>

// The folder of the files shipped with the programs (language files, manual, pictures, report
// templates): "share/sorvena" beside the "bin" folder, which an install has and into which the build
// copies the source tree's "data" folder; the source tree's "data" folder itself when a program was
// built alone, before that copy. Empty when none exists.
class ProgramDataDir
{
public:
    static QString path();
    // path() + "/" + relative when that file exists, otherwise empty.
    static QString file(const QString& relative);
};
