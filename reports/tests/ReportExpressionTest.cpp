#include "ReportExpression.h"
#include "MemoryDataSet.h"
#include "ReportDataSources.h"
#include "ReportFormat.h"
#include "ReportText.h"

#include <QtTest>

namespace {

// Variables come from the switch, fields from the data set itself, and aggregates are always 99.
class FixedContext : public ReportEvalContext
{
public:
    ReportValue variable(Variable v) const override
    {
        switch (v) {
        case Variable::Date:
            // Midnight, so subtracting this date from another date gives a whole number of days.
            return ReportValue::date(QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
        case Variable::Time:
            return ReportValue::text(QStringLiteral("10:30"));
        case Variable::Page:
            return ReportValue::number(2);
        case Variable::TotalPages:
            return ReportValue::number(7);
        case Variable::Line:
            return ReportValue::number(4);
        }
        // Reached only for a Variable value outside the cases above.
        return {};
    }
    ReportValue field(ReportDataSet* set, int index) const override
    {
        return ReportValue::fromVariant(set->value(index));
    }
    // The aggregate argument is ignored, so the "aggregate" row checks only that SUM(...) is sent
    // here, not what it adds up.
    ReportValue aggregate(const void*) const override { return ReportValue::number(99); }
};

} // namespace

class ReportExpressionTest : public QObject
{
    Q_OBJECT
private:
    // The columns are the field names the expressions quote: description, quantity, purchase price
    // and expiry.
    MemoryDataSet m_cards{{QStringLiteral("Descrizione"), QStringLiteral("Quantita"),
                           QStringLiteral("Prezzo_Acq"), QStringLiteral("Scadenza")}};
    ReportDataSources m_sources;

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        // A single card with quantity 12, price 25.5 and expiry 2030-12-31. Every field-based
        // expected value below comes from this row.
        m_cards.addRow({QStringLiteral("Barolo"), 12.0, 25.5, QDate(2030, 12, 31)});
        m_cards.first();
        // Registered under a two-part name. The "short set name" and "set name in any case" rows
        // show that the last part alone, and any letter case, also resolve.
        m_sources.add(QStringLiteral("MainForm.Schede"), &m_cards);
    }

    // A bracketed part is either a working expression or stays exactly as written.
    void text_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("field") << "[MainForm.Schede.\"Descrizione\"]"
                               << "Barolo";
        QTest::newRow("set name in any case") << "[mainform.SCHEDE.\"descrizione\"]"
                                              << "Barolo";
        QTest::newRow("short set name") << "[Schede.\"Descrizione\"]"
                                        << "Barolo";
        QTest::newRow("field in its own brackets") << "[[MainForm.Schede.\"Quantita\"] * 2]"
                                                   << "24";
        QTest::newRow("text around") << "Wine: [MainForm.Schede.\"Descrizione\"]!"
                                     << "Wine: Barolo!";
        // With * and / before + and -, this gives 1 + 6 - 3 / 3 = 6.
        QTest::newRow("arithmetic precedence") << "[1 + 2 * 3 - (4 - 1) / 3]"
                                               << "6";
        // 12 * 25.5 = 306, and the whole result is shown with no decimals.
        QTest::newRow("value") << "[MainForm.Schede.\"Quantita\" * MainForm.Schede.\"Prezzo_Acq\"]"
                               << "306";
        // 17 = 3 * 5 + 2, so MOD gives 2 and DIV gives 3.
        QTest::newRow("MOD DIV") << "[17 MOD 5] [17 DIV 5]"
                                 << "2 3";
        QTest::newRow("division by zero is empty") << "<[1 / 0]>"
                                                   << "<>";
        QTest::newRow("comparison") << "[IIF(MainForm.Schede.\"Quantita\" >= 12, 'ok', 'low')]"
                                    << "ok";
        QTest::newRow("and or not") << "[IIF(NOT (1 = 2) AND (1 < 2 OR 1 > 2), 'y', 'n')]"
                                    << "y";
        QTest::newRow("text comparison") << "[IIF('abc' < 'abd', 1, 0)]"
                                         << "1";
        // Once one side is text, + joins strings, and the number 1 is appended as "1".
        QTest::newRow("concatenation") << "['a' + 'b' + 1]"
                                       << "ab1";
        QTest::newRow("quote in text") << "['it''s']"
                                       << "it's";
        QTest::newRow("string functions")
            << "[UPPER('vino')] [LOWER('VINO')] [TRIM('  x  ')] [LENGTH('abcd')]"
            << "VINO vino x 4";
        // COPY counts from 1, so (1, 5) gives "Barba". POS gives the 1-based position of "res",
        // which is 6.
        QTest::newRow("copy pos") << "[COPY('Barbaresco', 1, 5)] [POS('res', 'Barbaresco')]"
                                  << "Barba 6";
        QTest::newRow("copy out of range") << "<[COPY('abc', 9, 2)]>"
                                           << "<>";
        // Halves round away from zero (2.5 to 3, -2.5 to -3, 1.25 to 1.3), while INT drops the
        // fraction toward zero (-3.7 to -3).
        QTest::newRow("rounding") << "[ROUND(2.5)] [ROUND(-2.5)] [ROUND(1.25, 1)] [INT(-3.7)] [ABS(-2)]"
                                  << "3 -3 1.3 -3 2";
        QTest::newRow("format float") << "[FORMATFLOAT('0.00', 3.14159)]"
                                      << "3.14";
        // From 2024-03-05 to 2030-03-05 is 5 * 365 + 366 = 2191 days, counting 29 February 2028.
        // Then 301 more days to 2030-12-31, for 2492 in total.
        QTest::newRow("days left") << "[INT(MainForm.Schede.\"Scadenza\" - DATE)]"
                                   << "2492";
        QTest::newRow("date format") << "[FORMATDATETIME('dd/MM/yyyy', DATE)]"
                                     << "05/03/2024";
        QTest::newRow("variables") << "[PAGE#]/[TOTALPAGES] [LINE#] [TIME]"
                                   << "2/7 4 10:30";
        QTest::newRow("aggregate") << "[SUM(MainForm.Schede.\"Quantita\")]"
                                   << "99";
        // A lone upper-case word in brackets is neither a field nor a function, so it is left as
        // written.
        QTest::newRow("translation key stays") << "[DESCRIZIONE]"
                                               << "[DESCRIZIONE]";
        QTest::newRow("unknown field stays") << "[MainForm.Schede.\"Nope\"]"
                                             << "[MainForm.Schede.\"Nope\"]";
        QTest::newRow("unknown set stays") << "[Other.Set.\"Descrizione\"]"
                                           << "[Other.Set.\"Descrizione\"]";
        QTest::newRow("syntax error stays") << "[1 +]"
                                            << "[1 +]";
        QTest::newRow("unknown function stays") << "[FOO(1)]"
                                                << "[FOO(1)]";
        QTest::newRow("aggregate in aggregate stays") << "[SUM(SUM(1))]"
                                                      << "[SUM(SUM(1))]";
        QTest::newRow("key beside expression") << "[PRODUTTORE]: [1+1]"
                                               << "[PRODUTTORE]: 2";
        // The first "[" has no matching "]" before the inner one opens. It stays as text, and only
        // [1+1] is evaluated.
        QTest::newRow("unbalanced") << "a [b [1+1]"
                                    << "a [b 2";
        QTest::newRow("no brackets") << "plain text"
                                     << "plain text";
        // Nesting 200 levels deep is not evaluated; the whole bracket is left exactly as written.
        QTest::newRow("deep nesting stays") << "[" + QString(200, '(') + "1" + QString(200, ')') + "]"
                                            << "[" + QString(200, '(') + "1" + QString(200, ')') + "]";
    }
    void text()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const ReportText compiled = ReportText::compile(text, m_sources);
        QCOMPARE(compiled.evaluate(FixedContext(), QString()), expected);
    }

    void format_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        QTest::newRow("# whole") << QVariant(12.6) << "#"
                                 << "13";
        // With the "#" pattern, zero prints nothing, because no digit is required.
        QTest::newRow("# zero is empty") << QVariant(0.0) << "#"
                                         << "";
        QTest::newRow("# half away") << QVariant(1.5) << "#"
                                     << "2";
        // Sections are positive;negative;zero. The empty negative section makes -7.555 use the
        // first pattern with a minus sign, and the "#" zero section makes zero empty.
        QTest::newRow("money") << QVariant(7.5) << "0.00;;#"
                               << "7.50";
        QTest::newRow("money negative") << QVariant(-7.555) << "0.00;;#"
                                        << "-7.56";
        QTest::newRow("money zero") << QVariant(0.0) << "0.00;;#"
                                    << "";
        // "#,##0.00" groups by thousands with the locale's separator. With the C locale that gives
        // "1,234,567.89".
        QTest::newRow("grouping") << QVariant(1234567.891) << "#,##0.00"
                                  << "1,234,567.89";
        QTest::newRow("optional decimals") << QVariant(2.5) << "0.##"
                                           << "2.5";
        QTest::newRow("literal suffix") << QVariant(3.0) << "0 'bt'"
                                        << "3 bt";
        // A negative section of its own replaces the minus sign, so -3 prints as "(3)".
        QTest::newRow("negative section") << QVariant(-3.0) << "0;(0)"
                                          << "(3)";
        QTest::newRow("date pattern") << QVariant(QDate(2024, 1, 2)) << "dd.MM.yyyy"
                                      << "02.01.2024";
        // A number pattern applied to text leaves the text as it is.
        QTest::newRow("text left alone") << QVariant(QStringLiteral("abc")) << "0.00"
                                         << "abc";
    }
    void format()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        QCOMPARE(ReportFormat::format(ReportValue::fromVariant(value), pattern, QLocale::c()), expected);
    }

    void formatFollowsLocale()
    {
        // The Italian locale swaps the signs: "." groups thousands and "," marks decimals.
        QCOMPARE(ReportFormat::formatNumber(1234.5, QStringLiteral("#,##0.00"), QLocale(QLocale::Italian)),
                 QStringLiteral("1.234,50"));
    }
};

// Nothing here draws or measures text, so no GUI application is created.
QTEST_GUILESS_MAIN(ReportExpressionTest)
#include "ReportExpressionTest.moc"
