/*
 * Checks the main window beyond its language and start-up file care. It covers captions and the
 * print menu built from the Stampe table, and placement saved to form.ini and restored within the
 * screen. It also covers the minimum size, a second start, the start page's figures, and commands
 * that open files or addresses through the m_desktop stub, which records each URL. Further tests
 * cover messages from failing commands, the static copier trasferisci, and manuals and language
 * files taken from the shared program data folder when the working folder has none. Each test
 * starts from the folder setUpFolder prepares and mostly checks what m_script and m_desktop
 * recorded.
 */
#include "TMainForm.h"
#include "CellarSchema.h"
#include "DataSet.h"
#include "Database.h"
#include "Desktop.h"
#include "MainFormFixture.h"
#include "Mymsg.h"
#include "ProgramDataDir.h"
#include "StartPage.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QtTest>
#include <unistd.h>

using namespace MainFormFiles;

// The main window: its start-up, menus, start page, placement and commands.
class TMainFormTest : public MainFormFixture
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_locale = QLocale(); }
    void init();
    void cleanup();
    void startUpTranslatesAndBuildsThePrintMenu();
    void cleanCloseRemovesMarkerAndKeepsPlacement();
    void minimumSize();
    void hugePlacementIsClamped();
    void anotherStartNamesTheCellar_data();
    void anotherStartNamesTheCellar();
    void startPage();
    void manualAndSiteOpenWithTheDesktop();
    void failingCommandShowsItsError();
    void movementFilterLeftOnIsShown();
    void trasferisci_data();
    void trasferisci();
    void newCellarCanPrint();
    void olderCellarGetsTheDeliveredPrints();
    void shippedFilesWhenTheFolderHasNone();
    void wineListPageOpensInTheBrowser();
};

void TMainFormTest::init()
{
    setUpFolder();
}

void TMainFormTest::cleanup()
{
    tearDownFolder();
}

void TMainFormTest::startUpTranslatesAndBuildsThePrintMenu()
{
    {
        // The inner block ends this connection before the window opens the same file.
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
        // A card in group "Rossi" lets the group value list be checked after FormActivate.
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
    // Rows are listed by Ordine: "Senza chiave" (1) comes first, then the two with Ordine 2. A
    // known key is translated and an unknown one stays as written. An empty caption is the
    // separator before the web page entry.
    QCOMPARE(prints, (QStringList{"Senza chiave", "Listino", "[STAMPA_IGNOTA]", QString(),
                                  QString(delivered("[MENU_CARTA_WEB]")).remove(QLatin1Char('&'))}));
    // Each print has a letter of its own.
    QCOMPARE(form->printMenu()->actions().at(0)->text(), QStringLiteral("&Senza chiave"));
    QCOMPARE(form->printMenu()->actions().at(1)->text(), QStringLiteral("&Listino"));
    QVERIFY(form->data().Schede().isOpen());
    QVERIFY(form->data().giornale().isOpen());
    // A fresh start begins with filterMode ' '.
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
        // Close must write this width and height into the MAIN section of form.ini.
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
    // restorePlacement reads form.ini back and gives the second window the same 640 x 300 size.
    again->restorePlacement();
    QCOMPARE(again->size(), QSize(640, 300));
    again->close();
}

void TMainFormTest::minimumSize()
{
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    form->show();
    // The minimum is 600 x 200 and each side is clamped on its own: 300 x 100 becomes 600 x 200,
    // and 500 x 400 becomes 600 x 400.
    form->resize(300, 100);
    QCOMPARE(form->size(), QSize(600, 200));
    form->resize(500, 400);
    QCOMPARE(form->size(), QSize(600, 400));
    form->close();
}

void TMainFormTest::hugePlacementIsClamped()
{
    // The largest int for width and height must not give a window larger than the screen.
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

void TMainFormTest::anotherStartNamesTheCellar_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("told");
    // A second start from the same folder, even written as "./sub/..", is not reported. One from
    // another folder gets a message naming the cellar. An empty folder, as an older copy sends, is
    // not reported.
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
    // An empty folder is passed as it is; any other is made into a path inside the test folder.
    form->anotherStart(folder.isEmpty() ? folder : QDir(m_dir->path()).filePath(folder));
    QCOMPARE(m_script.shown.size(), told ? 1 : 0);
    if (told)
        QVERIFY(
            m_script.shown.first().text.contains(QDir::toNativeSeparators(file(CellarSchema::fileName()))));
    form->close();
}

void TMainFormTest::startPage()
{
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    form->FormActivate();
    StartPage* page = form->startPage();
    // First steps are shown until the cellar holds cards.
    QVERIFY(page->showsFirstSteps());
    // Quantity 4 under a reorder level of 6 makes one card below reorder, so the figure ends in ":
    // 1".
    form->data().DB().exec(QStringLiteral("INSERT INTO Schede (Descrizione, Quantita, Prezzo_Acq, Scorta) "
                                          "VALUES ('Barolo', 4, 10, 6)"));
    form->FormActivate();
    QVERIFY(!page->showsFirstSteps());
    const QString below = page->findChild<QPushButton*>(
                                  QStringLiteral("StartFigure%1").arg(int(QuickFilter::Kind::BelowReorder)))
                              ->accessibleName();
    QVERIFY2(below.endsWith(QStringLiteral(": 1")), qPrintable(below));

    // Another program's change reaches the figures by itself once the window waits.
    form->show();
    {
        // A second connection writes as another program would; it closes at the block's end.
        Database other;
        other.setFileName(file(CellarSchema::fileName()));
        other.open();
        other.exec(
            QStringLiteral("INSERT INTO Schede (Descrizione, Quantita, Scorta) VALUES ('Soave', 0, 2)"));
    }
    // After checkForChanges, QTRY_VERIFY keeps the event loop running until the figure becomes 2
    // or the wait times out.
    form->data().checkForChanges();
    QTRY_VERIFY(page->findChild<QPushButton*>(
                        QStringLiteral("StartFigure%1").arg(int(QuickFilter::Kind::BelowReorder)))
                    ->accessibleName()
                    .endsWith(QStringLiteral(": 2")));
    form->close();
}

void TMainFormTest::manualAndSiteOpenWithTheDesktop()
{
    writeFile(file(QStringLiteral("sorvena.ini")), "[Program]\nSite=https://cellar.example.net/\n");
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    // The manual opens as manual/it.html in the folder, and both the site action and Image1Click
    // open the Site address from sorvena.ini, in that order.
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
    // Closing this table makes the maintenance command fail inside the data layer.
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
    // Drops the pending edit before the window closes.
    schede.cancel();
    form->close();
}

void TMainFormTest::trasferisci_data()
{
    QTest::addColumn<QString>("fromName");
    QTest::addColumn<QString>("toName");
    QTest::addColumn<bool>("copied");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("targetBytes");
    // trasferisci copies folder plus source name to folder plus target name. An empty target name
    // reuses the source name. A missing source returns false and leaves the target's "old" bytes.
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
    // Both folders end with '/', since the file names are appended to them.
    QCOMPARE(
        TMainForm::trasferisci(file(QStringLiteral("from/")), fromName, file(QStringLiteral("to/")), toName),
        copied);
    QCOMPARE(bytesOf(file(QStringLiteral("to/")) + target), targetBytes);
}

void TMainFormTest::newCellarCanPrint()
{
    QFile::remove(file(CellarSchema::fileName()));
    m_script.answers = {true};
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    // Each .frf template among the resources must be copied into the folder when a new cellar is
    // made.
    const QStringList templates = QDir(QStringLiteral(":/templates")).entryList({QStringLiteral("*.frf")});
    QVERIFY(!templates.isEmpty());
    for (const QString& t : templates)
        QVERIFY2(QFileInfo::exists(file(t)), qPrintable(t));
    QVERIFY(!form->printMenu()->actions().isEmpty());
    form->close();
}

void TMainFormTest::olderCellarGetsTheDeliveredPrints()
{
    {
        Database db;
        db.setFileName(file(CellarSchema::fileName()));
        db.open();
        // Dropping Stampe_consegnate and the rows past Ordine 8 makes the cellar look like one
        // from before the later delivered prints.
        db.exec(QStringLiteral("DROP TABLE Stampe_consegnate"));
        db.exec(QStringLiteral("DELETE FROM Stampe WHERE Ordine > 8"));
    }
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    QStringList prints;
    for (QAction* a : form->printMenu()->actions())
        prints << a->text().remove(QLatin1Char('&'));
    for (const char* key : {"[STAMPA_STATISTICHE]", "[STAMPA_CONTEGGIO]"})
        QVERIFY2(prints.contains(delivered(key).remove(QLatin1Char('&'))),
                 qPrintable(prints.join(QLatin1Char(','))));
    // The two extra entries are the separator and the web page entry after the delivered prints.
    QCOMPARE(prints.size(), CellarSchema::deliveredPrints().size() + 2); // and the web page after a line
    form->close();
}

void TMainFormTest::shippedFilesWhenTheFolderHasNone()
{
    // language.ini points the manual to a file the working folder lacks, so it has to come from
    // the program data folder.
    writeFile(file(QStringLiteral("language.ini")),
              "[TITOLO]=Cantina\r\n[MANUALE]=manual/sorvena_it.html\r\n");
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    form->Manuale1Click();
    QCOMPARE(m_desktop.opened.size(), 1);
    const QString manual = m_desktop.opened.first().toLocalFile();
    QVERIFY2(manual.endsWith(QStringLiteral("manual/sorvena_it.html")) && QFileInfo::exists(manual),
             qPrintable(manual));
    // Four language files come from the program data folder's lang directory while the working
    // folder has none.
    QCOMPARE(form->languageFiles().size(), 4);
    QVERIFY(form->languageFiles().first().startsWith(ProgramDataDir::file(QStringLiteral("lang"))));

    // The folder's own copies win.
    QVERIFY(QDir().mkpath(file(QStringLiteral("manual"))));
    writeFile(file(QStringLiteral("manual/sorvena_it.html")), "<p>mine</p>");
    // A .lng file in the working folder is listed first and raises the count to five.
    writeFile(file(QStringLiteral("mine.lng")), "[TITOLO]=Mine\r\n");
    form->Manuale1Click();
    QCOMPARE(m_desktop.opened.last(), QUrl::fromLocalFile(file(QStringLiteral("manual/sorvena_it.html"))));
    QCOMPARE(form->languageFiles().first(),
             QDir(QDir::currentPath() + QLatin1Char('/')).filePath(QStringLiteral("mine.lng")));
    QCOMPARE(form->languageFiles().size(), 5);
    form->close();
}

void TMainFormTest::wineListPageOpensInTheBrowser()
{
    // The WineList address in sorvena.ini is what the page and its QR images are built from.
    writeFile(file(QStringLiteral("sorvena.ini")), "[WineList]\nAddress=https://example.org/carta\n");
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    form->findChild<QAction*>(QStringLiteral("CartaWeb"))->trigger();
    // The command writes web/index.html with QR images in PNG and SVG form, opens the page, and
    // shows no message.
    QCOMPARE(m_desktop.opened.last(), QUrl::fromLocalFile(file(QStringLiteral("web/index.html"))));
    QVERIFY(QFileInfo::exists(file(QStringLiteral("web/qr.png"))));
    QVERIFY(QFileInfo::exists(file(QStringLiteral("web/qr.svg"))));
    QVERIFY(m_script.shown.isEmpty());
    form->close();
}

QTEST_MAIN(TMainFormTest)
#include "TMainFormTest.moc"
