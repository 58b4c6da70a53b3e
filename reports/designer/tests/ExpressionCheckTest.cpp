/*
 * Checks that ExpressionCheck::check returns an empty string for texts that resolve against the
 * test host's data sources, and an error message for those that don't. It also checks that the
 * editor's check shows its outcome as a translated status text. The editor test passes an identity
 * translator, so the status shows raw keys.
 */
#include "TestHost.h"

#include <ExpressionCheck.h>
#include <ExpressionEditor.h>

#include <QLabel>
#include <QtTest>

// The expression editor's check tells a sound text from one that will not print as meant.
class ExpressionCheckTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void check_data();
    void check();
    void editorShowsTheError();
};

void ExpressionCheckTest::check_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("sound");
    QTest::newRow("fixed text") << "Wine list" << true;
    QTest::newRow("field") << "[MainForm.Schede.\"Descrizione\"]" << true;
    QTest::newRow("short set name") << "Year: [Schede.\"Annata\"]" << true;
    QTest::newRow("functions and variables")
        << "[UPPER(MainForm.Schede.\"Descrizione\")] [PAGE#]/[TOTALPAGES]" << true;
    QTest::newRow("aggregate") << "[SUM(MainForm.Schede.\"Valore\")]" << true;
    QTest::newRow("translation key") << "[STAMPA_LISTINO]" << true;
    QTest::newRow("unknown field") << "[MainForm.Schede.\"Colore\"]" << false;
    QTest::newRow("unknown set") << "[MainForm.Cantine.\"Descrizione\"]" << false;
    // A bracket with an incomplete operator is a syntax error.
    QTest::newRow("syntax") << "[1 +]" << false;
    // The aggregate's closing bracket is missing, so the text fails even though the field exists.
    QTest::newRow("unclosed") << "Total [SUM(MainForm.Schede.\"Valore\")" << false;
    // Only the second bracket is broken. The row expects a failure, so every bracketed part is
    // checked, not only the first.
    QTest::newRow("second one wrong") << "[PAGE#] [UPPER(]" << false;
}

void ExpressionCheckTest::check()
{
    QFETCH(QString, text);
    QFETCH(bool, sound);
    TestHost host;
    const QString error = ExpressionCheck::check(text, *host.sources());
    // A row passes when the emptiness of the error matches the expected soundness. On failure the
    // returned message is printed.
    QVERIFY2(error.isEmpty() == sound, qPrintable(error));
}

void ExpressionCheckTest::editorShowsTheError()
{
    TestHost host;
    ExpressionEditor conditions(
        &host, [](const QString& key) { return key; }, ExpressionEditor::Mode::Expression);
    // In expression mode the condition is written without square brackets.
    conditions.setText(QStringLiteral("MainForm.Schede.\"Annata\" > 2000"));
    QVERIFY(conditions.check().isEmpty());
    QCOMPARE(conditions.errorText(), QStringLiteral("[DES_EXPR_OK]"));
    conditions.setText(QStringLiteral("MainForm.Schede.\"Annata\" >"));
    const QString error = conditions.check();
    QVERIFY(!error.isEmpty());
    // An error status is the error key, a space, and the message that check() returned.
    QCOMPARE(conditions.errorText(), QStringLiteral("[DES_EXPR_ERROR] ") + error);
}

QTEST_MAIN(ExpressionCheckTest)
#include "ExpressionCheckTest.moc"
