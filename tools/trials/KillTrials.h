#pragma once

#include <QString>
#include <QStringList>

// Proves that a print, an import and a conversion are all or nothing when the program dies at any
// moment: sorvena-tool is started on prepared files and killed with SIGKILL at a random moment (up to
// a little past the time a whole run takes, measured first), and after each kill the files are
// checked.
//  - print: the target PDF is the older file or a whole new one, never a part;
//  - import: the cellar passes the engine's integrity check and holds all of the import or none of it;
//  - conversion: the converter's child ends with the killed tool, the folder holds no cellar or a
//    whole one, and the next conversion in the folder removes what the killed ones left.
class KillTrials
{
public:
    struct Result
    {
        int trials = 0;
        int damaged = 0;       // kills after which the files were not all or nothing
        int finished = 0;      // runs that ended before their kill came
        int childLived = 0;    // conversions whose child outlived the killed tool by more than a second
        double runSeconds = 0; // the time of one whole run, measured before the kills
        QStringList problems;  // the first few, for a readable failure
    };

    // cellarDir: a folder holding a cellar and its prints (sorvena-tool demo). Prints its first
    // catalogue print to a PDF.
    static Result print(const QString& toolPath, const QString& cellarDir, int kills, quint32 seed);

    // oldDir: a version-3 installation holding cards and movements; emptyCellar: an empty cellar file,
    // copied for each trial.
    static Result import(const QString& toolPath, const QString& oldDir, const QString& emptyCellar,
                         qint64 cards, qint64 movements, int kills, quint32 seed);

    // accessFile: an Access cellar of the older version; what a whole conversion makes of it is the
    // measure of a whole cellar after a kill.
    static Result convert(const QString& toolPath, const QString& accessFile, int kills, quint32 seed);

    // One line per figure, "name: value", for the benchmark.
    static QString figures(const QString& name, const Result& result);
};
