/*
 * Tests the journal window over a new database that holds two cards, A1 and B2, with ten bottles
 * each. Movements go through StockMovement on the card located in Schede. The cases check that
 * showCard narrows the grid to one card and chooses the newest row, and that the reverse button
 * undoes the chosen movement and then disables itself for both rows. They also check the cause and
 * code filters, that a refused reversal is explained through the scripted messenger, and that
 * labels and controls carry accelerators and accessible names.
 */
#include "TJournalForm.h"

#include "CellarData.h"
#include "CellarSchema.h"
#include "ScriptedMessenger.h"
#include "StockMovement.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

class TJournalFormTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void opensOnOneCardAndReversesFromTheGrid();
    void refusedReversalIsTold();
    void keyboardAndScreenReaders();

private:
    // Locates the card first, because StockMovement acts on Schede's current row. Returns the new
    // journal row's id, or 0 when the card is missing or the movement is not Done, so QVERIFY on
    // the result fails.
    qint64 move(const QString& code, StockMovement::Kind kind, double quantity);
    double stock(const QString& code);
    // Finds a widget of the window by object name; the result is null when no such widget exists.
    template <typename T> T* child(const char* name) { return m_window->findChild<T*>(QLatin1String(name)); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CellarData> m_data;
    std::unique_ptr<TJournalForm> m_window;
    ScriptedMessenger m_msg;
};

void TJournalFormTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    const QString path = m_dir->filePath(QStringLiteral("sorvena.mdb"));
    CellarSchema::createDatabase(path);
    m_data = std::make_unique<CellarData>();
    // The messenger is reset before it is handed to CellarData, so no messages or answers from an
    // earlier test carry over.
    m_msg = ScriptedMessenger();
    m_data->setMessenger(&m_msg);
    m_data->connectTo(path);
    for (const char* code : {"A1", "B2"})
        m_data->DB().exec(
            QStringLiteral("INSERT INTO Schede (Codice, Descrizione, Quantita) VALUES (?, ?, 10)"),
            {QString::fromLatin1(code), QStringLiteral("Wine ") + QLatin1String(code)});
    // The tables are opened after the inserts, so the data sets read both cards.
    m_data->openTables();
    m_window = std::make_unique<TJournalForm>(*m_data);
}

void TJournalFormTest::cleanup()
{
    // The window is built on the data, so it is destroyed first; the directory goes last, after
    // the database is closed.
    m_window.reset();
    m_data.reset();
    m_dir.reset();
}

qint64 TJournalFormTest::move(const QString& code, StockMovement::Kind kind, double quantity)
{
    if (!m_data->Schede().locate(QStringLiteral("Codice"), code))
        return 0;
    StockMovement movement(*m_data);
    StockMovement::Boxes boxes{5, 9, quantity};
    return movement.make(kind, boxes) == StockMovement::Outcome::Done ? movement.lastJournalId() : 0;
}

// Reads the quantity straight from the database, not through the data sets; returns -1 when there
// is no such card.
double TJournalFormTest::stock(const QString& code)
{
    QSqlQuery q = m_data->DB().exec(QStringLiteral("SELECT Quantita FROM Schede WHERE Codice = ?"), {code});
    return q.next() ? q.value(0).toDouble() : -1;
}

void TJournalFormTest::opensOnOneCardAndReversesFromTheGrid()
{
    // A1 is unloaded 2 and then 3, leaving 5; B2 is unloaded 4, leaving 6. Reversing A1's last
    // unload puts back 3, so A1 ends at 8 and B2 stays at 6.
    QVERIFY(move(QStringLiteral("A1"), StockMovement::Kind::Unload, 2));
    QVERIFY(move(QStringLiteral("B2"), StockMovement::Kind::Unload, 4));
    const qint64 last = move(QStringLiteral("A1"), StockMovement::Kind::Unload, 3);
    m_window->showCard(QStringLiteral("A1"), 0);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(m_window->rowCount(), 2);
    // The newest comes first and is chosen: two clicks undo it.
    QCOMPARE(m_window->chosenId(), last);
    auto* reverse = child<QPushButton>("BtnStorna");
    QVERIFY(reverse->isEnabled());
    QTest::mouseClick(reverse, Qt::LeftButton);
    QCOMPARE(stock(QStringLiteral("A1")), 8.0);
    QCOMPARE(stock(QStringLiteral("B2")), 6.0);
    // The reversal adds a third row for A1.
    QCOMPARE(m_window->rowCount(), 3);
    // The reversal and the reversed row cannot be reversed again.
    QVERIFY(!reverse->isEnabled());
    auto* grid = child<QTableView>("Griglia");
    // With the reversal newest at row 0, row 1 is the movement it reversed.
    grid->selectRow(1);
    QCOMPARE(m_window->chosenId(), last);
    QVERIFY(!reverse->isEnabled());
    // The filter by cause: loads of A1 are none, reversals of unloads stay unloads.
    auto* cause = child<QComboBox>("Causale");
    cause->setCurrentIndex(cause->findData(QStringLiteral("C")));
    QCOMPARE(m_window->rowCount(), 0);
    cause->setCurrentIndex(0);
    child<QLineEdit>("Codice")->clear();
    // With the code box cleared and every cause shown, all four rows appear: three unloads and one
    // reversal.
    QCOMPARE(m_window->rowCount(), 4);
}

void TJournalFormTest::refusedReversalIsTold()
{
    // Loading 5 brings A1 to 15 and unloading 14 leaves 1. Reversing the load would take 5 from a
    // single bottle, so it is refused and the stock stays 1.
    const qint64 load = move(QStringLiteral("A1"), StockMovement::Kind::Load, 5);
    QVERIFY(move(QStringLiteral("A1"), StockMovement::Kind::Unload, 14));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    child<QTableView>("Griglia")->selectRow(1);
    QCOMPARE(m_window->chosenId(), load);
    m_window->reverseChosen();
    QCOMPARE(stock(QStringLiteral("A1")), 1.0);
    QCOMPARE(m_msg.shown.size(), 2); // the question, then why not
    QVERIFY(m_msg.shown.last().contains(QLatin1String("[ERR_STORNO_CARICO]")));
    // Answered No: nothing is asked of the cellar.
    m_msg.answer = false;
    child<QTableView>("Griglia")->selectRow(0);
    m_window->reverseChosen();
    QCOMPARE(stock(QStringLiteral("A1")), 1.0);
}

void TJournalFormTest::keyboardAndScreenReaders()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Each label needs a buddy and an ampersand accelerator, and its buddy needs an accessible
    // name; the label's name is given as the failure message.
    for (const char* name : {"LabelCodice", "LabelDa", "LabelA", "LabelCausale", "LabelMotivo"}) {
        auto* label = child<QLabel>(name);
        QVERIFY2(label->buddy(), name);
        QVERIFY2(label->text().contains(QLatin1Char('&')), name);
        QVERIFY2(!label->buddy()->accessibleName().isEmpty(), name);
    }
    for (const char* name : {"Griglia", "BtnStorna", "BtnChiudi"})
        QVERIFY2(!child<QWidget>(name)->accessibleName().isEmpty(), name);
}

QTEST_MAIN(TJournalFormTest)
#include "TJournalFormTest.moc"
