#include "VolgaFuzzExercise.h"
#include "SourceDir.h"

#include <QtTest>

// Every seed file of the fuzzer goes through the reader as the fuzzer sends it; the test passes when
// nothing crashes (run it under the sanitizer build to see more).
class VolgaCorpusReplayTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replay();
};

void VolgaCorpusReplayTest::replay()
{
    QDir corpus(QStringLiteral(SORVENA_SOURCE_DIR "/importer/v3tables/fuzz/corpus"));
    const QFileInfoList files = corpus.entryInfoList(QDir::Files, QDir::Name);
    QVERIFY2(files.size() >= 20, qPrintable(corpus.path()));
    for (const QFileInfo& info : files) {
        QFile file(info.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        VolgaFuzzExercise::run(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                               static_cast<std::size_t>(bytes.size()));
    }
}

QTEST_APPLESS_MAIN(VolgaCorpusReplayTest)
#include "VolgaCorpusReplayTest.moc"
