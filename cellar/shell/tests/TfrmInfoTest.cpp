/*
 * Drives the about dialog through a translator lambda and a fake desktop. One case checks the
 * translated captions, that a followed link reaches the desktop and that the default OK button
 * accepts. A data-driven case checks the storage text written by setStorage and that the dialog
 * grows to fit it above its buttons.
 */
#include "TfrmInfo.h"
#include "Desktop.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {
// Records every URL it is asked to open and reports success; the file chooser always answers with
// an empty name.
class FakeDesktop : public Desktop
{
public:
    QList<QUrl> opened;
    bool openUrl(const QUrl& url) override
    {
        opened << url;
        return true;
    }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
};
} // namespace

class TfrmInfoTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void translatesCaptionAndLabels();
    void showsWhereTheCellarIs_data();
    void showsWhereTheCellarIs();
};

void TfrmInfoTest::translatesCaptionAndLabels()
{
    FakeDesktop desktop;
    const auto traduci = [](const QString& t) {
        return QString(t)
            .replace(QStringLiteral("[INFORMAZIONI]"), QStringLiteral("About"))
            .replace(QStringLiteral("[TITOLO]"), QStringLiteral("Cellar"))
            .replace(QStringLiteral("[AIUTO_SITO]"), QStringLiteral("&Web site"));
    };
    TfrmInfo info(traduci, QStringLiteral("https://sorvena.example.org"), desktop);
    QCOMPARE(info.windowTitle(), QStringLiteral("About"));
    // The translated title key is followed by the version that is already in the label's own text.
    QCOMPARE(info.findChild<QLabel*>(QStringLiteral("Label4"))->text(), QStringLiteral("Cellar 04.02"));
    // The accelerator mark of the translated text is dropped and a colon is added.
    QCOMPARE(info.findChild<QLabel*>(QStringLiteral("Label2"))->text(), QStringLiteral("Web site:"));
    QCOMPARE(info.findChild<QLabel*>(QStringLiteral("ProductName"))->text(), QStringLiteral("Sorvena"));

    QLabel* link = info.findChild<QLabel*>(QStringLiteral("Label1"));
    // Emitting the signal stands in for a click on the link; the dialog must pass the URL on to
    // the desktop unchanged.
    Q_EMIT link->linkActivated(QStringLiteral("https://sorvena.example.org"));
    QCOMPARE(desktop.opened, QList<QUrl>{QUrl(QStringLiteral("https://sorvena.example.org"))});

    info.show();
    QVERIFY(QTest::qWaitForWindowExposed(&info));
    QPushButton* ok = info.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    QVERIFY(ok->isDefault());
    // A real click needs the window exposed first, hence the wait above.
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(info.result(), int(QDialog::Accepted));
}

void TfrmInfoTest::showsWhereTheCellarIs_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<QString>("shown");
    // A file cellar shows just its engine and path. A server adds a second line listing the other
    // workstations joined by ", ", or the none word when the list is empty.
    QTest::newRow("a cellar file") << false << QStringList()
                                   << "Cellar: SQLite: /home/bar/Sorvena/sorvena.mdb";
    QTest::newRow("alone on a server")
        << true << QStringList() << "Cellar: PostgreSQL: cellar (db.local)\nOther workstations: none";
    QTest::newRow("with others")
        << true << QStringList{"office Sorvena", "till Sorvena (2)"}
        << "Cellar: PostgreSQL: cellar (db.local)\nOther workstations: office Sorvena, "
           "till Sorvena (2)";
}

void TfrmInfoTest::showsWhereTheCellarIs()
{
    QFETCH(bool, server);
    QFETCH(QStringList, others);
    QFETCH(QString, shown);
    FakeDesktop desktop;
    const auto traduci = [](const QString& t) {
        return QString(t)
            .replace(QStringLiteral("[INFO_ARCHIVIO]"), QStringLiteral("Cellar:"))
            .replace(QStringLiteral("[INFO_POSTAZIONI]"), QStringLiteral("Other workstations:"))
            .replace(QStringLiteral("[INFO_NESSUNA]"), QStringLiteral("none"));
    };
    TfrmInfo info(traduci, QStringLiteral("https://sorvena.example.org"), desktop);
    // The height before setStorage, kept so the growth can be checked.
    const int height = info.height();
    // The first argument names the engine, the second the location, and the last decides whether
    // the workstation line is added.
    info.setStorage(server ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"),
                    server ? QStringLiteral("cellar (db.local)")
                           : QStringLiteral("/home/bar/Sorvena/sorvena.mdb"),
                    others, server);
    QLabel* storage = info.findChild<QLabel*>(QStringLiteral("Storage"));
    QVERIFY(storage);
    QCOMPARE(storage->text(), shown);
    // The lines get room of their own, and the button stays below them.
    QVERIFY(info.height() > height);
    QVERIFY(info.findChild<QDialogButtonBox*>()->geometry().top() > storage->geometry().bottom());
    QVERIFY(storage->geometry().bottom() < info.height());
}

QTEST_MAIN(TfrmInfoTest)
#include "TfrmInfoTest.moc"
