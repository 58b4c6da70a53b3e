/*
 * Drives the stock-count window end to end over a fresh cellar file made for each test. init seeds
 * three cards (Barolo in B2, Soave in A1, Chianti in C3) and builds the window on them. Each test
 * clicks buttons, types into the scan box and the grid, then reads the stored stock back by SQL. A
 * scripted messenger receives the window's messages: it keeps each shown text in shown and gives
 * the preset answer to questions, so warnings can be counted and confirmations answered without a
 * dialog.
 */
#include "TCountForm.h"

#include "CellarData.h"
#include "CellarSchema.h"
#include "EnglishTexts.h"
#include "ScriptedMessenger.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

class TCountFormTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void scanTypeContinueAndPost();
    void countFileWithProblemsIsNotUsed();
    void abandon();
    void keyboardAndScreenReaders();

private:
    // Finds a widget by object name anywhere under the window, so the names used are the form's
    // own.
    template <typename T> T* child(const char* name) { return m_window->findChild<T*>(QLatin1String(name)); }
    void open();
    void scanCode(const QString& code);
    double stock(int card);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CellarData> m_data;
    std::unique_ptr<TCountForm> m_window;
    ScriptedMessenger m_msg;
};

void TCountFormTest::init()
{
    // A new temporary directory per test, so each test starts from its own database file, removed
    // with the directory.
    m_dir = std::make_unique<QTemporaryDir>();
    const QString path = m_dir->filePath(QStringLiteral("sorvena.mdb"));
    CellarSchema::createDatabase(path);
    m_data = std::make_unique<CellarData>();
    // One test object runs every test, so the messenger is reset here to drop the previous test's
    // messages and answer.
    m_msg = ScriptedMessenger();
    m_data->setMessenger(&m_msg);
    // The delivered English texts, so that the messages carry their values.
    m_data->setTranslator(englishTexts());
    m_data->connectTo(path);
    m_data->DB().exec(
        QStringLiteral("INSERT INTO Schede (ID, Codice, Descrizione, Collocazione, Quantita, Prezzo_Acq) "
                       "VALUES (1, '111', 'Barolo', 'B2', 4, 20), (2, '222', 'Soave', 'A1', 2, 8), "
                       "(3, '333', 'Chianti', 'C3', 6, 10)"));
    m_data->openTables();
    // The window is built on *m_data and keeps using it, which is why cleanup destroys the window
    // first.
    m_window = std::make_unique<TCountForm>(*m_data);
}

void TCountFormTest::cleanup()
{
    // The window uses the data and the data uses the file in m_dir, so each goes before what it
    // uses.
    m_window.reset();
    m_data.reset();
    m_dir.reset();
}

void TCountFormTest::open()
{
    m_window->show();
    // Waits until the window is exposed, so later clicks and keys reach a visible widget.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TCountFormTest::scanCode(const QString& code)
{
    auto* box = child<QLineEdit>("Lettura");
    QTest::keyClicks(box, code);
    // Return ends each reading; one call here is one scanned code.
    QTest::keyClick(box, Qt::Key_Return);
}

double TCountFormTest::stock(int card)
{
    QSqlQuery q = m_data->DB().exec(QStringLiteral("SELECT Quantita FROM Schede WHERE ID = ?"), {card});
    // -1 when the card has no row, a value none of the seeded stocks takes.
    return q.next() ? q.value(0).toDouble() : -1;
}

void TCountFormTest::scanTypeContinueAndPost()
{
    open();
    // The scan box stays disabled until a count is started.
    QVERIFY(!child<QLineEdit>("Lettura")->isEnabled());
    // Only cards in these positions are counted: Soave in A1 and Barolo in B2, while Chianti in C3
    // is left out.
    child<QLineEdit>("Posizioni")->setText(QStringLiteral("A1, B2"));
    child<QPushButton>("BtnInizia")->click();
    QVERIFY(m_window->take());
    auto* model = qobject_cast<QStandardItemModel*>(child<QTableView>("Griglia")->model());
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->item(0, 2)->text(), QStringLiteral("Soave")); // position order
    // Three Barolo scanned, one by its bottle tag; a card outside the count is told.
    scanCode(QStringLiteral("111"));
    scanCode(QStringLiteral("111"));
    scanCode(QStringLiteral("SRV:1"));
    scanCode(QStringLiteral("333"));
    QCOMPARE(m_msg.shown.size(), 1);
    // Barolo is row 1 because A1 sorts first; column 5 holds its counted bottles, two by code and
    // one by tag.
    QCOMPARE(model->item(1, 5)->text(), QStringLiteral("3"));
    // Closed and opened again: the count goes on where it was.
    m_window->close();
    // A new window on the same data finds the unfinished count, so the counted figures are kept
    // outside the window.
    m_window.reset(new TCountForm(*m_data));
    open();
    model = qobject_cast<QStandardItemModel*>(child<QTableView>("Griglia")->model());
    QCOMPARE(model->item(1, 5)->text(), QStringLiteral("3"));
    // The Soave typed in the grid.
    model->item(0, 5)->setText(QStringLiteral("2"));
    // Column 6 is counted minus stock: Soave 2 - 2 = 0, Barolo 3 - 4 = -1. Column 7 is that
    // difference at purchase price, -1 * 20 = -20, in the locale's form with two decimals.
    QCOMPARE(model->item(0, 6)->text(), QStringLiteral("0"));
    QCOMPARE(model->item(1, 6)->text(), QStringLiteral("-1"));
    QCOMPARE(model->item(1, 7)->text(), QLocale().toString(-20.0, 'f', 2));
    // Posting sets each counted card's stock to its count; Chianti, outside the count, keeps its
    // 6.
    child<QPushButton>("BtnRegistra")->click();
    QCOMPARE(stock(1), 3.0);
    QCOMPARE(stock(2), 2.0);
    QCOMPARE(stock(3), 6.0);
    // Once the count is posted, take() gives 0 and the post button is disabled.
    QCOMPARE(m_window->take(), 0);
    QVERIFY(!child<QPushButton>("BtnRegistra")->isEnabled());
}

void TCountFormTest::countFileWithProblemsIsNotUsed()
{
    open();
    child<QPushButton>("BtnInizia")->click();
    const QString path = m_dir->filePath(QStringLiteral("count.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("111,1\n999,2\n222,5\n");
    file.close();
    // The file dialog is replaced by a function returning the written path, so importFile runs
    // without a dialog.
    m_window->openFileName = [&path](QWidget*, const QString&, const QString&) { return path; };
    m_window->importFile();
    // The unknown code 999 gives exactly one message that names it; on failure, all shown texts
    // are printed joined by '|'.
    QVERIFY2(m_msg.shown.size() == 1 && m_msg.shown.first().contains(QLatin1String("Unknown code")) &&
                 m_msg.shown.first().contains(QLatin1String("999")),
             qPrintable(m_msg.shown.join(QLatin1Char('|'))));
    auto* model = qobject_cast<QStandardItemModel*>(child<QTableView>("Griglia")->model());
    // None of the file is taken, not even the lines for the known codes 111 and 222, because one
    // line is unknown.
    for (int r = 0; r < model->rowCount(); ++r)
        QCOMPARE(model->item(r, 5)->text(), QString());
    // Truncate, so the shorter file replaces the whole of the old text.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("111,1\n222,5\n");
    file.close();
    m_window->importFile();
    // In this grid Soave is row 0 and Barolo row 1, in position order.
    QCOMPARE(model->item(1, 5)->text(), QStringLiteral("1")); // Barolo, in B2
    QCOMPARE(model->item(0, 5)->text(), QStringLiteral("5"));
}

void TCountFormTest::abandon()
{
    open();
    child<QPushButton>("BtnInizia")->click();
    scanCode(QStringLiteral("111"));
    // The messenger's answer to the confirmation: false keeps the count, true abandons it.
    m_msg.answer = false;
    child<QPushButton>("BtnAbbandona")->click();
    QVERIFY(m_window->take());
    m_msg.answer = true;
    child<QPushButton>("BtnAbbandona")->click();
    // Abandoning ends the count without touching stock: Barolo stays at 4 despite its scanned
    // bottle, and the start controls are enabled again.
    QCOMPARE(m_window->take(), 0);
    QCOMPARE(stock(1), 4.0);
    QVERIFY(child<QGroupBox>("GroupInizio")->isEnabled());
}

void TCountFormTest::keyboardAndScreenReaders()
{
    open();
    // Each label must hand focus to a buddy, carry an '&' mark for its key, and its buddy must
    // have a name for screen readers.
    for (const char* name : {"LabelPosizioni", "LabelTipologie", "LabelGruppi", "LabelLettura"}) {
        auto* label = child<QLabel>(name);
        QVERIFY2(label->buddy(), name);
        QVERIFY2(label->text().contains(QLatin1Char('&')), name);
        QVERIFY2(!label->buddy()->accessibleName().isEmpty(), name);
    }
    // These widgets have no label of their own, so each needs its own accessible name.
    for (const char* name :
         {"Griglia", "BtnInizia", "BtnImporta", "BtnRegistra", "BtnAbbandona", "BtnChiudi"})
        QVERIFY2(!child<QWidget>(name)->accessibleName().isEmpty(), name);
}

// QTEST_MAIN creates a full application, which the window needs.
QTEST_MAIN(TCountFormTest)
#include "TCountFormTest.moc"
