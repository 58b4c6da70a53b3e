/*
 * Tests DataBinder against a real cellar database built fresh in a temporary folder: two rows in
 * Schede, a DataSet over them sorted by description, and five boxes of different kinds bound to
 * its fields. Each test starts on the first row, Arneis, in Browse state. It then checks what the
 * boxes show, what they refuse and what commit writes back. Refused input is seen through the
 * invalid handler, which collects field names in m_refused.
 */
#include "DataBinder.h"
#include "DateBox.h"

#include "CellarSchema.h"
#include "DataSet.h"
#include "Database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSqlQuery>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

class DataBinderTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // QTest calls init before each test and cleanup after it, so every test gets its own
        // database file with the same two rows.
        m_dir = std::make_unique<QTemporaryDir>();
        const QString path = m_dir->filePath(CellarSchema::fileName());
        CellarSchema::createDatabase(path);
        m_db = std::make_unique<Database>();
        m_db->setFileName(path);
        m_db->open();
        // The mark-up 1.33336 has five decimals, so the four-decimal display visibly rounds it.
        m_db->exec(QStringLiteral("INSERT INTO Schede (Descrizione, Ricarico, Produttore, Incarta, Scadenza) "
                                  "VALUES ('Arneis', 1.33336, 'Bruno', 0, '2030-03-31T00:00:00')"));
        // Barbera leaves Produttore and Scadenza unset, giving the null values the second row is
        // checked for.
        m_db->exec(QStringLiteral("INSERT INTO Schede (Descrizione, Ricarico) VALUES ('Barbera', 2)"));
        m_set = std::make_unique<DataSet>(*m_db, CellarSchema::table(QStringLiteral("Schede")));
        // Sorting by description puts Arneis first, where the boxes start, and Barbera second,
        // reached by next.
        m_set->setSortTerms({QStringLiteral("[Descrizione] ASC")});
        m_set->open();
        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        m_text = new QLineEdit;
        m_number = new QLineEdit;
        m_combo = new QComboBox;
        // The list holds the first row's producer, Bruno, and one other name to try a change with.
        m_combo->setModel(new QStringListModel({"Altare", "Bruno"}, m_combo));
        m_check = new QCheckBox;
        m_date = new DateBox;
        for (QWidget* w : std::initializer_list<QWidget*>{m_text, m_number, m_combo, m_check, m_date})
            layout->addWidget(w);
        m_binder = std::make_unique<DataBinder>(m_set.get());
        m_binder->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        m_binder->bind(m_text, QStringLiteral("Descrizione"));
        m_binder->bind(m_number, QStringLiteral("Ricarico"));
        m_binder->bind(m_combo, QStringLiteral("Produttore"));
        m_binder->bind(m_check, QStringLiteral("Incarta"));
        m_binder->bind(m_date, QStringLiteral("Scadenza"));
        // m_refused is cleared once the handler is set, so it holds only what the test itself
        // caused.
        m_binder->setInvalidHandler([this](QWidget*, const QString& field) { m_refused << field; });
        m_refused.clear();
        m_window->show();
        // setFocus moves focus only in a shown window, and writesOnlyChanges relies on focus
        // moving between boxes.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup()
    {
        // The binder goes before the boxes it is bound to and the set it was given, and the set
        // goes before the database it reads.
        m_binder.reset();
        m_window.reset();
        m_set.reset();
        m_db.reset();
        m_dir.reset();
    }

    // Browsing: the boxes follow the cursor and take no change.
    void browsing()
    {
        QVERIFY(m_text->isReadOnly());
        QVERIFY(m_date->isReadOnly());
        QCOMPARE(m_text->text(), QStringLiteral("Arneis"));
        QCOMPARE(m_number->text(), QStringLiteral("1.3334")); // the mark-up's format: up to four decimals
        QCOMPARE(m_date->date(), QDate(2030, 3, 31));
        // While browsing, a choice in the combo is undone: it goes back to the row's Bruno.
        m_combo->setCurrentIndex(0);
        Q_EMIT m_combo->textActivated(QStringLiteral("Altare"));
        QCOMPARE(m_combo->currentText(), QStringLiteral("Bruno"));
        // Likewise a click cannot check the box, since Incarta is 0.
        m_check->click();
        QVERIFY(!m_check->isChecked());
        m_set->next();
        QCOMPARE(m_text->text(), QStringLiteral("Barbera"));
        // Barbera's null Produttore and Scadenza show as an empty combo and a null date.
        QCOMPARE(m_combo->currentText(), QString());
        QVERIFY(m_date->date().isNull());
        QCOMPARE(m_set->state(), DataSet::State::Browse);
    }

    // Only what the user changed is written: the shown rounding never reaches the row.
    void writesOnlyChanges()
    {
        m_set->edit();
        QVERIFY(!m_text->isReadOnly());
        m_number->setFocus();
        // With focus the box shows the stored value at full precision, and it goes back to the
        // rounded form when focus leaves.
        QCOMPARE(m_number->text(), QStringLiteral("1.33336"));
        m_text->setFocus(); // leaving the number box unchanged
        QCOMPARE(m_number->text(), QStringLiteral("1.3334"));
        m_text->setText(QStringLiteral("Arneis Riserva"));
        m_check->click();
        QVERIFY(m_binder->commit());
        QCOMPARE(m_set->asString(QStringLiteral("Descrizione")), QStringLiteral("Arneis Riserva"));
        // Ricarico was only reformatted, never edited, so commit keeps 1.33336 rather than writing
        // the shown 1.3334.
        QCOMPARE(m_set->asFloat(QStringLiteral("Ricarico")), 1.33336);
        QVERIFY(m_set->asBool(QStringLiteral("Incarta")));
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("point") << "en_US"
                               << "2.75" << true << QVariant(2.75);
        QTest::newRow("italian comma") << "it_IT"
                                       << "2,75" << true << QVariant(2.75);
        // In the Italian locale a lone point is still read as a decimal point; next to a comma it
        // is a thousands separator, so 1.234,5 is 1234.5.
        QTest::newRow("italian with a point too") << "it_IT"
                                                  << "2.75" << true << QVariant(2.75);
        QTest::newRow("italian grouping") << "it_IT"
                                          << "1.234,5" << true << QVariant(1234.5);
        QTest::newRow("empty is null") << "en_US"
                                       << "" << true << QVariant();
        // A refused value leaves the row's Ricarico at 1.33336.
        QTest::newRow("letters refused") << "en_US"
                                         << "2x" << false << QVariant(1.33336);
    }
    void numbers()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QVariant, stored);
        // The locale is changed after binding, so the binder is expected to read typed text with
        // the locale it holds at commit.
        m_binder->setLocale(QLocale(locale));
        m_set->edit();
        m_number->setText(typed);
        QCOMPARE(m_binder->commit(), accepted);
        // Nulls are compared apart, since a null QVariant has no number to compare.
        QCOMPARE(m_set->value(QStringLiteral("Ricarico")).isNull(), stored.isNull());
        if (!stored.isNull())
            QCOMPARE(m_set->asFloat(QStringLiteral("Ricarico")), stored.toDouble());
        QCOMPARE(m_refused, accepted ? QStringList() : QStringList{"Ricarico"});
        if (!accepted) {
            QCOMPARE(m_number->text(), typed); // nothing typed is lost
            // A refused commit leaves the set in Edit so the box can be corrected.
            QCOMPARE(m_set->state(), DataSet::State::Edit);
        }
    }

    void dates_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("stored");
        QTest::newRow("iso") << "2031-01-02" << true << "2031-01-02T00:00:00";
        QTest::newRow("empty is null") << "" << true << "";
        // February 30 cannot be a date; commit fails and Scadenza keeps the first row's value.
        QTest::newRow("impossible") << "2031-02-30" << false << "2030-03-31T00:00:00";
    }
    void dates()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, stored);
        m_set->edit();
        m_date->lineEdit()->setText(typed);
        QCOMPARE(m_binder->commit(), accepted);
        // The stored value is compared as text, where a null Scadenza reads as an empty string.
        QCOMPARE(m_set->value(QStringLiteral("Scadenza")).toString(), stored);
    }

    // A text longer than its column is stopped at the box.
    void textLength()
    {
        QCOMPARE(m_text->maxLength(), 50);
        // lineEdit() is null on a combo that isn't editable, so this also expects bind to have
        // given the combo a text box.
        QCOMPARE(m_combo->lineEdit()->maxLength(), 50);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<DataSet> m_set;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<DataBinder> m_binder;
    // The layout gives these boxes to m_window, which deletes them, so they are plain pointers.
    QLineEdit* m_text = nullptr;
    QLineEdit* m_number = nullptr;
    QComboBox* m_combo = nullptr;
    QCheckBox* m_check = nullptr;
    DateBox* m_date = nullptr;
    QStringList m_refused;
};

QTEST_MAIN(DataBinderTest)
#include "DataBinderTest.moc"
