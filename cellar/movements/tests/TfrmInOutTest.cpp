/*
 * Drives the TfrmInOut load and unload window end to end on a fresh database file holding four
 * cards. init builds that file in a temporary working directory, fixes the clock and scripts the
 * messenger, so journal dates and shown messages can be compared exactly. Each test then opens the
 * window, types into the search box or clicks the list and buttons, and checks the outcome in
 * three places: journal() and card(), which read Giornale and Schede straight from the database,
 * the CellarData data sets, and the widgets. cleanup tears the window down before the data it
 * refers to.
 */
#include "TfrmInOut.h"
#include "TCurrencyEdit.h"

#include "CellarData.h"
#include "CellarSchema.h"
#include "Database.h"
#include "DataSetError.h"
#include "ScriptedMessenger.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// A clock that returns whatever at holds, so every movement is dated on the fixed test day
// whatever the real time is.
class FixedClock : public Clock
{
public:
    QDateTime at;
    QDateTime now() const override { return at; }
};


// One row for Schede; a prezzoVen of 0 is inserted as NULL, giving a card with no sale price.
struct Card
{
    const char* codice;
    const char* descrizione;
    const char* anno;
    double quantita, prezzoAcq, prezzoVen, ricarico;
};

// In description order: Amarone, Barolo, Chianti, Soave.
const Card cards[] = {
    {"8000000000011", "Barolo Riserva", "2016", 6, 10, 0, 1.5},
    {"8000000000028", "Chianti Classico", "2019", 2, 2.37, 0, 1.3},
    {"8000000000035", "Soave", "2021", 12, 3.333, 7, 2},
    {"8000000000042", "Amarone", "2015", 3, 30, 60, 2},
};

// The day every movement in these tests is dated; init sets the clock to an afternoon hour of it,
// yet the journal rows expected below carry the day at midnight.
const QDate today(2026, 3, 14);

} // namespace

class TfrmInOutTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void search_data();
    void search();
    void lastCardLeftIsChosenWhenTheTextIsDeleted();
    void movement_data();
    void movement();
    void stateAfterAMovement();
    void quantityMustBePositive_data();
    void quantityMustBePositive();
    void anotherProgramChangedTheCard_data();
    void anotherProgramChangedTheCard();
    void clickOnAReadOnlyCellarTellsTheError();
    void emptyTableChoosesNothing();
    void everyOpeningStartsWithNoCard();
    void refusedCardLeavesBothTablesAndTheBoxes();
    void scannerEnterGoesToQuantity();
    void keysInTheListRefillTheBoxes();
    void clickChoosesAndFocusesQuantity();
    void keyboardAndScreenReaders();
    void reasonAndNoteGoBesideTheJournalRow_data();
    void reasonAndNoteGoBesideTheJournalRow();
    void undoTheLastMovement();

private:
    void openWindow();
    void type(const QString& text);
    // Finds a widget of the window by object name; a name that is not there gives a null pointer,
    // so a wrong name fails the test by a crash rather than a comparison.
    template <typename T> T* child(const char* name) { return m_window->findChild<T*>(QLatin1String(name)); }
    QString journal();
    QString card(const QString& codice);
    bool buttonsEnabled();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CellarData> m_data;
    std::unique_ptr<TfrmInOut> m_window;
    FixedClock m_clock;
    // The argument is the answer given to questions; undoTheLastMovement relies on it starting as
    // false and sets answer to true later.
    ScriptedMessenger m_msg{false};
    QString m_oldCwd;
};

void TfrmInOutTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_oldCwd = QDir::currentPath();
    // The window writes form.ini into the working directory, so the temporary directory is made
    // current before any window is opened.
    QDir::setCurrent(m_dir->path()); // form.ini lands here
    const QString path = m_dir->filePath(QStringLiteral("sorvena.mdb"));
    CellarSchema::createDatabase(path);
    m_data = std::make_unique<CellarData>();
    m_clock.at = QDateTime(today, QTime(15, 30));
    // The test object outlives each test function, so the messenger is replaced here to start
    // every test with an empty list of shown messages.
    m_msg = ScriptedMessenger(false);
    m_data->setClock(&m_clock);
    m_data->setMessenger(&m_msg);
    // The status line's texts as a language file gives them; every other key stays itself.
    m_data->setTranslator([](const QString& text) {
        if (text == QLatin1String("[ESITO_CARICO]"))
            return QStringLiteral("Loaded %1 × %2 — %3 in stock");
        if (text == QLatin1String("[ESITO_SCARICO]"))
            return QStringLiteral("Unloaded %1 × %2 — %3 left");
        return text;
    });
    m_data->connectTo(path);
    for (const Card& c : cards)
        m_data->DB().exec(
            QStringLiteral("INSERT INTO Schede (Codice, Descrizione, Anno, Quantita, Prezzo_Acq, "
                           "Prezzo_Ven, Ricarico, Gruppo) VALUES (?, ?, ?, ?, ?, ?, ?, 'Rossi')"),
            {QString::fromLatin1(c.codice), QString::fromLatin1(c.descrizione), QString::fromLatin1(c.anno),
             c.quantita, c.prezzoAcq, c.prezzoVen == 0 ? QVariant() : QVariant(c.prezzoVen), c.ricarico});
    // The rows are inserted straight into the database first, then the tables are opened, so the
    // data sets start with all four cards.
    m_data->openTables();
}

void TfrmInOutTest::openWindow()
{
    m_window = std::make_unique<TfrmInOut>(*m_data);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TfrmInOutTest::cleanup()
{
    // The window holds a reference to the data, so it goes first; the old working directory is
    // restored before the temporary one is removed.
    m_window.reset();
    m_data.reset();
    QDir::setCurrent(m_oldCwd);
    m_dir.reset();
}

void TfrmInOutTest::type(const QString& text)
{
    QTest::keyClicks(child<QLineEdit>("ckdescrizione"), text);
}

// The journal as one string: one line per row in ID order, its eight fields joined by bars, empty
// when nothing was written, which the tests use for a refused movement.
QString TfrmInOutTest::journal()
{
    QStringList rows;
    QSqlQuery q =
        m_data->DB().exec(QStringLiteral("SELECT Causale, Data, Codice, Descrizione, Anno, Quantita, "
                                         "Prezzo_acq, Prezzo_ven FROM Giornale ORDER BY ID"));
    while (q.next()) {
        QStringList v;
        for (int i = 0; i < 8; ++i)
            v << q.value(i).toString();
        rows << v.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char('\n'));
}

// A card's stock, last load date, purchase price, sale price and mark-up joined by bars; a NULL
// field shows as nothing between two bars, and a missing card gives an empty string.
QString TfrmInOutTest::card(const QString& codice)
{
    QSqlQuery q = m_data->DB().exec(
        QStringLiteral(
            "SELECT Quantita, Ultimo_carico, Prezzo_Acq, Prezzo_Ven, Ricarico FROM Schede WHERE Codice = ?"),
        {codice});
    if (!q.next())
        return {};
    return QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                       q.value(3).toString(), q.value(4).toString()}
        .join(QLatin1Char('|'));
}

// Load and unload are expected to turn on and off together; a mismatch is reported as a warning,
// and only both enabled counts as true.
bool TfrmInOutTest::buttonsEnabled()
{
    const bool load = child<QPushButton>("BitBtn1")->isEnabled();
    const bool unload = child<QPushButton>("BitBtn2")->isEnabled();
    if (load != unload)
        qWarning("the two buttons disagree");
    return load && unload;
}

void TfrmInOutTest::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("listed");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<double>("prAcq");
    QTest::addColumn<double>("prVen");
    // Search ignores case; choosing Barolo fills its purchase price, and its NULL sale price reads
    // as 0.
    QTest::newRow("one card, small letters") << "barolo" << 1 << true << 10.0 << 0.0;
    // A full bar code matches one card; Soave's 3.333 purchase price shows as 3.33 in the box.
    QTest::newRow("one card by its bar code") << "8000000000035" << 1 << true << 3.33 << 7.0;
    // Every description holds an o, so all four are listed and none is chosen: the buttons stay
    // off and the boxes read 0.
    QTest::newRow("several cards") << "o" << 4 << false << 0.0 << 0.0;
    QTest::newRow("one letter more than the only card") << "barolox" << 0 << false << 0.0 << 0.0;
}

void TfrmInOutTest::search()
{
    QFETCH(QString, text);
    QFETCH(int, listed);
    QFETCH(bool, chosen);
    QFETCH(double, prAcq);
    QFETCH(double, prVen);
    openWindow();
    type(text);
    QCOMPARE(child<QTableView>("DBGrid1")->model()->rowCount(), listed);
    QCOMPARE(m_window->isCardChosen(), chosen);
    QCOMPARE(buttonsEnabled(), chosen);
    QCOMPARE(child<TCurrencyEdit>("PrAcq")->value(), prAcq);
    QCOMPARE(child<TCurrencyEdit>("PrVen")->value(), prVen);
    // A chosen card proposes a quantity of 1; with no card the box reads 0.
    QCOMPARE(child<TCurrencyEdit>("Quant")->value(), chosen ? 1.0 : 0.0);
    // Choosing never takes the focus away from the search box.
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>("ckdescrizione"));
}

void TfrmInOutTest::lastCardLeftIsChosenWhenTheTextIsDeleted()
{
    // Only Amarone is left, so one card is listed whenever the text matches it.
    m_data->DB().exec(QStringLiteral("DELETE FROM Schede WHERE Codice <> '8000000000042'"));
    m_data->Schede().refresh();
    openWindow();
    type(QStringLiteral("amx"));
    QVERIFY(!m_window->isCardChosen());
    // Three backspaces remove amx letter by letter; once the text matches the one card left, that
    // card is chosen and its sale price of 60 fills the box.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(child<QLineEdit>("ckdescrizione"), Qt::Key_Backspace);
    QVERIFY(m_window->isCardChosen());
    QCOMPARE(child<TCurrencyEdit>("PrVen")->value(), 60.0);
}

void TfrmInOutTest::movement_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("unload");
    QTest::addColumn<double>("quant");
    QTest::addColumn<QString>("journalRow"); // empty: nothing may be written
    QTest::addColumn<QString>("cardAfter");
    QTest::addColumn<QString>("status"); // the line beside the undo button

    // Journal dates are the day at midnight, even though the clock reads an afternoon hour.
    const QString day = QStringLiteral("2026-03-14T00:00:00");
    // Barolo has no sale price, so 10 × 1.5 = 15 is both journalled and written to the card; stock
    // 6 + 3 = 9 and the last load date is set.
    QTest::newRow("load, empty sale price from the mark-up")
        << "barolo" << false << 3.0 << "C|" + day + "|8000000000011|Barolo Riserva|2016|3|10|15"
        << "9|" + day + "|10|15|1.5" << "Loaded 3 × Barolo Riserva 2016 — 9 in stock";
    // 2.37 × 1.3 = 3.081, stored as 3.08; stock 2 + 1 = 3.
    QTest::newRow("mark-up product kept in cents")
        << "chianti" << false << 1.0 << "C|" + day + "|8000000000028|Chianti Classico|2019|1|2.37|3.08"
        << "3|" + day + "|2.37|3.08|1.3" << "Loaded 1 × Chianti Classico 2019 — 3 in stock";
    // Unloading all 6 leaves 0; the journal quantity is −6, and the card's last load date is set
    // all the same.
    QTest::newRow("unload of exactly the stock, dated as a load")
        << "barolo" << true << 6.0 << "S|" + day + "|8000000000011|Barolo Riserva|2016|-6|10|15"
        << "0|" + day + "|10|15|1.5" << "Unloaded 6 × Barolo Riserva 2016 — 0 left";
    // 7 is one more than the 6 in stock: no journal row, an untouched card and one message naming
    // the stock there is.
    QTest::newRow("unload of one bottle more than the stock")
        << "barolo" << true << 7.0 << QString() << "6||10||1.5" << QString();
    // Soave's 3.333 purchase price goes back to the card as 3.33; stock 12 − 2 = 10.
    QTest::newRow("untouched price written back in cents")
        << "soave" << true << 2.0 << "S|" + day + "|8000000000035|Soave|2021|-2|3.33|7"
        << "10|" + day + "|3.33|7|2" << "Unloaded 2 × Soave 2021 — 10 left";
}

void TfrmInOutTest::movement()
{
    QFETCH(QString, search);
    QFETCH(bool, unload);
    QFETCH(double, quant);
    QFETCH(QString, journalRow);
    QFETCH(QString, cardAfter);
    QFETCH(QString, status);
    openWindow();
    type(search);
    QVERIFY(m_window->isCardChosen());
    // The code is read from the current record right after the search chose it, before the click
    // can move the data set.
    const QString codice = m_data->Schede().asString(QStringLiteral("Codice"));
    child<TCurrencyEdit>("Quant")->setValue(quant);
    QTest::mouseClick(child<QPushButton>(unload ? "BitBtn2" : "BitBtn1"), Qt::LeftButton);
    QCOMPARE(journal(), journalRow);
    QCOMPARE(card(codice), cardAfter);
    QCOMPARE(m_msg.shown, journalRow.isEmpty()
                              ? QStringList{QStringLiteral("   [ERR_INSUFFICIENTI]   \n[ERR_GIACENZA_ORA] 6")}
                              : QStringList());
    // The sets hold what the database holds.
    QCOMPARE(m_data->giornale().recordCount(), journalRow.isEmpty() ? 0 : 1);
    // After the click the data set must still find the card, and its stock must equal the one
    // stored in the database.
    QVERIFY(m_data->Schede().locate(QStringLiteral("Codice"), codice));
    QCOMPARE(m_data->Schede().asFloat(QStringLiteral("Quantita")),
             cardAfter.section(QLatin1Char('|'), 0, 0).toDouble());
    QCOMPARE(m_window->statusText(), status);
}

void TfrmInOutTest::stateAfterAMovement()
{
    openWindow();
    type(QStringLiteral("amarone"));
    QTest::mouseClick(child<QPushButton>("BitBtn1"), Qt::LeftButton);
    QVERIFY(child<QLineEdit>("ckdescrizione")->text().isEmpty());
    // After a movement the window resets: empty search, the whole list of four, no card chosen,
    // buttons off, empty boxes and focus back on the search.
    QCOMPARE(child<QTableView>("DBGrid1")->model()->rowCount(), 4);
    QVERIFY(!m_window->isCardChosen());
    QVERIFY(!buttonsEnabled());
    for (const char* box : {"PrAcq", "PrVen", "Quant"})
        QVERIFY2(child<TCurrencyEdit>(box)->text().isEmpty(), box);
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>("ckdescrizione"));
    // Amarone's stock goes from 3 to 4 and its last load date is set.
    QCOMPARE(card(QStringLiteral("8000000000042")), QStringLiteral("4|2026-03-14T00:00:00|30|60|2"));
    // The stock is in sight beside the description, without scrolling.
    auto* grid = child<QTableView>("DBGrid1");
    // Column 1 holds the stock, and its right edge must lie inside the viewport so it shows
    // without scrolling.
    QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("[QUANTITA]"));
    QVERIFY(grid->columnViewportPosition(1) + grid->columnWidth(1) <= grid->viewport()->width());
}

void TfrmInOutTest::quantityMustBePositive_data()
{
    QTest::addColumn<bool>("unload");
    QTest::addColumn<double>("quant");
    QTest::newRow("load of nothing") << false << 0.0;
    QTest::newRow("negative load") << false << -3.0;
    QTest::newRow("unload of nothing") << true << 0.0;
    QTest::newRow("negative unload") << true << -2.0;
    // 0.004 is kept as 0 cents, so it is refused like a zero.
    QTest::newRow("less than a cent") << false << 0.004;
}

void TfrmInOutTest::quantityMustBePositive()
{
    QFETCH(bool, unload);
    QFETCH(double, quant);
    openWindow();
    type(QStringLiteral("barolo"));
    child<TCurrencyEdit>("Quant")->setValue(quant);
    QTest::mouseClick(child<QPushButton>(unload ? "BitBtn2" : "BitBtn1"), Qt::LeftButton);
    QCOMPARE(m_msg.shown, QStringList{QStringLiteral("   [ERR_QUANTITA]   ")});
    QCOMPARE(journal(), QString());
    // A refused quantity writes nothing: Barolo keeps stock 6, no last load date and no sale
    // price.
    QCOMPARE(card(QStringLiteral("8000000000011")), QStringLiteral("6||10||1.5"));
    // Only the quantity needs mending: the card stays chosen, the focus goes to the quantity.
    QVERIFY(m_window->isCardChosen());
    QCOMPARE(QApplication::focusWidget(), child<TCurrencyEdit>("Quant"));
}

void TfrmInOutTest::anotherProgramChangedTheCard_data()
{
    QTest::addColumn<QString>("meanwhile"); // what another program does after the card was chosen
    QTest::addColumn<bool>("unload");
    QTest::addColumn<double>("quant");
    QTest::addColumn<QString>("message"); // empty: the movement is made
    QTest::addColumn<QString>("stockAfter");

    const QString set = QStringLiteral("UPDATE Schede SET Quantita = %1 WHERE Codice = '8000000000011'");
    QTest::newRow("unloaded meanwhile: refused, told the stock as it is now")
        << set.arg(1) << true << 2.0 << "   [ERR_INSUFFICIENTI]   \n[ERR_GIACENZA_ORA] 1"
        << "1";
    QTest::newRow("loaded meanwhile: more than the list showed can go")
        << set.arg(10) << true << 8.0 << QString() << "2";
    QTest::newRow("another program's unload is not undone by an unload")
        << set.arg(5) << true << 1.0 << QString() << "4";
    QTest::newRow("another program's load is not undone by a load")
        << set.arg(9) << false << 1.0 << QString() << "10";
    // A card deleted meanwhile gives its own message and no journal row.
    QTest::newRow("deleted meanwhile") << "DELETE FROM Schede WHERE Codice = '8000000000011'" << true << 1.0
                                       << "   [ERR_SCHEDA_SPARITA]   " << QString();
}

void TfrmInOutTest::anotherProgramChangedTheCard()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, unload);
    QFETCH(double, quant);
    QFETCH(QString, message);
    QFETCH(QString, stockAfter);
    openWindow();
    type(QStringLiteral("barolo"));
    // The list read stock 6 when the card was chosen; the change below happens after that.
    QCOMPARE(m_data->Schede().asFloat(QStringLiteral("Quantita")), 6.0);
    {
        // A second connection to the same file plays the other program; the block closes it before
        // the click.
        Database other;
        other.setFileName(m_data->DB().fileName());
        other.open();
        other.exec(meanwhile);
    }
    child<TCurrencyEdit>("Quant")->setValue(quant);
    QTest::mouseClick(child<QPushButton>(unload ? "BitBtn2" : "BitBtn1"), Qt::LeftButton);
    QCOMPARE(m_msg.shown, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(card(QStringLiteral("8000000000011")).section(QLatin1Char('|'), 0, 0), stockAfter);
    QCOMPARE(journal().isEmpty(), !message.isEmpty());
    // The list shows the card as it is stored now.
    QCOMPARE(m_data->Schede().locate(QStringLiteral("Codice"), QStringLiteral("8000000000011")),
             !stockAfter.isEmpty());
    if (!stockAfter.isEmpty())
        QCOMPARE(m_data->Schede().asFloat(QStringLiteral("Quantita")), stockAfter.toDouble());
}

// A click whose movement the database refuses tells why and leaves the program running.
void TfrmInOutTest::clickOnAReadOnlyCellarTellsTheError()
{
    // The connection now refuses every write, so the movement fails inside the database and the
    // error text it raises must reach the user.
    m_data->DB().exec(QStringLiteral("PRAGMA query_only = ON"));
    openWindow();
    type(QStringLiteral("amarone"));
    QTest::mouseClick(child<QPushButton>("BitBtn1"), Qt::LeftButton);
    QCOMPARE(m_msg.shown.size(), 1);
    QVERIFY2(m_msg.shown.first().contains(QLatin1String("readonly")), qPrintable(m_msg.shown.first()));
    QVERIFY(m_window->isVisible());
    QVERIFY(m_window->isCardChosen());
    QCOMPARE(journal(), QString());
    // Amarone keeps stock 3, no last load date and its prices, and the journal stays empty.
    QCOMPARE(card(QStringLiteral("8000000000042")), QStringLiteral("3||30|60|2"));
}

void TfrmInOutTest::emptyTableChoosesNothing()
{
    m_data->DB().exec(QStringLiteral("DELETE FROM Schede"));
    m_data->Schede().refresh();
    openWindow();
    QVERIFY(!buttonsEnabled());
    type(QStringLiteral("a"));
    QTest::keyClick(child<QLineEdit>("ckdescrizione"), Qt::Key_Backspace);
    QVERIFY(!buttonsEnabled());
    // A click on an empty list and a direct call of the load handler, which skips the disabled
    // button, must still choose nothing and write nothing.
    QTest::mouseClick(child<QTableView>("DBGrid1")->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QVERIFY(!m_window->isCardChosen());
    m_window->BitBtn1Click();
    QCOMPARE(journal(), QString());
}

void TfrmInOutTest::everyOpeningStartsWithNoCard()
{
    openWindow();
    type(QStringLiteral("soave"));
    QVERIFY(m_window->isCardChosen());
    // While a search is typed the data set is filtered in mode M; reject must clear both the
    // filter and the mode.
    QCOMPARE(m_data->filterMode(), QLatin1Char('M'));
    QVERIFY(m_data->Schede().isFiltered());
    m_window->reject();
    QCOMPARE(m_data->filterMode(), QLatin1Char(' '));
    QVERIFY(!m_data->Schede().isFiltered());
    // Closing the window saves its position into form.ini in the temporary working directory.
    QVERIFY(
        QSettings(QStringLiteral("form.ini"), QSettings::IniFormat).contains(QStringLiteral("INOUT/Left")));

    m_window->show();
    QVERIFY(child<QLineEdit>("ckdescrizione")->text().isEmpty());
    QVERIFY(!m_window->isCardChosen());
    QVERIFY(!buttonsEnabled());
    QCOMPARE(child<QTableView>("DBGrid1")->model()->rowCount(), 4);
    // Reopened, the window starts with an empty search, all four cards, no card chosen and the
    // data set on its first record.
    QCOMPARE(m_data->Schede().recNo(), 0);
}

void TfrmInOutTest::refusedCardLeavesBothTablesAndTheBoxes()
{
    // The trigger aborts every update of a card with its own message, so the unload fails after
    // the window has worked out its values.
    m_data->DB().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Schede BEGIN "
                                     "SELECT RAISE(ABORT, 'card refused'); END"));
    openWindow();
    type(QStringLiteral("chianti"));
    child<TCurrencyEdit>("Quant")->setValue(2);
    m_window->BitBtn2Click();
    QCOMPARE(m_msg.shown.size(), 1);
    QVERIFY2(m_msg.shown.first().contains(QLatin1String("card refused")), qPrintable(m_msg.shown.first()));
    QCOMPARE(journal(), QString());
    QCOMPARE(card(QStringLiteral("8000000000028")), QStringLiteral("2||2.37||1.3"));
    QCOMPARE(m_data->giornale().recordCount(), 0);
    QCOMPARE(m_data->Schede().asString(QStringLiteral("Codice")), QStringLiteral("8000000000028"));
    QCOMPARE(m_data->Schede().asFloat(QStringLiteral("Quantita")), 2.0);
    // The failed movement leaves no journal row, either in the database or in the data set, and
    // the data set back in Browse on the same card with stock 2.
    QCOMPARE(m_data->Schede().state(), DataSet::State::Browse);
    // The window keeps what the user gave it, with the sale price the rule worked out.
    QVERIFY(m_window->isCardChosen());
    QVERIFY(buttonsEnabled());
    QCOMPARE(child<QLineEdit>("ckdescrizione")->text(), QStringLiteral("chianti"));
    QCOMPARE(child<TCurrencyEdit>("Quant")->value(), 2.0);
    // 2.37 × 1.3 = 3.081, kept as 3.08 in the sale price box.
    QCOMPARE(child<TCurrencyEdit>("PrVen")->value(), 3.08);

    // Once the database takes it, the same boxes make the movement on the same card.
    m_data->DB().exec(QStringLiteral("DROP TRIGGER refuse"));
    m_window->BitBtn2Click();
    // The retry unloads 2 from 2, leaving 0, and writes the 3.08 sale price to the card.
    QCOMPARE(card(QStringLiteral("8000000000028")), QStringLiteral("0|2026-03-14T00:00:00|2.37|3.08|1.3"));
}

void TfrmInOutTest::scannerEnterGoesToQuantity()
{
    openWindow();
    auto* search = child<QLineEdit>("ckdescrizione");
    // Enter with several cards listed stays where it is and does nothing.
    type(QStringLiteral("80000000000"));
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), search);
    search->clear();
    // A scanner types the whole code, then Enter.
    type(QStringLiteral("8000000000042"));
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), child<TCurrencyEdit>("Quant"));
    // The quantity typed over the proposed one; Enter there makes no movement.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("4"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    QCOMPARE(journal(), QString());
    // Tab reaches the load button, Space presses it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), child<QPushButton>("BitBtn1"));
    // Return on the focused button makes no movement; only Space presses it, loading 4 so Amarone
    // goes from 3 to 7.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(journal(), QString());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(card(QStringLiteral("8000000000042")), QStringLiteral("7|2026-03-14T00:00:00|30|60|2"));
}

void TfrmInOutTest::keysInTheListRefillTheBoxes()
{
    openWindow();
    auto* grid = child<QTableView>("DBGrid1");
    // Amarone is the first row, Barolo the second.
    m_window->DBGrid1CellClick(0);
    QCOMPARE(child<TCurrencyEdit>("PrVen")->value(), 60.0);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(m_data->Schede().asString(QStringLiteral("Codice")), QStringLiteral("8000000000011"));
    QCOMPARE(child<TCurrencyEdit>("PrAcq")->value(), 10.0);
    // Barolo has no sale price, so the box reads 0 until the load works out 15.
    QCOMPARE(child<TCurrencyEdit>("PrVen")->value(), 0.0);
    QCOMPARE(child<TCurrencyEdit>("Quant")->value(), 1.0);
    m_window->BitBtn1Click();
    QCOMPARE(card(QStringLiteral("8000000000011")), QStringLiteral("7|2026-03-14T00:00:00|10|15|1.5"));
    // Only Barolo is loaded, 6 + 1 = 7 with sale price 15; Amarone, chosen first, stays untouched.
    QCOMPARE(card(QStringLiteral("8000000000042")), QStringLiteral("3||30|60|2"));
}

void TfrmInOutTest::clickChoosesAndFocusesQuantity()
{
    openWindow();
    auto* grid = child<QTableView>("DBGrid1");
    // Row 2 in description order is Chianti Classico.
    const QRect third = grid->visualRect(grid->model()->index(2, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, third.center());
    QVERIFY(m_window->isCardChosen());
    QCOMPARE(m_data->Schede().asString(QStringLiteral("Codice")), QStringLiteral("8000000000028"));
    QCOMPARE(child<TCurrencyEdit>("PrAcq")->value(), 2.37);
    QCOMPARE(QApplication::focusWidget(), child<TCurrencyEdit>("Quant"));
}

void TfrmInOutTest::keyboardAndScreenReaders()
{
    openWindow();
    for (const char* name : {"Label1", "Label2", "Label3"}) {
        auto* label = child<QLabel>(name);
        // Each label must have a buddy, a mnemonic marked by &, and a buddy whose accessible name
        // is the label text without the &.
        QVERIFY2(label->buddy(), name);
        QVERIFY2(label->text().contains(QLatin1Char('&')), name);
        QCOMPARE(label->buddy()->accessibleName(), QString(label->text()).remove(QLatin1Char('&')));
    }
    for (const char* name : {"ckdescrizione", "DBGrid1", "BitBtn1", "BitBtn2"})
        QVERIFY2(!child<QWidget>(name)->accessibleName().isEmpty(), name);
    // Every mark is a different letter.
    QSet<QChar> letters;
    for (QWidget* w : {child<QWidget>("Label1"), child<QWidget>("Label2"), child<QWidget>("Label3"),
                       child<QWidget>("BitBtn1"), child<QWidget>("BitBtn2")}) {
        const QString text = qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text()
                                                      : qobject_cast<QPushButton*>(w)->text();
        // The letter after each & is taken in lower case, so the five marks must use five
        // different letters.
        letters.insert(text.at(text.indexOf(QLatin1Char('&')) + 1).toLower());
    }
    QCOMPARE(letters.size(), 5);
    // Tab runs through the window in order.
    QStringList order;
    QWidget* w = child<QWidget>("ckdescrizione");
    // Seven tab steps from the search box, skipping widgets that take no tab focus or are hidden,
    // must visit these widgets in this order.
    for (int i = 0; i < 7; ++i) {
        order << w->objectName();
        w = w->nextInFocusChain();
        while (w->focusPolicy() == Qt::NoFocus || !(w->focusPolicy() & Qt::TabFocus) || !w->isVisible())
            w = w->nextInFocusChain();
    }
    QCOMPARE(order,
             (QStringList{"ckdescrizione", "DBGrid1", "PrAcq", "PrVen", "Quant", "BitBtn1", "BitBtn2"}));
}

void TfrmInOutTest::reasonAndNoteGoBesideTheJournalRow_data()
{
    QTest::addColumn<bool>("load");
    QTest::addColumn<QString>("reason");
    // The row name tells the movement kind while load is false, so the unload keeps regalo; after
    // a load the reason must read empty, COALESCE turning a NULL into an empty string.
    QTest::newRow("an unload keeps its reason") << false << "regalo";
    QTest::newRow("a load has no reason to leave") << true << "";
}

void TfrmInOutTest::reasonAndNoteGoBesideTheJournalRow()
{
    QFETCH(bool, load);
    QFETCH(QString, reason);
    openWindow();
    auto* motivo = child<QComboBox>("Motivo");
    QCOMPARE(motivo->itemData(0).toString(), QString()); // no reason comes first
    motivo->setCurrentIndex(motivo->findData(QStringLiteral("regalo")));
    QTest::keyClicks(child<QLineEdit>("Nota"), QStringLiteral("Invoice 55"));
    type(QStringLiteral("barolo"));
    QVERIFY(buttonsEnabled());
    QTest::mouseClick(child<QPushButton>(load ? "BitBtn1" : "BitBtn2"), Qt::LeftButton);
    // The join proves the note row points both at a journal row and at the Barolo card.
    QSqlQuery q = m_data->DB().exec(QStringLiteral(
        "SELECT COALESCE(n.Motivo, ''), n.Nota, s.Codice FROM Giornale_note n JOIN Giornale g ON g.ID = "
        "n.ID_Giornale JOIN Schede s ON s.ID = n.ID_Scheda"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), reason);
    QCOMPARE(q.value(1).toString(), QStringLiteral("Invoice 55"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("8000000000011"));
    // Both stay for the next movement of the run.
    QCOMPARE(child<QLineEdit>("Nota")->text(), QStringLiteral("Invoice 55"));
    QCOMPARE(motivo->currentData().toString(), QStringLiteral("regalo"));
}

void TfrmInOutTest::undoTheLastMovement()
{
    openWindow();
    auto* undo = child<QPushButton>("BtnAnnulla");
    QVERIFY(!undo->isEnabled());
    type(QStringLiteral("chianti"));
    // Unloading the proposed 1 bottle of Chianti leaves 1 of 2.
    QTest::mouseClick(child<QPushButton>("BitBtn2"), Qt::LeftButton);
    QCOMPARE(card(QStringLiteral("8000000000028")).section(QLatin1Char('|'), 0, 0), QStringLiteral("1"));
    QVERIFY(undo->isEnabled());
    // Answered No: nothing happens.
    undo->click();
    QCOMPARE(card(QStringLiteral("8000000000028")).section(QLatin1Char('|'), 0, 0), QStringLiteral("1"));
    m_msg.answer = true;
    undo->click();
    QCOMPARE(card(QStringLiteral("8000000000028")).section(QLatin1Char('|'), 0, 0), QStringLiteral("2"));
    QVERIFY(!undo->isEnabled());
    QCOMPARE(m_window->statusText(), QStringLiteral("[ESITO_STORNATO]"));
    // Undo adds an opposite journal row rather than deleting one: two rows whose quantities sum to
    // 0.
    QSqlQuery q = m_data->DB().exec(QStringLiteral("SELECT SUM(Quantita), COUNT(*) FROM Giornale"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDouble(), 0.0);
    QCOMPARE(q.value(1).toInt(), 2);
    // A new opening offers no undo of what was done before.
    type(QStringLiteral("chianti"));
    QTest::mouseClick(child<QPushButton>("BitBtn1"), Qt::LeftButton);
    QVERIFY(undo->isEnabled());
    // Closing and showing again starts a new opening, with undo disabled and an empty status line.
    m_window->close();
    m_window->show();
    QVERIFY(!undo->isEnabled());
    QCOMPARE(m_window->statusText(), QString());
}

QTEST_MAIN(TfrmInOutTest)
#include "TfrmInOutTest.moc"
