#include "ReportTemplateFuzzCheck.h"
#include "SourceDir.h"

#include "ReportTemplate.h"

#include <QtTest>

// Every seed of the template fuzzer (the delivered templates and the hostile samples) goes through
// the check the fuzzer runs on each input; nothing may crash, hang or read back differently.
class ReportTemplateSeedReplayTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void replay_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("isTemplate");
        int templates = 0, seeds = 0;
        for (const QFileInfo& f : QDir(QStringLiteral(SORVENA_SOURCE_DIR "/data/templates"))
                                      .entryInfoList({QStringLiteral("*.frf")}, QDir::Files, QDir::Name)) {
            QTest::newRow(qPrintable(f.fileName())) << f.filePath() << true;
            ++templates;
        }
        for (const QFileInfo& f : QDir(QStringLiteral(SORVENA_SOURCE_DIR "/reports/fuzz/seeds"))
                                      .entryInfoList(QDir::Files, QDir::Name)) {
            QTest::newRow(qPrintable(QStringLiteral("seed ") + f.fileName())) << f.filePath() << false;
            ++seeds;
        }
        QVERIFY(templates >= 7 && seeds >= 5);
    }
    void replay()
    {
        QFETCH(QString, file);
        QFETCH(bool, isTemplate);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QElapsedTimer timer;
        timer.start();
        QVERIFY(reportTemplateFuzzCheck(bytes));
        QVERIFY(timer.elapsed() < 5000);
        // The delivered templates are seeds that the reader takes: the fuzzer starts from real reports.
        if (isTemplate)
            QVERIFY(!ReportTemplate::read(bytes, file).pages.isEmpty());
        // Every prefix of a seed is a truncated file, the commonest damage: refused or read, never worse.
        for (int cut = 0; cut < bytes.size(); cut += std::max<int>(1, bytes.size() / 64))
            QVERIFY2(reportTemplateFuzzCheck(bytes.left(cut)), qPrintable(QString::number(cut)));
    }
};

QTEST_GUILESS_MAIN(ReportTemplateSeedReplayTest)
#include "ReportTemplateSeedReplayTest.moc"
