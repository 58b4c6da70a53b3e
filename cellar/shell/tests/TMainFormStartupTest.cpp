/*
 * Checks what the main window does with the cellar file and the files beside it when it starts.
 * The cases are: housekeeping skipped while another process holds the in-use marker; one message
 * when a folder or a pipe takes a file's name; the offer to create a missing cellar; the offer to
 * restore an unreadable cellar from its backup; an unconverted older file left as it is; a
 * read-only cellar; and the wording of storage errors. MarkerHold plays another running copy by
 * keeping a shared flock on the marker file for its lifetime. Each test works in the folder from
 * setUpFolder, reads the kinds and texts in m_script.shown, and compares file bytes before and
 * after.
 */
#include "CellarSchema.h"
#include "DataSet.h"
#include "DataSetError.h"
#include "Database.h"
#include "ErrorHandler.h"
#include "MainFormFixture.h"
#include "Mymsg.h"
#include "TMainForm.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QtTest>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace MainFormFiles;

namespace {

// A running program's hold on the in-use marker, taken as the database layer takes it.
class MarkerHold
{
public:
    // O_APPEND with O_CREAT keeps an existing marker's content and creates the file if absent;
    // O_CLOEXEC keeps the descriptor from passing to child processes.
    explicit MarkerHold(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644))
    {
        // If open failed, m_fd is negative, and neither a lock nor a line is taken.
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_SH);
            (void)!::write(m_fd, "1 Sorvena\n", 10);
        }
    }
    // Closing the descriptor releases the flock, so the hold ends with the object.
    ~MarkerHold()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Copies are deleted, since two objects would close the same descriptor.
    MarkerHold(const MarkerHold&) = delete;
    MarkerHold& operator=(const MarkerHold&) = delete;

private:
    // The open descriptor, or a negative value when open failed.
    int m_fd;
};

} // namespace

// The main window's start-up care of the cellar file: the housekeeping, a damaged or missing cellar,
// names taken by folders or pipes, an unconverted Access file and the words of storage errors.
class TMainFormStartupTest : public MainFormFixture
{
    Q_OBJECT
private Q_SLOTS:
    // Keeps the default locale from before any test runs.
    void initTestCase() { m_locale = QLocale(); }
    void init();
    void cleanup();
    void markerHeldSkipsHousekeeping();
    void namesTakenByFoldersOrPipes_data();
    void namesTakenByFoldersOrPipes();
    void missingDatabase_data();
    void missingDatabase();
    void unusableCellarAtStart_data();
    void unusableCellarAtStart();
    void unconvertedAccessCellarIsLeftAlone_data();
    void unconvertedAccessCellarIsLeftAlone();
    void readOnlyCellarStartsWithOneMessage();
    void storageErrorsNameTheCellar();
};

void TMainFormStartupTest::init()
{
    setUpFolder();
}

void TMainFormStartupTest::cleanup()
{
    tearDownFolder();
}

void TMainFormStartupTest::markerHeldSkipsHousekeeping()
{
    // While this hold lives, the start and the close must treat the cellar as in use by another
    // program.
    const MarkerHold running(file(CellarSchema::markerFileName()));
    writeFile(file(CellarSchema::backupFileName()), "old backup");
    const QByteArray before = bytesOf(file(CellarSchema::fileName()));
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    form->close();
    // With the marker held, close neither replaces the backup nor compacts the cellar, so both
    // keep their bytes.
    QCOMPARE(bytesOf(file(CellarSchema::backupFileName())), QByteArray("old backup"));
    QCOMPARE(bytesOf(file(CellarSchema::fileName())), before);
}

void TMainFormStartupTest::namesTakenByFoldersOrPipes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fifo");
    QTest::addColumn<bool>("starts");
    // starts is FormCreate's expected result: a cellar that cannot be opened stops the start,
    // while a blocked language or placement file is only reported.
    QTest::newRow("a folder named as the cellar") << "sorvena.mdb" << false << false;
    QTest::newRow("a pipe named as the cellar") << "sorvena.mdb" << true << false;
    QTest::newRow("a pipe named as the language file") << "language.ini" << true << true;
    QTest::newRow("a pipe named as the placement file") << "form.ini" << true << true;
}

void TMainFormStartupTest::namesTakenByFoldersOrPipes()
{
    QFETCH(QString, name);
    QFETCH(bool, fifo);
    QFETCH(bool, starts);
    // The name is freed first so that mkfifo or mkdir can take it.
    QFile::remove(file(name));
    if (fifo)
        QCOMPARE(::mkfifo(QFile::encodeName(file(name)).constData(), 0600), 0);
    else
        QVERIFY(QDir(m_dir->path()).mkdir(name));
    auto form = start();
    QCOMPARE(form->FormCreate(nullptr), starts);
    // Reads form.ini; in the pipe row the test can only finish if nothing waits for a writer on
    // the pipe.
    form->restorePlacement();
    form->close();
    // One message, naming the file; never a permission problem.
    QCOMPARE(m_script.shown.size(), 1);
    const QString text = m_script.shown.first().text;
    QVERIFY2(text.contains(QDir::toNativeSeparators(file(name))), qPrintable(text));
    QVERIFY2(!text.contains(form->traduci(QStringLiteral("[HK_ACCESSO]"))), qPrintable(text));
    // The folder named as the cellar is still there afterwards.
    QVERIFY(fifo || QFileInfo(file(name)).isDir());
}

void TMainFormStartupTest::missingDatabase_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("new cellar created") << true;
    QTest::newRow("declined") << false;
}

void TMainFormStartupTest::missingDatabase()
{
    QFETCH(bool, answer);
    QFile::remove(file(CellarSchema::fileName()));
    // The scripted answer replies to the offer to create a new cellar.
    m_script.answers = {answer};
    auto form = start();
    // FormCreate succeeds only when the user accepts and a new cellar is made.
    QCOMPARE(form->FormCreate(nullptr), answer);
    // One message: the file, and the offer.
    QCOMPARE(m_script.shown.size(), 1);
    QCOMPARE(m_script.shown[0].kind, Mymsg::Kind::Question);
    // The text is checked in Italian, the language the fixture's folder starts with.
    QVERIFY(m_script.shown[0].text.contains(QStringLiteral("Creo una cantina nuova?")));
    QVERIFY(m_script.shown[0].text.contains(QDir::toNativeSeparators(file(CellarSchema::fileName()))));
    QCOMPARE(QFileInfo::exists(file(CellarSchema::fileName())), answer);
    if (answer)
        QVERIFY(form->data().Schede().isOpen());
    form->close();
    // Whether or not a cellar was made, no marker is left once the window has closed.
    QVERIFY(!QFileInfo::exists(file(CellarSchema::markerFileName())));
}

void TMainFormStartupTest::unusableCellarAtStart_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("validBackup");
    QTest::addColumn<bool>("marker");
    QTest::addColumn<bool>("answer");
    // A question offers the backup, a warning after it reports the backup was put back, and a lone
    // error means there was no backup to offer.
    QTest::addColumn<QList<int>>("kinds"); // the messages shown, in order
    const int question = int(Mymsg::Kind::Question), warning = int(Mymsg::Kind::Warning),
              error = int(Mymsg::Kind::Error);
    QTest::newRow("empty file, backup put back")
        << QByteArray() << true << false << true << QList<int>{question, warning};
    QTest::newRow("empty file kept by the user")
        << QByteArray() << true << false << false << QList<int>{question};
    QTest::newRow("not a database, no backup")
        << QByteArray(4096, 'x') << false << false << false << QList<int>{error};
    QTest::newRow("not a database, backup put back")
        << QByteArray(4096, 'x') << true << false << true << QList<int>{question, warning};
    // A held marker does not stop the restore once the user agrees.
    QTest::newRow("marker held, backup put back")
        << QByteArray(4096, 'x') << true << true << true << QList<int>{question, warning};
    QTest::newRow("marker held, empty file, no backup")
        << QByteArray() << false << true << false << QList<int>{error};
}

void TMainFormStartupTest::unusableCellarAtStart()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, validBackup);
    QFETCH(bool, marker);
    QFETCH(bool, answer);
    QFETCH(QList<int>, kinds);
    const QString cellar = file(CellarSchema::fileName());
    const QString backup = file(CellarSchema::backupFileName());
    if (validBackup)
        QVERIFY(QFile::copy(cellar, backup));
    const QByteArray backupBytes = bytesOf(backup);
    writeFile(cellar, content);
    std::optional<MarkerHold> running;
    if (marker)
        running.emplace(file(CellarSchema::markerFileName()));
    m_script.answers = {answer};

    auto form = start();
    // The window can start only when there is a valid backup and the user accepts it.
    const bool restored = validBackup && answer;
    QCOMPARE(form->FormCreate(nullptr), restored);
    QList<int> shown;
    for (const Mymsg::Shown& m : m_script.shown)
        shown << int(m.kind);
    QCOMPARE(shown, kinds);
    // The first message names the file.
    QVERIFY2(m_script.shown.first().text.startsWith(QDir::toNativeSeparators(cellar)),
             qPrintable(m_script.shown.first().text));
    // The backup is never the casualty.
    QCOMPARE(bytesOf(backup), backupBytes);
    if (restored) {
        QVERIFY(form->data().Schede().isOpen());
        // The damaged file is set aside under a name matching sorvena-damaged-*.mdb, once and with
        // its exact bytes.
        const QStringList aside = QDir(m_dir->path()).entryList({QStringLiteral("sorvena-damaged-*.mdb")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(bytesOf(file(aside.first())), content);
    } else {
        // Without a restore the unusable cellar is left with the same bytes.
        QCOMPARE(bytesOf(cellar), content);
    }
    form->close();
}

void TMainFormStartupTest::unconvertedAccessCellarIsLeftAlone_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QList<int>>("kinds");
    QTest::newRow("conversion declined") << false << QList<int>{int(Mymsg::Kind::Question)};
    // A file with the signature and nothing readable behind it: the conversion fails and says so.
    QTest::newRow("conversion failed")
        << true << QList<int>{int(Mymsg::Kind::Question), int(Mymsg::Kind::Warning)};
}

void TMainFormStartupTest::unconvertedAccessCellarIsLeftAlone()
{
    QFETCH(bool, answer);
    QFETCH(QList<int>, kinds);
    const QString cellar = file(CellarSchema::fileName());
    const QString backup = file(CellarSchema::backupFileName());
    // A valid backup beside it must not be offered in the Access file's place.
    QVERIFY(QFile::copy(cellar, backup));
    // 21 signature bytes, padded with zeros to 4096 bytes, so the file is recognised but holds
    // nothing readable.
    QByteArray access("\x00\x01\x00\x00Standard Jet DB\x00\x01", 21);
    access.append(QByteArray(4096 - access.size(), '\0'));
    writeFile(cellar, access);
    m_script.answers = {answer};

    auto form = start();
    // The start fails both when the conversion is declined and when it fails.
    QVERIFY(!form->FormCreate(nullptr));
    QList<int> shown;
    for (const Mymsg::Shown& m : m_script.shown)
        shown << int(m.kind);
    QCOMPARE(shown, kinds);
    QCOMPARE(bytesOf(cellar), access);
    // Neither a converted copy nor a marker is left behind.
    QVERIFY(!QFileInfo::exists(file(QStringLiteral("sorvena_access.mdb"))));
    QVERIFY(!QFileInfo::exists(file(CellarSchema::markerFileName())));
}

void TMainFormStartupTest::readOnlyCellarStartsWithOneMessage()
{
    const QString cellar = file(CellarSchema::fileName());
    // Taking away every write bit makes the cellar read-only for the program.
    QCOMPARE(::chmod(QFile::encodeName(cellar).constData(), 0444), 0);
    const QByteArray before = bytesOf(cellar);
    auto form = start();
    // A read-only cellar still lets the window start, with one error naming the file.
    QVERIFY(form->FormCreate(nullptr));
    QCOMPARE(m_script.shown.size(), 1);
    QCOMPARE(m_script.shown.first().kind, Mymsg::Kind::Error);
    QVERIFY(m_script.shown.first().text.startsWith(QDir::toNativeSeparators(cellar)));
    QVERIFY(m_script.shown.first().text.contains(delivered("[HK_SOLA_LETTURA]")));
    form->close();
    QCOMPARE(bytesOf(cellar), before);
    // The program neither writes the file nor gives it write permission back.
    QCOMPARE(QFileInfo(cellar).permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
    ::chmod(QFile::encodeName(cellar).constData(), 0644);
}

void TMainFormStartupTest::storageErrorsNameTheCellar()
{
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    // What a movement or a print meets when another program holds the cellar.
    Mymsg msg;
    // guard returns false when the wrapped call throws a DataSetError.
    QVERIFY(!ErrorHandler::guard(
        msg, [] { throw DataSetError(QStringLiteral("database is locked Unable to execute statement")); }));
    QCOMPARE(m_script.shown.size(), 1);
    // The message is built as the cellar's native path, a blank line, the translated
    // locked-archive text, and the original error in parentheses.
    QCOMPARE(m_script.shown.first().text,
             QDir::toNativeSeparators(file(CellarSchema::fileName())) + QStringLiteral("\n\n") +
                 form->traduci(QStringLiteral("[ARCHIVIO_BLOCCATO]")) +
                 QStringLiteral("\n(database is locked Unable to execute statement)"));
    form->close();
}

QTEST_MAIN(TMainFormStartupTest)
#include "TMainFormStartupTest.moc"
