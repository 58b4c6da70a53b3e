/*
 * Checks that ProgramDataDir finds the shipped files in share/sorvena beside the binaries' bin
 * folder. file() must resolve a relative name to a copy identical to the source tree's data file,
 * and return an empty path for a name that is not shipped.
 */
#include "ProgramDataDir.h"
#include "SourceDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtTest>

// Run from the build tree, whose bin/ has the shipped files copied beside it as an install has them.
class ProgramDataDirTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void foundBesideTheBinaries();
    void file_data();
    void file();
};

void ProgramDataDirTest::foundBesideTheBinaries()
{
    // canonicalPath() is empty when the folder does not exist, which the next line reports.
    const QString beside =
        QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/sorvena")).canonicalPath();
    QVERIFY2(!beside.isEmpty(), "the build did not copy the shipped files beside bin/");
    QCOMPARE(ProgramDataDir::path(), beside);
}

void ProgramDataDirTest::file_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("found");
    QTest::newRow("language file") << QStringLiteral("lang/english.lng") << true;
    QTest::newRow("manual") << QStringLiteral("manual/sorvena_it.html") << true;
    QTest::newRow("picture") << QStringLiteral("pictures/icon.png") << true;
    // A name not shipped must give an empty path, and no file comparison follows.
    QTest::newRow("missing") << QStringLiteral("lang/klingon.lng") << false;
}

void ProgramDataDirTest::file()
{
    QFETCH(QString, relative);
    QFETCH(bool, found);
    const QString path = ProgramDataDir::file(relative);
    QCOMPARE(!path.isEmpty(), found);
    if (!found)
        return;
    // The copy is the source tree's file as it stands now.
    QFile copy(path);
    // SORVENA_SOURCE_DIR is a string literal joined to "/data/" at compile time.
    QFile source(QStringLiteral(SORVENA_SOURCE_DIR "/data/") + relative);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QVERIFY(source.open(QIODevice::ReadOnly));
    // The whole contents must match byte for byte.
    QCOMPARE(copy.readAll(), source.readAll());
}

QTEST_GUILESS_MAIN(ProgramDataDirTest)
#include "ProgramDataDirTest.moc"
