#pragma once

#include "Housekeeping.h"

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <sys/stat.h>

// What the housekeeping's tests share: a fresh folder for each test function, with the names of the
// cellar, its backup and its in-use marker there, and the cellars and looks at files they are made of.
class HousekeepingFixture : public QObject
{
protected:
    // Called from each test's init().
    void makeFolder();

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_db;
    QString m_backup;
    QString m_marker;
};

namespace HousekeepingFiles {

using Outcome = Housekeeping::Outcome;
using Problem = Housekeeping::Problem;

QByteArray bytesOf(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

// A cellar with some cards, and free pages left by deleted ones for the compaction to remove. The
// deleted cards were the first ones, so that the free pages lie before pages still in use and the
// compaction has pages to move.
void makeCellarAt(const QString& path, int cards, bool freePages = true);
void makeCellar(const QString& folder, int cards, bool freePages = true);
// The cellar as versions before the in-place compaction made it, with free pages.
void makeOlder(const QString& path);

int cardCount(const QString& path);
int pragma(const QString& path, const char* name);
QStringList tempFiles(const QString& folder);
struct stat statOf(const QString& path, bool follow = true);
QString describe(const Housekeeping::Report& r);

} // namespace HousekeepingFiles
