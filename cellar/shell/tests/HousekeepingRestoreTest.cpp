/*
 * Checks restoreBackup and the ownership and mode of files the housekeeping creates. The first
 * test puts a good backup over a damaged cellar. It checks that the damaged bytes are kept under a
 * separate name, that the cellar keeps its inode, and that a second restore leaves the first kept
 * copy alone. The second test gives the cellar another group and mode 0640, and checks that the
 * backup, the in-use marker and the kept damaged copy end up with the same.
 */
#include "Database.h"
#include "Housekeeping.h"
#include "HousekeepingFixture.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace HousekeepingFiles;

// The backup put back over a damaged cellar, and the protection the files made take.
class HousekeepingRestoreTest : public HousekeepingFixture
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void restoreKeepsTheDamagedFileAside();
    void filesFollowTheCellarsProtection();
};

void HousekeepingRestoreTest::init()
{
    makeFolder();
}

void HousekeepingRestoreTest::restoreKeepsTheDamagedFileAside()
{
    // The damaged cellar is 4096 bytes of filler, not a database.
    writeFile(m_db, QByteArray(4096, 'x'));
    makeCellarAt(m_dir->filePath(QStringLiteral("good.mdb")), 3, false);
    QVERIFY(QFile::rename(m_dir->filePath(QStringLiteral("good.mdb")), m_backup));
    const QByteArray backup = bytesOf(m_backup);
    // Compared after the restore: the backup's contents are written into the existing cellar file
    // rather than into a new file put in its place.
    const ino_t inode = statOf(m_db).st_ino;

    Housekeeping keeping(m_dir->path());
    QString keptAs;
    const Housekeeping::Report report = keeping.restoreBackup(keptAs);
    QVERIFY2(report.outcome == Outcome::Done, qPrintable(describe(report)));
    QCOMPARE(bytesOf(keptAs), QByteArray(4096, 'x'));
    QVERIFY(QFileInfo(keptAs).fileName().startsWith(QStringLiteral("sorvena-damaged-")));
    QCOMPARE(statOf(m_db).st_ino, inode);
    QCOMPARE(cardCount(m_db), 3);
    // The backup itself is left byte for byte as it was.
    QCOMPARE(bytesOf(m_backup), backup);
    // Put back, the cellar is the backup: the next start has nothing to do.
    QCOMPARE(keeping.run().outcome, Outcome::UpToDate);

    // A second restore keeps the earlier damaged copy too.
    writeFile(m_db, QByteArray(100, 'y'));
    QString second;
    QCOMPARE(keeping.restoreBackup(second).outcome, Outcome::Done);
    // Each restore keeps its damaged copy under a different name, so the earlier copy still holds
    // the first damaged bytes.
    QVERIFY(second != keptAs);
    QCOMPARE(bytesOf(keptAs), QByteArray(4096, 'x'));
}

void HousekeepingRestoreTest::filesFollowTheCellarsProtection()
{
    // A group the cellar may be given: any other group for the administrator, else one of the runner's.
    gid_t group = ::getegid();
    // As root any group can be given, so it takes 65534 unless that is already the effective
    // group, else 100.
    if (::geteuid() == 0) {
        group = group == 65534 ? 100 : 65534;
    } else {
        // Otherwise it takes the last supplementary group that differs from the effective one.
        // getgroups returns -1 when there are more than 64 groups, which leaves the loop empty.
        gid_t groups[64];
        const int n = ::getgroups(64, groups);
        for (int i = 0; i < n; ++i)
            if (groups[i] != ::getegid())
                group = groups[i];
    }
    if (group == ::getegid())
        QSKIP("the runner belongs to one group only");
    makeCellar(m_dir->path(), 4);
    const QByteArray name = QFile::encodeName(m_db);
    // A uid of -1 leaves the owner unchanged and only sets the group.
    QCOMPARE(::chown(name.constData(), uid_t(-1), group), 0);
    QCOMPARE(::chmod(name.constData(), 0640), 0);

    Housekeeping keeping(m_dir->path());
    const Housekeeping::Report report = keeping.run();
    QVERIFY2(report.outcome == Outcome::Done, qPrintable(describe(report)));
    QCOMPARE(statOf(m_backup).st_gid, group);
    QCOMPARE(statOf(m_backup).st_mode & 0777, mode_t(0640));

    {
        // The marker is looked at while this Database keeps the cellar open.
        Database db;
        db.setFileName(m_db);
        db.open();
        QCOMPARE(statOf(m_marker).st_gid, group);
        QCOMPARE(statOf(m_marker).st_mode & 0777, mode_t(0640));
    }

    writeFile(m_db, QByteArray(4096, 'x'));
    QString keptAs;
    QCOMPARE(keeping.restoreBackup(keptAs).outcome, Outcome::Done);
    // The copy kept aside from the damaged cellar takes the cellar's group and mode too.
    QCOMPARE(statOf(keptAs).st_gid, group);
    QCOMPARE(statOf(keptAs).st_mode & 0777, mode_t(0640));
}

QTEST_GUILESS_MAIN(HousekeepingRestoreTest)
#include "HousekeepingRestoreTest.moc"
