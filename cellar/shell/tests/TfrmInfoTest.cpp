#include "TfrmInfo.h"
#include "Desktop.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {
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
    QCOMPARE(info.findChild<QLabel*>(QStringLiteral("Label4"))->text(), QStringLiteral("Cellar 04.02"));
    QCOMPARE(info.findChild<QLabel*>(QStringLiteral("Label2"))->text(), QStringLiteral("Web site:"));
    QCOMPARE(info.findChild<QLabel*>(QStringLiteral("ProductName"))->text(), QStringLiteral("Sorvena"));

    QLabel* link = info.findChild<QLabel*>(QStringLiteral("Label1"));
    Q_EMIT link->linkActivated(QStringLiteral("https://sorvena.example.org"));
    QCOMPARE(desktop.opened, QList<QUrl>{QUrl(QStringLiteral("https://sorvena.example.org"))});

    info.show();
    QVERIFY(QTest::qWaitForWindowExposed(&info));
    QPushButton* ok = info.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    QVERIFY(ok->isDefault());
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(info.result(), int(QDialog::Accepted));
}

QTEST_MAIN(TfrmInfoTest)
#include "TfrmInfoTest.moc"
