/*
 * Tests the maintenance dialog against a new database of five journal movements on four days and
 * one card with a mark-up of 1.8. The scripted messenger logs each message with a W:, Q: or N:
 * prefix (warning, question, question with No as the default) and answers from a queue.
 * Information boxes are collected in m_informed. open and close repeat the menu command: put the
 * configuration row into editing, show the window, and close through reject. The cases cover which
 * rows a clean-up deletes, refusals, unreadable input, storing the mark-up and the reasons, and
 * accessibility.
 */
#include "TManutenzioneForm.h"
#include "SideTables.h"

#include "CellarData.h"
#include "CellarSchema.h"
#include "DataSetError.h"
#include "DateBox.h"
#include "Messenger.h"
#include "MovementReasons.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QPlainTextEdit>
#include <QtTest>
#include <memory>

namespace {
class ScriptedMessenger : public Messenger
{
public:
    QStringList shown;
    QList<bool> answers;
    void warning(const QString& text) override { shown << QStringLiteral("W:") + text; }
    bool question(const QString& text) override
    {
        shown << QStringLiteral("Q:") + text;
        // Answers are used up in order; once the queue is empty every question is answered no.
        return !answers.isEmpty() && answers.takeFirst();
    }
    bool questionDefaultNo(const QString& text) override
    {
        shown << QStringLiteral("N:") + text;
        return !answers.isEmpty() && answers.takeFirst();
    }
};

// Five movements on four days.
const char* const journalDays[] = {"2026-03-10T00:00:00", "2026-03-11T00:00:00", "2026-03-11T00:00:00",
                                   "2026-03-12T00:00:00", "2026-03-13T00:00:00"};
} // namespace

class TManutenzioneFormTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void journalCleanup_data();
    void journalCleanup();
    void nothingWithoutADayOrAYes();
    void refusedCleanupKeepsEveryRow();
    void unreadableDayIsToldAndNothingDone();
    void markupStoredOnCloseAndUsedByNewCards();
    void markupThatIsNoNumberIsRefused();
    void reopeningKeepsTheDayAndShowsTheMarkup();
    void keyboardAndScreenReaders();
    void reasonListStoredOnCloseWhenChanged();

private:
    void open();
    void close();
    QStringList days();
    template <typename T> T* child(const char* name) { return m_window->findChild<T*>(QLatin1String(name)); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CellarData> m_data;
    std::unique_ptr<TManutenzioneForm> m_window;
    ScriptedMessenger m_msg;
    QStringList m_informed;
};

void TManutenzioneFormTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    const QString path = m_dir->filePath(QStringLiteral("sorvena.mdb"));
    CellarSchema::createDatabase(path);
    m_data = std::make_unique<CellarData>();
    m_msg = ScriptedMessenger();
    m_informed.clear();
    m_data->setMessenger(&m_msg);
    m_data->connectTo(path);
    // Every movement is stored at midnight, with cause C and code X.
    for (const char* day : journalDays)
        m_data->DB().exec(
            QStringLiteral("INSERT INTO Giornale (Causale, Data, Codice, Quantita) VALUES ('C', ?, 'X', 1)"),
            {QString::fromLatin1(day)});
    m_data->DB().exec(
        QStringLiteral("INSERT INTO Schede (Descrizione, Quantita, Ricarico) VALUES ('Barolo', 3, 1.8)"));
    // The tables are opened after the inserts, so the sets read the journal and the card.
    m_data->openTables();
    m_window = std::make_unique<TManutenzioneForm>(*m_data);
    // Information boxes are collected instead of shown, so they can be compared.
    m_window->setInformationBox([this](const QString& text) { m_informed << text; });
}

void TManutenzioneFormTest::cleanup()
{
    m_window.reset();
    m_data.reset();
    m_dir.reset();
}

// What the menu command does around the window.
void TManutenzioneFormTest::open()
{
    // The configuration row goes into editing as the menu command does; FormClose posts it.
    m_data->intestazione().edit();
    m_window->show();
    // Waits until the window is active, so focus changes reach the dialog's event filter.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TManutenzioneFormTest::close()
{
    // reject goes through done and so through FormClose, which may keep the window open.
    m_window->reject();
}

// Returns each journal date as its day, with "+" when the time is not midnight, in ID order. It
// also warns when the journal set disagrees with the database, which would show the set was not
// read again.
QStringList TManutenzioneFormTest::days()
{
    QStringList out;
    QSqlQuery q = m_data->DB().exec(QStringLiteral("SELECT Data FROM Giornale ORDER BY ID"));
    while (q.next())
        out << q.value(0).toString().left(10) +
                   (q.value(0).toString().endsWith(QLatin1String("00:00:00")) ? "" : "+");
    QStringList held;
    for (int i = 0; i < m_data->giornale().recordCount(); ++i) {
        const QString d = m_data->giornale().rowAt(i).asString(QStringLiteral("Data"));
        held << d.left(10) + (d.endsWith(QLatin1String("00:00:00")) ? "" : "+");
    }
    if (held != out)
        qWarning() << "journal set" << held << "database" << out;
    return out;
}

// With the five movements of init, day 2026-03-11 deletes the ones on the 10th and the two on the
// 11th and leaves the 12th and 13th. A timed row at 18:45 on the 11th goes with its day. A row at
// 08:00 on the 12th stays and shows last as "2026-03-12+".
void TManutenzioneFormTest::journalCleanup_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<bool>("emptyJournal");
    QTest::addColumn<QString>("timed"); // a further movement with a time of day, added last
    QTest::addColumn<QStringList>("left");
    QTest::newRow("a day before the first movement")
        << QDate(2026, 3, 9) << false << QString()
        << QStringList{"2026-03-10", "2026-03-11", "2026-03-11", "2026-03-12", "2026-03-13"};
    QTest::newRow("the chosen day goes, the next stays")
        << QDate(2026, 3, 11) << false << QString() << QStringList{"2026-03-12", "2026-03-13"};
    QTest::newRow("the latest day empties the journal")
        << QDate(2026, 3, 13) << false << QString() << QStringList{};
    QTest::newRow("a day long after") << QDate(2030, 1, 1) << false << QString() << QStringList{};
    QTest::newRow("empty journal") << QDate(2026, 3, 13) << true << QString() << QStringList{};
    QTest::newRow("a time of day on the chosen day goes with its day")
        << QDate(2026, 3, 11) << false << "2026-03-11T18:45:00" << QStringList{"2026-03-12", "2026-03-13"};
    QTest::newRow("a time of day on the next day stays")
        << QDate(2026, 3, 11) << false << "2026-03-12T08:00:00"
        << QStringList{"2026-03-12", "2026-03-13", "2026-03-12+"};
}

void TManutenzioneFormTest::journalCleanup()
{
    QFETCH(QDate, day);
    QFETCH(bool, emptyJournal);
    QFETCH(QString, timed);
    QFETCH(QStringList, left);
    // Three keys become templates with placeholders; any other key is returned unchanged, so
    // messages keep their raw keys.
    m_data->setTranslator([](const QString& key) {
        if (key == QLatin1String("[CONFERMA_CANCELLA_GIORNO]"))
            return QStringLiteral("Delete %1 up to %2?");
        if (key == QLatin1String("[CANC_OK_N]"))
            return QStringLiteral("%1 deleted");
        if (key == QLatin1String("[CANC_NIENTE]"))
            return QStringLiteral("nothing up to %1");
        return key;
    });
    if (emptyJournal)
        m_data->DB().exec(QStringLiteral("DELETE FROM Giornale"));
    if (!timed.isEmpty())
        m_data->DB().exec(
            QStringLiteral("INSERT INTO Giornale (Causale, Data, Codice, Quantita) VALUES ('C', ?, 'X', 1)"),
            {timed});
    // Every movement with its reason beside it, and one note an older clean-up left behind.
    SideTables::ensure(m_data->DB());
    m_data->DB().exec(QStringLiteral("INSERT INTO Giornale_note (ID_Giornale, Motivo) SELECT ID, 'venduto' FROM Giornale"));
    // A note whose journal row does not exist: the test expects it gone after any clean-up that
    // deletes at least one row, and kept when nothing is deleted.
    m_data->DB().exec(QStringLiteral("INSERT INTO Giornale_note (ID_Giornale, Motivo) VALUES (9999, 'venduto')"));
    m_data->giornale().refresh();
    // Moves the set to its last row, so the test can check that a clean-up that deletes nothing
    // leaves the position alone.
    m_data->giornale().last();
    open();
    child<DateBox>("DateEdit1")->setDate(day);
    const int before = days().size();
    const int current = m_data->giornale().recNo();
    const QString shown = child<DateBox>("DateEdit1")->lineEdit()->text();
    m_msg.answers = {true};
    QTest::mouseClick(child<QPushButton>("btnPulizia"), Qt::LeftButton);
    // The question names the day and how many go, Enter keeps them; the result says how many went.
    const int going = before - int(left.size());
    if (going == 0) {
        QVERIFY(m_msg.shown.isEmpty());
        QCOMPARE(m_informed, QStringList{QStringLiteral("nothing up to ") + shown});
    } else {
        QCOMPARE(m_msg.shown, QStringList{QStringLiteral("N:Delete %1 up to %2?").arg(going).arg(shown)});
        QCOMPARE(m_informed, QStringList{QStringLiteral("%1 deleted").arg(going)});
    }
    QCOMPARE(days(), left);
    // The notes of the movements that went, went with them: no note without its movement.
    const auto ids = [this](const char* sql) {
        QStringList out;
        QSqlQuery q = m_data->DB().exec(QLatin1String(sql));
        while (q.next())
            out << q.value(0).toString();
        return out;
    };
    QStringList notes = ids("SELECT ID_Giornale FROM Giornale_note ORDER BY ID_Giornale");
    if (going == 0)
        QCOMPARE(notes.takeLast(), QStringLiteral("9999")); // nothing cleaned, nothing touched
    QCOMPARE(notes, ids("SELECT ID FROM Giornale ORDER BY ID"));
    // Nothing deleted leaves the journal where it was.
    QCOMPARE(m_data->giornale().recNo(), going == 0 ? current : left.isEmpty() ? -1 : 0);
    // Cards are left alone.
    QCOMPARE(m_data->Schede().asFloat(QStringLiteral("Quantita")), 3.0);
    QVERIFY(m_window->isVisible());
}

void TManutenzioneFormTest::nothingWithoutADayOrAYes()
{
    open();
    // With no day in the box the click says nothing; after that, answering No asks once and
    // deletes nothing.
    QTest::mouseClick(child<QPushButton>("btnPulizia"), Qt::LeftButton);
    QVERIFY(m_msg.shown.isEmpty());
    child<DateBox>("DateEdit1")->setDate(QDate(2026, 3, 13));
    m_msg.answers = {false};
    QTest::mouseClick(child<QPushButton>("btnPulizia"), Qt::LeftButton);
    QCOMPARE(m_msg.shown.size(), 1);
    QVERIFY(m_informed.isEmpty());
    QCOMPARE(days().size(), 5);
}

void TManutenzioneFormTest::refusedCleanupKeepsEveryRow()
{
    // The engine refuses the fourth row it is asked to delete: nothing may go.
    m_data->DB().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON Giornale WHEN old.ID = 4 BEGIN "
                                     "SELECT RAISE(ABORT, 'row refused'); END"));
    open();
    child<DateBox>("DateEdit1")->setDate(QDate(2026, 3, 13));
    m_msg.answers = {true};
    // Clicked: the error is told inside the click, not thrown on into the event loop.
    QTest::mouseClick(child<QPushButton>("btnPulizia"), Qt::LeftButton);
    QCOMPARE(m_msg.shown.size(), 2);
    QVERIFY2(m_msg.shown.last().contains(QLatin1String("row refused")), qPrintable(m_msg.shown.last()));
    QVERIFY(m_informed.isEmpty());
    QCOMPARE(days().size(), 5);
    QCOMPARE(m_data->giornale().recordCount(), 5);
}

void TManutenzioneFormTest::unreadableDayIsToldAndNothingDone()
{
    open();
    auto* line = child<DateBox>("DateEdit1")->lineEdit();
    line->setFocus();
    // The trailing x makes the box's input unacceptable: the warning names the box and quotes the
    // text, focus returns to it, and the text is kept.
    QTest::keyClicks(line, QStringLiteral("31.03.2026x"));
    m_msg.answers = {true};
    QTest::mouseClick(child<QPushButton>("btnPulizia"), Qt::LeftButton);
    // Which box, and what it holds; no question, nothing deleted.
    QCOMPARE(m_msg.shown,
             QStringList{QStringLiteral("W:   [MSG_VALORE_ERRATO]   \n[CANCELLA_STORICO]: '31.03.2026x'")});
    QVERIFY(m_informed.isEmpty());
    QCOMPARE(days().size(), 5);
    QCOMPARE(QApplication::focusWidget(), line);
    QCOMPARE(line->text(), QStringLiteral("31.03.2026x"));
}

void TManutenzioneFormTest::markupStoredOnCloseAndUsedByNewCards()
{
    open();
    auto* box = child<QLineEdit>("DBEdit3");
    // The configuration's stored mark-up, 2.0, is shown in the local format.
    QCOMPARE(box->text(), QLocale().toString(2.0));
    box->setFocus();
    box->selectAll();
    // Typing 2.5, closing posts it; a new card takes 2.5, and the existing card keeps its own 1.8.
    QTest::keyClicks(box, QStringLiteral("2.5"));
    close();
    QVERIFY(!m_window->isVisible());
    QVERIFY(!m_data->intestazione().isEditing());
    QSqlQuery q = m_data->DB().exec(QStringLiteral("SELECT Ricarico FROM Configurazione"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDouble(), 2.5);

    DataSet& schede = m_data->Schede();
    schede.append();
    QCOMPARE(schede.asFloat(QStringLiteral("Ricarico")), 2.5);
    schede.cancel();
    schede.first();
    QCOMPARE(schede.asFloat(QStringLiteral("Ricarico")), 1.8);
}

void TManutenzioneFormTest::markupThatIsNoNumberIsRefused()
{
    open();
    auto* box = child<QLineEdit>("DBEdit3");
    box->setFocus();
    box->selectAll();
    // "due" is no number, so the close is refused with one warning and focus goes back to the box.
    QTest::keyClicks(box, QStringLiteral("due"));
    close();
    QVERIFY(m_window->isVisible());
    QCOMPARE(m_msg.shown.size(), 1);
    QVERIFY(m_msg.shown.first().contains(QLatin1String("[NUMERO_NON_VALIDO]")));
    QVERIFY(m_msg.shown.first().contains(QLatin1String("due")));
    QCOMPARE(QApplication::focusWidget(), box);
    // Leaving the box says it too, and the stored mark-up is still the old one.
    child<QPushButton>("btnPulizia")->setFocus();
    QCOMPARE(m_msg.shown.size(), 2);
    QCOMPARE(QApplication::focusWidget(), box);
    QSqlQuery q = m_data->DB().exec(QStringLiteral("SELECT Ricarico FROM Configurazione"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDouble(), 2.0);
    // A number makes the next close succeed.
    box->setText(QStringLiteral("3"));
    close();
    QVERIFY(!m_window->isVisible());
}

void TManutenzioneFormTest::reopeningKeepsTheDayAndShowsTheMarkup()
{
    open();
    // The date box keeps its day across closes, since FormShow does not reset it; 1.25 comes back
    // in the local number format.
    child<DateBox>("DateEdit1")->setDate(QDate(2026, 3, 9));
    child<QLineEdit>("DBEdit3")->setText(QStringLiteral("1.25"));
    close();
    open();
    QCOMPARE(child<DateBox>("DateEdit1")->date(), QDate(2026, 3, 9));
    QCOMPARE(child<QLineEdit>("DBEdit3")->text(), QLocale().toString(1.25));
    close();
}

void TManutenzioneFormTest::keyboardAndScreenReaders()
{
    open();
    auto* label = child<QLabel>("Label1");
    QCOMPARE(label->buddy(), child<QLineEdit>("DBEdit3"));
    QVERIFY(label->text().contains(QLatin1Char('&')));
    // No translator is set, so accessible names are the raw keys.
    QCOMPARE(child<QWidget>("DateEdit1")->accessibleName(), QStringLiteral("[CANCELLA_STORICO]"));
    QCOMPARE(child<QWidget>("DBEdit3")->accessibleName(), QStringLiteral("[RICARICO]"));
    QCOMPARE(child<QWidget>("btnPulizia")->accessibleName(), QStringLiteral("[DO_CANCELLA]"));
    QVERIFY(child<QPushButton>("btnPulizia")->text().contains(QLatin1Char('&')));
    close();
}

void TManutenzioneFormTest::reasonListStoredOnCloseWhenChanged()
{
    // The table list taken before opening shows that only looking at the reasons creates no table.
    const QStringList tables = m_data->DB().connection().tables();
    open();
    auto* box = child<QPlainTextEdit>("Motivi");
    QCOMPARE(box->toPlainText().split(QLatin1Char('\n')), MovementReasons::builtInKeys());
    QCOMPARE(child<QLabel>("LabelMotivi")->buddy(), box);
    close();
    // Looked at, not changed: the cellar stays as it was.
    QCOMPARE(m_data->DB().connection().tables(), tables);
    open();
    // The text is stored trimmed, without the empty line or the repeated "bevuto", and shown that
    // way on the next opening.
    box->setPlainText(QStringLiteral("bevuto\n Staff meal \n\nbevuto"));
    close();
    QCOMPARE(MovementReasons::load(m_data->DB()), (QStringList{"bevuto", "Staff meal"}));
    open();
    QCOMPARE(box->toPlainText(), QStringLiteral("bevuto\nStaff meal"));
    close();
}

QTEST_MAIN(TManutenzioneFormTest)
#include "TManutenzioneFormTest.moc"
