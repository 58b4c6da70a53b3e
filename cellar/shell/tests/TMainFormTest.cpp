#include "TMainForm.h"
#include "ProgramDataDir.h"
#include "ProgramEntry.h"
#include "StartPage.h"
#include "TfrmSorvena.h"
#include "CellarSchema.h"
#include "DataSet.h"
#include "DataSetError.h"
#include "Database.h"
#include "Desktop.h"
#include "ErrorHandler.h"
#include "Mymsg.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FakeDesktop : public Desktop
{
public:
    QList<QUrl> opened;
    QString chosenFile;
    QString filters;
    QString folder;
    bool openUrl(const QUrl& url) override
    {
        opened << url;
        return true;
    }
    QString openFileName(QWidget*, const QString&, const QString& dir, const QString& f) override
    {
        folder = dir;
        filters = f;
        return chosenFile;
    }
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The delivered Italian text of a key: what the short Italian file of these tests falls back on.
QString delivered(const char* key)
{
    Translator italian;
    italian.load(QStringLiteral(":/lang/italiano.lng"));
    return italian.traduci(QLatin1String(key));
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QByteArray kItalian =
    "[TITOLO]=Cantina\r\n[MENU_SCHEDE]=&Schede\r\n[MENU_AIUTO]=&Aiuto\r\n"
    "[AIUTO_INFO]=Informazioni\r\n[STAMPA_LISTINO]=Listino\r\n[CARICO_LINGUA]=Lingua caricata\r\n"
    "[CREA_ARCHIVIO]=Creo una cantina nuova?\r\n[MANUALE]=manual/it.html\r\n";
const QByteArray kEnglish =
    "[TITOLO]=Cellar\r\n[MENU_SCHEDE]=&Wine cards\r\n[CARICO_LINGUA]=Language loaded\r\n";

// A running program's hold on the in-use marker, taken as the database layer takes it.
class MarkerHold
{
public:
    explicit MarkerHold(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644))
    {
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_SH);
            (void)!::write(m_fd, "1 Sorvena\n", 10);
        }
    }
    ~MarkerHold()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    MarkerHold(const MarkerHold&) = delete;
    MarkerHold& operator=(const MarkerHold&) = delete;

private:
    int m_fd;
};

} // namespace

class TMainFormTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_locale = QLocale(); }
    void init();
    void cleanup();
    void startUpTranslatesAndBuildsThePrintMenu();
    void cleanCloseRemovesMarkerAndKeepsPlacement();
    void markerHeldSkipsHousekeeping();
    void minimumSize();
    void hugePlacementIsClamped();
    void namesTakenByFoldersOrPipes_data();
    void namesTakenByFoldersOrPipes();
    void storageErrorsNameTheCellar();
    void missingLanguageFileFallsBackToBuiltIn();
    void missingDatabase_data();
    void missingDatabase();
    void unusableCellarAtStart_data();
    void unusableCellarAtStart();
    void unconvertedAccessCellarIsLeftAlone_data();
    void unconvertedAccessCellarIsLeftAlone();
    void readOnlyCellarStartsWithOneMessage();
    void languageFileWithoutEntries_data();
    void languageFileWithoutEntries();
    void anotherStartNamesTheCellar_data();
    void anotherStartNamesTheCellar();
    void languageChange();
    void unreadableLanguageFileChangesNothing();
    void startPage();
    void manualAndSiteOpenWithTheDesktop();
    void failingCommandShowsItsError();
    void movementFilterLeftOnIsShown();
    void trasferisci_data();
    void trasferisci();
    void languageOfAnOlderCopy_data();
    void languageOfAnOlderCopy();
    void answersInTheUserLanguage_data();
    void answersInTheUserLanguage();
    void newCellarCanPrint();
    void olderCellarGetsTheDeliveredPrints();
    void shippedFilesWhenTheFolderHasNone();
    void wineListPageOpensInTheBrowser();

private:
    std::unique_ptr<TMainForm> start();
    QString file(const QString& name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldCwd;
    Mymsg::Script m_script;
    FakeDesktop m_desktop;
    QLocale m_locale;
};

void TMainFormTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_oldCwd = QDir::currentPath();
    QDir::setCurrent(m_dir->path());
    m_script = Mymsg::Script();
    Mymsg::setScript(&m_script);
    m_desktop = FakeDesktop();
    CellarSchema::createDatabase(file(CellarSchema::fileName()));
    writeFile(file(QStringLiteral("language.ini")), kItalian);
}

void TMainFormTest::cleanup()
{
    // A language file sets the program's locale; the next case starts from the test's own.
    QLocale::setDefault(m_locale);
    Mymsg::setScript(nullptr);
    QDir::setCurrent(m_oldCwd);
    m_dir.reset();
}

std::unique_ptr<TMainForm> TMainFormTest::start()
{
    auto form = std::make_unique<TMainForm>();
    form->setDesktop(&m_desktop);
    return form;
}

void TMainFormTest::startUpTranslatesAndBuildsThePrintMenu()
{
    {
        Database db;
        db.setFileName(file(CellarSchema::fileName()));
        db.open();
        // Only these rows, whatever a new cellar is delivered with.
        db.exec(QStringLiteral("DELETE FROM Stampe"));
        const char* const rows[][2] = {
            {"[STAMPA_LISTINO]", "2"}, {"Senza chiave", "1"}, {"[STAMPA_IGNOTA]", "2"}};
        for (const auto& r : rows)
            db.exec(QStringLiteral("INSERT INTO Stampe (Stampa, Ordine, Tracciato, Ordinamento, Selezione) "
                                   "VALUES (?, ?, 'x', '*', 'C')"),
                    {QString::fromUtf8(r[0]), QString::fromUtf8(r[1])});
        db.exec(QStringLiteral("INSERT INTO Schede (Descrizione, Gruppo) VALUES ('Barolo', 'Rossi')"));
        db.close();
    }
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    QVERIFY(m_script.shown.isEmpty());
    QCOMPARE(form->windowTitle(), QStringLiteral("Cantina"));
    QCOMPARE(form->findChild<QAction*>(QStringLiteral("Archivio"))->text(), QStringLiteral("&Schede"));
    QCOMPARE(form->findChild<QMenu*>(QStringLiteral("Aiuto1"))->title(), QStringLiteral("&Aiuto"));
    // A caption the language file gives no letter takes the first one free in its menu.
    QCOMPARE(form->findChild<QAction*>(QStringLiteral("Informazioni1"))->text(),
             QStringLiteral("&Informazioni"));
    // A key the file lacks comes from the delivered file of its language.
    QCOMPARE(form->findChild<QAction*>(QStringLiteral("Uscita1"))->text(), delivered("[MENU_USCITA]"));

    QStringList prints;
    for (QAction* a : form->printMenu()->actions())
        prints << a->text();
    for (QString& p : prints)
        p.remove(QLatin1Char('&'));
    QCOMPARE(prints, (QStringList{"Senza chiave", "Listino", "[STAMPA_IGNOTA]", QString(),
                                  QString(delivered("[MENU_CARTA_WEB]")).remove(QLatin1Char('&'))}));
    // Each print has a letter of its own.
    QCOMPARE(form->printMenu()->actions().at(0)->text(), QStringLiteral("&Senza chiave"));
    QCOMPARE(form->printMenu()->actions().at(1)->text(), QStringLiteral("&Listino"));
    QVERIFY(form->data().Schede().isOpen());
    QVERIFY(form->data().giornale().isOpen());
    QCOMPARE(form->data().filterMode(), QLatin1Char(' '));

    form->FormActivate();
    QCOMPARE(form->data().valueList(CellarData::Gruppo).items(), QStringList{"Rossi"});
}

void TMainFormTest::cleanCloseRemovesMarkerAndKeepsPlacement()
{
    {
        auto form = start();
        QVERIFY(form->FormCreate(nullptr));
        QVERIFY(QFileInfo::exists(file(CellarSchema::markerFileName())));
        form->setGeometry(40, 50, 640, 300);
        form->close();
        QVERIFY(!QFileInfo::exists(file(CellarSchema::markerFileName())));
        // Backup and compaction ran, since nobody held the database.
        QVERIFY(QFileInfo::exists(file(CellarSchema::backupFileName())));
    }
    QSettings placement(file(QStringLiteral("form.ini")), QSettings::IniFormat);
    QCOMPARE(placement.value(QStringLiteral("MAIN/Width")).toInt(), 640);
    QCOMPARE(placement.value(QStringLiteral("MAIN/Height")).toInt(), 300);

    auto again = start();
    QVERIFY(again->FormCreate(nullptr));
    again->restorePlacement();
    QCOMPARE(again->size(), QSize(640, 300));
    again->close();
}

void TMainFormTest::markerHeldSkipsHousekeeping()
{
    const MarkerHold running(file(CellarSchema::markerFileName()));
    writeFile(file(CellarSchema::backupFileName()), "old backup");
    const QByteArray before = bytesOf(file(CellarSchema::fileName()));
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    form->close();
    QCOMPARE(bytesOf(file(CellarSchema::backupFileName())), QByteArray("old backup"));
    QCOMPARE(bytesOf(file(CellarSchema::fileName())), before);
}

void TMainFormTest::minimumSize()
{
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    form->show();
    form->resize(300, 100);
    QCOMPARE(form->size(), QSize(600, 200));
    form->resize(500, 400);
    QCOMPARE(form->size(), QSize(600, 400));
    form->close();
}

void TMainFormTest::hugePlacementIsClamped()
{
    writeFile(file(QStringLiteral("form.ini")),
              "[MAIN]\nLeft=0\nTop=0\nWidth=2147483647\nHeight=2147483647\nState=Normal\n");
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    form->restorePlacement();
    QVERIFY2(form->width() <= screen.width() && form->height() <= screen.height(),
             qPrintable(QStringLiteral("%1 x %2").arg(form->width()).arg(form->height())));
    // A huge size that reached the window by another road is not saved for the next start either.
    form->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    form->resize(60000, 60000);
    form->close();
    QSettings placement(file(QStringLiteral("form.ini")), QSettings::IniFormat);
    QVERIFY(placement.value(QStringLiteral("MAIN/Width")).toInt() <= screen.width());
    QVERIFY(placement.value(QStringLiteral("MAIN/Height")).toInt() <= screen.height());
}

void TMainFormTest::namesTakenByFoldersOrPipes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fifo");
    QTest::addColumn<bool>("starts");
    QTest::newRow("a folder named as the cellar") << "sorvena.mdb" << false << false;
    QTest::newRow("a pipe named as the cellar") << "sorvena.mdb" << true << false;
    QTest::newRow("a pipe named as the language file") << "language.ini" << true << true;
    QTest::newRow("a pipe named as the placement file") << "form.ini" << true << true;
}

void TMainFormTest::namesTakenByFoldersOrPipes()
{
    QFETCH(QString, name);
    QFETCH(bool, fifo);
    QFETCH(bool, starts);
    QFile::remove(file(name));
    if (fifo)
        QCOMPARE(::mkfifo(QFile::encodeName(file(name)).constData(), 0600), 0);
    else
        QVERIFY(QDir(m_dir->path()).mkdir(name));
    auto form = start();
    QCOMPARE(form->FormCreate(nullptr), starts);
    form->restorePlacement();
    form->close();
    // One message, naming the file; never a permission problem.
    QCOMPARE(m_script.shown.size(), 1);
    const QString text = m_script.shown.first().text;
    QVERIFY2(text.contains(QDir::toNativeSeparators(file(name))), qPrintable(text));
    QVERIFY2(!text.contains(form->traduci(QStringLiteral("[HK_ACCESSO]"))), qPrintable(text));
    QVERIFY(fifo || QFileInfo(file(name)).isDir());
}

void TMainFormTest::storageErrorsNameTheCellar()
{
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    // What a movement or a print meets when another program holds the cellar.
    Mymsg msg;
    QVERIFY(!ErrorHandler::guard(
        msg, [] { throw DataSetError(QStringLiteral("database is locked Unable to execute statement")); }));
    QCOMPARE(m_script.shown.size(), 1);
    QCOMPARE(m_script.shown.first().text,
             QDir::toNativeSeparators(file(CellarSchema::fileName())) +
                 QStringLiteral("\n\n") + form->traduci(QStringLiteral("[ARCHIVIO_BLOCCATO]")) +
                 QStringLiteral("\n(database is locked Unable to execute statement)"));
    form->close();
}

void TMainFormTest::missingLanguageFileFallsBackToBuiltIn()
{
    QFile::remove(file(QStringLiteral("language.ini")));
    QLocale::setDefault(QLocale(QLocale::German));
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    // A first start says nothing about it: the program goes on in the delivered language of the
    // system's locale, with its conventions, and keeps it for the next start.
    QCOMPARE(m_script.shown.size(), 0);
    QCOMPARE(QLocale().language(), QLocale::German);
    QVERIFY(form->windowTitle() != QStringLiteral("[TITOLO]"));
    QVERIFY(!form->findChild<QAction*>(QStringLiteral("Uscita1"))->text().contains(u'['));
    QCOMPARE(Translator::readLines(file(QStringLiteral("language.ini"))),
             Translator::readLines(QStringLiteral(":/lang/deutsch.lng")));
    form->close();
}

void TMainFormTest::missingDatabase_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("new cellar created") << true;
    QTest::newRow("declined") << false;
}

void TMainFormTest::missingDatabase()
{
    QFETCH(bool, answer);
    QFile::remove(file(CellarSchema::fileName()));
    m_script.answers = {answer};
    auto form = start();
    QCOMPARE(form->FormCreate(nullptr), answer);
    // One message: the file, and the offer.
    QCOMPARE(m_script.shown.size(), 1);
    QCOMPARE(m_script.shown[0].kind, Mymsg::Kind::Question);
    QVERIFY(m_script.shown[0].text.contains(QStringLiteral("Creo una cantina nuova?")));
    QVERIFY(m_script.shown[0].text.contains(QDir::toNativeSeparators(file(CellarSchema::fileName()))));
    QCOMPARE(QFileInfo::exists(file(CellarSchema::fileName())), answer);
    if (answer)
        QVERIFY(form->data().Schede().isOpen());
    form->close();
    QVERIFY(!QFileInfo::exists(file(CellarSchema::markerFileName())));
}

void TMainFormTest::unusableCellarAtStart_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("validBackup");
    QTest::addColumn<bool>("marker");
    QTest::addColumn<bool>("answer");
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
    QTest::newRow("marker held, backup put back")
        << QByteArray(4096, 'x') << true << true << true << QList<int>{question, warning};
    QTest::newRow("marker held, empty file, no backup")
        << QByteArray() << false << true << false << QList<int>{error};
}

void TMainFormTest::unusableCellarAtStart()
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
        const QStringList aside = QDir(m_dir->path()).entryList({QStringLiteral("sorvena-damaged-*.mdb")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(bytesOf(file(aside.first())), content);
    } else {
        QCOMPARE(bytesOf(cellar), content);
    }
    form->close();
}

void TMainFormTest::unconvertedAccessCellarIsLeftAlone_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QList<int>>("kinds");
    QTest::newRow("conversion declined") << false << QList<int>{int(Mymsg::Kind::Question)};
    // A file with the signature and nothing readable behind it: the conversion fails and says so.
    QTest::newRow("conversion failed")
        << true << QList<int>{int(Mymsg::Kind::Question), int(Mymsg::Kind::Warning)};
}

void TMainFormTest::unconvertedAccessCellarIsLeftAlone()
{
    QFETCH(bool, answer);
    QFETCH(QList<int>, kinds);
    const QString cellar = file(CellarSchema::fileName());
    const QString backup = file(CellarSchema::backupFileName());
    // A valid backup beside it must not be offered in the Access file's place.
    QVERIFY(QFile::copy(cellar, backup));
    QByteArray access("\x00\x01\x00\x00Standard Jet DB\x00\x01", 21);
    access.append(QByteArray(4096 - access.size(), '\0'));
    writeFile(cellar, access);
    m_script.answers = {answer};

    auto form = start();
    QVERIFY(!form->FormCreate(nullptr));
    QList<int> shown;
    for (const Mymsg::Shown& m : m_script.shown)
        shown << int(m.kind);
    QCOMPARE(shown, kinds);
    QCOMPARE(bytesOf(cellar), access);
    QVERIFY(!QFileInfo::exists(file(QStringLiteral("sorvena_access.mdb"))));
    QVERIFY(!QFileInfo::exists(file(CellarSchema::markerFileName())));
}

void TMainFormTest::readOnlyCellarStartsWithOneMessage()
{
    const QString cellar = file(CellarSchema::fileName());
    QCOMPARE(::chmod(QFile::encodeName(cellar).constData(), 0444), 0);
    const QByteArray before = bytesOf(cellar);
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    QCOMPARE(m_script.shown.size(), 1);
    QCOMPARE(m_script.shown.first().kind, Mymsg::Kind::Error);
    QVERIFY(m_script.shown.first().text.startsWith(QDir::toNativeSeparators(cellar)));
    QVERIFY(m_script.shown.first().text.contains(delivered("[HK_SOLA_LETTURA]")));
    form->close();
    QCOMPARE(bytesOf(cellar), before);
    QCOMPARE(QFileInfo(cellar).permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
    ::chmod(QFile::encodeName(cellar).constData(), 0644);
}

void TMainFormTest::languageFileWithoutEntries_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("builtIn");
    QByteArray utf16;
    for (const char c : kItalian)
        utf16 += QByteArray(1, c) + QByteArray(1, '\0');
    QTest::newRow("binary garbage") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe[=") << true;
    QTest::newRow("UTF-16 without a mark") << utf16 << true;
    QTest::newRow("no equals sign") << QByteArray("[TITOLO] Cantina\r\n[MENU_SCHEDE] Schede\r\n") << true;
    QTest::newRow("UTF-16 with its mark") << QByteArray("\xff\xfe") + utf16 << false;
    QTest::newRow("UTF-8 with a mark") << QByteArray("\xef\xbb\xbf") + kItalian << false;
}

void TMainFormTest::languageFileWithoutEntries()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, builtIn);
    writeFile(file(QStringLiteral("language.ini")), bytes);
    QLocale::setDefault(QLocale(QLocale::German));
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    QLocale::setDefault(QLocale::c());
    if (builtIn) {
        QCOMPARE(m_script.shown.size(), 1);
        QCOMPARE(m_script.shown.first().kind, Mymsg::Kind::Warning);
        QVERIFY(m_script.shown.first().text.contains(QStringLiteral("language.ini")));
        Translator german;
        german.load(QStringLiteral(":/lang/deutsch.lng"));
        QCOMPARE(form->windowTitle(), german.traduci(QStringLiteral("[TITOLO]")));
        QVERIFY(!m_script.shown.first().text.contains(QStringLiteral("[LINGUA_VUOTA]")));
    } else {
        QVERIFY(m_script.shown.isEmpty());
        QCOMPARE(form->windowTitle(), QStringLiteral("Cantina"));
    }
    // The user's file is left as it is.
    QCOMPARE(bytesOf(file(QStringLiteral("language.ini"))), bytes);
    form->close();
}

void TMainFormTest::anotherStartNamesTheCellar_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("told");
    QTest::newRow("started in the same folder") << "." << false;
    QTest::newRow("same folder written another way") << "./sub/.." << false;
    QTest::newRow("started in another folder") << "sub" << true;
    QTest::newRow("an older copy that says no folder") << "" << false;
}

void TMainFormTest::anotherStartNamesTheCellar()
{
    QFETCH(QString, folder);
    QFETCH(bool, told);
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("sub")));
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    form->anotherStart(folder.isEmpty() ? folder : QDir(m_dir->path()).filePath(folder));
    QCOMPARE(m_script.shown.size(), told ? 1 : 0);
    if (told)
        QVERIFY(
            m_script.shown.first().text.contains(QDir::toNativeSeparators(file(CellarSchema::fileName()))));
    form->close();
}

void TMainFormTest::languageChange()
{
    auto form = start();
    ProgramEntry::Windows windows;
    QVERIFY(ProgramEntry::startUp(*form, nullptr, windows));
    QCOMPARE(form->findChild<TfrmSorvena*>()->windowTitle(), QStringLiteral("Cantina - Schede"));
    form->findChild<TfrmSorvena*>()->setSearchText(QStringLiteral("barolo"));
    writeFile(file(QStringLiteral("english.lng")), kEnglish);
    QStringList offered;
    form->setLanguageChooser([&offered](const QStringList& names, int) {
        offered = names;
        return int(names.indexOf(QStringLiteral("english")));
    });
    form->CambioLinguaClick();

    // By name: the folder's own file as it is called, the delivered ones as they call themselves.
    QVERIFY2(offered.contains(QStringLiteral("Deutsch")) && offered.contains(QStringLiteral("Français")) &&
                 offered.contains(QStringLiteral("Italiano")),
             qPrintable(offered.join(QLatin1Char(','))));
    QCOMPARE(offered.count(QStringLiteral("English")), 0); // the folder's english.lng takes its place
    QVERIFY(m_script.shown.isEmpty());
    // Every caption changes at once, the other windows' too, and the choice is kept.
    QCOMPARE(form->findChild<QAction*>(QStringLiteral("Archivio"))->text(), QStringLiteral("&Wine cards"));
    QCOMPARE(form->windowTitle(), QStringLiteral("Cellar"));
    QCOMPARE(form->findChildren<TfrmSorvena*>().size(), 1);
    QCOMPARE(form->findChild<TfrmSorvena*>()->windowTitle(), QStringLiteral("Cellar - Wine cards"));
    QCOMPARE(form->findChild<TfrmSorvena*>()->searchText(), QStringLiteral("barolo"));
    QCOMPARE(bytesOf(file(QStringLiteral("language.ini"))), kEnglish);

    form->setLanguageChooser([](const QStringList& names, int) { return int(names.indexOf(QStringLiteral("Deutsch"))); });
    form->CambioLinguaClick();
    Translator german;
    german.load(QStringLiteral(":/lang/deutsch.lng"));
    QCOMPARE(form->findChild<QAction*>(QStringLiteral("Archivio"))->text(), german.traduci(QStringLiteral("[MENU_SCHEDE]")));
    QCOMPARE(form->startPage()->findChild<QPushButton*>(QStringLiteral("StepNewCard"))->accessibleName(),
             german.traduci(QStringLiteral("[BENVENUTO_NUOVO]")));
    form->close();
}

void TMainFormTest::unreadableLanguageFileChangesNothing()
{
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    writeFile(file(QStringLiteral("gone.lng")), kEnglish);
    // The file goes between the list and the choice.
    form->setLanguageChooser([this](const QStringList& names, int) {
        QFile::remove(file(QStringLiteral("gone.lng")));
        return int(names.indexOf(QStringLiteral("gone")));
    });
    form->findChild<QAction*>(QStringLiteral("CambioLingua"))->trigger();
    QCOMPARE(m_script.shown.size(), 1);
    QCOMPARE(m_script.shown.first().kind, Mymsg::Kind::Error);
    QCOMPARE(form->traduci(QStringLiteral("[MENU_SCHEDE]")), QStringLiteral("&Schede"));
    QCOMPARE(bytesOf(file(QStringLiteral("language.ini"))), kItalian);

    // Cancelling the choice does nothing at all.
    form->setLanguageChooser([](const QStringList&, int) { return -1; });
    form->CambioLinguaClick();
    QCOMPARE(m_script.shown.size(), 1);
    QCOMPARE(form->findChild<QAction*>(QStringLiteral("Archivio"))->text(), QStringLiteral("&Schede"));
    form->close();
}

// An empty cellar opens on the first steps; with cards, on the figures, read again when the cellar
// changes.
void TMainFormTest::startPage()
{
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    form->FormActivate();
    StartPage* page = form->startPage();
    QVERIFY(page->showsFirstSteps());
    form->data().DB().exec(QStringLiteral("INSERT INTO Schede (Descrizione, Quantita, Prezzo_Acq, Scorta) "
                                          "VALUES ('Barolo', 4, 10, 6)"));
    form->FormActivate();
    QVERIFY(!page->showsFirstSteps());
    const QString below = page->findChild<QPushButton*>(QStringLiteral("StartFigure%1").arg(int(QuickFilter::Kind::BelowReorder)))
                              ->accessibleName();
    QVERIFY2(below.endsWith(QStringLiteral(": 1")), qPrintable(below));

    // Another program's change reaches the figures by itself once the window waits.
    form->show();
    {
        Database other;
        other.setFileName(file(CellarSchema::fileName()));
        other.open();
        other.exec(QStringLiteral("INSERT INTO Schede (Descrizione, Quantita, Scorta) VALUES ('Soave', 0, 2)"));
    }
    form->data().checkForChanges();
    QTRY_VERIFY(page->findChild<QPushButton*>(QStringLiteral("StartFigure%1").arg(int(QuickFilter::Kind::BelowReorder)))
                    ->accessibleName()
                    .endsWith(QStringLiteral(": 2")));
    form->close();
}

void TMainFormTest::manualAndSiteOpenWithTheDesktop()
{
    writeFile(file(QStringLiteral("sorvena.ini")), "[Program]\nSite=https://cellar.example.net/\n");
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    form->findChild<QAction*>(QStringLiteral("Manuale1"))->trigger();
    form->findChild<QAction*>(QStringLiteral("SitoQuarvelde1"))->trigger();
    form->Image1Click();
    QCOMPARE(m_desktop.opened, (QList<QUrl>{QUrl::fromLocalFile(file(QStringLiteral("manual/it.html"))),
                                            QUrl(QStringLiteral("https://cellar.example.net/")),
                                            QUrl(QStringLiteral("https://cellar.example.net/"))}));
    form->close();
}

void TMainFormTest::failingCommandShowsItsError()
{
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    form->data().intestazione().close();
    // The configuration table is closed, so the maintenance command fails in the data layer.
    form->findChild<QAction*>(QStringLiteral("Manutenzione1"))->trigger();
    QCOMPARE(m_script.shown.size(), 1);
    QCOMPARE(m_script.shown.first().kind, Mymsg::Kind::Error);
    QVERIFY(!m_script.shown.first().text.isEmpty());
    form->close();
}

void TMainFormTest::movementFilterLeftOnIsShown()
{
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    DataSet& schede = form->data().Schede();
    schede.append();
    schede.setValue(QStringLiteral("Descrizione"), QStringLiteral("Barolo"));
    schede.post();
    // The movement window leaves a card in editing with a code the database refuses: switching the
    // filter off stores it, fails, and says so.
    connect(
        &schede, &DataSet::rowsReset, this,
        [&schede] {
            schede.edit();
            schede.setValue(QStringLiteral("Codice"), QStringLiteral("12345678901234"));
        },
        Qt::SingleShotConnection);
    form->findChild<QAction*>(QStringLiteral("Movimenti"))->trigger();
    QCOMPARE(m_script.shown.size(), 1);
    QCOMPARE(m_script.shown.first().kind, Mymsg::Kind::Error);
    QVERIFY2(m_script.shown.first().text.contains(QLatin1String("CHECK"), Qt::CaseInsensitive),
             qPrintable(m_script.shown.first().text));
    schede.cancel();
    form->close();
}

// A language file copied before an upgrade lacks the newer keys and the locale: both come from the
// delivered file of its language, and dates follow that language.
void TMainFormTest::languageOfAnOlderCopy_data()
{
    QTest::addColumn<QString>("delivered");
    QTest::addColumn<int>("language");
    QTest::newRow("italiano") << "italiano.lng" << int(QLocale::Italian);
    QTest::newRow("deutsch") << "deutsch.lng" << int(QLocale::German);
    QTest::newRow("francais") << "francais.lng" << int(QLocale::French);
    QTest::newRow("english") << "english.lng" << int(QLocale::English);
}

void TMainFormTest::languageOfAnOlderCopy()
{
    QFETCH(QString, delivered);
    QFETCH(int, language);
    QLocale::setDefault(QLocale::c());
    const QStringList lines = Translator::readLines(QStringLiteral(":/lang/") + delivered);
    Translator full;
    full.setLines(lines);
    QStringList older;
    for (const QString& line : lines)
        if (!line.startsWith(QLatin1String("[MENU_USCITA]=")) && !line.startsWith(QLatin1String("[LOCALE]=")))
            older << line;
    writeFile(file(QStringLiteral("language.ini")), older.join(QStringLiteral("\r\n")).toUtf8());
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    QCOMPARE(form->traduci(QStringLiteral("[MENU_USCITA]")), full.traduci(QStringLiteral("[MENU_USCITA]")));
    QCOMPARE(form->findChild<QAction*>(QStringLiteral("Uscita1"))->text(),
             full.traduci(QStringLiteral("[MENU_USCITA]")));
    QCOMPARE(int(QLocale().language()), language);
    const QLocale named(full.traduci(QStringLiteral("[LOCALE]")));
    QCOMPARE(int(named.language()), language);
    QCOMPARE(QLocale().toString(QDate(2026, 9, 20), QStringLiteral("d MMM yyyy")),
             named.toString(QDate(2026, 9, 20), QStringLiteral("d MMM yyyy")));
    // The user's file stays as it was.
    QCOMPARE(Translator::readLines(file(QStringLiteral("language.ini"))), older);
    form->close();
}

// The two answers of a question are in the user's language; a question that could lose work has No
// as its default.
void TMainFormTest::answersInTheUserLanguage_data()
{
    QTest::addColumn<QString>("delivered");
    QTest::addColumn<QString>("yes");
    QTest::addColumn<QString>("no");
    QTest::newRow("english") << "english.lng"
                             << "&Yes"
                             << "&No";
    QTest::newRow("deutsch") << "deutsch.lng"
                             << "&Ja"
                             << "&Nein";
    QTest::newRow("francais") << "francais.lng"
                              << "&Oui"
                              << "&Non";
    QTest::newRow("italiano") << "italiano.lng"
                              << "&Sì"
                              << "&No";
}

void TMainFormTest::answersInTheUserLanguage()
{
    QFETCH(QString, delivered);
    QFETCH(QString, yes);
    QFETCH(QString, no);
    QFile::remove(file(QStringLiteral("language.ini")));
    QVERIFY(QFile::copy(QStringLiteral(":/lang/") + delivered, file(QStringLiteral("language.ini"))));
    QFile::setPermissions(file(QStringLiteral("language.ini")), QFile::ReadOwner | QFile::WriteOwner);
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    Mymsg::setScript(nullptr);
    for (const bool defaultNo : {false, true}) {
        QStringList captions;
        QString byDefault;
        QTimer::singleShot(0, form.get(), [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            const QList<QAbstractButton*> buttons = box->buttons();
            for (QAbstractButton* b : buttons)
                captions << b->text();
            byDefault = box->defaultButton() ? box->defaultButton()->text() : QString();
            box->reject();
        });
        const bool answer = defaultNo ? form->mymsg().questionDefaultNo(QStringLiteral("?"))
                                      : form->mymsg().question(QStringLiteral("?"));
        QVERIFY(!answer);
        captions.sort();
        QStringList want{yes, no};
        want.sort();
        QCOMPARE(captions, want);
        QCOMPARE(byDefault, defaultNo ? no : yes);
    }
    form->close();
}

// The print menu's web page of the wine list goes beside the cellar, with the QR code of the address
// the settings name, and opens in the browser.
void TMainFormTest::wineListPageOpensInTheBrowser()
{
    writeFile(file(QStringLiteral("sorvena.ini")), "[WineList]\nAddress=https://example.org/carta\n");
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    form->findChild<QAction*>(QStringLiteral("CartaWeb"))->trigger();
    QCOMPARE(m_desktop.opened.last(), QUrl::fromLocalFile(file(QStringLiteral("web/index.html"))));
    QVERIFY(QFileInfo::exists(file(QStringLiteral("web/qr.png"))));
    QVERIFY(QFileInfo::exists(file(QStringLiteral("web/qr.svg"))));
    QVERIFY(m_script.shown.isEmpty());
    form->close();
}

// A cellar created by the program has the templates a cellar made by "sorvena-tool newdb" has.
void TMainFormTest::newCellarCanPrint()
{
    QFile::remove(file(CellarSchema::fileName()));
    m_script.answers = {true};
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    const QStringList templates = QDir(QStringLiteral(":/templates")).entryList({QStringLiteral("*.frf")});
    QVERIFY(!templates.isEmpty());
    for (const QString& t : templates)
        QVERIFY2(QFileInfo::exists(file(t)), qPrintable(t));
    QVERIFY(!form->printMenu()->actions().isEmpty());
    form->close();
}

// A cellar made before the statistics and count sheets were delivered offers them once opened.
void TMainFormTest::olderCellarGetsTheDeliveredPrints()
{
    {
        Database db;
        db.setFileName(file(CellarSchema::fileName()));
        db.open();
        db.exec(QStringLiteral("DROP TABLE Stampe_consegnate"));
        db.exec(QStringLiteral("DELETE FROM Stampe WHERE Ordine > 8"));
    }
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    QStringList prints;
    for (QAction* a : form->printMenu()->actions())
        prints << a->text().remove(QLatin1Char('&'));
    for (const char* key : {"[STAMPA_STATISTICHE]", "[STAMPA_CONTEGGIO]"})
        QVERIFY2(prints.contains(delivered(key).remove(QLatin1Char('&'))), qPrintable(prints.join(QLatin1Char(','))));
    QCOMPARE(prints.size(), CellarSchema::deliveredPrints().size() + 2); // and the web page after a line
    form->close();
}

// Without its own copies the working folder is served from the program's data folder: the manual,
// and the language files offered by Change language.
void TMainFormTest::shippedFilesWhenTheFolderHasNone()
{
    writeFile(file(QStringLiteral("language.ini")),
              "[TITOLO]=Cantina\r\n[MANUALE]=manual/sorvena_it.html\r\n");
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    form->Manuale1Click();
    QCOMPARE(m_desktop.opened.size(), 1);
    const QString manual = m_desktop.opened.first().toLocalFile();
    QVERIFY2(manual.endsWith(QStringLiteral("manual/sorvena_it.html")) && QFileInfo::exists(manual),
             qPrintable(manual));
    QCOMPARE(form->languageFiles().size(), 4);
    QVERIFY(form->languageFiles().first().startsWith(ProgramDataDir::file(QStringLiteral("lang"))));

    // The folder's own copies win.
    QVERIFY(QDir().mkpath(file(QStringLiteral("manual"))));
    writeFile(file(QStringLiteral("manual/sorvena_it.html")), "<p>mine</p>");
    writeFile(file(QStringLiteral("mine.lng")), "[TITOLO]=Mine\r\n");
    form->Manuale1Click();
    QCOMPARE(m_desktop.opened.last(), QUrl::fromLocalFile(file(QStringLiteral("manual/sorvena_it.html"))));
    QCOMPARE(form->languageFiles().first(), QDir(QDir::currentPath() + QLatin1Char('/')).filePath(QStringLiteral("mine.lng")));
    QCOMPARE(form->languageFiles().size(), 5);
    form->close();
}

void TMainFormTest::trasferisci_data()
{
    QTest::addColumn<QString>("fromName");
    QTest::addColumn<QString>("toName");
    QTest::addColumn<bool>("copied");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("targetBytes");
    QTest::newRow("replaces the target") << "a.rtf"
                                         << "b.rtf" << true << "b.rtf" << QByteArray("new");
    QTest::newRow("empty name keeps the name") << "a.rtf"
                                               << "" << true << "a.rtf" << QByteArray("new");
    QTest::newRow("missing source leaves the target") << "none.rtf"
                                                      << "b.rtf" << false << "b.rtf" << QByteArray("old");
}

void TMainFormTest::trasferisci()
{
    QFETCH(QString, fromName);
    QFETCH(QString, toName);
    QFETCH(bool, copied);
    QFETCH(QString, target);
    QFETCH(QByteArray, targetBytes);
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("from")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("to")));
    writeFile(file(QStringLiteral("from/a.rtf")), "new");
    writeFile(file(QStringLiteral("to/b.rtf")), "old");
    QCOMPARE(
        TMainForm::trasferisci(file(QStringLiteral("from/")), fromName, file(QStringLiteral("to/")), toName),
        copied);
    QCOMPARE(bytesOf(file(QStringLiteral("to/")) + target), targetBytes);
}

QTEST_MAIN(TMainFormTest)
#include "TMainFormTest.moc"
