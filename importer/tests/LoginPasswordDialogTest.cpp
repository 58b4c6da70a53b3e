/*
 * Tests the login password dialog with Qt Test. The layout rows find each child widget by object
 * name and compare it against fixed pixel rectangles and texts. A second test checks that a preset
 * password is masked, fully selected and capped in length, with OK as the default button. The
 * button rows run the modal dialog and drive it from inside its own event loop.
 */
#include "LoginPasswordDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class LoginPasswordDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layout_data();
    void layout();
    void previousAttemptShowsSelectedAndMasked();
    void buttons_data();
    void buttons();
};

// Each row names a child widget by its objectName, gives its expected rectangle in dialog
// coordinates, and gives its text. The edit row's empty text is never compared, because only
// labels and buttons have their text checked.
void LoginPasswordDialogTest::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::newRow("label") << "Label1" << QRect(18, 7, 170, 28) << "Enter password:";
    QTest::newRow("edit") << "Password" << QRect(18, 45, 170, 21) << "";
    QTest::newRow("OK") << "OKBtn" << QRect(18, 77, 75, 25) << "OK";
    QTest::newRow("Cancel") << "CancelBtn" << QRect(113, 77, 75, 25) << "Cancel";
}

void LoginPasswordDialogTest::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    LoginPasswordDialog d;
    QCOMPARE(d.windowTitle(), QStringLiteral("Login password"));
    QCOMPARE(d.size(), QSize(205, 116));
    QWidget* control = d.findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), geometry);
    // qobject_cast yields null for other widget types, so the line edit row checks only the title,
    // dialog size and geometry.
    if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), text);
        QVERIFY(label->wordWrap());
    }
    if (auto* button = qobject_cast<QPushButton*>(control))
        QCOMPARE(button->text(), text);
}

void LoginPasswordDialogTest::previousAttemptShowsSelectedAndMasked()
{
    LoginPasswordDialog d;
    d.setPassword(QStringLiteral("tentativo"));
    auto* edit = d.findChild<QLineEdit*>(QStringLiteral("Password"));
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    QCOMPARE(edit->maxLength(), 255);
    QCOMPARE(edit->selectedText(), QStringLiteral("tentativo"));
    QVERIFY(d.findChild<QPushButton*>(QStringLiteral("OKBtn"))->isDefault());
}

void LoginPasswordDialogTest::buttons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::newRow("OK") << "OKBtn" << int(QDialog::Accepted);
    QTest::newRow("Cancel") << "CancelBtn" << int(QDialog::Rejected);
}

void LoginPasswordDialogTest::buttons()
{
    QFETCH(QString, button);
    QFETCH(int, result);
    LoginPasswordDialog d;
    // exec() blocks in its own event loop, so the typing and the click must be queued before the
    // call. A zero-delay single shot fires once that loop starts, and capturing d by reference
    // holds because d outlives exec().
    QTimer::singleShot(0, &d, [&]() {
        QTest::keyClicks(d.findChild<QLineEdit*>(QStringLiteral("Password")), QStringLiteral("vino"));
        d.findChild<QPushButton*>(button)->click();
    });
    QCOMPARE(d.exec(), result);
    // The typed text is still reported after Cancel, so the Cancel row expects "vino" just as the
    // OK row does.
    QCOMPARE(d.password(), QStringLiteral("vino"));
}

QTEST_MAIN(LoginPasswordDialogTest)
#include "LoginPasswordDialogTest.moc"
