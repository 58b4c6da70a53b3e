/*
 * Tests the offer to convert an Access cellar named sorvena.mdb in a temporary folder. Each data
 * row builds the file, may add Access's lock file, and gives one scripted answer. The test then
 * checks which message boxes appeared and in what order, whether the file was converted, and that
 * the original bytes survived. Mymsg's script supplies the answers and records the boxes. cleanup
 * clears it, because each row's script lives only as long as that row.
 */
#include "AccessConversionOffer.h"
#include "SourceDir.h"
#include "AccessCellarFixture.h"
#include "AccessFile.h"
#include "Mymsg.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace {
// A file that cannot be opened yields an empty digest instead of failing the test.
QByteArray digestOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}
} // namespace

class AccessConversionOfferTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { Mymsg::setScript(nullptr); }
    void offer_data();
    void offer();
};

void AccessConversionOfferTest::offer_data()
{
    QTest::addColumn<QString>("fixture"); // empty: a cellar of our own under the name
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("converted");
    QTest::addColumn<QStringList>("messages"); // key texts of the boxes shown, in order
    QTest::addColumn<QString>("lock");         // Access's lock file: "", "left" or "held"
    QTest::newRow("yes") << "plain" << true << true
                         << QStringList{"Convert it now?",
                                        "Conversion done. The original Access file is kept as:"}
                         << "";
    QTest::newRow("no") << "plain" << false << false << QStringList{"Convert it now?"} << "";
    QTest::newRow("yes, but damaged") << "bad-date" << true << false
                                      << QStringList{"Convert it now?", "The cellar was not converted"} << "";
    // A file that starts like an SQLite database is not taken for Access: no box appears and
    // nothing is converted.
    QTest::newRow("not an Access file") << "" << true << false << QStringList() << "";
    QTest::newRow("Jet 3, yes") << "jet3-plain" << true << true
                                << QStringList{"Convert it now?",
                                               "Conversion done. The original Access file is kept as:"}
                                << "";
    // A lock record that no process holds turns the first box into a warning about the lock file
    // instead of the plain question; answering yes still converts.
    QTest::newRow("lock file left, yes: Access is closed")
        << "plain" << true << true
        << QStringList{"Access's lock file is there", "Conversion done. The original Access file is kept as:"}
        << "left";
    QTest::newRow("lock file left, no")
        << "plain" << false << false << QStringList{"Access's lock file is there"} << "left";
    // With the lock held, run refuses without asking a question, so the scripted yes is never
    // used.
    QTest::newRow("Access holds the lock")
        << "plain" << true << false << QStringList{"Access has this cellar open right now"} << "held";
}

void AccessConversionOfferTest::offer()
{
    QFETCH(QString, fixture);
    QFETCH(bool, answer);
    QFETCH(bool, converted);
    QFETCH(QStringList, messages);
    QFETCH(QString, lock);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const QString path = folder + QStringLiteral("sorvena.mdb");
    if (fixture.isEmpty()) {
        QFile own(path);
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.write("SQLite format 3");
    } else {
        QVERIFY(AccessCellarFixture::make(fixture, path));
    }
    QFile::copy(QStringLiteral(SORVENA_SOURCE_DIR "/data/lang/english.lng"),
                folder + QStringLiteral("language.ini"));
    const QByteArray before = digestOf(path);
    const QString ldb = folder + QStringLiteral("sorvena.ldb");
    // One 64-byte record: a machine name padded with NULs to 32 bytes, then 32 NUL bytes. It is
    // compared byte for byte later to show that the lock file was moved or left alone, never
    // rewritten.
    const QByteArray lockRecord = QByteArray("CANTINA-PC").leftJustified(32, '\0') + QByteArray(32, '\0');
    int held = -1;
    if (!lock.isEmpty()) {
        QFile f(ldb);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(lockRecord);
    }
    if (lock == QLatin1String("held")) {
        // The returned descriptor keeps the lock until it is closed; a negative value means the
        // lock could not be taken.
        held = AccessCellarFixture::holdAccessLock(path, false);
        QVERIFY(held >= 0);
    }

    Mymsg::Script script;
    // One answer, consumed by the first question box.
    script.answers = {answer};
    Mymsg::setScript(&script);
    Mymsg box;
    QCOMPARE(AccessConversionOffer(box).run(folder), converted);
    // The descriptor is released only after run, so the lock spans the whole conversion attempt.
    if (held >= 0)
        ::close(held);

    // Box texts are checked by containment, not equality, because they also carry paths and
    // reasons.
    QCOMPARE(script.shown.size(), messages.size());
    for (int i = 0; i < messages.size(); ++i)
        QVERIFY2(script.shown[i].text.contains(messages[i]), qPrintable(script.shown[i].text));
    // The first box always names the cellar's full path in native separators.
    if (!messages.isEmpty())
        QVERIFY(script.shown[0].text.contains(QDir::toNativeSeparators(path)));
    if (converted) {
        // After conversion the untouched original sits under sorvena_access.mdb, and the old name
        // holds a file that is no longer Access.
        QCOMPARE(digestOf(folder + QStringLiteral("sorvena_access.mdb")), before);
        QVERIFY(!AccessFile::isAccessFile(path));
        QVERIFY(script.shown[1].text.contains(QStringLiteral("sorvena_access.mdb")));
    } else {
        // A refusal or a failed conversion leaves the file byte for byte as it was and makes no
        // copy.
        QCOMPARE(digestOf(path), before);
        QVERIFY(!QFile::exists(folder + QStringLiteral("sorvena_access.mdb")));
    }
    // Access's lock file is never removed: it goes with the converted original, or stays as it was.
    if (!lock.isEmpty()) {
        QFile kept(converted ? folder + QStringLiteral("sorvena_access.ldb") : ldb);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), lockRecord);
        QCOMPARE(QFile::exists(ldb), !converted);
    }
    // For the damaged fixture, the failure box carries the reason given by the date check.
    if (fixture == QLatin1String("bad-date"))
        QVERIFY(script.shown[1].text.contains(QStringLiteral("not a date within the years 1 to 9999")));
}

QTEST_MAIN(AccessConversionOfferTest)
#include "AccessConversionOfferTest.moc"
