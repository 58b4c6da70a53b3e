#include "AccessFuzzExercise.h"
#include "SourceDir.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Every seed of the Access fuzzer, among them the mutated files that once crashed the converter's
// child, goes through the child as a conversion runs it: each ends in a refusal naming the file (or a
// conversion), never in a signal; then through the fuzzer's own exercise, in this process.
class AccessSeedReplayTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void replay_data()
    {
        QTest::addColumn<QString>("file");
        const QFileInfoList seeds = QDir(QStringLiteral(SORVENA_SOURCE_DIR "/importer/access/fuzz/seeds"))
                                        .entryInfoList({QStringLiteral("*.mdb")}, QDir::Files, QDir::Name);
        QVERIFY(!seeds.isEmpty());
        for (const QFileInfo& f : seeds)
            QTest::newRow(qPrintable(f.fileName())) << f.filePath();
    }
    void replay()
    {
        QFETCH(QString, file);
        QTemporaryDir dir;
        const QString cellar = dir.filePath(QStringLiteral("new.sqlite"));
        QProcess child;
        child.start(QStringLiteral(HELPER_PATH), {file, cellar});
        QVERIFY(child.waitForFinished(60000));
        const QString said = QString::fromUtf8(child.readAllStandardOutput());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit, qPrintable(QStringLiteral("crashed: ") + said));
        if (child.exitCode() != 0)
            QVERIFY2(said.contains(QStringLiteral("E the file ") + file), qPrintable(said));
        const QByteArray bytes = [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        AccessFuzzExercise::run(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                std::size_t(bytes.size()));
    }
};

QTEST_GUILESS_MAIN(AccessSeedReplayTest)
#include "AccessSeedReplayTest.moc"
