/*
 * Checks two menu commands of the main form, the movement window and the maintenance window,
 * against the windows the test itself creates. init() builds a fresh folder with a cellar and a
 * two-key language file, runs FormCreate, and hands the form its maintenance and movement windows.
 * cleanup() clears those pointers before destroying the windows. Each test queues a zero-delay
 * timer and then triggers the menu action by object name. The timer fires while the window is open
 * modally, records its state and rejects it, and the test then checks what remains once the action
 * returns.
 */
#include "CellarSchema.h"
#include "Mymsg.h"
#include "TMainForm.h"
#include "TManutenzioneForm.h"
#include "TfrmInOut.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// The menu commands of the movement and maintenance windows, with the windows the program creates.
class MovementMenusTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void movementMenuShowsTheWindowWithTheCardFilter();
    void maintenanceMenuEditsAndStoresTheConfiguration();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldCwd;
    Mymsg::Script m_script;
    // Owned here and given to the form through setWindows; they are destroyed only after the form
    // lets go of them.
    std::unique_ptr<TMainForm> m_form;
    std::unique_ptr<TfrmInOut> m_inout;
    std::unique_ptr<TManutenzioneForm> m_manutenzione;
};

void MovementMenusTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_oldCwd = QDir::currentPath();
    QDir::setCurrent(m_dir->path());
    m_script = Mymsg::Script();
    Mymsg::setScript(&m_script);
    CellarSchema::createDatabase(m_dir->filePath(CellarSchema::fileName()));
    QFile language(m_dir->filePath(QStringLiteral("language.ini")));
    QVERIFY(language.open(QIODevice::WriteOnly));
    // The movement window takes its title from [MOVIMENTI], as the first test checks.
    language.write("[TITOLO]=Cantina\r\n[MOVIMENTI]=Carico e scarico\r\n");
    language.close();
    m_form = std::make_unique<TMainForm>();
    QVERIFY(m_form->FormCreate(nullptr));
    m_manutenzione = std::make_unique<TManutenzioneForm>(m_form->data(), m_form.get());
    m_inout = std::make_unique<TfrmInOut>(m_form->data(), m_form.get());
    // Only the third and fifth slots are filled: maintenance and movements.
    m_form->setWindows(nullptr, nullptr, m_manutenzione.get(), nullptr, m_inout.get());
}

void MovementMenusTest::cleanup()
{
    // The form drops its pointers first, so it never reaches a destroyed window.
    m_form->setWindows(nullptr, nullptr, nullptr, nullptr, nullptr);
    m_inout.reset();
    m_manutenzione.reset();
    m_form->close();
    m_form.reset();
    Mymsg::setScript(nullptr);
    QDir::setCurrent(m_oldCwd);
    m_dir.reset();
}

void MovementMenusTest::movementMenuShowsTheWindowWithTheCardFilter()
{
    CellarData& data = m_form->data();
    QCOMPARE(m_inout->windowTitle(), QStringLiteral("Carico e scarico"));
    bool seen = false;
    // Queued before trigger(), which does not return until the window closes, so the check runs
    // inside the window's own modal loop.
    QTimer::singleShot(0, this, [&] {
        seen = QApplication::activeModalWidget() == m_inout.get() && data.filterMode() == QLatin1Char('M') &&
               data.Schede().isFiltered();
        m_inout->reject();
    });
    // Inside the window the cards are filtered in mode 'M'; after it closes the mode is back to '
    // ' and the filter is gone.
    m_form->findChild<QAction*>(QStringLiteral("Movimenti"))->trigger();
    QVERIFY(seen);
    QCOMPARE(data.filterMode(), QLatin1Char(' '));
    QVERIFY(!data.Schede().isFiltered());
    QVERIFY(m_script.shown.isEmpty());
}

void MovementMenusTest::maintenanceMenuEditsAndStoresTheConfiguration()
{
    CellarData& data = m_form->data();
    bool seen = false;
    QTimer::singleShot(0, this, [&] {
        seen = QApplication::activeModalWidget() == m_manutenzione.get() && data.intestazione().isEditing();
        // A value typed into DBEdit3 before rejecting; the database read below finds 3.5 in
        // Ricarico.
        m_manutenzione->findChild<QLineEdit*>(QStringLiteral("DBEdit3"))->setText(QStringLiteral("3.5"));
        m_manutenzione->reject();
    });
    m_form->findChild<QAction*>(QStringLiteral("Manutenzione1"))->trigger();
    QVERIFY(seen);
    QVERIFY(!data.intestazione().isEditing());
    // Reads the table directly, not through the form's data objects.
    QSqlQuery q = data.DB().exec(QStringLiteral("SELECT Ricarico FROM Configurazione"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDouble(), 3.5);
    QVERIFY(m_script.shown.isEmpty());
}

QTEST_MAIN(MovementMenusTest)
#include "MovementMenusTest.moc"
