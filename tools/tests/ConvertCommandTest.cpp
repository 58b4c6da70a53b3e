#include "ConvertCommand.h"
#include "AccessCellarFixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <sstream>

class ConvertCommandTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statuses_data();
    void statuses();
};

void ConvertCommandTest::statuses_data()
{
    QTest::addColumn<QString>("fixture");  // empty: no Access file made
    QTest::addColumn<bool>("cellarThere"); // DIR already holds a cellar
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text"); // on stdout for 0, on stderr otherwise
    QTest::newRow("converted") << "plain" << false << QStringList() << 0 << "Copiato : 300 Movimenti";
    QTest::newRow("cellar already there") << "plain" << true << QStringList() << 1 << "exists already";
    QTest::newRow("damaged") << "bad-causale" << false << QStringList() << 1 << "Causale is \"X\"";
    QTest::newRow("one argument too many") << "plain" << false << QStringList{"more"} << 2 << "usage:";
}

void ConvertCommandTest::statuses()
{
    QFETCH(QString, fixture);
    QFETCH(bool, cellarThere);
    QFETCH(QStringList, extra);
    QFETCH(int, status);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString access = dir.filePath(QStringLiteral("old.mdb"));
    QVERIFY(AccessCellarFixture::make(fixture, access));
    const QString target = dir.filePath(QStringLiteral("new"));
    QVERIFY(QDir().mkpath(target));
    if (cellarThere) {
        QFile f(target + QStringLiteral("/sorvena.mdb"));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    std::ostringstream out, err;
    QCOMPARE(convertCommand(QStringList{access, target} + extra, out, err), status);
    const QString said = QString::fromStdString(status == 0 ? out.str() : err.str());
    QVERIFY2(said.contains(text), qPrintable(said));
    if (status == 0)
        QVERIFY(said.endsWith(QStringLiteral("Created %1/sorvena.mdb\n").arg(target)));
    QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Hidden).size(), status == 0 || cellarThere ? 1 : 0);
}

QTEST_GUILESS_MAIN(ConvertCommandTest)
#include "ConvertCommandTest.moc"
