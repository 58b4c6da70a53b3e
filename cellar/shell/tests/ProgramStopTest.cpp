#include "CellarSchema.h"
#include "DataSet.h"
#include "Database.h"
#include "Mymsg.h"
#include "ProgramEntry.h"
#include "TMainForm.h"
#include "TfrmSorvena.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

// A stop request (SIGTERM at logout) while the card window is being edited and one of its messages is
// open: everything closes without a question, a complete card is stored, an incomplete one dropped,
// and the cellar is closed with its marker removed.
class ProgramStopTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stopBehindAMessage_data();
    void stopBehindAMessage();
};

void ProgramStopTest::stopBehindAMessage_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("price");
    QTest::addColumn<bool>("stored");
    // Confirm shows why the card cannot be stored; the stop drops it.
    QTest::newRow("message about the price: dropped") << "Gavi"
                                                      << "7,x" << false;
    QTest::newRow("message about the description: dropped") << ""
                                                            << "7.5" << false;
    // A complete card being edited while another message (a second start elsewhere) is open is stored.
    QTest::newRow("complete card behind a message: stored") << "Gavi"
                                                            << "7.5" << true;
}

void ProgramStopTest::stopBehindAMessage()
{
    QFETCH(QString, description);
    QFETCH(QString, price);
    QFETCH(bool, stored);
    // The windows closed by the stop find the cellar closed behind them and leave it alone.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("not shown while stopping: .*not open")));
    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    CellarSchema::createDatabase(dir.filePath(CellarSchema::fileName()));
    QVERIFY(QFile::copy(QStringLiteral(":/lang/english.lng"), dir.filePath(QStringLiteral("language.ini"))));
    QFile::setPermissions(dir.filePath(QStringLiteral("language.ini")), QFile::ReadOwner | QFile::WriteOwner);
    {
        TMainForm main;
        ProgramEntry::Windows windows;
        QVERIFY(ProgramEntry::startUp(main, nullptr, windows));
        main.show();
        QVERIFY(QFileInfo::exists(dir.filePath(CellarSchema::markerFileName())));
        TfrmSorvena* cards = windows.schede.get();
        bool messageWasOpen = false;
        QTimer::singleShot(0, cards, [&] {
            cards->findChild<QToolButton*>(QStringLiteral("btnNew"))->click();
            cards->findChild<QLineEdit*>(QStringLiteral("EditCODICE"))->setText(QStringLiteral("S1"));
            cards->findChild<QLineEdit*>(QStringLiteral("EditDESCRIZION"))->setText(description);
            cards->findChild<QLineEdit*>(QStringLiteral("EditPrezzoAcq"))->setText(price);
            QTimer::singleShot(100, &main, [&] {
                messageWasOpen = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
                ProgramEntry::stop(main, windows);
            });
            if (stored)
                main.anotherStart(QDir::tempPath()); // a message not of the card window's making
            else
                cards->findChild<QToolButton*>(QStringLiteral("btnConferma"))->click();
        });
        main.ArchivioClick();
        QVERIFY(messageWasOpen);
        QVERIFY(!cards->isVisible());
        QVERIFY(!main.isVisible());
        QVERIFY(!QFileInfo::exists(dir.filePath(CellarSchema::markerFileName())));
        main.setWindows(nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    Mymsg::setStopping(false);
    // The stop ends every event loop; a new one starts clean.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();

    Database db;
    db.setFileName(dir.filePath(CellarSchema::fileName()));
    db.open();
    QSqlQuery q = db.exec(QStringLiteral("SELECT COUNT(*) FROM Schede WHERE Codice = 'S1'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), stored ? 1 : 0);
    db.close();
    QDir::setCurrent(old);
}

QTEST_MAIN(ProgramStopTest)
#include "ProgramStopTest.moc"
