/*
 * Drives the expression editor dialog through a translator that prefixes "T:". Any caption
 * carrying that prefix is known to have gone through translation. The first test checks the window
 * title, the labelled inputs and their accessible names, the buttons, the field tree and the check
 * status. The data-driven test places the cursor inside "Wine: !", chooses an entry from one of
 * the lists with Return alone, and expects the entry's text at the cursor. In text mode a field is
 * wrapped in square brackets; in expression mode it is inserted bare. Afterwards the text edit
 * must have focus again.
 */
#include "TestHost.h"

#include <ExpressionEditor.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

// The expression editor window: translated captions, every list reachable by its label, fields, variables
// and functions put in at the cursor with the keyboard.
class ExpressionEditorTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void captionsAndLabelsAreTranslated();
    void listsPutTheirEntryAtTheCursor_data();
    void listsPutTheirEntryAtTheCursor();
};

namespace {

QString upper(const QString& key)
{
    // Every translated string gains the "T:" prefix, so an untranslated caption stands out.
    return QStringLiteral("T:") + key;
}

} // namespace

void ExpressionEditorTest::captionsAndLabelsAreTranslated()
{
    TestHost host;
    ExpressionEditor editor(&host, upper, ExpressionEditor::Mode::Text);
    QCOMPARE(editor.windowTitle(), QStringLiteral("T:[DES_EXPRESSION]"));
    const QList<QLabel*> labels = editor.findChildren<QLabel*>();
    int withBuddy = 0;
    for (QLabel* label : labels) {
        // Only labels tied to an input count; decorative labels are skipped.
        if (!label->buddy())
            continue;
        ++withBuddy;
        QVERIFY2(label->text().startsWith(QLatin1String("T:[DES_")), qPrintable(label->text()));
        // The input's accessible name must be the same translated caption its label shows.
        QCOMPARE(label->buddy()->accessibleName(), label->text());
    }
    // The dialog is expected to have exactly four labelled inputs.
    QCOMPARE(withBuddy, 4);
    auto* buttons = editor.findChild<QDialogButtonBox*>();
    QCOMPARE(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("T:[DES_BTN_OK]"));
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("T:[DES_BTN_CANCEL]"));
    auto* check = editor.findChild<QPushButton*>(QStringLiteral("btnCheck"));
    QVERIFY(check);
    QCOMPARE(check->toolTip(), QStringLiteral("T:[DES_CHECK_HINT]"));
    // The fields of the program's data set are listed under its name.
    auto* fields = editor.findChild<QTreeWidget*>(QStringLiteral("lstFields"));
    QCOMPARE(fields->topLevelItemCount(), 1);
    QCOMPARE(fields->topLevelItem(0)->text(0), QStringLiteral("MainForm.Schede"));
    // The single data set is expected to list three fields.
    QCOMPARE(fields->topLevelItem(0)->childCount(), 3);
    // Checking shows its outcome, translated.
    editor.setText(QStringLiteral("[MainForm.Schede.\"Nessuno\"]"));
    // A field name absent from the set fails the check.
    QVERIFY(!editor.check().isEmpty());
    QVERIFY(editor.errorText().startsWith(QLatin1String("T:[DES_EXPR_ERROR] ")));
}

void ExpressionEditorTest::listsPutTheirEntryAtTheCursor_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("inserted");
    // The mode is stored as an int in the data column and turned back into the enum when the
    // editor is built.
    const int text = int(ExpressionEditor::Mode::Text);
    const int expression = int(ExpressionEditor::Mode::Expression);
    QTest::newRow("field in a text") << text << "lstFields"
                                     << "Wine: [MainForm.Schede.\"Annata\"]!";
    QTest::newRow("field in a condition") << expression << "lstFields"
                                          << "Wine: MainForm.Schede.\"Annata\"!";
    QTest::newRow("variable in a text") << text << "lstVariables"
                                        << "Wine: [DATE]!";
    // A function is inserted with empty argument slots, leaving the commas in place.
    QTest::newRow("function in a condition") << expression << "lstFunctions"
                                             << "Wine: IIF(,,)!";
}

void ExpressionEditorTest::listsPutTheirEntryAtTheCursor()
{
    QFETCH(int, mode);
    QFETCH(QString, list);
    QFETCH(QString, inserted);
    TestHost host;
    // The list shows a caption; the expression names the stored field.
    host.captions.insert(QStringLiteral("Annata"), QStringLiteral("Vintage"));
    ExpressionEditor editor(&host, upper, ExpressionEditor::Mode(mode));
    editor.show();
    editor.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    editor.setText(QStringLiteral("Wine: !"));
    auto* edit = editor.findChild<QPlainTextEdit*>(QStringLiteral("edtText"));
    QTextCursor cursor = edit->textCursor();
    // Position 6 falls after "Wine: " (six characters) and before "!", so the entry lands between
    // them.
    cursor.setPosition(6);
    edit->setTextCursor(cursor);
    // Enter on the chosen entry, with the keyboard alone.
    if (auto* tree = editor.findChild<QTreeWidget*>(list)) {
        tree->setFocus();
        // Child 1 of the data set is the second field, Annata, shown by its caption.
        tree->setCurrentItem(tree->topLevelItem(0)->child(1));
        QCOMPARE(tree->currentItem()->text(0), QStringLiteral("Vintage"));
        QTest::keyClick(tree, Qt::Key_Return);
    } else {
        auto* entries = editor.findChild<QListWidget*>(list);
        QVERIFY(entries);
        entries->setFocus();
        // The first row is expected to give DATE among the variables and IIF among the functions.
        entries->setCurrentRow(0);
        QTest::keyClick(entries, Qt::Key_Return);
    }
    QCOMPARE(editor.text(), inserted);
    // After an insertion, focus must return to the text edit so typing can continue.
    QCOMPARE(editor.focusWidget(), edit);
}

QTEST_MAIN(ExpressionEditorTest)
#include "ExpressionEditorTest.moc"
