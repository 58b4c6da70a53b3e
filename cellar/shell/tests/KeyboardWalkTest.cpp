/*
 * Runs every window of the program through KeyboardWalk in each of the four delivered languages,
 * with one data row per language. Each row builds a fresh temporary folder holding a new cellar
 * and that language's file copied as language.ini. It then starts the main form through
 * ProgramEntry::startUp, which fills a Windows set with the windows the program creates. look()
 * shows one window at a time, labels each problem KeyboardWalk::check finds with the window's
 * name, and hides it again. Problems from all windows and menus are gathered into one list, so a
 * single failing run reports every window at once.
 */
#include "CellarDesignerHost.h"
#include "CellarSchema.h"
#include "CsvImportDialog.h"
#include "KeyboardWalk.h"
#include "LabelStartDialog.h"
#include "Mymsg.h"
#include "PrintCatalogue.h"
#include "ProgramDataDir.h"
#include "ProgramEntry.h"
#include "ReportDesigner.h"
#include "ReportPreview.h"
#include "SortDialog.h"
#include "SystemDesignerDialogs.h"
#include "TCountForm.h"
#include "TOrdersForm.h"
#include "TJournalForm.h"
#include "TMainForm.h"
#include "TManutenzioneForm.h"
#include "TSelezioneForm.h"
#include "TStatisticsForm.h"
#include "TfrmInOut.h"
#include "TfrmInfo.h"
#include "TfrmSorvena.h"

#include <QDir>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// Every window of the cellar program with the keyboard alone, in each delivered language: Tab reaches
// every control, each control is named for a screen reader, radio buttons and menu items have
// accelerators, and no two captions of a window or menu share one.
class KeyboardWalkTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyWindow_data();
    void everyWindow();

private:
    QStringList look(QWidget* window, const QString& what);
};

// The window is shown while it is checked and hidden afterwards, so only one window of the walk is
// on screen at a time; each problem gets the label, as in "sort: ...".
QStringList KeyboardWalkTest::look(QWidget* window, const QString& what)
{
    window->show();
    QStringList problems;
    for (const QString& p : KeyboardWalk::check(window))
        problems << what + QStringLiteral(": ") + p;
    window->hide();
    return problems;
}

void KeyboardWalkTest::everyWindow_data()
{
    QTest::addColumn<QString>("language");
    // Each row name is also the base name of the language file copied below, as in
    // lang/english.lng.
    for (const char* l : {"italiano", "english", "deutsch", "francais"})
        QTest::newRow(l) << QString::fromLatin1(l);
}

void KeyboardWalkTest::everyWindow()
{
    QFETCH(QString, language);
    QTemporaryDir dir;
    const QString oldCwd = QDir::currentPath();
    // The program is started in this folder, where the cellar and language.ini are placed next;
    // the old folder is restored at the end.
    QDir::setCurrent(dir.path());
    Mymsg::Script script;
    // Messages go to the script instead of waiting for a user, so the walk never stops at a
    // dialog.
    Mymsg::setScript(&script);
    CellarSchema::createDatabase(dir.filePath(CellarSchema::fileName()));
    QVERIFY(QFile::copy(ProgramDataDir::file(QStringLiteral("lang/") + language + QStringLiteral(".lng")),
                        dir.filePath(QStringLiteral("language.ini"))));
    QStringList problems;
    {
        // The inner scope destroys every form before the script is removed and the old folder
        // restored.
        TMainForm main;
        ProgramEntry::Windows windows;
        QVERIFY(ProgramEntry::startUp(main, nullptr, windows));
        CellarData& data = main.data();
        // Passes the main form's translator to the dialogs that take a translation function.
        auto tr = [&main](const QString& t) { return main.traduci(t); };
        main.show();
        problems << KeyboardWalk::checkMenus(main.menuBar());
        problems << look(&main, QStringLiteral("main window"));

        problems << look(windows.schede.get(), QStringLiteral("cards"));
        // While a card is being edited, with its store and cancel buttons.
        windows.schede->show();
        // Clicking btnNew starts a new card, so this second check sees the card window in editing
        // mode; reject() then leaves that mode before the next window.
        windows.schede->findChild<QToolButton*>(QStringLiteral("btnNew"))->click();
        problems << look(windows.schede.get(), QStringLiteral("card being edited"));
        windows.schede->reject();
        problems << look(windows.inout.get(), QStringLiteral("movements"));
        // The print selection shows one page at a time, so each page is checked on its own; the
        // label carries the page's number, as in "print selection 0".
        for (PrintSelection::Page page : {PrintSelection::Page::Cards, PrintSelection::Page::Journal}) {
            windows.selezione->showPage(page);
            problems << look(windows.selezione.get(), QStringLiteral("print selection %1").arg(int(page)));
        }
        problems << look(windows.manutenzione.get(), QStringLiteral("maintenance"));
        problems << look(windows.info.get(), QStringLiteral("information"));
        TJournalForm journal(data, &main);
        problems << look(&journal, QStringLiteral("journal"));
        TStatisticsForm statistics(data, &main);
        problems << look(&statistics, QStringLiteral("statistics"));
        TCountForm count(data, &main);
        problems << look(&count, QStringLiteral("stock-take"));
        TOrdersForm orders(data, &main);
        problems << look(&orders, QStringLiteral("purchase orders"));
        CsvImportDialog csv(data, &main);
        problems << look(&csv, QStringLiteral("spreadsheet import"));
        LabelStartDialog labels(tr, &main);
        problems << look(&labels, QStringLiteral("label start"));
        // Two sortable fields, each paired with its translated caption in the same position.
        SortDialog sort({QStringLiteral("Descrizione"), QStringLiteral("Anno")},
                        {tr(QStringLiteral("[DESCRIZIONE]")), tr(QStringLiteral("[ANNO]"))}, tr, &main);
        problems << look(&sort, QStringLiteral("sort"));
        // An empty prepared report suffices, since only the controls are walked; translate() sets
        // the captions in the row's language.
        ReportPreview preview(PreparedReport(), &main);
        preview.translate(tr);
        problems << look(&preview, QStringLiteral("preview"));
        // The host's callback does nothing, so no report is run from the designer during the walk.
        CellarDesignerHost host(data, tr, [](const Report&, const ReportDataSources&, QWidget*) {});
        ReportDesigner designer(&host, &DesignerDialogs::system(), &main);
        designer.setReport(main.prints().report());
        // The designer's menus are checked only if it has a menu bar.
        if (QMenuBar* bar = designer.findChild<QMenuBar*>())
            problems << KeyboardWalk::checkMenus(bar);
        problems << look(&designer, QStringLiteral("designer"));
        // windows is declared after main and so destroyed first; main drops its pointers to those
        // windows before it closes and is destroyed.
        main.setWindows(nullptr, nullptr, nullptr, nullptr, nullptr);
        main.close();
    }
    Mymsg::setScript(nullptr);
    QDir::setCurrent(oldCwd);
    // One verdict for the whole row, each problem on its own line.
    QVERIFY2(problems.isEmpty(), qPrintable(QLatin1Char('\n') + problems.join(QLatin1Char('\n'))));
}

QTEST_MAIN(KeyboardWalkTest)
#include "KeyboardWalkTest.moc"
