/*
 * Checks TCurrencyEdit, the money box, on three points: a value set in it is kept to whole cents
 * exactly as roundToCents rounds, formatted() and the box's own text follow a display format in
 * English and Italian, and keys typed into an Italian box are filtered, read as a value and
 * rewritten once the focus leaves. Each check is data-driven: a _data slot lists named rows and
 * the slot of the same name runs once for each row.
 */
#include "TCurrencyEdit.h"
#include "MoneyRounding.h"

#include <QtTest>

class TCurrencyEditTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rounding_data();
    void rounding();
    void shown_data();
    void shown();
    void typing_data();
    void typing();
};

void TCurrencyEditTest::rounding_data()
{
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("kept");
    QTest::newRow("two decimals stay") << 2.37 << 2.37;
    QTest::newRow("third decimal down") << 3.333 << 3.33;
    // 2.37 × 1.3 comes out as 3.081 in doubles; the box must keep 3.08, the cents a price worked
    // out from a mark-up gets.
    QTest::newRow("product of a mark-up") << 2.37 * 1.3 << 3.08;
    // 2.675 is held as a double slightly below 2.675, so a plain scaled round would give 2.67;
    // this row fixes half away from zero on the written value, and the next row does the same for
    // negatives.
    QTest::newRow("half goes up") << 2.675 << 2.68;
    QTest::newRow("negative half goes down") << -2.675 << -2.68;
    QTest::newRow("below a cent is zero") << 0.004 << 0.0;
    QTest::newRow("negative below a cent is zero") << -0.004 << 0.0;
}

void TCurrencyEditTest::rounding()
{
    QFETCH(double, in);
    QFETCH(double, kept);
    TCurrencyEdit box;
    box.setValue(in);
    QCOMPARE(box.value(), kept);
    // The box and the free function must agree, so a price rounded in code and the same price read
    // back from a box never differ by a cent.
    QCOMPARE(roundToCents(in), kept);
}

void TCurrencyEditTest::shown_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("italian");
    // Under these formats a zero shows as an empty box, while a negative still shows its minus and
    // the locale's decimal separator.
    QTest::newRow("price") << "0.00;;#" << 1234.5 << "1234.50"
                           << "1234,50";
    QTest::newRow("zero price is empty") << "0.00;;#" << 0.0 << ""
                                         << "";
    QTest::newRow("negative price") << "0.00;;#" << -3.1 << "-3.10"
                                    << "-3,10";
    QTest::newRow("quantity without decimals") << "0;;#" << 2.0 << "2"
                                               << "2";
    // 1.5 under a format with no decimals shows as 2, yet value() below still returns 1.5.
    QTest::newRow("quantity keeps its halves hidden") << "0;;#" << 1.5 << "2"
                                                      << "2";
    QTest::newRow("zero quantity is empty") << "0;;#" << 0.0 << ""
                                            << "";
}

void TCurrencyEditTest::shown()
{
    QFETCH(QString, format);
    QFETCH(double, value);
    QFETCH(QString, english);
    QFETCH(QString, italian);
    QCOMPARE(TCurrencyEdit::formatted(value, format, QLocale(QLocale::English)), english);
    QCOMPARE(TCurrencyEdit::formatted(value, format, QLocale(QLocale::Italian)), italian);
    TCurrencyEdit box;
    box.setLocale(QLocale(QLocale::English));
    box.setDisplayFormat(format);
    box.setValue(value);
    QCOMPARE(box.text(), english);
    // The quantity box shows no decimals but keeps two.
    QCOMPARE(box.value(), value);
}

// What a user types into an Italian box, and what the box then holds.
void TCurrencyEditTest::typing_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shownAfter");
    QTest::newRow("comma of the locale") << "12,5"
                                         << "12,5" << 12.5 << "12,50";
    QTest::newRow("a point as well") << "12.5"
                                     << "12.5" << 12.5 << "12,50";
    QTest::newRow("letters refused") << "1a2b"
                                     << "12" << 12.0 << "12,00";
    // The second comma is dropped as it is typed, so the keys 1,2,3 leave the text 1,23, read as
    // 1.23.
    QTest::newRow("second separator refused") << "1,2,3"
                                              << "1,23" << 1.23 << "1,23";
    QTest::newRow("more decimals kept as cents") << "3,339"
                                                 << "3,339" << 3.34 << "3,34";
    QTest::newRow("minus in front") << "-2"
                                    << "-2" << -2.0 << "-2,00";
    QTest::newRow("empty reads as zero") << ""
                                         << "" << 0.0 << "";
}

void TCurrencyEditTest::typing()
{
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(QString, shownAfter);
    // The box sits in a real, active window beside a second field, so tab focus and the loss of
    // focus reach it as they would for a user.
    QWidget window;
    auto* box = new TCurrencyEdit(&window);
    box->setLocale(QLocale(QLocale::Italian));
    box->setValue(7);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Tab focus selects the whole text, as the next two checks confirm, so the Delete below clears
    // the 7 before the keys go in.
    box->setFocus(Qt::TabFocusReason);
    QCOMPARE(box->text(), QStringLiteral("7"));
    QCOMPARE(box->selectedText(), QStringLiteral("7"));
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, keys);
    QCOMPARE(box->text(), text);
    QCOMPARE(box->value(), value);
    // Moving the focus to the other field makes the box rewrite its text in the two-decimal
    // Italian form; the value it holds stays as typed.
    other->setFocus(Qt::TabFocusReason);
    QCOMPARE(box->text(), shownAfter);
    QCOMPARE(box->value(), value);
}

QTEST_MAIN(TCurrencyEditTest)
#include "TCurrencyEditTest.moc"
