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
    // The working folder's own copy when it has one (the user's copy wins), otherwise the shipped
    // one under relative; workingFile itself when neither exists, so a message names where it belongs.
    static QString preferring(const QString& workingFile, const QString& relative);
};
