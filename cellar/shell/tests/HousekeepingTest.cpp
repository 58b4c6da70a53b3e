#include "Housekeeping.h"
#include "CellarSchema.h"
#include "DataSetError.h"
#include "Database.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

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

// A cellar with some cards, and free pages left by deleted ones for the compaction to remove.
void makeCellar(const QString& folder, int cards)
{
    const QString path = QDir(folder).filePath(CellarSchema::fileName());
    CellarSchema::createDatabase(path);
    Database db;
    db.setFileName(path);
    db.open();
    db.transaction();
    for (int i = 0; i < cards + 300; ++i)
        db.exec(QStringLiteral("INSERT INTO Schede (Descrizione, Note) VALUES (?, ?)"),
                {QStringLiteral("Wine %1").arg(i), QString(90, QLatin1Char('n'))});
    db.exec(QStringLiteral("DELETE FROM Schede WHERE ID > ?"), {cards});
    db.commit();
    db.close();
}

int cardCount(const QString& path)
{
    Database db;
    db.setFileName(path);
    db.open();
    QSqlQuery q = db.exec(QStringLiteral("SELECT count(*) FROM Schede"));
    const int n = q.next() ? q.value(0).toInt() : -1;
    q.finish();
    db.close();
    return n;
}

QStringList tempFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("mdb*")}, QDir::Files);
}

} // namespace

class HousekeepingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void markerPresentTouchesNothing();
    void backupReplacedAndDatabaseCompacted();
    void failedCompactionLeavesDatabase();
    void databaseHeldElsewhereIsRefused();
    void unreadableDatabaseIsLeftAlone();
    void missingDatabaseIsNoError();
    void journalLeftByACrashIsRolledBack();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_db;
    QString m_backup;
    QString m_marker;
};

void HousekeepingTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_db = m_dir->filePath(CellarSchema::fileName());
    m_backup = m_dir->filePath(CellarSchema::backupFileName());
    m_marker = m_dir->filePath(CellarSchema::markerFileName());
}

void HousekeepingTest::markerPresentTouchesNothing()
{
    makeCellar(m_dir->path(), 5);
    writeFile(m_backup, "old backup");
    writeFile(m_marker, "1 Sorvena\n");
    const QByteArray before = bytesOf(m_db);
    QCOMPARE(Housekeeping(m_dir->path()).run(), Housekeeping::Outcome::Skipped);
    QCOMPARE(bytesOf(m_backup), QByteArray("old backup"));
    QCOMPARE(bytesOf(m_db), before);
}

void HousekeepingTest::backupReplacedAndDatabaseCompacted()
{
    makeCellar(m_dir->path(), 7);
    writeFile(m_backup, "old backup");
    const qint64 sizeBefore = QFileInfo(m_db).size();

    QCOMPARE(Housekeeping(m_dir->path()).run(), Housekeeping::Outcome::Compacted);

    QCOMPARE(cardCount(m_backup), 7);
    QCOMPARE(cardCount(m_db), 7);
    QVERIFY(QFileInfo(m_db).size() < sizeBefore);
    QVERIFY(!QFileInfo::exists(m_marker));
    QVERIFY2(tempFiles(m_dir->path()).isEmpty(), qPrintable(tempFiles(m_dir->path()).join(u' ')));
}

void HousekeepingTest::failedCompactionLeavesDatabase()
{
    makeCellar(m_dir->path(), 3);
    const QByteArray before = bytesOf(m_db);
    Housekeeping keeping(m_dir->path());
    keeping.checkCopy = [](const QString&, QString& error) {
        error = QStringLiteral("damaged copy");
        return false;
    };
    QVERIFY_THROWS_EXCEPTION(DataSetError, keeping.run());
    QCOMPARE(bytesOf(m_db), before);
    QVERIFY(tempFiles(m_dir->path()).isEmpty());
    QVERIFY(!QFileInfo::exists(m_marker));
    // The backup was still taken: it is a copy of the database as it was.
    QCOMPARE(cardCount(m_backup), 3);
}

void HousekeepingTest::databaseHeldElsewhereIsRefused()
{
    makeCellar(m_dir->path(), 2);
    const QByteArray before = bytesOf(m_db);
    {
        // Another program in the middle of writing, without the marker.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(m_db);
        QVERIFY(other.open());
        QSqlQuery q(other);
        QVERIFY(q.exec(QStringLiteral("BEGIN IMMEDIATE")));
        try {
            Housekeeping(m_dir->path()).run();
            QFAIL("a database held by another program was compacted");
        } catch (const DataSetError& e) {
            QVERIFY(e.message().contains(QStringLiteral("in use")));
        }
        q.exec(QStringLiteral("ROLLBACK"));
        q.finish();
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    QCOMPARE(bytesOf(m_db), before);
    QVERIFY(!QFileInfo::exists(m_backup));
}

void HousekeepingTest::unreadableDatabaseIsLeftAlone()
{
    writeFile(m_db, QByteArray(4096, 'x'));
    writeFile(m_backup, "old backup");
    QVERIFY_THROWS_EXCEPTION(DataSetError, Housekeeping(m_dir->path()).run());
    QCOMPARE(bytesOf(m_db), QByteArray(4096, 'x'));
    QCOMPARE(bytesOf(m_backup), QByteArray("old backup"));
    QVERIFY(tempFiles(m_dir->path()).isEmpty());
}

void HousekeepingTest::missingDatabaseIsNoError()
{
    QCOMPARE(Housekeeping(m_dir->path()).run(), Housekeeping::Outcome::NoDatabase);
    QVERIFY(QDir(m_dir->path()).isEmpty());
}

void HousekeepingTest::journalLeftByACrashIsRolledBack()
{
    // A program ended in the middle of a transaction that had already written pages into the file:
    // the file and its journal are copied while the transaction is open.
    QTemporaryDir running;
    makeCellar(running.path(), 4);
    const QString live = running.filePath(CellarSchema::fileName());
    {
        QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        writer.setDatabaseName(live);
        QVERIFY(writer.open());
        QSqlQuery q(writer);
        QVERIFY(q.exec(QStringLiteral("PRAGMA cache_size=10")));
        QVERIFY(q.exec(QStringLiteral("BEGIN")));
        for (int i = 0; i < 3000; ++i)
            QVERIFY(q.exec(QStringLiteral("INSERT INTO Schede (Descrizione, Note) VALUES ('half', '%1')")
                               .arg(QString(90, QLatin1Char('h')))));
        QVERIFY(QFile::copy(live, m_db));
        QVERIFY(QFile::copy(live + QStringLiteral("-journal"), m_db + QStringLiteral("-journal")));
        q.exec(QStringLiteral("ROLLBACK"));
        q.finish();
        writer.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));

    QCOMPARE(Housekeeping(m_dir->path()).run(), Housekeeping::Outcome::Compacted);
    QCOMPARE(cardCount(m_backup), 4);
    QCOMPARE(cardCount(m_db), 4);
    QVERIFY(!QFileInfo::exists(m_db + QStringLiteral("-journal")));
}

QTEST_GUILESS_MAIN(HousekeepingTest)
#include "HousekeepingTest.moc"
