/*
 * Drives the purchase orders form against a new cellar database for each test: init builds the
 * file in a temporary folder, gives CellarData a scripted messenger and the English texts, seeds
 * four cards and shows the form, and cleanup tears everything down in reverse order. The tests
 * find widgets by object name and replace the form's askQuantity, showReport and saveFileName
 * hooks with lambdas. They check results on screen and with direct SQL through value(). The
 * messenger's answer decides confirmations, and its shown list collects the texts it was given.
 */
#include "TOrdersForm.h"

#include "CellarData.h"
#include "CellarSchema.h"
#include "Database.h"
#include "EnglishTexts.h"
#include "ReportExport.h"
#include "ScriptedMessenger.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>
#include <memory>

class TOrdersFormTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void proposeChangeSaveAndReceive();
    void printAndExportSayWhatTheyDid();
    void keyboardAndScreenReaders();

private:
    // Searches all the form's descendants for a widget with this object name; it gives nullptr
    // when nothing matches both the name and the type.
    template <typename T> T* child(const char* name) { return m_window->findChild<T*>(QLatin1String(name)); }
    // Returns the first column of the first row as a number, or -1 when the query gives no row.
    double value(const QString& sql);
    // The form's outcome label, where each action reports what it did.
    QString esito() { return child<QLabel>("Esito")->text(); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CellarData> m_data;
    std::unique_ptr<TOrdersForm> m_window;
    // Its address is handed to CellarData in init, and it is reset there so that an answer or
    // message from one test does not reach the next.
    ScriptedMessenger m_msg;
};

void TOrdersFormTest::init()
{
    // A new folder for each test, so every test starts from the same four cards.
    m_dir = std::make_unique<QTemporaryDir>();
    const QString path = m_dir->filePath(QStringLiteral("sorvena.mdb"));
    CellarSchema::createDatabase(path);
    m_data = std::make_unique<CellarData>();
    m_msg = ScriptedMessenger();
    m_data->setMessenger(&m_msg);
    // The delivered English texts, so that the messages carry their values.
    m_data->setTranslator(englishTexts());
    m_data->connectTo(path);
    // Two suppliers' wines below their level and one at it.
    m_data->DB().exec(QStringLiteral(
        "INSERT INTO Schede (ID, Codice, Fornitore, Descrizione, Anno, Quantita, Scorta, Prezzo_Acq, Prezzo_Ven) "
        "VALUES (1, '111', 'Enoteca Po', 'Barolo', '2016', 1, 6, 20, 40), "
        "(2, '222', 'Vini Sud', 'Chianti', '2020', 0, 12, 7.5, 15), "
        "(3, '333', 'Enoteca Po', 'Soave', '2022', 2, 6, 9, 18), "
        "(4, '444', 'Vini Sud', 'Prosecco', '', 12, 12, 6, 12)"));
    m_data->openTables();
    m_window = std::make_unique<TOrdersForm>(*m_data);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TOrdersFormTest::cleanup()
{
    // The form was built on *m_data, and the data is connected to a file inside m_dir, so they are
    // released in this order.
    m_window.reset();
    m_data.reset();
    m_dir.reset();
}

double TOrdersFormTest::value(const QString& sql)
{
    QSqlQuery q = m_data->DB().exec(sql);
    return q.next() ? q.value(0).toDouble() : -1;
}

// The user types over a proposed quantity, saves, receives part of one line and then the rest of the
// order; every receipt is a load in the journal, and what is on order is not proposed again.
void TOrdersFormTest::proposeChangeSaveAndReceive()
{
    auto* proposed = qobject_cast<QStandardItemModel*>(child<QTableView>("Proposte")->model());
    // The shortfall is Scorta minus Quantita: Barolo 6-1=5, Soave 6-2=4, Chianti 12-0=12. Prosecco
    // stands at 12 of 12 and is left out, and Enoteca Po's two rows come before Vini Sud's.
    QCOMPARE(proposed->rowCount(), 3);
    QCOMPARE(proposed->item(0, 2)->text(), QStringLiteral("Barolo"));
    QCOMPARE(proposed->item(0, 4)->data(Qt::EditRole).toDouble(), 5.0);
    // Two suppliers, and 5+4+12 = 21 bottles.
    QCOMPARE(child<QLabel>("TotaleProposte")->text(), QStringLiteral("Orders proposed: 2, bottles: 21"));
    proposed->item(1, 4)->setData(10.0, Qt::EditRole); // Soave: more than it lacks
    proposed->item(2, 4)->setData(0.0, Qt::EditRole);  // Chianti: not now
    child<QPushButton>("BtnSalva")->click();
    // Only Enoteca Po still has bottles to order, so there is one order: Barolo 5 plus Soave 10
    // makes 15.
    QCOMPARE(esito(), QStringLiteral("Orders saved: 1"));
    QCOMPARE(value(QStringLiteral("SELECT SUM(Quantita) FROM Ordini_righe")), 15.0);
    // Only Chianti, left out, is proposed again.
    QCOMPARE(proposed->rowCount(), 1);
    QCOMPARE(proposed->item(0, 2)->text(), QStringLiteral("Chianti"));

    auto* open = qobject_cast<QStandardItemModel*>(child<QTreeView>("Aperti")->model());
    QCOMPARE(open->rowCount(), 1);
    // One open order holding the Barolo and Soave lines.
    QCOMPARE(open->item(0)->rowCount(), 2);
    const qint64 order = qint64(value(QStringLiteral("SELECT MIN(ID) FROM Ordini")));
    const qint64 barolo = qint64(value(QStringLiteral("SELECT ID FROM Ordini_righe WHERE Scheda = 1")));

    double asked = -1;
    QString question;
    // The lambda takes the place of the quantity dialog: it records the prompt and the quantity
    // still to come, and answers 2 bottles.
    m_window->askQuantity = [&](QWidget*, const QString&, const QString& label, double still) {
        asked = still;
        question = label;
        return std::optional<double>(2);
    };
    QVERIFY(m_window->select(order, barolo));
    child<QPushButton>("BtnRicevi")->click();
    QCOMPARE(asked, 5.0);
    QCOMPARE(question, QStringLiteral("Bottles of Barolo 2016 received (still to come: 5):"));
    QCOMPARE(esito(), QStringLiteral("Received 2 × Barolo 2016: loaded in the journal."));
    // Card 1 goes from 1 to 3 bottles, and the line's still-to-come column drops from 5 to 3.
    QCOMPARE(value(QStringLiteral("SELECT Quantita FROM Schede WHERE ID = 1")), 3.0);
    QCOMPARE(open->item(0)->child(0, 5)->text(), QStringLiteral("3"));

    // Refused: the whole order is not received when the user says No.
    m_msg.answer = false;
    child<QPushButton>("BtnRiceviTutto")->click();
    // Only the partial receipt's journal row exists, so the refusal wrote nothing.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM Giornale")), 1.0);
    m_msg.answer = true;
    child<QPushButton>("BtnRiceviTutto")->click();
    QCOMPARE(m_msg.shown.last(),
             QStringLiteral("Receive everything still to come of order %1 and load the bottles in the journal?")
                 .arg(order));
    // The rest is 3 Barolo plus 10 Soave, 13 bottles: Barolo ends at 3+3=6 and Soave at 2+10=12.
    QCOMPARE(esito(), QStringLiteral("Order %1: 13 bottles received and loaded in the journal.").arg(order));
    QCOMPARE(value(QStringLiteral("SELECT Quantita FROM Schede WHERE ID = 1")), 6.0);
    QCOMPARE(value(QStringLiteral("SELECT Quantita FROM Schede WHERE ID = 3")), 12.0);
    // Each received bottle has a matching 'C' load in the journal, 15 on both sides.
    QCOMPARE(value(QStringLiteral("SELECT SUM(Ricevuta) FROM Ordini_righe")),
             value(QStringLiteral("SELECT SUM(Quantita) FROM Giornale WHERE Causale = 'C'")));
    QCOMPARE(open->rowCount(), 0);
    QVERIFY(!child<QPushButton>("BtnRicevi")->isEnabled());
}

void TOrdersFormTest::printAndExportSayWhatTheyDid()
{
    // Saves the proposals as they stand, giving one order for each supplier.
    child<QPushButton>("BtnSalva")->click();
    QString printed;
    // The report is turned into text instead of being previewed, so that its content can be
    // checked.
    m_window->showReport = [&](const PreparedReport& report) { printed = ReportExport::toText(report); };
    // The lowest order ID is expected to be the Enoteca Po order, which holds Barolo and Soave.
    QVERIFY(m_window->select(qint64(value(QStringLiteral("SELECT MIN(ID) FROM Ordini")))));
    child<QPushButton>("BtnStampa")->click();
    QVERIFY2(printed.contains(QLatin1String("Enoteca Po")) && printed.contains(QLatin1String("Soave")),
             qPrintable(printed));

    const QString target = m_dir->filePath(QStringLiteral("order.csv"));
    m_window->saveFileName = [&](QWidget*, const QString&, const QString&, const QString&) { return target; };
    child<QPushButton>("BtnEsporta")->click();
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The Barolo line: vintage 2016, 5 bottles, purchase price 20 written with two decimals.
    QVERIFY(file.readAll().contains("Barolo,2016,5,20.00"));
    QCOMPARE(esito(), QStringLiteral("Order written to %1").arg(QDir::toNativeSeparators(target)));

    // A folder that is not there: the message names the file, and nothing is said to be written.
    const QString nowhere = m_dir->filePath(QStringLiteral("missing/order.csv"));
    m_window->saveFileName = [&](QWidget*, const QString&, const QString&, const QString&) { return nowhere; };
    // Cleared so that the size check counts only this export's messages.
    m_msg.shown.clear();
    child<QPushButton>("BtnEsporta")->click();
    QCOMPARE(m_msg.shown.size(), 1);
    QVERIFY2(m_msg.shown.first().startsWith(QDir::toNativeSeparators(nowhere)), qPrintable(m_msg.shown.first()));
    QVERIFY(!QFile::exists(nowhere));
    // The outcome label still names the earlier export, so the failed one left it unchanged.
    QVERIFY(esito().contains(QDir::toNativeSeparators(target)));
}

void TOrdersFormTest::keyboardAndScreenReaders()
{
    // Each button needs an ampersand mnemonic whose key is unique among the buttons regardless of
    // case, plus an accessible name.
    QSet<QChar> keys;
    for (QPushButton* button : m_window->findChildren<QPushButton*>()) {
        const QString text = button->text();
        const int amp = text.indexOf(QLatin1Char('&'));
        QVERIFY2(amp >= 0, qPrintable(text));
        QVERIFY2(!keys.contains(text.at(amp + 1).toLower()), qPrintable(text));
        keys << text.at(amp + 1).toLower();
        QVERIFY(!button->accessibleName().isEmpty());
    }
    // Each list label needs a mnemonic and a buddy with an accessible name, so that its key leads
    // to that widget.
    for (QLabel* label : {child<QLabel>("LabelProposte"), child<QLabel>("LabelAperti")}) {
        QVERIFY(label->text().contains(QLatin1Char('&')));
        QVERIFY(label->buddy());
        QVERIFY(!label->buddy()->accessibleName().isEmpty());
    }
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Purchase orders"));
}

// QTEST_MAIN creates the application and runs each private slot, with init before it and cleanup
// after it.
QTEST_MAIN(TOrdersFormTest)
#include "TOrdersFormTest.moc"
