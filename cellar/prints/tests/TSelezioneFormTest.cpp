/*
 * Tests TSelezioneForm against a CellarData connected to a fresh empty database. It covers the
 * form's translated captions and label buddies, the copying of value lists into its combo boxes,
 * the FilterInputs it feeds, the Choices round trip and the check of typed dates on confirm. It
 * also covers the two pages, the order list's position rule and the keyboard. init makes a new
 * form before each test and cleanup destroys it after. The translator wraps every bracketed key in
 * angle brackets, so each caption shows the key it came from. Modal runs are answered from
 * zero-delay timers that fire inside execSelection's event loop.
 */
#include "TSelezioneForm.h"

#include "CellarData.h"
#include "CellarSchema.h"
#include "DateBox.h"
#include "Messenger.h"
#include "ValueList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {
class RecordingMessenger : public Messenger
{
public:
    void warning(const QString& text) override { warnings << text; }
    bool question(const QString&) override { return false; }
    QStringList warnings;
};
} // namespace

class TSelezioneFormTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    RecordingMessenger m_msg;
    std::unique_ptr<CellarData> m_data;
    // Recreated by init and destroyed by cleanup around every test.
    std::unique_ptr<TSelezioneForm> m_form;

    // Answers the modal window with a key once it shows, and says what the window returned.
    bool execAnswering(int key)
    {
        // The timer fires once execSelection's loop runs; QTRY_VERIFY waits for the window to show
        // before the key goes to the focused widget, or to the form when nothing has focus.
        QTimer::singleShot(0, m_form.get(), [this, key] {
            QTRY_VERIFY(m_form->isVisible());
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_form.get(),
                            Qt::Key(key));
        });
        return m_form->execSelection();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Fixed locale, so the way the date boxes read and show dates does not depend on the
        // machine.
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        const QString path = m_dir.filePath(CellarSchema::fileName());
        CellarSchema::createDatabase(path);
        m_data = std::make_unique<CellarData>();
        // Every bracketed key shows as <KEY>; an accelerator the form adds lands inside the
        // brackets, as in "<&SOLO_CARTA>".
        m_data->setTranslator([](const QString& t) {
            return t.startsWith(QLatin1Char('[')) ? QStringLiteral("<%1>").arg(t.mid(1, t.size() - 2)) : t;
        });
        m_data->setMessenger(&m_msg);
        m_data->connectTo(path);
    }

    // The form registers its controls as the data's FilterInputs; filtersReadTheControls checks
    // that they are dropped when it is destroyed.
    void init() { m_form = std::make_unique<TSelezioneForm>(*m_data); }
    void cleanup() { m_form.reset(); }

    void captionsAndBuddiesAreTranslated()
    {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("<SELEZIONE>"));
        // The choices take the first letters still free as accelerators.
        QCOMPARE(m_form->incarta()->text(), QStringLiteral("<&SOLO_CARTA>"));
        QCOMPARE(m_form->noincarta()->text(), QStringLiteral("<&TUTTI>"));
        QCOMPARE(m_form->convuoti()->text(), QStringLiteral("<&CON_VUOTI>"));
        QCOMPARE(m_form->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->text(),
                 QStringLiteral("<CONFERMA>"));
        QCOMPARE(m_form->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->text(),
                 QStringLiteral("<ANNULLA>"));
        // Each label must show its translated key and have as buddy the control its accelerator
        // focuses.
        const struct
        {
            const char* label;
            QWidget* buddy;
            const char* text;
        } labels[] = {{"Label5", m_form->selOrder(), "<ORDINE>"},
                      {"Label1", m_form->selGruppo(), "<GRUPPO>"},
                      {"Label2", m_form->selproduttore(), "<PRODUTTORE>"},
                      {"Label3", m_form->selfornitore(), "<FORNITORE>"},
                      {"Label4", m_form->seltipologia(), "<TIPOLOGIA>"},
                      {"Label6", m_form->dadata(), "<DA_DATA>"},
                      {"Label7", m_form->adata(), "<A_DATA>"}};
        for (const auto& l : labels) {
            const QLabel* label = m_form->findChild<QLabel*>(QLatin1String(l.label));
            QVERIFY(label);
            QCOMPARE(label->text(), QLatin1String(l.text));
            QCOMPARE(label->buddy(), l.buddy);
        }
        // Each calendar button takes its label's translated text as accessible name.
        QCOMPARE(m_form->dadata()->calendarButton()->accessibleName(), QStringLiteral("<DA_DATA>"));
        QCOMPARE(m_form->adata()->calendarButton()->accessibleName(), QStringLiteral("<A_DATA>"));
    }

    void activationCopiesTheFourListsKeepingTheirTexts()
    {
        const struct
        {
            CellarData::ListId id;
            QComboBox* box;
            QStringList items;
        } lists[] = {{CellarData::Gruppo, m_form->selGruppo(), {"Bianchi", "Rossi"}},
                     {CellarData::Produttore, m_form->selproduttore(), {"Bucci", "Planeta", "Quintarelli"}},
                     {CellarData::Fornitore, m_form->selfornitore(), {"Enoteca Sud"}},
                     {CellarData::Tipologia, m_form->seltipologia(), {"Fermo", "Spumante"}}};
        for (const auto& l : lists) {
            m_data->valueList(l.id).replaceItems(l.items);
            // The partial text is typed before the lists are copied, so the test can see that the
            // copy keeps it.
            l.box->setEditText(QStringLiteral("Ros"));
        }
        // The lists are copied when the window is activated, not when the value lists change.
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        for (const auto& l : lists) {
            QStringList shown;
            for (int i = 0; i < l.box->count(); ++i)
                shown << l.box->itemText(i);
            QCOMPARE(shown, l.items);
            QCOMPARE(l.box->currentText(), QStringLiteral("Ros")); // a partial text filters; it stays
        }
        // A list that changed while the window was hidden is copied again on the next activation.
        m_form->hide();
        m_data->valueList(CellarData::Gruppo).add(QStringLiteral("Dolci"));
        m_form->show();
        // Dolci joins the two groups, so the box holds 3 entries and the typed text is untouched.
        QCOMPARE(m_form->selGruppo()->count(), 3);
        QCOMPARE(m_form->selGruppo()->currentText(), QStringLiteral("Ros"));
    }

    void filtersReadTheControls()
    {
        // The inputs read the controls as they are, without the window being confirmed.
        const FilterInputs& in = m_data->inputs();
        m_form->selGruppo()->setEditText(QStringLiteral("Rossi"));
        m_form->selproduttore()->setEditText(QStringLiteral("Bucci"));
        m_form->selfornitore()->setEditText(QStringLiteral("Enoteca"));
        m_form->seltipologia()->setEditText(QStringLiteral("Fermo"));
        QCOMPARE(in.selGruppo(), QStringLiteral("Rossi"));
        QCOMPARE(in.selproduttore(), QStringLiteral("Bucci"));
        QCOMPARE(in.selfornitore(), QStringLiteral("Enoteca"));
        QCOMPARE(in.seltipologia(), QStringLiteral("Fermo"));
        // The two option buttons exclude each other; "all" is the start.
        QVERIFY(m_form->noincarta()->isChecked());
        QVERIFY(!in.incarta());
        m_form->incarta()->click();
        QVERIFY(in.incarta());
        QVERIFY(!m_form->noincarta()->isChecked());
        m_form->noincarta()->click();
        QVERIFY(!in.incarta());
        // The journal's range: the nullable date boxes.
        m_form->setDates(QDate(2026, 3, 1), QDate(2026, 3, 31));
        QCOMPARE(in.dadata(), QDate(2026, 3, 1));
        QCOMPARE(in.adata(), QDate(2026, 3, 31));
        // Invalid dates empty both boxes, and the inputs then give invalid dates.
        m_form->setDates(QDate(), QDate());
        QVERIFY(m_form->dadata()->isEmpty() && m_form->adata()->isEmpty());
        QVERIFY(!in.dadata().isValid() && !in.adata().isValid());
        // Typed text becomes the date once the focus leaves the box with Tab.
        m_form->dadata()->lineEdit()->setText(QStringLiteral("2026-02-01"));
        QTest::keyClick(m_form->dadata()->lineEdit(), Qt::Key_Tab);
        QCOMPARE(in.dadata(), QDate(2026, 2, 1));
        // Once the window is gone the filters no longer reach into it.
        m_form.reset();
        // After the form is destroyed each input is an empty function.
        QVERIFY(!m_data->inputs().selGruppo && !m_data->inputs().incarta && !m_data->inputs().dadata);
    }

    void choicesGoToTheControlsAndBack()
    {
        const FilterInputs& in = m_data->inputs();
        PrintSelection::Choices wanted;
        wanted.gruppo = QStringLiteral("Rossi");
        wanted.produttore = QStringLiteral("Bucci");
        wanted.fornitore = QStringLiteral("Enoteca Sud");
        wanted.tipologia = QStringLiteral("Fermo");
        wanted.soloCarta = true;
        wanted.conVuoti = false;
        m_form->setOrderEntries({QStringLiteral("By name"), QStringLiteral("By producer")});
        m_form->selectOrder(1);
        // setChoices reaches the inputs at once, before the window is ever shown or confirmed.
        m_form->setChoices(wanted);
        QVERIFY(m_form->incarta()->isChecked() && !m_form->noincarta()->isChecked());
        QVERIFY(!m_form->convuoti()->isChecked());
        QVERIFY(in.incarta() && !in.convuoti());
        QCOMPARE(in.selfornitore(), QStringLiteral("Enoteca Sud"));
        const PrintSelection::Choices back = m_form->choices();
        QCOMPARE(back.gruppo, wanted.gruppo);
        QCOMPARE(back.produttore, wanted.produttore);
        QCOMPARE(back.fornitore, wanted.fornitore);
        QCOMPARE(back.tipologia, wanted.tipologia);
        QVERIFY(back.soloCarta && !back.conVuoti);
        // selectOrder(1) comes back as position 2: positions are one-based.
        QCOMPARE(back.order, 2);
        // The defaults empty every list and take every card again.
        m_form->setChoices(PrintSelection::Choices());
        QVERIFY(m_form->noincarta()->isChecked() && m_form->convuoti()->isChecked());
        QVERIFY(in.selGruppo().isEmpty() && in.seltipologia().isEmpty() && !in.incarta() && in.convuoti());
    }

    void unreadableDateIsNamedAndNothingElse_data()
    {
        QTest::addColumn<bool>("first");
        QTest::addColumn<QString>("typed");
        // label is the translated caption that should open the warning, followed by the text as
        // typed.
        QTest::addColumn<QString>("label");
        QTest::newRow("first day") << true << "31.03.2024x"
                                   << "<DA_DATA>";
        QTest::newRow("last day") << false << "2024-13-01"
                                  << "<A_DATA>";
    }
    void unreadableDateIsNamedAndNothingElse()
    {
        QFETCH(bool, first);
        QFETCH(QString, typed);
        QFETCH(QString, label);
        m_msg.warnings.clear();
        m_form->showPage(PrintSelection::Page::Journal);
        m_form->setDates(QDate(2024, 3, 1), QDate(2024, 3, 31));
        DateBox* box = first ? m_form->dadata() : m_form->adata();
        box->lineEdit()->setText(typed);
        bool stayedOpen = false, focused = false;
        // The first OK, with the unreadable text, must keep the window open and put the focus in
        // that box's line edit; after a valid date the second OK confirms.
        QTimer::singleShot(0, m_form.get(), [&] {
            QTRY_VERIFY(m_form->isVisible());
            QPushButton* ok = m_form->findChild<QPushButton*>(QStringLiteral("BitBtn1"));
            ok->click();
            stayedOpen = m_form->isVisible();
            focused = m_form->focusWidget() == box->lineEdit();
            box->setDate(QDate(2024, 3, 15));
            ok->click();
        });
        QVERIFY(m_form->execSelection());
        QVERIFY(stayedOpen);
        QVERIFY(focused);
        // Exactly one warning, naming the box and what was typed, such as "<DA_DATA>:
        // 31.03.2024x".
        QCOMPARE(m_msg.warnings.size(), 1);
        QVERIFY2(m_msg.warnings.first().contains(label + QStringLiteral(": ") + typed),
                 qPrintable(m_msg.warnings.first()));
        // A card print reads no dates: what the hidden journal page holds stops nothing.
        box->lineEdit()->setText(typed);
        m_form->showPage(PrintSelection::Page::Cards);
        // On the Cards page the same unreadable text neither blocks confirming nor adds a warning.
        QVERIFY(execAnswering(Qt::Key_Return));
        QCOMPARE(m_msg.warnings.size(), 1);
    }

    void pages()
    {
        m_form->showPage(PrintSelection::Page::Journal);
        QCOMPARE(m_form->page(), PrintSelection::Page::Journal);
        // showPage switches the current widget of Notebook1, and page() reports it back.
        QCOMPARE(m_form->Notebook1()->currentWidget()->objectName(), QStringLiteral("GIORNALE"));
        m_form->showPage(PrintSelection::Page::Cards);
        QCOMPARE(m_form->page(), PrintSelection::Page::Cards);
        QCOMPARE(m_form->Notebook1()->currentWidget()->objectName(), QStringLiteral("SORVENA"));
    }

    void orderList_data()
    {
        QTest::addColumn<int>("select");
        QTest::addColumn<QString>("typed"); // empty: nothing typed
        QTest::addColumn<int>("position");
        // The position is the one-based index of the selection: -1 and the out-of-range 7 give 0.
        // Typed text counts only when it equals an entry, so "By producer" gives 2 and "By" gives
        // 0, though two entries begin with it.
        QTest::newRow("first") << 0 << QString() << 1;
        QTest::newRow("third") << 2 << QString() << 3;
        QTest::newRow("none") << -1 << QString() << 0;
        QTest::newRow("out of range") << 7 << QString() << 0;
        QTest::newRow("typed entry") << 0 << QStringLiteral("By producer") << 2;
        QTest::newRow("typed nothing known") << 0 << QStringLiteral("By colour") << 0;
        QTest::newRow("typed part of an entry") << 0 << QStringLiteral("By") << 0;
    }
    void orderList()
    {
        QFETCH(int, select);
        QFETCH(QString, typed);
        QFETCH(int, position);
        m_form->setOrderEntries(
            {QStringLiteral("By name"), QStringLiteral("By producer"), QStringLiteral("By place")});
        QCOMPARE(m_form->selOrder()->count(), 3);
        m_form->selectOrder(select);
        // A null string means nothing is typed; the data column tells it apart from a typed text.
        if (!typed.isNull())
            m_form->selOrder()->setEditText(typed);
        QCOMPARE(m_form->orderPosition(), position);
        // New entries leave the shown text alone.
        const QString shown = m_form->selOrder()->currentText();
        // Replacing the entries keeps whatever text the box showed.
        m_form->setOrderEntries({QStringLiteral("A"), QStringLiteral("B")});
        QCOMPARE(m_form->selOrder()->currentText(), shown);
        m_form->setOrderEnabled(false);
        QVERIFY(!m_form->selOrder()->isEnabled());
        m_form->setOrderEnabled(true);
        QVERIFY(m_form->selOrder()->isEnabled());
    }

    void enterConfirmsEscapeCancels()
    {
        m_form->showPage(PrintSelection::Page::Journal);
        QVERIFY(execAnswering(Qt::Key_Return));
        QVERIFY(!execAnswering(Qt::Key_Escape));
        m_form->showPage(PrintSelection::Page::Cards);
        QVERIFY(execAnswering(Qt::Key_Enter));
        QVERIFY(!execAnswering(Qt::Key_Escape));
        // Enter in an editable list confirms the window too, rather than only taking the text.
        QTimer::singleShot(0, m_form.get(), [this] {
            m_form->selGruppo()->setFocus();
            m_form->selGruppo()->setEditText(QStringLiteral("Rossi"));
            QTest::keyClick(m_form->selGruppo(), Qt::Key_Return);
        });
        QVERIFY(m_form->execSelection());
        QCOMPARE(m_data->inputs().selGruppo(), QStringLiteral("Rossi"));
    }

    void tabOrderFollowsTheWindow()
    {
        m_form->showPage(PrintSelection::Page::Cards);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // Tabbing starts from noincarta, and six steps are taken.
        m_form->noincarta()->setFocus();
        QStringList visited;
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* w = QApplication::focusWidget();
            // Focus may land on an unnamed child, such as a combo box's line edit, so the nearest
            // named ancestor is recorded.
            while (w && w->objectName().isEmpty())
                w = w->parentWidget();
            visited << (w ? w->objectName() : QString());
        }
        // From noincarta, Tab goes to the order list, through the four lists and on to convuoti.
        QCOMPARE(visited, (QStringList{"selOrder", "selGruppo", "selproduttore", "selfornitore",
                                       "seltipologia", "convuoti"}));
    }
};

QTEST_MAIN(TSelezioneFormTest)
#include "TSelezioneFormTest.moc"
