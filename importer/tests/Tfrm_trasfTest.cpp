/*
 * Drives the version-3 to version-4 import window through Qt Test, finding each control by its
 * object name and checking layout, start state, tab order, folder browsing, accessibility and full
 * import runs. Each import test builds a temporary V3Installation, injects scripted dialogs, a
 * password prompt or a folder picker through the window's setters, and only then fills the two
 * folder boxes and clicks Button1. Results are read back from the log box's lines, the new
 * cellar's row counts and the visibility of the controls. The _data methods feed rows to the test
 * of the same name.
 */
#include "Tfrm_trasf.h"
#include "FolderPicker.h"
#include "ImportSequence.h"
#include "ScriptedCopyDialogs.h"
#include "ScriptedPasswordPrompt.h"
#include "V3Installation.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {
// Hands back the preset answer and records the start folder it was called with, so a test can
// check both what the window passed in and what it did with the reply; an empty answer plays a
// cancelled picker.
class FixedFolderPicker : public FolderPicker
{
public:
    QString answer;
    QString askedWith;
    QString chooseFolder(QWidget*, const QString& start) override
    {
        askedWith = start;
        return answer;
    }
};
} // namespace

class Tfrm_trasfTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layout_data();
    void layout();
    void startState();
    void buttonRunsImportAndAppendsToLog();
    void failureShowsErrorLines();
    void stopUndoesTheImport();
    void folderButtons_data();
    void folderButtons();
    void accessibleNames_data();
    void accessibleNames();
    void rowsAlreadyThereAsked_data();
    void rowsAlreadyThereAsked();

private:
    // findChild gives null for an unknown name, and callers dereference the result at once, so
    // each name used here must exist in the window.
    template <class T> static T* child(Tfrm_trasf& w, const char* name)
    {
        return w.findChild<T*>(QLatin1String(name));
    }
    // Splits the log's plain text on newlines; an empty log gives a list holding one empty string,
    // not an empty list.
    static QStringList logLines(Tfrm_trasf& w)
    {
        return child<QPlainTextEdit>(w, "Memo1")->toPlainText().split(QLatin1Char('\n'));
    }
};

// Worked check of the bottom row: Button1 spans 12 to 421, while the bar spans 12 to 331 and,
// after a 6-pixel gap, Stop spans 337 to 421, so bar and Stop fill exactly the button's place.
void Tfrm_trasfTest::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::newRow("Label1") << "Label1" << QRect(12, 12, 228, 13)
                            << "Posizione degli archivi del programma versione 3";
    QTest::newRow("dir_vecchia") << "dir_vecchia" << QRect(12, 32, 409, 21) << "";
    QTest::newRow("Label2") << "Label2" << QRect(12, 64, 228, 13)
                            << "Posizione degli archivi del programma versione 4";
    QTest::newRow("dir_nuova") << "dir_nuova" << QRect(12, 84, 409, 21) << "";
    QTest::newRow("Button1") << "Button1" << QRect(12, 116, 409, 25)
                             << "Importa archivi versione 3 su versione 4";
    QTest::newRow("barProgress") << "barProgress" << QRect(12, 116, 319, 25) << "";
    QTest::newRow("btnStop") << "btnStop" << QRect(337, 116, 84, 25) << "&Interrompi";
    QTest::newRow("Memo1") << "Memo1" << QRect(12, 148, 409, 109) << "";
}

void Tfrm_trasfTest::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    Tfrm_trasf w;
    QWidget* control = w.findChild<QWidget*>(name);
    QVERIFY(control);
    if (auto* label = qobject_cast<QLabel*>(control)) {
        // Labels grow to their text where the font is wider than the one the window was drawn with.
        QCOMPARE(label->text(), text);
        QCOMPARE(label->pos(), geometry.topLeft());
        // A label passes when it is at least as wide as drawn and as its size hint, and its right
        // edge still lies inside the window.
        QVERIFY(label->width() >= geometry.width() && label->width() >= label->sizeHint().width());
        QVERIFY(label->geometry().right() < w.width());
    } else {
        QCOMPARE(control->geometry(), geometry);
    }
    // Only push buttons also have their text compared; the empty text of the edits, bar and log
    // rows is never read.
    if (auto* button = qobject_cast<QPushButton*>(control))
        QCOMPARE(button->text(), text);
}

void Tfrm_trasfTest::startState()
{
    Tfrm_trasf w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Importazione ver.3 >>> ver.4"));
    QCOMPARE(w.size(), QSize(437, 272));
    // Equal minimum and maximum sizes, plus no maximize button, keep the window fixed at 437 by
    // 272.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(child<QLineEdit>(w, "dir_vecchia")->text(), QStringLiteral("C:\\Programmi\\Sorvena"));
    // The new folder starts at the process's working directory, written with the platform's
    // separators.
    QCOMPARE(child<QLineEdit>(w, "dir_nuova")->text(), QDir::toNativeSeparators(QDir::currentPath()));
    QVERIFY(child<QPlainTextEdit>(w, "Memo1")->toPlainText().isEmpty());
    QVERIFY(!child<QPlainTextEdit>(w, "Memo1")->isReadOnly());
    QVERIFY(child<QProgressBar>(w, "barProgress")->isHidden());
    QVERIFY(child<QPushButton>(w, "btnStop")->isHidden());
    // Tab order: the two folders, the button (or Stop, while the import runs), the log.
    QStringList tabOrder;
    QWidget* at = child<QLineEdit>(w, "dir_vecchia");
    // Walks the focus chain from the old-folder box, keeping widgets that take Tab focus, even
    // hidden ones such as Stop; the cap of 10 ends a chain that never comes back to its start.
    do {
        if (at->focusPolicy() & Qt::TabFocus)
            tabOrder << at->objectName();
        at = at->nextInFocusChain();
    } while (at != child<QLineEdit>(w, "dir_vecchia") && tabOrder.size() < 10);
    QCOMPARE(tabOrder, (QStringList{"dir_vecchia", "dir_nuova", "Button1", "btnStop", "Memo1"}));
}

// Two clicks run two imports into the same cellar; the folder and overwrite questions are each
// expected once over both runs.
void Tfrm_trasfTest::buttonRunsImportAndAppendsToLog()
{
    V3Installation inst;
    inst.makeComplete(3, 2);
    inst.writeDocument(QStringLiteral("a.rtf"));

    ScriptedCopyDialogs dialogs;
    Tfrm_trasf w;
    w.setCopyDialogs(&dialogs);
    child<QLineEdit>(w, "dir_vecchia")->setText(inst.oldFolder());
    child<QLineEdit>(w, "dir_nuova")->setText(inst.newFolder() + "/");
    QPushButton* button = child<QPushButton>(w, "Button1");
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);

    const QStringList once =
        QStringList{"Copiato : 3 Schede vini", "Copiato : 2 Movimenti", "Copiato : 1 Files"} +
        ImportSequence::successLines();
    QStringList twice = once;
    // The second run's lines report the tables' totals, 3 + 3 = 6 cards and 2 + 2 = 4 movements,
    // which the row count below confirms; the single document line stays at 1.
    twice.replaceInStrings(QStringLiteral(": 3 Schede"), QStringLiteral(": 6 Schede"));
    twice.replaceInStrings(QStringLiteral(": 2 Mov"), QStringLiteral(": 4 Mov"));
    QCOMPARE(logLines(w), once + twice);
    QCOMPARE(inst.rowCount(QStringLiteral("Schede")), 6);
    QVERIFY(!button->isHidden());
    QVERIFY(!w.isImporting());
    QCOMPARE(dialogs.folderQuestions.size(), 1);
    QCOMPARE(dialogs.overwriteQuestions.size(), 1);
}

// The journal is protected with one password and the prompt answers a different one once: cards
// are copied, the journal fails, and the log ends with the failure lines.
void Tfrm_trasfTest::failureShowsErrorLines()
{
    V3Installation inst;
    inst.makeComplete(1, 1);
    VolgaWriter journal = V3Installation::journalWriter();
    journal.setPassword("secret");
    inst.writeJournal(journal);

    ScriptedCopyDialogs dialogs;
    ScriptedPasswordPrompt prompt({"wrong"});
    Tfrm_trasf w;
    w.setCopyDialogs(&dialogs);
    w.setPasswordPrompt(&prompt);
    child<QLineEdit>(w, "dir_vecchia")->setText(inst.oldFolder());
    child<QLineEdit>(w, "dir_nuova")->setText(inst.newFolder());
    QTest::mouseClick(child<QPushButton>(w, "Button1"), Qt::LeftButton);

    QCOMPARE(logLines(w), QStringList{"Copiato : 1 Schede vini"} + ImportSequence::failureLines());
    QCOMPARE(prompt.asked, 1);
}

// 6000 cards make the run long enough to be stopped midway; show() is needed because Stop can only
// report visible inside a shown window.
void Tfrm_trasfTest::stopUndoesTheImport()
{
    V3Installation inst;
    inst.makeComplete(6000, 10);
    inst.writeDocument(QStringLiteral("a.rtf"));
    ScriptedCopyDialogs dialogs;
    Tfrm_trasf w;
    w.setCopyDialogs(&dialogs);
    w.show();
    child<QLineEdit>(w, "dir_vecchia")->setText(inst.oldFolder());
    child<QLineEdit>(w, "dir_nuova")->setText(inst.newFolder());
    // Stop once the first cards are in, as a user clicking it would.
    auto* bar = child<QProgressBar>(w, "barProgress");
    auto* stop = child<QPushButton>(w, "btnStop");
    bool clicked = false;
    // The click on Button1 returns only after the import ends, so this handler runs inside it; it
    // clicks Stop once, at the first positive progress, and checks that the new folder is
    // read-only meanwhile.
    connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
        if (value > 0 && !clicked && stop->isVisible()) {
            clicked = true;
            QVERIFY(child<QLineEdit>(w, "dir_nuova")->isReadOnly());
            QTest::mouseClick(stop, Qt::LeftButton);
        }
    });
    QTest::mouseClick(child<QPushButton>(w, "Button1"), Qt::LeftButton);
    QVERIFY(clicked);
    // After Stop, the cards, the journal and the copied document are all gone, and the controls
    // are back in their idle state.
    QCOMPARE(logLines(w), ImportSequence::stoppedLines());
    QCOMPARE(inst.rowCount(QStringLiteral("Schede")), 0);
    QCOMPARE(inst.rowCount(QStringLiteral("Giornale")), 0);
    QVERIFY(!QFile::exists(inst.newArchive() + "/a.rtf"));
    QVERIFY(stop->isHidden() && !child<QPushButton>(w, "Button1")->isHidden());
    QVERIFY(!child<QLineEdit>(w, "dir_nuova")->isReadOnly());
    QVERIFY(!w.isImporting());
}

// An empty answer stands for a cancelled picker, which must leave the box unchanged.
void Tfrm_trasfTest::folderButtons_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("changes");
    QTest::newRow("old folder chosen") << "dir_vecchia"
                                       << "/srv/vecchio" << true;
    QTest::newRow("new folder chosen") << "dir_nuova"
                                       << "/srv/nuovo" << true;
    QTest::newRow("picker cancelled") << "dir_vecchia"
                                      << "" << false;
}

void Tfrm_trasfTest::folderButtons()
{
    QFETCH(QString, edit);
    QFETCH(QString, answer);
    QFETCH(bool, changes);
    FixedFolderPicker picker;
    picker.answer = answer;
    Tfrm_trasf w;
    w.setFolderPicker(&picker);
    auto* line = w.findChild<QLineEdit*>(edit);
    const QString before = line->text();
    // Each box's browse action is named after it, for example "dir_vecchia_browse".
    auto* browse = w.findChild<QAction*>(edit + QStringLiteral("_browse"));
    QVERIFY(browse);
    browse->trigger();
    QCOMPARE(picker.askedWith, before);
    // An accepted folder is stored with native separators, so "/srv/nuovo" reads "\srv\nuovo" on
    // Windows.
    QCOMPARE(line->text(), changes ? QDir::toNativeSeparators(answer) : before);
}

void Tfrm_trasfTest::accessibleNames_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("version");
    QTest::newRow("old folder") << "Label1"
                                << "dir_vecchia"
                                << "3";
    QTest::newRow("new folder") << "Label2"
                                << "dir_nuova"
                                << "4";
}

void Tfrm_trasfTest::accessibleNames()
{
    QFETCH(QString, label);
    QFETCH(QString, edit);
    QFETCH(QString, version);
    Tfrm_trasf w;
    // Waiting for exposure is needed before the tool button can report itself visible.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* line = w.findChild<QLineEdit*>(edit);
    QCOMPARE(w.findChild<QLabel*>(label)->buddy(), line);
    // The picker is a picture-only button inside the box: it needs a name of its own.
    auto* browse = w.findChild<QAction*>(edit + QStringLiteral("_browse"));
    QVERIFY(browse->toolTip().contains(QStringLiteral("versione ") + version));
    QToolButton* button = nullptr;
    // The tool button is found among the widgets showing the action; when there are several, the
    // last one wins.
    for (QObject* o : browse->associatedObjects())
        if (auto* b = qobject_cast<QToolButton*>(o))
            button = b;
    QVERIFY(button);
    QVERIFY(button->isVisible());
    // The button's accessible name and tooltip must both equal the action's tooltip, which names
    // the version.
    QCOMPARE(button->accessibleName(), browse->toolTip());
    QCOMPARE(button->toolTip(), browse->toolTip());
}

void Tfrm_trasfTest::rowsAlreadyThereAsked_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("added") << true;
    QTest::newRow("refused") << false;
}

// The first import into empty tables asks nothing; the second finds 3 cards and 2 movements
// already there and asks once with those counts. Yes gives 3 + 3 = 6 cards; no keeps 3 and ends
// the log with the hint about starting over.
void Tfrm_trasfTest::rowsAlreadyThereAsked()
{
    QFETCH(bool, answer);
    V3Installation inst;
    inst.makeComplete(3, 2);
    ScriptedCopyDialogs dialogs;
    Tfrm_trasf w;
    w.setCopyDialogs(&dialogs);
    child<QLineEdit>(w, "dir_vecchia")->setText(inst.oldFolder());
    child<QLineEdit>(w, "dir_nuova")->setText(inst.newFolder());
    QTest::mouseClick(child<QPushButton>(w, "Button1"), Qt::LeftButton);
    QVERIFY(dialogs.appendQuestions.isEmpty());
    dialogs.appendAnswer = answer;
    QTest::mouseClick(child<QPushButton>(w, "Button1"), Qt::LeftButton);
    QCOMPARE(dialogs.appendQuestions.size(), 1);
    QVERIFY(dialogs.appendQuestions.first().contains(QStringLiteral("3 schede vini e 2 movimenti")));
    QCOMPARE(inst.rowCount(QStringLiteral("Schede")), answer ? 6 : 3);
    QCOMPARE(logLines(w).last().contains(QStringLiteral("Per ripartire da capo")), !answer);
}

// The moc include is needed because the Q_OBJECT test class is declared in this .cpp file.
QTEST_MAIN(Tfrm_trasfTest)
#include "Tfrm_trasfTest.moc"
