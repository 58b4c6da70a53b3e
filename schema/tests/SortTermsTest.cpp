/*
 * Checks SortTerms on two levels: splitCommaText cuts a sort-order text into items, and parseTerm
 * turns one item into a column of Schede and a direction, or throws DataSetError. Both tests are
 * table-driven, with each data row giving the expected items or field.
 */
#include "CellarSchema.h"
#include "DataSetError.h"
#include "SortTerms.h"

#include <QtTest>

class SortTermsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void commaText_data();
    void commaText();
    void terms_data();
    void terms();
};

// The rows fix the split rules. Outside quotes both a comma and a blank split, and quotes keep
// blanks, with a doubled quote standing for one. Blanks around items are dropped, while empty
// items between or after commas are kept. An unterminated quote runs to the end, and a NUL stops
// the text.
void SortTermsTest::commaText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("bare terms") << "[Gruppo],[Descrizione]" << QStringList{"[Gruppo]", "[Descrizione]"};
    QTest::newRow("blank splits too") << "[Gruppo] ASC,[Descrizione] ASC"
                                      << QStringList{"[Gruppo]", "ASC", "[Descrizione]", "ASC"};
    QTest::newRow("quoted keeps blanks") << "\"[Gruppo] ASC\",\"[Descrizione] DESC\""
                                         << QStringList{"[Gruppo] ASC", "[Descrizione] DESC"};
    QTest::newRow("doubled quote") << "\"a\"\"b\"" << QStringList{"a\"b"};
    QTest::newRow("blanks around") << "  [A] ,  [B]  " << QStringList{"[A]", "[B]"};
    QTest::newRow("empty between commas") << "[A],,[B]" << QStringList{"[A]", "", "[B]"};
    QTest::newRow("trailing comma") << "[A]," << QStringList{"[A]", ""};
    // An empty text gives no item at all, whereas "[A]," gives a trailing empty item.
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("unterminated quote") << "\"[A] ASC" << QStringList{"[A] ASC"};
    QTest::newRow("nul ends the text") << QStringLiteral("[A]") + QChar(0) + QStringLiteral(",[B]") << QStringList{"[A]"};
}

void SortTermsTest::commaText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    QCOMPARE(SortTerms::splitCommaText(text), items);
}

// Names are matched without regard to case and come back in the table's own spelling: "[gruppo]
// desc" gives "Gruppo", descending.
void SortTermsTest::terms_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<QString>("field"); // empty: refused
    QTest::addColumn<bool>("descending");
    QTest::newRow("default") << "[Descrizione] ASC" << "Descrizione" << false;
    QTest::newRow("desc, any case") << "[gruppo] desc" << "Gruppo" << true;
    QTest::newRow("bare bracket") << "[Zona]" << "Zona" << false;
    QTest::newRow("plain name") << "Regione" << "Regione" << false;
    QTest::newRow("unknown column") << "[Prezzo]" << "" << false;
    QTest::newRow("lone ASC") << "ASC" << "" << false;
    QTest::newRow("empty") << "" << "" << false;
    // From here on, each term holds text beyond a single column and direction and must be refused
    // outright.
    QTest::newRow("statement smuggled in") << "[Descrizione]; DROP TABLE Schede" << "" << false;
    QTest::newRow("expression") << "[Descrizione] ASC, (SELECT 1)" << "" << false;
    QTest::newRow("bracket escape") << "[Descrizione]] ASC" << "" << false;
}

void SortTermsTest::terms()
{
    QFETCH(QString, term);
    QFETCH(QString, field);
    QFETCH(bool, descending);
    const TableDef& schede = CellarSchema::table(QStringLiteral("Schede"));
    if (field.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(DataSetError, SortTerms::parseTerm(term, schede));
        return;
    }
    const SortTerm t = SortTerms::parseTerm(term, schede);
    QCOMPARE(t.field, field);
    QCOMPARE(t.descending, descending);
}

QTEST_GUILESS_MAIN(SortTermsTest)
#include "SortTermsTest.moc"
