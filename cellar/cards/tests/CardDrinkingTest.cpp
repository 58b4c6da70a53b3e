#include "CardGrid.h"
#include "CardWindowFixture.h"
#include "DateBox.h"
#include "DrinkingColours.h"
#include "DrinkingWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

// The card window and each wine's drinking window: the "drink from" day kept beside the card, the
// grid's colours, and the drink-first order of the list.
class CardDrinkingTest : public QObject, protected CardWindowFixture
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void drinkFromKeptBesideTheCard();
    void rowsColouredByDrinkingWindow();
    void drinkFirstOrder();

private:
    // Opens the list's context menu and hands its drink-first item to use.
    void withDrinkFirstItem(const std::function<void(QAction*)>& use);
};

void CardDrinkingTest::drinkFromKeptBesideTheCard()
{
    const QDate today = m_data->clock().now().date();
    const QStringList before = m_data->DB().connection().tables();
    openWindow();
    auto* box = child<DateBox>("EditBereDal");
    auto* state = child<QLabel>("lblStatoBere");
    QVERIFY(schede().locate(QStringLiteral("Codice"), QStringLiteral("B1")));
    // Looking at cards stores nothing.
    QVERIFY(schede().locate(QStringLiteral("Codice"), QStringLiteral("D1")));
    QCOMPARE(m_data->DB().connection().tables(), before);
    QVERIFY(schede().locate(QStringLiteral("Codice"), QStringLiteral("B1")));
    const qint64 b1 = schede().current().rowId();
    box->lineEdit()->setFocus();
    box->lineEdit()->setText(DateBox::format(today.addDays(30), box->locale()));
    QTest::keyClick(box->lineEdit(), Qt::Key_Tab);
    QCOMPARE(DrinkingWindow::fromDay(m_data->DB(), b1), today.addDays(30));
    QCOMPARE(state->text(), QStringLiteral("[BERE_GIOVANE]")); // in words, not by colour
    QVERIFY(schede().locate(QStringLiteral("Codice"), QStringLiteral("D1")));
    QVERIFY(box->isEmpty());
    QVERIFY(state->text().isEmpty());
    QVERIFY(schede().locate(QStringLiteral("Codice"), QStringLiteral("B1")));
    QCOMPARE(box->date(), today.addDays(30));
    // The card itself was not touched.
    QCOMPARE(schede().state(), DataSet::State::Browse);
    box->lineEdit()->setFocus();
    box->lineEdit()->clear();
    QTest::keyClick(box->lineEdit(), Qt::Key_Tab);
    QVERIFY(!DrinkingWindow::fromDay(m_data->DB(), b1).isValid());
}

// The grid's colouring follows both days of each wine's window, and only when the user turns it on.
void CardDrinkingTest::rowsColouredByDrinkingWindow()
{
    const QDate today = m_data->clock().now().date();
    Database& db = m_data->DB();
    const auto day = [](const QDate& d) { return d.toString(Qt::ISODate) + QStringLiteral("T00:00:00"); };
    db.exec(QStringLiteral("UPDATE Schede SET Scadenza = ? WHERE Codice IN ('B1', 'A1')"),
            {day(today.addDays(40))});
    db.exec(QStringLiteral("UPDATE Schede SET Scadenza = ? WHERE Codice = 'C1'"), {day(today.addDays(-1))});
    db.exec(QStringLiteral("UPDATE Schede SET Scadenza = ? WHERE Codice = 'D1'"), {day(today)});
    schede().refresh();
    QVERIFY(schede().locate(QStringLiteral("Codice"), QStringLiteral("A1")));
    DrinkingWindow::storeFromDay(db, schede().current().rowId(), today.addDays(1)); // not yet
    openWindow();
    auto* colours = qobject_cast<DrinkingColours*>(child<CardGrid>("schedeGrid")->itemDelegate());
    QVERIFY(colours);
    const auto stateOf = [&](const char* code) {
        if (!schede().locate(QStringLiteral("Codice"), QString::fromLatin1(code)))
            return -1;
        return int(colours->stateOfRow(schede().recNo()));
    };
    QCOMPARE(stateOf("B1"), int(DrinkingWindow::State::Unknown)); // off until asked
    QVERIFY(child<QWidget>("drinkingLegend")->findChildren<QLabel*>().first()->parentWidget()->isHidden());
    child<QCheckBox>("chkColoriBere")->click();
    QVERIFY(!child<QWidget>("drinkingLegend")->findChildren<QLabel*>().first()->parentWidget()->isHidden());
    QCOMPARE(stateOf("B1"), int(DrinkingWindow::State::Ready));
    QCOMPARE(stateOf("A1"), int(DrinkingWindow::State::TooYoung));
    QCOMPARE(stateOf("C1"), int(DrinkingWindow::State::Past));
    QCOMPARE(stateOf("D1"), int(DrinkingWindow::State::Ready)); // its last day still counts
    QCOMPARE(stateOf("E1"), int(DrinkingWindow::State::Unknown));
}

void CardDrinkingTest::withDrinkFirstItem(const std::function<void(QAction*)>& use)
{
    auto* grid = child<CardGrid>("schedeGrid");
    bool seen = false;
    QTimer::singleShot(0, grid, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QAction* item = menu ? menu->findChild<QAction*>(QStringLiteral("actBerePrima")) : nullptr;
        if (item) {
            seen = true;
            use(item);
        }
        if (menu)
            menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), grid->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(grid, &event);
    QVERIFY2(seen, "the list's menu offers drink first");
}

// Drink first puts the ready wines with bottles ahead, as the ready-to-drink print ranks them: the most
// of their window passed first, then the most bottles, then by description; every other card follows
// by description. The order holds while bottles and days change, and a column's sort ends it.
void CardDrinkingTest::drinkFirstOrder()
{
    const QDate today = m_data->clock().now().date();
    Database& db = m_data->DB();
    const auto setCard = [&](const char* code, double bottles, int fromDays, int untilDays) {
        db.exec(QStringLiteral("UPDATE Schede SET Quantita = ?, Scadenza = ? WHERE Codice = ?"),
                {bottles, today.addDays(untilDays).toString(Qt::ISODate) + QStringLiteral("T00:00:00"),
                 QString::fromLatin1(code)});
        QSqlQuery q =
            db.exec(QStringLiteral("SELECT ID FROM Schede WHERE Codice = ?"), {QString::fromLatin1(code)});
        QVERIFY(q.next());
        DrinkingWindow::storeFromDay(db, q.value(0).toLongLong(), today.addDays(fromDays));
    };
    setCard("B1", 6, -100, 100); // half its window gone, 6 bottles
    setCard("E1", 6, -100, 100); // the same: the description decides
    setCard("D1", 2, -90, 10);   // nine tenths gone: first
    setCard("A1", 3, 5, 1);      // too young
    setCard("C1", 4, -10, -1);   // past
    schede().refresh();
    openWindow();
    click("btnfind");
    auto* grid = child<CardGrid>("schedeGrid");
    QVERIFY(schede().locate(QStringLiteral("Codice"), QStringLiteral("C1")));

    withDrinkFirstItem([](QAction* item) {
        QVERIFY(item->isCheckable());
        QVERIFY(!item->isChecked());
        item->trigger();
    });
    QCOMPARE(setCodes(), (QStringList{"D1", "B1", "E1", "A1", "C1"}));
    QCOMPARE(grid->horizontalHeader()->sortIndicatorSection(), -1); // no column holds this order
    QCOMPARE(schede().asString(QStringLiteral("Codice")), QStringLiteral("C1"));
    QCOMPARE(grid->currentIndex().row(), schede().recNo());
    // The same ranking as the print's.
    QVector<DrinkingWindow::Candidate> candidates;
    const QHash<qint64, QDate> from = DrinkingWindow::loadFromDays(db);
    QSqlQuery q = db.exec(QStringLiteral("SELECT ID, Scadenza, Quantita FROM Schede"));
    while (q.next())
        candidates << DrinkingWindow::Candidate{
            q.value(0).toLongLong(), from.value(q.value(0).toLongLong()),
            QDate::fromString(q.value(1).toString().left(10), Qt::ISODate), q.value(2).toDouble()};
    QStringList printed;
    for (const DrinkingWindow::Candidate& c : DrinkingWindow::drinkFirst(candidates, today)) {
        QVERIFY(schede().locate(QStringLiteral("ID"), c.cardId));
        printed << schede().asString(QStringLiteral("Codice"));
    }
    QCOMPARE(printed, setCodes().mid(0, 3));

    // The last bottles of D1 go: it leaves the ranked wines.
    QVERIFY(schede().locate(QStringLiteral("Codice"), QStringLiteral("D1")));
    schede().edit();
    schede().setValue(QStringLiteral("Quantita"), 0);
    schede().post();
    QCOMPARE(setCodes(), (QStringList{"B1", "E1", "A1", "C1", "D1"}));
    // A1's "drink from" day moves back through the card's box: ready, with most of its window gone.
    QVERIFY(schede().locate(QStringLiteral("Codice"), QStringLiteral("A1")));
    QTest::keyClick(grid, Qt::Key_Return); // the card's page
    m_form->activateWindow();              // the menu had it
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    auto* box = child<DateBox>("EditBereDal");
    box->lineEdit()->setFocus();
    box->lineEdit()->setText(DateBox::format(today.addDays(-10), box->locale()));
    QTest::keyClick(box->lineEdit(), Qt::Key_Tab);
    QCOMPARE(setCodes(), (QStringList{"A1", "B1", "E1", "C1", "D1"}));
    QCOMPARE(schede().asString(QStringLiteral("Codice")), QStringLiteral("A1"));

    // The menu shows the order in use, and switching it off sorts by description again.
    withDrinkFirstItem([](QAction* item) {
        QVERIFY(item->isChecked());
        item->trigger();
    });
    QVERIFY(!schede().isRanked());
    QCOMPARE(schede().sortTerms(), QStringList{CellarData::defaultCardOrder()});
    QCOMPARE(setCodes(), sqlCodes(QStringLiteral("Descrizione COLLATE NOCASE, rowid")));
    // A column's title sorts by that column, and drink first ends there too.
    withDrinkFirstItem([](QAction* item) { item->trigger(); });
    QVERIFY(schede().isRanked());
    m_form->schedeGridTitleBtnClick(QStringLiteral("Codice"));
    QVERIFY(!schede().isRanked());
    QCOMPARE(setCodes(), (QStringList{"A1", "B1", "C1", "D1", "E1"}));
    QCOMPARE(grid->horizontalHeader()->sortIndicatorSection(),
             grid->fields().indexOf(QStringLiteral("Codice")));
}

QTEST_MAIN(CardDrinkingTest)
#include "CardDrinkingTest.moc"
