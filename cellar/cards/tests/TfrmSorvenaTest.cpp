/*
 * Drives the card window through its buttons, keys and boxes over the fixture's five cards.
 * Results are checked in three places: the widgets, the card table's state, and the database read
 * back with SQL. The fake messenger records every warning and question and answers questions from
 * a queue, answering No when the queue is empty; a test therefore queues answers before the action
 * that asks. Messages are compared as their bracketed keys unless a test installs a translator.
 */
#include "TfrmSorvena.h"
#include "CardWindowFixture.h"
#include "AtomicFile.h"
#include "CsvExport.h"
#include "ProgressSink.h"
#include "CardJournal.h"
#include "TJournalForm.h"
#include "CardGrid.h"

#include "CellarData.h"
#include "CellarSchema.h"
#include "DataSetModel.h"
#include "Database.h"
#include "Desktop.h"
#include "Messenger.h"
#include "Mymsg.h"
#include "TMainForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QSettings>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// init and cleanup call the fixture, which QTest runs around every test function and every data
// row, so each row starts from the same five cards.
class TfrmSorvenaTest : public QObject, protected CardWindowFixture
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void init();
    void cleanup();

    void stateTable();
    void confirm_data();
    void confirm();
    void invalidNumberKeepsEditing();
    void roundedValueNotOverwritten();
    void salePriceButton();
    void closeWhileEditing_data();
    void closeWhileEditing();
    void cancelAndEscape_data();
    void cancelAndEscape();
    void keyboardStoresAndEdits_data();
    void keyboardStoresAndEdits();
    void numberBoxes_data();
    void numberBoxes();
    void stopRequest_data();
    void stopRequest();
    void titleClickSort_data();
    void titleClickSort();
    void search();
    void searchAsYouTypeAndQuickFilters();
    void newProducerInList();
    void deleteCard_data();
    void deleteCard();
    void documents();
    void documentFailures();
    void gridMenuExtras();
    void csvExport();
    void layoutKeptAcrossRestart();
    void accessibility();
    void fromTheMainMenu();
    void journalOfThisCard();
};

void TfrmSorvenaTest::init()
{
    setUp();
}

void TfrmSorvenaTest::cleanup()
{
    tearDown();
}

// Every state and transition of the window, in the order a user meets them.
void TfrmSorvenaTest::stateTable()
{
    // Widgets are found by object name. child stops the whole run with qFatal when a name is
    // missing, so renaming a widget in the form breaks these tests at once.
    auto* book = child<QStackedWidget>("Notebook1");
    auto* single = child<QWidget>("SINGOLO");
    auto* list = child<QWidget>("LISTA");
    auto* confirm = child<QToolButton>("btnConferma");
    auto* search = child<QLineEdit>("ricerca");
    const QList<QWidget*> browsing = {child<QWidget>("DBNav"),     child<QWidget>("btnEsci"),
                                      child<QWidget>("btnNew"),    child<QWidget>("btnModify"),
                                      child<QWidget>("btnDelete"), child<QWidget>("btnfind")};
    // In editing, every browsing control is disabled, Confirm and Cancel are shown, the search box
    // is disabled and the code box is writable. In browsing, all of these are reversed. The lambda
    // returns false at the first control that disagrees.
    auto layoutIs = [&](bool editing) {
        for (QWidget* w : browsing)
            if (w->isEnabled() == editing)
                return false;
        return confirm->isVisible() == editing && child<QToolButton>("btnAnnulla")->isVisible() == editing &&
               search->isEnabled() != editing && child<QLineEdit>("EditCODICE")->isReadOnly() != editing;
    };

    openWindow();
    // Opening the window puts the data in filter mode 'S' with the card table filtered; closing
    // must put both back, as the end of this test checks.
    QCOMPARE(m_data->filterMode(), QLatin1Char('S'));
    QVERIFY(schede().isFiltered());
    QCOMPARE(book->currentWidget(), single);
    QVERIFY(layoutIs(false));
    // The first card shown is "amarone": the default order is by description regardless of case,
    // so A1 comes before "Barolo Riserva".
    QCOMPARE(child<QLineEdit>("EditDESCRIZION")->text(), QStringLiteral("amarone"));

    click("btnfind");
    QCOMPARE(book->currentWidget(), list);
    auto* grid = child<CardGrid>("schedeGrid");
    // Row 2 of that order is C1 "Chianti". Moving the grid's current row moves the card table, and
    // Enter on the grid returns to the card page.
    grid->setCurrentIndex(grid->model()->index(2, 0));
    QCOMPARE(schede().recNo(), 2);
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(book->currentWidget(), single);
    QCOMPARE(child<QLineEdit>("EditDESCRIZION")->text(), QStringLiteral("Chianti"));

    click("DBNavNext");
    QCOMPARE(child<QLineEdit>("EditDESCRIZION")->text(), QStringLiteral("Dolcetto"));
    click("DBNavFirst");
    QCOMPARE(schede().recNo(), 0);

    click("btnfind");
    // New is pressed on the list page to show that it switches to the card page by itself.
    click("btnNew");
    QCOMPARE(schede().state(), DataSet::State::Insert);
    QCOMPARE(book->currentWidget(), single);
    QVERIFY(layoutIs(true));
    // The new card's mark-up box shows the configured 1.5 as entered, not padded to the price
    // boxes' two decimals.
    QCOMPARE(child<QLineEdit>("EditRicarico")->text(),
             QStringLiteral("1.5")); // the configured mark-up, with its decimals
    // Nothing was typed, so Cancel asks no question; five cards remain.
    click("btnAnnulla");
    QCOMPARE(schede().state(), DataSet::State::Browse);
    QVERIFY(layoutIs(false));
    QCOMPARE(schede().recordCount(), 5);

    // The focus is placed elsewhere first, to prove Modify moves it to the code box.
    child<QLineEdit>("EditGRADI")->setFocus();
    click("btnModify");
    QCOMPARE(schede().state(), DataSet::State::Edit);
    QVERIFY(layoutIs(true));
    QCOMPARE(m_form->focusWidget(), child<QWidget>("EditCODICE"));
    child<QLineEdit>("EditDESCRIZION")->setText(QStringLiteral("Amarone Classico"));
    // The description was set without leaving its box; Confirm still writes it.
    click("btnConferma");
    QVERIFY(layoutIs(false));
    QCOMPARE(book->currentWidget(), single);
    // Still five rows: confirming an edited card updates it and inserts nothing.
    QCOMPARE(sqlCodes(QStringLiteral("rowid")).size(), 5);
    QCOMPARE(schede().asString(QStringLiteral("Descrizione")), QStringLiteral("Amarone Classico"));

    // The new-card command too puts the focus in the code, so nothing typed is lost.
    child<QLineEdit>("EditGRADI")->setFocus();
    click("btnNew");
    QCOMPARE(m_form->focusWidget(), child<QWidget>("EditCODICE"));
    click("btnAnnulla");

    // Every opening starts browsing on the card page; closing leaves no search in force.
    click("btnfind");
    // Closing from the list page; the reopening below must still start on the card page.
    click("btnEsci");
    QVERIFY(!m_form->isVisible());
    QCOMPARE(m_data->filterMode(), QLatin1Char(' '));
    QVERIFY(!schede().isFiltered());
    openWindow();
    QCOMPARE(book->currentWidget(), single);
}

void TfrmSorvenaTest::confirm_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("salePrice");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<double>("storedSale");
    // Purchase 10 with mark-up 1.5: an empty sale price becomes 10 × 1.5 = 15, while a typed 12.5
    // is kept. The empty-description row also shows 15 on the card, because the sale price is
    // filled in even when the description check then refuses the card.
    QTest::newRow("zero sale price takes purchase x mark-up") << "Nebbiolo"
                                                              << "" << true << 15.0;
    QTest::newRow("sale price kept") << "Nebbiolo"
                                     << "12.5" << true << 12.5;
    QTest::newRow("empty description stays in editing") << ""
                                                        << "" << false << 15.0;
}

void TfrmSorvenaTest::confirm()
{
    QFETCH(QString, description);
    QFETCH(QString, salePrice);
    QFETCH(bool, saved);
    QFETCH(double, storedSale);
    openWindow();
    click("btnNew");
    // Texts typed but not yet written by leaving their boxes count.
    child<QLineEdit>("EditDESCRIZION")->setText(description);
    child<QLineEdit>("EditPrezzoAcq")->setText(QStringLiteral("10"));
    child<QLineEdit>("EditPrezzoVen")->setText(salePrice);
    click("btnConferma");
    // Read from the card table, so it holds in both the stored and the refused case.
    QCOMPARE(schede().asFloat(QStringLiteral("Prezzo_Ven")), storedSale);
    if (saved) {
        QVERIFY(m_msg.warnings.isEmpty());
        QCOMPARE(schede().state(), DataSet::State::Browse);
        QSqlQuery q = m_data->DB().exec(
            QStringLiteral("SELECT Prezzo_Ven, Ricarico FROM Schede WHERE Descrizione = ?"), {description});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDouble(), storedSale);
        // The mark-up stored with the new card is the configured 1.5, although nothing was typed
        // into its box.
        QCOMPARE(q.value(1).toDouble(), 1.5);
        QVERIFY(!child<QToolButton>("btnConferma")->isVisible());
    } else {
        // Exactly one warning, the missing-description key padded with spaces, and the card stays
        // in Insert with Confirm still shown.
        QCOMPARE(m_msg.warnings, QStringList{QStringLiteral("   [MSG_OBB_DESCR]   ")});
        QCOMPARE(schede().state(), DataSet::State::Insert);
        QVERIFY(child<QToolButton>("btnConferma")->isVisible());
        QCOMPARE(sqlCodes(QStringLiteral("rowid")).size(), 5);
        // The warning does not lose what was typed.
        QCOMPARE(child<QLineEdit>("EditPrezzoAcq")->text(), QStringLiteral("10.00"));
    }
}

// setText bypasses the key filter QLineEdit applies to typing, so "12,x" reaches Confirm. With the
// English locale it cannot be read as a number. The warning names both the error and the field,
// focus goes back to the price box, and the typed text and the description change both survive
// until the second Confirm stores them.
void TfrmSorvenaTest::invalidNumberKeepsEditing()
{
    openWindow();
    click("btnModify");
    auto* price = child<QLineEdit>("EditPrezzoAcq");
    price->setText(QStringLiteral("12,x"));
    child<QLineEdit>("EditDESCRIZION")->setText(QStringLiteral("Amarone 2"));
    click("btnConferma");
    QCOMPARE(m_msg.warnings.size(), 1);
    QVERIFY2(m_msg.warnings[0].contains(QStringLiteral("[MSG_VALORE_ERRATO]")) &&
                 m_msg.warnings[0].endsWith(QStringLiteral("[PREZZO_ACQUISTO]")),
             qPrintable(m_msg.warnings[0]));
    QCOMPARE(schede().state(), DataSet::State::Edit);
    QCOMPARE(price->text(), QStringLiteral("12,x"));
    QCOMPARE(m_form->focusWidget(), price);
    price->setText(QStringLiteral("12.25"));
    click("btnConferma");
    QCOMPARE(schede().state(), DataSet::State::Browse);
    QCOMPARE(schede().asFloat(QStringLiteral("Prezzo_Acq")), 12.25);
    QCOMPARE(schede().asString(QStringLiteral("Descrizione")), QStringLiteral("Amarone 2"));
}

// A box shows a rounded value; changing another field must not store the rounding.
void TfrmSorvenaTest::roundedValueNotOverwritten()
{
    // A mark-up with five decimals: the box rounds its display to four.
    m_data->DB().exec(
        QStringLiteral("UPDATE Schede SET Ricarico = 1.33336, Prezzo_Acq = 3 WHERE Codice = 'A1'"));
    schede().refresh();
    openWindow();
    // The mark-up shows its decimals, up to four, in the card and in the list.
    QCOMPARE(child<QLineEdit>("EditRicarico")->text(), QStringLiteral("1.3334"));
    const QAbstractItemModel* list = child<CardGrid>("schedeGrid")->model();
    // Column 15 of the list model is the mark-up, titled by its key, and shows the same
    // four-decimal rounding.
    QCOMPARE(list->headerData(15, Qt::Horizontal).toString(), QStringLiteral("[RICARICO]"));
    QCOMPARE(list->index(schede().recNo(), 15).data().toString(), QStringLiteral("1.3334"));
    click("btnModify");
    child<QLineEdit>("EditRicarico")->setFocus();
    // Once focused for editing, the box shows the whole stored value, so what is edited is not the
    // rounded one.
    QCOMPARE(child<QLineEdit>("EditRicarico")->text(), QStringLiteral("1.33336")); // the whole value to edit
    child<QLineEdit>("EditNOTE")->setFocus();
    child<QLineEdit>("EditNOTE")->setText(QStringLiteral("ok"));
    click("btnConferma");
    QSqlQuery q = m_data->DB().exec(QStringLiteral("SELECT Ricarico, Note FROM Schede WHERE Codice = 'A1'"));
    QVERIFY(q.next());
    // Only the notes changed, yet 1.33336 is still stored; writing the displayed 1.3334 back would
    // fail here.
    QCOMPARE(q.value(0).toDouble(), 1.33336);
    QCOMPARE(q.value(1).toString(), QStringLiteral("ok"));
}

void TfrmSorvenaTest::salePriceButton()
{
    m_data->DB().exec(QStringLiteral(
        "UPDATE Schede SET Ricarico = 1.3333, Prezzo_Acq = 3, Prezzo_Ven = 7 WHERE Codice = 'A1'"));
    schede().refresh();
    openWindow();
    // While browsing, SpeedButton1 changes neither the card nor the table's state.
    click("SpeedButton1"); // browsing: nothing
    QCOMPARE(schede().asFloat(QStringLiteral("Prezzo_Ven")), 7.0);
    QCOMPARE(schede().state(), DataSet::State::Browse);
    click("btnModify");
    click("SpeedButton1");
    // In editing it sets sale price = purchase × mark-up = 3 × 1.3333 = 3.9999, displayed as
    // "4.00".
    QCOMPARE(child<QLineEdit>("EditPrezzoVen")->text(), QStringLiteral("4.00"));
    click("btnConferma");
    QSqlQuery q = m_data->DB().exec(QStringLiteral("SELECT Prezzo_Ven FROM Schede WHERE Codice = 'A1'"));
    QVERIFY(q.next());
    // The stored value is the unrounded 3.9999, not the 4.00 the box shows.
    QCOMPARE(q.value(0).toDouble(), 3 * 1.3333);
    QCOMPARE(child<QLineEdit>("EditPrezzoVen")->text(), QStringLiteral("4.00"));
}

void TfrmSorvenaTest::closeWhileEditing_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("closes");
    QTest::newRow("saved and closed") << "Nuovo vino" << true;
    QTest::newRow("empty description keeps it open") << "" << false;
}

// The close box stores a new card as Confirm does. With an empty description the store fails: one
// warning, the window stays open, and the search stays in force ('S'). On success, N1 is in the
// database and filter mode is cleared.
void TfrmSorvenaTest::closeWhileEditing()
{
    QFETCH(QString, description);
    QFETCH(bool, closes);
    openWindow();
    click("btnNew");
    child<QLineEdit>("EditDESCRIZION")->setText(description);
    child<QLineEdit>("EditCODICE")->setText(QStringLiteral("N1"));
    m_form->close();
    QCOMPARE(m_form->isVisible(), !closes);
    QCOMPARE(sqlCodes(QStringLiteral("rowid")).contains(QStringLiteral("N1")), closes);
    QCOMPARE(m_msg.warnings.size(), closes ? 0 : 1);
    QCOMPARE(m_data->filterMode(), closes ? QLatin1Char(' ') : QLatin1Char('S'));
}

// Cancel and Esc drop the changes, after a question (default No) once something was typed; a card
// nobody touched goes without one.
void TfrmSorvenaTest::cancelAndEscape_data()
{
    QTest::addColumn<QString>("start"); // btnNew or btnModify
    QTest::addColumn<bool>("escape");   // Esc rather than the Cancel button
    QTest::addColumn<QString>("typed"); // into the description; empty: nothing typed
    QTest::addColumn<bool>("answer");   // to the question
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("discarded");
    QTest::newRow("new card, nothing typed") << "btnNew" << false << "" << false << false << true;
    QTest::newRow("new card typed, kept") << "btnNew" << false << "Nebbiolo" << false << true << false;
    QTest::newRow("new card typed, dropped") << "btnNew" << false << "Nebbiolo" << true << true << true;
    QTest::newRow("Esc on a changed card, kept") << "btnModify" << true << "Soave" << false << true << false;
    QTest::newRow("Esc on a changed card, dropped") << "btnModify" << true << "Soave" << true << true << true;
    QTest::newRow("Esc on an untouched card") << "btnModify" << true << "" << false << false << true;
}

void TfrmSorvenaTest::cancelAndEscape()
{
    QFETCH(QString, start);
    QFETCH(bool, escape);
    QFETCH(QString, typed);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, discarded);
    openWindow();
    click(qPrintable(start));
    auto* description = child<QLineEdit>("EditDESCRIZION");
    const QString before = description->text();
    if (!typed.isEmpty()) {
        description->setFocus();
        // End first, so the typed text is appended to the existing description; the kept case
        // expects before + typed.
        QTest::keyClick(description, Qt::Key_End);
        QTest::keyClicks(description, typed);
    }
    // An answer is queued even for rows that expect no question; an unused answer is dropped with
    // the fixture.
    m_msg.answers << answer;
    if (escape)
        QTest::keyClick(m_form.get(), Qt::Key_Escape);
    else
        click("btnAnnulla");
    // The question is asked only when the card differs from how it stood when editing began,
    // whether the change came from Cancel or Esc.
    QCOMPARE(m_msg.questions.size(), asked ? 1 : 0);
    if (asked)
        QCOMPARE(m_msg.questions[0], QStringLiteral("   [MSG_SCARTA_MODIFICHE]   "));
    QVERIFY(m_msg.warnings.isEmpty());
    // Answering No keeps the card in editing with the typed text intact.
    QCOMPARE(schede().isEditing(), !discarded);
    // Neither way closes the window or stores anything.
    QVERIFY(m_form->isVisible());
    QCOMPARE(sqlCodes(QStringLiteral("rowid")).size(), 5);
    QCOMPARE(description->text(),
             discarded ? schede().asString(QStringLiteral("Descrizione")) : before + typed);
    if (!discarded) {
        // Leaves editing for the kept rows, so the final query runs with no card pending.
        m_msg.answers << true;
        click("btnAnnulla");
        QVERIFY(!schede().isEditing());
    }
    // One pattern per typed word covers every row with a single query: nothing typed is ever
    // stored.
    QSqlQuery q = m_data->DB().exec(QStringLiteral("SELECT COUNT(*) FROM Schede WHERE Descrizione LIKE "
                                                   "'%Nebbiolo%' OR Descrizione LIKE '%Soave%'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);
}

// The keyboard alone: Enter in the card's last box or Ctrl+Enter anywhere stores the card; Ctrl+E
// starts editing wherever the focus stands, the search box too.
void TfrmSorvenaTest::keyboardStoresAndEdits_data()
{
    QTest::addColumn<QString>("box"); // where the keys are pressed
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Enter in the notes") << "EditNOTE" << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("keypad Enter in the notes") << "EditNOTE" << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("Ctrl+Enter in the description") << "EditDESCRIZION" << int(Qt::Key_Return)
                                                   << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+keypad Enter in the vintage")
        << "EditANNO" << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier);
}

void TfrmSorvenaTest::keyboardStoresAndEdits()
{
    QFETCH(QString, box);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    openWindow();
    // Shortcuts only reach an active window, so the window is activated and awaited first.
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    auto* search = child<QLineEdit>("ricerca");
    search->setFocus();
    // Ctrl+E works even from the search box, which itself becomes disabled once editing begins.
    QTest::keyClick(search, Qt::Key_E, Qt::ControlModifier);
    // A button's shortcut clicks it the way a mouse does, a moment later.
    QTRY_VERIFY(schede().isEditing());
    auto* description = child<QLineEdit>("EditDESCRIZION");
    description->setFocus();
    QTest::keyClick(description, Qt::Key_End);
    QTest::keyClicks(description, QStringLiteral(" tastiera"));
    auto* target = child<QLineEdit>(qPrintable(box));
    target->setFocus();
    // Enter counts only in the notes box, while Ctrl+Enter, keypad or not, stores from any box.
    // Afterwards exactly one description ends in " tastiera".
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(!schede().isEditing());
    QSqlQuery q = m_data->DB().exec(QStringLiteral("SELECT COUNT(*) FROM Schede WHERE Descrizione LIKE '% tastiera'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
}

// Number boxes refuse a wrong key as it is typed, say what they take, and never stand in the way of
// Cancel.
void TfrmSorvenaTest::numberBoxes_data()
{
    // Rows show what each kind of box refuses while typing. Scores take plain digits up to 100,
    // with no minus. Prices and the mark-up take one decimal point, so "1.2.3" keeps "1.23". The
    // vintage takes four digits. Only the stock may start with a minus.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::newRow("score takes digits") << "EditP1"
                                        << "87"
                                        << "87";
    QTest::newRow("score refuses words") << "EditP2"
                                         << "good"
                                         << "";
    QTest::newRow("score refuses past its top") << "EditP3"
                                                << "1000"
                                                << "100";
    QTest::newRow("score refuses a minus") << "EditP1"
                                           << "-5"
                                           << "5";
    QTest::newRow("price takes decimals") << "EditPrezzoAcq"
                                          << "12.50x"
                                          << "12.50";
    QTest::newRow("price takes one point only") << "EditPrezzoVen"
                                                << "1.2.3"
                                                << "1.23";
    QTest::newRow("mark-up") << "EditRicarico"
                             << "1.3333a"
                             << "1.3333";
    QTest::newRow("vintage takes a year") << "EditANNO"
                                          << "20a19x"
                                          << "2019";
    QTest::newRow("vintage has four digits") << "EditANNO"
                                             << "201999"
                                             << "2019";
    QTest::newRow("stock may go below zero") << "EditGiacenza"
                                             << "-3"
                                             << "-3";
}

void TfrmSorvenaTest::numberBoxes()
{
    QFETCH(QString, box);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    openWindow();
    click("btnNew");
    auto* line = child<QLineEdit>(qPrintable(box));
    // Every number box carries a tooltip that says what it accepts.
    QVERIFY2(!line->toolTip().isEmpty(), qPrintable(box));
    line->setFocus();
    // Selecting all and deleting clears the new card's default first, so only the typed keys
    // decide the text.
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClicks(line, keys);
    QCOMPARE(line->text(), shown);
    QVERIFY(m_msg.warnings.isEmpty());

    // A text that is not yet a number (typed in part) does not block Cancel.
    line->setText(QStringLiteral("-"));
    line->setFocus();
    m_msg.answers << true;
    click("btnAnnulla");
    QVERIFY(m_msg.warnings.isEmpty());
    QCOMPARE(schede().state(), DataSet::State::Browse);
    QCOMPARE(sqlCodes(QStringLiteral("rowid")).size(), 5);
}

// A stop request closes the window without a word: a complete card is stored, an incomplete one
// dropped.
void TfrmSorvenaTest::stopRequest_data()
{
    // "7,x" is unreadable for the same reason as in invalidNumberKeepsEditing; with it, or without
    // a description, the card is dropped silently.
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("price");
    QTest::addColumn<bool>("stored");
    QTest::newRow("complete card stored") << "Gavi"
                                          << "7.5" << true;
    QTest::newRow("no description: dropped") << ""
                                             << "7.5" << false;
    QTest::newRow("unreadable price: dropped") << "Gavi"
                                               << "7,x" << false;
}

void TfrmSorvenaTest::stopRequest()
{
    QFETCH(QString, description);
    QFETCH(QString, price);
    QFETCH(bool, stored);
    openWindow();
    click("btnNew");
    child<QLineEdit>("EditCODICE")->setText(QStringLiteral("S1"));
    child<QLineEdit>("EditDESCRIZION")->setText(description);
    child<QLineEdit>("EditPrezzoAcq")->setText(price);
    m_form->closeForStop();
    QVERIFY(!m_form->isVisible());
    QVERIFY(m_msg.warnings.isEmpty());
    QVERIFY(m_msg.questions.isEmpty());
    // In every row the card table leaves editing and filter mode is cleared, whether the card was
    // stored or dropped.
    QVERIFY(!schede().isEditing());
    QCOMPARE(sqlCodes(QStringLiteral("rowid")).contains(QStringLiteral("S1")), stored);
    QCOMPARE(m_data->filterMode(), QLatin1Char(' '));
}

void TfrmSorvenaTest::titleClickSort_data()
{
    // Clicking a title sorts ascending by that column, with description added as the second key
    // unless the column is the description itself.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("terms");
    QTest::newRow("producer, then description")
        << "Produttore" << QStringList{"[Produttore] ASC", "[Descrizione] ASC"};
    QTest::newRow("description alone") << "Descrizione" << QStringList{"[Descrizione] ASC"};
    QTest::newRow("stock") << "Quantita" << QStringList{"[Quantita] ASC", "[Descrizione] ASC"};
}

void TfrmSorvenaTest::titleClickSort()
{
    QFETCH(QString, field);
    QFETCH(QStringList, terms);
    // Two cards with the same producer in other letter case, so the second key matters.
    m_data->DB().exec(QStringLiteral(
        "INSERT INTO Schede (Codice, Descrizione, Produttore) VALUES ('F1', 'Aglianico', 'CONTERNO')"));
    // Enough cards that the list scrolls.
    for (int i = 0; i < 60; ++i)
        m_data->DB().exec(QStringLiteral("INSERT INTO Schede (Codice, Descrizione, Produttore) VALUES (?, ?, 'Zeta')"),
                          {QStringLiteral("Z%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Zinfandel %1").arg(i)});
    schede().refresh();
    openWindow();
    click("btnfind");
    auto* grid = child<CardGrid>("schedeGrid");
    // The user stands on a card far down the list.
    QVERIFY(schede().locate(QStringLiteral("Codice"), QStringLiteral("Z30")));
    // The field name gives the header section; the click lands 5 pixels into that section at half
    // the header's height.
    const int section = grid->fields().indexOf(field);
    QHeaderView* header = grid->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    QCOMPARE(schede().sortTerms(), terms);
    QStringList order;
    // "[Produttore] ASC" becomes "Produttore", building the same order in SQL with rowid as the
    // final tie-break.
    for (const QString& t : terms)
        order << t.section(QLatin1Char(' '), 0, 0).remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    QCOMPARE(setCodes(), sqlCodes(order.join(QStringLiteral(", ")) + QStringLiteral(", rowid")));
    QCOMPARE(header->sortIndicatorSection(), section);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // The same card stays current, in its new place, and the list shows it.
    QCOMPARE(schede().asString(QStringLiteral("Codice")), QStringLiteral("Z30"));
    QCOMPARE(grid->currentIndex().row(), schede().recNo());
    // The grid scrolled so that Z30's row lies inside the visible area.
    QVERIFY(grid->viewport()->rect().intersects(grid->visualRect(grid->currentIndex())));
    // The order stays for the card table after the window closes.
    m_form->close();
    // Closing the window does not reset the card table's order.
    QCOMPARE(schede().sortTerms(), terms);
}

void TfrmSorvenaTest::search()
{
    openWindow();
    auto* text = child<QLineEdit>("ricerca");
    text->setText(QStringLiteral("enoteca sud"));
    // Text set from code does not search; SpeedButton2 runs it. "enoteca sud" matches the supplier
    // of B1 and D1 regardless of case.
    QCOMPARE(schede().recordCount(), 5); // typing alone changes nothing
    click("SpeedButton2");
    QCOMPARE(setCodes(), (QStringList{"B1", "D1"}));
    QCOMPARE(child<QLineEdit>("EditDESCRIZION")->text(), QStringLiteral("Barolo Riserva"));

    // Nothing found: empty list and empty card page, and a new card can still be started.
    text->setText(QStringLiteral("zzz"));
    click("SpeedButton2");
    QCOMPARE(schede().recordCount(), 0);
    QCOMPARE(child<QLineEdit>("EditDESCRIZION")->text(), QString());
    QCOMPARE(child<CardGrid>("schedeGrid")->model()->rowCount(), 0);
    // Modify on an empty table begins a new card instead of editing nothing, with the same
    // defaults as New.
    click("btnModify"); // editing an empty table starts a new card
    QCOMPARE(schede().state(), DataSet::State::Insert);
    QCOMPARE(m_form->focusWidget(), child<QWidget>("EditCODICE"));
    // ... and shows its defaults, as the new-card command does.
    QCOMPARE(schede().asFloat(QStringLiteral("Ricarico")), 1.5);
    QVERIFY(!child<QLineEdit>("EditRicarico")->text().isEmpty());
    click("btnAnnulla");

    // Reopening keeps the text and its search.
    text->setText(QStringLiteral("CONTERNO"));
    click("SpeedButton2");
    m_form->close();
    // Closing lifts the search from the card table, so all five cards are back.
    QCOMPARE(schede().recordCount(), 5);
    openWindow();
    QCOMPARE(text->text(), QStringLiteral("CONTERNO"));
    // Reopening reapplies the kept text; "CONTERNO" matches the producers of B1 and C1 regardless
    // of case.
    QCOMPARE(setCodes(), (QStringList{"B1", "C1"}));

    // SpeedButton3 clears both the text and the search.
    click("SpeedButton3");
    QCOMPARE(text->text(), QString());
    QCOMPARE(schede().recordCount(), 5);
}

// After Confirm, the producer and supplier lists are refilled from the data. A new name appears in
// sorted order, and the box keeps showing the stored card's value rather than whichever item the
// refill left current.
void TfrmSorvenaTest::newProducerInList()
{
    openWindow();
    auto* producers = child<QComboBox>("EDITProduttore");
    QVERIFY(producers->findText(QStringLiteral("Altare")) >= 0);
    click("btnNew");
    child<QLineEdit>("EditDESCRIZION")->setText(QStringLiteral("Grignolino"));
    producers->setEditText(QStringLiteral("Braida"));
    child<QComboBox>("EditFORNITORE")->setEditText(QStringLiteral("Cantina Nuova"));
    click("btnConferma");
    QCOMPARE(schede().asString(QStringLiteral("Produttore")), QStringLiteral("Braida"));
    QCOMPARE(producers->findText(QStringLiteral("Braida")),
             3); // in its sorted place, after "", Altare, Bertani
    QVERIFY(child<QComboBox>("EditFORNITORE")->findText(QStringLiteral("Cantina Nuova")) >= 0);
    // The box still shows the saved card, not an item the list moved under it.
    QCOMPARE(producers->currentText(), QStringLiteral("Braida"));
}

void TfrmSorvenaTest::deleteCard_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<QString>("message");
    // B1 has 6 bottles, so it is refused with a warning and no question; C1 has none, so the user
    // is asked and the answer decides. Messages are compared exactly, padding included.
    QTest::newRow("stock refuses") << "B1" << QList<bool>{true} << false << "   [CANCELLAZIONE_RIF]   ";
    QTest::newRow("confirmed") << "C1" << QList<bool>{true} << true << "   [CONFERMA_CANCELLA]    ";
    QTest::newRow("declined") << "C1" << QList<bool>{false} << false << "   [CONFERMA_CANCELLA]    ";
}

void TfrmSorvenaTest::deleteCard()
{
    QFETCH(QString, code);
    QFETCH(QList<bool>, answers);
    QFETCH(bool, deleted);
    QFETCH(QString, message);
    openWindow();
    click("btnfind");
    QVERIFY(schede().locate(QStringLiteral("Codice"), code));
    m_msg.answers = answers;
    click("btnDelete");
    // Joining warnings and questions proves exactly one message, of either kind, was shown.
    QCOMPARE(m_msg.warnings + m_msg.questions, QStringList{message});
    QCOMPARE(sqlCodes(QStringLiteral("rowid")).contains(code), !deleted);
    // Either way the window stays on the list page and in browsing.
    QCOMPARE(child<QStackedWidget>("Notebook1")->currentWidget(), child<QWidget>("LISTA"));
    QCOMPARE(schede().state(), DataSet::State::Browse);
}

void TfrmSorvenaTest::documents()
{
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("archivi")));
    // B1's producer has an accented letter, which the key drops, so its document is
    // VignaBllaSas.rtf.
    m_data->DB().exec(QStringLiteral("UPDATE Schede SET Produttore = ? WHERE Codice = 'B1'"),
                      {QString::fromUtf8("Vigna Bèlla S.a.s.")});
    m_data->DB().exec(QStringLiteral("UPDATE Schede SET Produttore = ? WHERE Codice = 'D1'"),
                      {QString::fromUtf8("Vigna Bella S.a.s")});
    schede().refresh();
    openWindow();
    const QString producerDoc = m_dir->filePath(QStringLiteral("archivi/VignaBllaSas.rtf"));
    QVERIFY(schede().locate(QStringLiteral("Codice"), QStringLiteral("B1")));
    // BitBtn2 creates the producer's document in the existing archivi folder and hands it to the
    // desktop to open.
    click("BitBtn2");
    QVERIFY(QFile::exists(producerDoc));
    QCOMPARE(m_desktop.opened, QList<QUrl>{QUrl::fromLocalFile(producerDoc)});

    // Supplier: the card's Fornitore, never its producer.
    click("BitBtn3");
    QCOMPARE(m_desktop.opened.last(),
             QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("archivi/EnotecaSud.rtf"))));

    // An empty name does nothing and says nothing.
    QVERIFY(schede().locate(QStringLiteral("Codice"), QStringLiteral("E1")));
    click("BitBtn2");
    click("BitBtn3");
    // E1's empty names open nothing and show no warning: the count stays at two.
    QCOMPARE(m_desktop.opened.size(), 2);
    QVERIFY(m_msg.warnings.isEmpty());

    // While editing, the name typed so far counts.
    click("btnModify");
    // The producer typed so far, "Cà Nova", gives the key "CNova" before anything is stored.
    child<QComboBox>("EDITProduttore")->setEditText(QStringLiteral("Cà Nova"));
    click("BitBtn2");
    QCOMPARE(m_desktop.opened.last(),
             QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("archivi/CNova.rtf"))));
    // The typed producer is a change, so Cancel asks, and Yes drops it.
    m_msg.answers << true; // discard the typed name
    click("btnAnnulla");
    QVERIFY(m_msg.warnings.isEmpty());
}

void TfrmSorvenaTest::documentFailures()
{
    // The first card is A1, whose producer "Bertani" names the document.
    openWindow();
    // No "archivi" folder: a message naming it, nothing opened.
    click("BitBtn2");
    QCOMPARE(m_msg.warnings.size(), 1);
    QVERIFY(m_msg.warnings[0].contains(QStringLiteral("[MSG_DOC_CARTELLA]")));
    // The warning ends with the folder's native path, so the user can see where to create it.
    QVERIFY(m_msg.warnings[0].endsWith(QDir::toNativeSeparators(m_dir->filePath(QStringLiteral("archivi")))));
    QVERIFY(m_desktop.opened.isEmpty());
    // No program to open it with: said so with the document's path.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("archivi")));
    // The desktop now reports failure: the warning names the document that could not be opened.
    m_desktop.result = false;
    click("BitBtn2");
    QCOMPARE(m_msg.warnings.size(), 2);
    QVERIFY(m_msg.warnings[1].contains(QStringLiteral("[MSG_DOC_APERTURA]")));
    QVERIFY(m_msg.warnings[1].endsWith(QStringLiteral("Bertani.rtf")));
}

void TfrmSorvenaTest::gridMenuExtras()
{
    openWindow();
    click("btnfind");
    auto* grid = child<CardGrid>("schedeGrid");
    const QHeaderView* header = grid->horizontalHeader();
    // Only code and description stay visible, so copied rows are two tab-separated fields.
    for (int c = 2; c < grid->fields().size(); ++c)
        grid->setColumnHidden(c, true);
    // With every row selected the text has five lines; with no selection, copyRows takes the
    // current row, row 1, which is B1.
    grid->selectAll();
    QCOMPARE(grid->selectedRowsText().split(QLatin1Char('\n')).size(), 5);
    grid->selectionModel()->clearSelection();
    grid->setCurrentIndex(grid->model()->index(1, 0));
    grid->copyRows();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("B1\tBarolo Riserva"));

    // Type-ahead in the current column moves the card table with it.
    grid->setCurrentIndex(grid->model()->index(0, 1));
    // Type-ahead searches the current column, the description here, and "dol" moves the card table
    // to D1.
    QTest::keyClicks(grid, QStringLiteral("dol"));
    QCOMPARE(schede().asString(QStringLiteral("Codice")), QStringLiteral("D1"));

    // Sort by several columns through the dialog's seam, and the header's mark follows.
    grid->askSortTerms = [](const QStringList&) { return QStringList{"[Fornitore] DESC", "[Codice] ASC"}; };
    grid->chooseSort();
    QCOMPARE(setCodes(), sqlCodes(QStringLiteral("Fornitore DESC, Codice, rowid")));
    QCOMPARE(header->sortIndicatorSection(), grid->fields().indexOf(QStringLiteral("Fornitore")));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // Printing goes to the printer the dialog chose (here a PDF file); cancelling prints nothing.
    const QString pdf = m_dir->filePath(QStringLiteral("list.pdf"));
    // A printer chooser returning false means cancelled: printRows writes nothing. The second
    // chooser sends output to a PDF, and any file over 1000 bytes counts as printed.
    grid->choosePrinter = [](QPrinter&, QWidget*) { return false; };
    grid->printRows();
    QVERIFY(!QFile::exists(pdf));
    grid->choosePrinter = [pdf](QPrinter& p, QWidget*) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        return true;
    };
    grid->printRows();
    QVERIFY(QFileInfo(pdf).size() > 1000);
}

void TfrmSorvenaTest::csvExport()
{
    m_data->DB().exec(
        QStringLiteral("UPDATE Schede SET Descrizione = 'Barolo, \"Riserva\"', Prezzo_Acq = 12.5, "
                       "Scadenza = '2030-03-31T00:00:00', Incarta = 1 WHERE Codice = 'B1'"));
    schede().refresh();
    // Italian locale while exporting: numbers still come out with a point, "12.5".
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy)); // numbers still go with a point
    openWindow();
    auto* grid = child<CardGrid>("schedeGrid");
    // Only visible columns are exported, in grid order: code, description, purchase price, wine
    // list flag and expiry.
    const QStringList keep{"Codice", "Descrizione", "Prezzo_Acq", "Incarta", "Scadenza"};
    for (int c = 0; c < grid->fields().size(); ++c)
        grid->setColumnHidden(c, !keep.contains(grid->fields()[c]));
    const QString path = m_dir->filePath(QStringLiteral("cards"));
    // The file dialog is titled by the menu item, without its mark and dots.
    m_data->setTranslator([](const QString& text) {
        return text == QLatin1String("[GRIGLIA_ESPORTA]") ? QStringLiteral("Export to &CSV...") : text;
    });
    QString title;
    // The dialog's seam returns a path without extension; export appends ".csv".
    grid->saveFileName = [path, &title](QWidget*, const QString& caption, const QString&) {
        title = caption;
        return path;
    };
    grid->exportCsv();
    m_data->setTranslator(nullptr);
    QCOMPARE(title, QStringLiteral("Export to CSV"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QFile f(path + QStringLiteral(".csv"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QCOMPARE(lines.size(), 7); // header, five cards, and the end after the last line break
    // Header of column keys, each line ending CR LF, so splitting at LF leaves "\r" on each line
    // and an empty piece after the last.
    QCOMPARE(lines[0], QByteArray("[CODICE],[DESCRIZIONE],[PREZZO_ACQUISTO],[CARTA_VINI],[SCADENZA]\r"));
    // B1's description is quoted with its inner quotes doubled; the expiry keeps only its date
    // part.
    QVERIFY(lines.contains(QByteArray("B1,\"Barolo, \"\"Riserva\"\"\",12.5,1,2030-03-31\r")));
    // C1's empty price gives an empty field, and its flag gives 0.
    QVERIFY(lines.contains(QByteArray("C1,Chianti,,0,\r")));
    // The user is told where the file went.
    QCOMPARE(m_msg.warnings, QStringList{QStringLiteral("[MSG_ESPORTATO]\n") +
                                         QDir::toNativeSeparators(path + QStringLiteral(".csv"))});

    // Stopped, an export over that file writes nothing: the file stays as it was, no stray file beside.
    {
        struct StopAtOnce : ProgressSink
        {
            // The sink stops at its first call, recording the total it was given: the card table's
            // record count.
            bool step(qint64, qint64 total) override
            {
                told = total;
                return false;
            }
            qint64 told = -1;
        } stop;
        f.seek(0);
        const QByteArray before = f.readAll();
        AtomicFile again(path + QStringLiteral(".csv"));
        QVERIFY(again.begin().isEmpty());
        // The stopped write fails and leaves the file as it was; the Hidden filter also catches
        // any hidden temporary file left beside it.
        QVERIFY(!CsvExport::write(again, schede(), keep, keep, &stop));
        QCOMPARE(stop.told, qint64(schede().recordCount()));
    }
    QFile unchanged(path + QStringLiteral(".csv"));
    QVERIFY(unchanged.open(QIODevice::ReadOnly));
    QCOMPARE(unchanged.readAll().split('\n'), lines);
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("cards*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("cards.csv")});

    // A file that cannot be written is said, not ignored.
    grid->saveFileName = [this](QWidget*, const QString&, const QString&) {
        return m_dir->filePath(QStringLiteral("missing/x.csv"));
    };
    grid->exportCsv();
    QCOMPARE(m_msg.warnings.size(), 2);
    QVERIFY(m_msg.warnings[1].contains(QStringLiteral("[MSG_ESPORTA_ERRORE]")));
}

// Typing narrows the list at once; the count says how many of the cellar's cards are shown; a quick
// filter narrows it further and its cards are those the start page counts.
void TfrmSorvenaTest::searchAsYouTypeAndQuickFilters()
{
    m_data->setTranslator([](const QString& text) {
        // The translator supplies the count's wording; "%1 of %2" is shown cards of all the
        // cellar's cards.
        return text == QLatin1String("[CONTA_SCHEDE]") ? QStringLiteral("%1 of %2") : text;
    });
    openWindow();
    auto* text = child<QLineEdit>("ricerca");
    auto* count = child<QLabel>("lblConteggio");
    QCOMPARE(count->text(), QStringLiteral("5 of 5"));
    text->setFocus();
    // Typing searches at once. "enot" matches the suppliers of A1, B1 and D1; adding "eca s"
    // leaves B1 and D1.
    QTest::keyClicks(text, QStringLiteral("enot"));
    QCOMPARE(setCodes(), (QStringList{"A1", "B1", "D1"}));
    QTest::keyClicks(text, QStringLiteral("eca s"));
    QCOMPARE(setCodes(), (QStringList{"B1", "D1"}));
    QCOMPARE(count->text(), QStringLiteral("2 of 5"));

    auto* quick = child<QComboBox>("FiltroRapido");
    quick->setCurrentIndex(quick->findData(int(QuickFilter::Kind::OutOfStock)));
    // activated is emitted by hand because setCurrentIndex alone does not emit it. OutOfStock
    // combined with the search leaves nothing, since B1 and D1 have bottles.
    Q_EMIT quick->activated(quick->currentIndex());
    QCOMPARE(setCodes(), QStringList());
    QCOMPARE(count->text(), QStringLiteral("0 of 5"));
    QTest::keyClick(text, Qt::Key_Backspace);
    QTest::keyClick(text, Qt::Key_Backspace);
    // Two backspaces leave "enoteca": of its three cards only A1 has no bottles.
    QCOMPARE(setCodes(), QStringList{"A1"}); // "enoteca" and no bottles

    // Opened from the start page: the search gives way to the filter, which stays until cleared.
    m_form->close();
    // Set while closed, the quick filter applies at the next opening and clears the search text
    // there: the out-of-stock cards are A1, C1 and E1.
    m_form->showQuickFilter(QuickFilter::Kind::OutOfStock);
    openWindow();
    QCOMPARE(text->text(), QString());
    QCOMPARE(setCodes(), (QStringList{"A1", "C1", "E1"}));
    QCOMPARE(count->text(), QStringLiteral("3 of 5"));
    // SpeedButton3 clears the quick filter along with the search.
    click("SpeedButton3");
    QCOMPARE(m_form->quickFilter(), QuickFilter::Kind::None);
    QCOMPARE(schede().recordCount(), 5);
    // Named apart from the main window.
    QVERIFY(m_form->windowTitle() != QStringLiteral("[TITOLO]"));
}

void TfrmSorvenaTest::layoutKeptAcrossRestart()
{
    openWindow();
    auto* grid = child<CardGrid>("schedeGrid");
    QHeaderView* header = grid->horizontalHeader();
    // Section 5 is the producer column, moved to the front, along with a width, a hidden column
    // and the window size.
    header->moveSection(header->visualIndex(5), 0); // Produttore first
    grid->setColumnWidth(1, 222);
    grid->setColumnHidden(2, true);
    m_form->resize(700, 500);
    m_form->close();
    // Closing writes form.ini into the temporary working folder, under "SCHEDA".
    QVERIFY(QSettings(m_dir->filePath(QStringLiteral("form.ini")), QSettings::IniFormat)
                .childGroups()
                .contains(QStringLiteral("SCHEDA")));

    // A new window restores the layout when it is built, before it is shown.
    m_form = std::make_unique<TfrmSorvena>(*m_data);
    auto* again = child<CardGrid>("schedeGrid");
    QCOMPARE(again->shownFields().first(), QStringLiteral("Produttore"));
    QCOMPARE(again->columnWidth(1), 222);
    QVERIFY(again->isColumnHidden(2));
    QCOMPARE(again->shownFields().size(), 26);
    QCOMPARE(m_form->size(), QSize(700, 500));
}

void TfrmSorvenaTest::accessibility()
{
    openWindow();
    // Every box is named by its label.
    const QList<QLabel*> labels = m_form->findChildren<QLabel*>();
    // Every label in the window has a buddy, and each listed box is named by some label.
    for (QLabel* l : labels)
        QVERIFY2(l->buddy(), qPrintable(l->objectName()));
    for (const char* box :
         {"EditCODICE", "EDITGruppo", "EditUltimoCarico", "EditNOTE", "EditP3", "ricerca"}) {
        bool found = false;
        for (QLabel* l : labels)
            found = found || l->buddy() == child<QWidget>(box);
        QVERIFY2(found, box);
    }
    // Picture-only buttons carry their hint as tooltip and accessible name.
    for (const char* b : {"btnEsci", "btnNew", "btnModify", "btnDelete", "btnfind", "DBNavFirst", "DBNavLast",
                          "SpeedButton1", "SpeedButton2", "SpeedButton3", "BitBtn2", "BitBtn3"}) {
        QVERIFY2(!child<QToolButton>(b)->accessibleName().isEmpty(), b);
        QVERIFY2(child<QToolButton>(b)->toolTip().startsWith(child<QToolButton>(b)->accessibleName()), b);
    }
    QCOMPARE(child<QToolButton>("SpeedButton2")->accessibleName(), QStringLiteral("[HINT_CERCA]"));
    QCOMPARE(child<QToolButton>("BitBtn3")->accessibleName(), QStringLiteral("[DOC_FORNITORE]"));
    QCOMPARE(child<QToolButton>("BitBtn1")->toolTip(), QStringLiteral("[HINT_SCHEDA]"));
    // The hint of the control under the mouse goes to the status bar.
    QStatusTipEvent tip(QStringLiteral("[HINT_NUOVO]"));
    // A status tip sent to a button ends up in the window's status bar.
    QApplication::sendEvent(child<QToolButton>("btnNew"), &tip);
    QCOMPARE(child<QStatusBar>("StatusBar1")->currentMessage(), QStringLiteral("[HINT_NUOVO]"));
    // The card sheet button calls what the main window gave it.
    int sheets = 0;
    // BitBtn1 only runs the action set through the seam.
    m_form->setCardSheetAction([&sheets] { ++sheets; });
    click("BitBtn1");
    QCOMPARE(sheets, 1);
}

// The menu command shows the window modally with the main window's seams, and closing it leaves
// no search in force.
void TfrmSorvenaTest::fromTheMainMenu()
{
    // The script records what Mymsg shows and answers its questions; with no answers queued, the
    // question below gets No.
    Mymsg::Script script;
    Mymsg::setScript(&script);
    QFile language(m_dir->filePath(QStringLiteral("language.ini")));
    QVERIFY(language.open(QIODevice::WriteOnly));
    // The language file in the working folder translates the title and the delete question, so the
    // recorded question is "Sure?" padded with spaces.
    language.write("[TITOLO]=Cellar\r\n[CONFERMA_CANCELLA]=Sure?\r\n");
    language.close();
    TMainForm main;
    main.setDesktop(&m_desktop);
    QVERIFY(main.FormCreate(nullptr));
    TfrmSorvena cards(main.data(), &main);
    main.setWindows(nullptr, &cards, nullptr, nullptr, nullptr);
    bool shown = false;
    // ArchivioClick shows the window modally and returns only when it closes, so the checks and
    // clicks run from a timer inside that modal loop.
    QTimer::singleShot(0, &cards, [&] {
        shown = cards.isVisible() && main.data().filterMode() == QLatin1Char('S') &&
                main.data().Schede().isFiltered();
        cards.findChild<QToolButton*>(QStringLiteral("btnDelete"))
            ->click(); // asks, and the script answers No
        cards.findChild<QToolButton*>(QStringLiteral("btnEsci"))->click();
    });
    main.ArchivioClick();
    Mymsg::setScript(nullptr);
    // Cleared so main holds no pointer to cards when the locals are destroyed, cards first.
    main.setWindows(nullptr, nullptr, nullptr, nullptr, nullptr);
    QVERIFY(shown);
    QCOMPARE(main.data().filterMode(), QLatin1Char(' '));
    QVERIFY(!main.data().Schede().isFiltered());
    QCOMPARE(script.shown.size(), 1);
    QCOMPARE(int(script.shown[0].kind), int(Mymsg::Kind::Question));
    QCOMPARE(script.shown[0].text, QStringLiteral("   Sure?    "));
    // Answering No deleted nothing: all five cards remain.
    QCOMPARE(sqlCodes(QStringLiteral("rowid")).size(), 5);
}

// Ctrl+J (or the grid's menu) opens the journal on the movements of the card the window stands on.
void TfrmSorvenaTest::journalOfThisCard()
{
    // Three movements: two for B1, one for D1.
    for (const char* code : {"B1", "D1", "B1"})
        m_data->DB().exec(QStringLiteral("INSERT INTO Giornale (Causale, Data, Codice, Quantita) VALUES "
                                         "('C', '2026-01-02T00:00:00', ?, 3)"),
                          {QString::fromLatin1(code)});
    openWindow();
    auto* journal = m_form->findChild<CardJournal*>();
    QVERIFY(journal);
    QStringList shown;
    // The seam replaces showing the journal; it records the filter's code and how many rows the
    // journal holds.
    journal->show = [&shown](TJournalForm& form) {
        form.show();
        shown << form.filter().code + QLatin1Char('/') + QString::number(form.rowCount());
        form.close();
    };
    QVERIFY(schede().locate(QStringLiteral("Codice"), QStringLiteral("B1")));
    // Ctrl+J on the window and the grid's journalRequested both open the current card's journal:
    // "B1/2" then "D1/1".
    QTest::keyClick(m_form.get(), Qt::Key_J, Qt::ControlModifier);
    QVERIFY(schede().locate(QStringLiteral("Codice"), QStringLiteral("D1")));
    child<CardGrid>("schedeGrid")->journalRequested();
    QCOMPARE(shown, (QStringList{"B1/2", "D1/1"}));
    // A card being written has no journal to show yet.
    click("btnModify");
    // While the card is being edited, the call shows nothing, so the count stays at two.
    journal->openForCurrentCard();
    QCOMPARE(shown.size(), 2);
}

QTEST_MAIN(TfrmSorvenaTest)
#include "TfrmSorvenaTest.moc"
