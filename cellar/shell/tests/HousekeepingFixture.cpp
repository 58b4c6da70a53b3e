#include "HousekeepingFixture.h"

#include "CellarSchema.h"
#include "Database.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QtTest>

void HousekeepingFixture::makeFolder()
{
    // Replacing the pointer destroys the previous test's QTemporaryDir, which removes that folder,
    // so each test function starts from an empty folder.
    m_dir = std::make_unique<QTemporaryDir>();
    m_db = m_dir->filePath(CellarSchema::fileName());
    m_backup = m_dir->filePath(CellarSchema::backupFileName());
    m_marker = m_dir->filePath(CellarSchema::markerFileName());
}

namespace HousekeepingFiles {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

void makeCellarAt(const QString& path, int cards, bool freePages)
{
    CellarSchema::createDatabase(path);
    Database db;
    db.setFileName(path);
    db.open();
    db.transaction();
    // Inserting cards + 300 rows and then deleting those with ID up to 300 leaves the requested
    // count: for 7 cards, 307 rows go in and 300 come out. The deleted rows' pages become free
    // pages that lie before the surviving ones.
    const int extra = freePages ? 300 : 0;
    for (int i = 0; i < cards + extra; ++i)
        db.exec(QStringLiteral("INSERT INTO Schede (Descrizione, Note) VALUES (?, ?)"),
                {QStringLiteral("Wine %1").arg(i), QString(90, QLatin1Char('n'))});
    // With freePages false, extra is 0 and the delete only removes rows whose ID is at most 0.
    db.exec(QStringLiteral("DELETE FROM Schede WHERE ID <= ?"), {extra});
    db.commit();
    db.close();
}

void makeCellar(const QString& folder, int cards, bool freePages)
{
    makeCellarAt(QDir(folder).filePath(CellarSchema::fileName()), cards, freePages);
}

void makeOlder(const QString& path)
{
    Database db;
    db.setFileName(path);
    db.open();
    // Setting auto_vacuum to NONE only takes effect on an existing file through the VACUUM that
    // follows, which rebuilds the file without it.
    db.exec(QStringLiteral("PRAGMA auto_vacuum=NONE"));
    db.exec(QStringLiteral("VACUUM"));
    // The 300 rows added and deleted again give the rebuilt file free pages for the housekeeping
    // to remove.
    db.exec(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                       "INSERT INTO Schede (Descrizione, Note) SELECT 'Extra', printf('%.90c', 'n') FROM n"));
    db.exec(QStringLiteral("DELETE FROM Schede WHERE Descrizione = 'Extra'"));
    db.close();
}

int cardCount(const QString& path)
{
    Database db;
    db.setFileName(path);
    db.open();
    QSqlQuery q = db.exec(QStringLiteral("SELECT count(*) FROM Schede"));
    // Gives -1 when the query returns no row. finish() releases the statement so the connection
    // can close.
    const int n = q.next() ? q.value(0).toInt() : -1;
    q.finish();
    db.close();
    return n;
}

int pragma(const QString& path, const char* name)
{
    Database db;
    db.setFileName(path);
    db.open();
    QSqlQuery q = db.exec(QStringLiteral("PRAGMA %1").arg(QLatin1String(name)));
    const int n = q.next() ? q.value(0).toInt() : -1;
    q.finish();
    db.close();
    return n;
}

// Matches every plain file whose name starts with mdb, so an empty list means no temporary of the
// program's naming was left in the folder.
QStringList tempFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("mdb*")}, QDir::Files);
}

struct stat statOf(const QString& path, bool follow)
{
    // The struct is zero-filled and returned as is when stat fails, so a missing file reads as
    // inode 0 and mode 0. With follow false, lstat describes a symbolic link itself rather than
    // its target.
    struct stat st
    {
    };
    if (follow)
        ::stat(QFile::encodeName(path).constData(), &st);
    else
        ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

QString describe(const Housekeeping::Report& r)
{
    // Used as the failure message of QVERIFY2, so a wrong outcome shows the whole report.
    return QStringLiteral("outcome %1 problem %2 file %3 detail %4")
        .arg(int(r.outcome))
        .arg(int(r.problem))
        .arg(r.file, r.detail);
}

} // namespace HousekeepingFiles
