#include "CellarSchema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

class SingleCopyTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void secondCopyRaisesTheFirst();
    void secondProgramEndsBeforeTouchingFiles();
};

void SingleCopyTest::secondCopyRaisesTheFirst()
{
    const QString key = QStringLiteral("sorvena-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QProcess first;
    first.start(QStringLiteral(HELPER_PATH), {key});
    QVERIFY(first.waitForReadyRead(60000));
    QCOMPARE(first.readLine().trimmed(), QByteArray("first"));

    QProcess second;
    second.start(QStringLiteral(HELPER_PATH), {key});
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(second.readAllStandardOutput().trimmed(), QByteArray("second"));

    QVERIFY(first.waitForFinished(60000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(first.readAllStandardOutput().trimmed(), QByteArray("raised"));
}

void SingleCopyTest::secondProgramEndsBeforeTouchingFiles()
{
    // The name of the lock comes from the executable's file name: a copy under a name of its own keeps
    // this test apart from any cellar program running on the machine.
    QTemporaryDir bin;
    const QString exe =
        bin.filePath(QStringLiteral("Sorvena-") + QUuid::createUuid().toString(QUuid::Id128).left(8));
    QVERIFY(QFile::copy(QStringLiteral(SORVENA_PATH), exe));

    QTemporaryDir cellar;
    CellarSchema::createDatabase(cellar.filePath(CellarSchema::fileName()));
    QVERIFY(
        QFile::copy(QStringLiteral(":/lang/english.lng"), cellar.filePath(QStringLiteral("language.ini"))));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess first;
    first.setProcessEnvironment(env);
    first.setWorkingDirectory(cellar.path());
    first.start(exe, {});
    QVERIFY(first.waitForStarted(60000));
    // The in-use marker appears once the first copy holds the name and has opened its cellar.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(cellar.filePath(CellarSchema::markerFileName())), 60000);

    QTemporaryDir empty;
    QProcess second;
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(empty.path());
    second.start(exe, {});
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(QDir(empty.path()).isEmpty());
    QCOMPARE(first.state(), QProcess::Running);

    // Ending by signal is a clean close: placement saved, marker removed.
    first.terminate();
    QVERIFY(first.waitForFinished(60000));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(cellar.filePath(CellarSchema::markerFileName())));
    QVERIFY(QSettings(cellar.filePath(QStringLiteral("form.ini")), QSettings::IniFormat)
                .contains(QStringLiteral("MAIN/Width")));
}

QTEST_GUILESS_MAIN(SingleCopyTest)
#include "SingleCopyTest.moc"
