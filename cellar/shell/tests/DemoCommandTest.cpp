/*
 * Calls the demo command as a plain function, with string streams standing in for its output. The
 * first test checks that a new folder receives a populated cellar whose stock agrees with its
 * journal, plus the archive folder, language files and manual. The second test checks that an
 * existing cellar makes the command return 1, print an error, and leave that cellar empty.
 */
#include "DemoCommand.h"
#include "CellarSchema.h"
#include "Database.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <sstream>

class DemoCommandTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fillsALivingCellar();
    void neverWritesOverACellar();
};

void DemoCommandTest::fillsALivingCellar()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("demo"));
    std::ostringstream out, err;
    QCOMPARE(demoCommand({folder}, out, err), 0);

    Database db;
    db.setFileName(QDir(folder).filePath(CellarSchema::fileName()));
    db.open();
    // Reads the first column of the first row as an int; -1 when the query returns no row, which
    // makes every check below fail.
    const auto number = [&](const char* sql) {
        QSqlQuery q = db.exec(QString::fromLatin1(sql));
        return q.next() ? q.value(0).toInt() : -1;
    };
    QVERIFY(number("SELECT count(*) FROM Schede") >= 150);
    QVERIFY(number("SELECT count(*) FROM Giornale") >= 200);
    QVERIFY(number("SELECT count(DISTINCT Produttore) FROM Schede") >= 20);
    // Each of these conditions must select at least one card, so the demo holds every kind of card
    // the queries distinguish.
    QVERIFY(number("SELECT count(*) FROM Schede WHERE Quantita < Scorta") > 0);
    QVERIFY(number("SELECT count(*) FROM Schede WHERE Scadenza < date('now')") > 0);
    QVERIFY(number("SELECT count(*) FROM Schede WHERE Scadenza > date('now')") > 0);
    QVERIFY(number("SELECT count(*) FROM Schede WHERE Incarta = 1") > 0);
    // Every card's stock is what its journal rows add up to.
    QCOMPARE(number("SELECT count(*) FROM Schede s WHERE Quantita <> "
                    "(SELECT sum(Quantita) FROM Giornale g WHERE g.Codice = s.Codice)"),
             0);
    db.close();

    QVERIFY(QFileInfo(QDir(folder).filePath(QStringLiteral("archivi"))).isDir());
    QVERIFY(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("language.ini"))));
    QVERIFY(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("italiano.lng"))));
    QVERIFY(!QDir(QDir(folder).filePath(QStringLiteral("manual"))).isEmpty());
    QVERIFY(!QFileInfo::exists(QDir(folder).filePath(CellarSchema::markerFileName())));
}

void DemoCommandTest::neverWritesOverACellar()
{
    QTemporaryDir dir;
    // An empty cellar made beforehand: the command must refuse it rather than fill it.
    CellarSchema::createDatabase(dir.filePath(CellarSchema::fileName()));
    std::ostringstream out, err;
    QCOMPARE(demoCommand({dir.path()}, out, err), 1);
    QVERIFY(!err.str().empty());
    Database db;
    db.setFileName(dir.filePath(CellarSchema::fileName()));
    db.open();
    QSqlQuery q = db.exec(QStringLiteral("SELECT count(*) FROM Schede"));
    QVERIFY(q.next());
    // Still zero cards, so nothing was written into the existing cellar.
    QCOMPARE(q.value(0).toInt(), 0);
}

QTEST_GUILESS_MAIN(DemoCommandTest)
#include "DemoCommandTest.moc"
