/*
 * Checks TableWriter, which fills a table's columns row by row and stores each row with post,
 * against a fresh TestCellar for each test. A refused row throws DataSetError from post or from
 * finish, and results are read back with plain SQL through row(). The tests cover the typed
 * setters, columns reset between rows, date checks, kept IDs, a large batch inside a transaction,
 * and how commit and rollback treat posted rows.
 */
#include "TableWriter.h"
#include "CellarSchema.h"
#include "DataSetError.h"
#include "Database.h"
#include "TestCellar.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TableWriterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void typedValues();
    void unsetColumnsGetDefaults();
    void dateTimes_data();
    void dateTimes();
    void keptIds();
    void manyRowsInATransaction();
    void commitSendsRollbackDrops();

private:
    QVariantList row(const QString& sql);
    std::unique_ptr<TestCellar> m_cellar;
    std::unique_ptr<Database> m_db;
};

// Each test gets new, empty tables, which checks such as ID = 2 and count(*) rely on.
void TableWriterTest::init()
{
    m_cellar = std::make_unique<TestCellar>();
    QVERIFY2(m_cellar->isValid(), qPrintable(m_cellar->error()));
    m_db = m_cellar->connect();
}

// The connection is dropped before the cellar it was made from.
void TableWriterTest::cleanup()
{
    m_db.reset();
    m_cellar.reset();
}

// Returns the first result row's values in column order, or an empty list when there is no row.
QVariantList TableWriterTest::row(const QString& sql)
{
    QSqlQuery q = m_db->exec(sql);
    QVariantList values;
    if (q.next())
        for (int i = 0; i < q.record().count(); ++i)
            values << q.value(i);
    return values;
}

void TableWriterTest::typedValues()
{
    TableWriter w(*m_db, QStringLiteral("Schede"));
    w.setText(w.columnOf(QStringLiteral("Descrizione")), "Citt\xc3\xa0 \xe2\x82\xac");
    // 0.30000000000000004 is the double just above 0.3; it must come back exactly, so no rounding
    // happens on the way.
    w.setDouble(w.columnOf(QStringLiteral("Quantita")), 0.30000000000000004);
    w.setInteger(w.columnOf(QStringLiteral("Incarta")), 1);
    // Year 1 is accepted and is read back padded to four digits.
    w.setDateTime(w.columnOf(QStringLiteral("Scadenza")), 1, 1, 1, 23, 59, 58);
    std::string kept = "kept\ttab \\ and\nline\r";
    w.setTextKept(w.columnOf(QStringLiteral("Note")), kept);
    w.post();
    // The stored Note must still be the first text, so the writer needs the string only until
    // post.
    kept = "changed after the post";
    w.finish();
    QCOMPARE(row(QStringLiteral("SELECT \"Descrizione\", \"Quantita\", \"Incarta\", \"Scadenza\", \"Note\" "
                                "FROM \"Schede\"")),
             (QVariantList{QStringLiteral("Citt\u00e0 \u20ac"), 0.30000000000000004, 1, "0001-01-01T23:59:58",
                           QStringLiteral("kept\ttab \\ and\nline\r")}));
    // A text past the column's length is the engine's to refuse, and the row is not stored; a
    // server says so when the rows are sent.
    w.setText(w.columnOf(QStringLiteral("Codice")), "12345678901234");
    // A refused row may throw from either call, so both sit inside the check; rowCount stays at 1
    // because the refused row is not counted.
    QVERIFY_THROWS_EXCEPTION(DataSetError, {
        w.post();
        w.finish();
    });
    QCOMPARE(w.rowCount(), 1);
}

// Row 1 sets Note, Incarta and Scadenza, while row 2 sets only Codice and an empty Zona. Read
// back, row 2 has Note and Scadenza NULL (the CASE gives 1), Incarta at its default 0, and Zona
// NULL.
void TableWriterTest::unsetColumnsGetDefaults()
{
    // Values of one row never leak into the next.
    TableWriter w(*m_db, QStringLiteral("Schede"));
    w.setText(w.columnOf(QStringLiteral("Note")), "first");
    w.setInteger(w.columnOf(QStringLiteral("Incarta")), 1);
    w.setDateTime(w.columnOf(QStringLiteral("Scadenza")), 2020, 2, 29);
    w.post();
    w.setValue(QStringLiteral("Codice"), QStringLiteral("second"));
    w.setText(w.columnOf(QStringLiteral("Zona")), std::string_view());
    w.post();
    w.finish();
    QCOMPARE(row(QStringLiteral("SELECT CASE WHEN \"Note\" IS NULL THEN 1 END, \"Incarta\", CASE WHEN "
                                "\"Scadenza\" IS NULL THEN 1 END, \"Codice\", CASE WHEN \"Zona\" IS NULL "
                                "THEN 1 END FROM \"Schede\" WHERE \"ID\" = 2")),
             (QVariantList{1, 0, 1, QStringLiteral("second"), 1})); // an empty text is stored as missing
}

void TableWriterTest::dateTimes_data()
{
    QTest::addColumn<QList<int>>("parts");
    QTest::addColumn<QString>("stored"); // empty: refused
    QTest::newRow("leap day") << QList<int>{2000, 2, 29, 0, 0, 0} << "2000-02-29T00:00:00";
    QTest::newRow("last moment") << QList<int>{9999, 12, 31, 23, 59, 59} << "9999-12-31T23:59:59";
    // 1900 is divisible by 100 but not by 400, so it has no 29 February, unlike 2000; refused
    // parts throw at setDateTime itself, before any post.
    QTest::newRow("29 February of a common year") << QList<int>{1900, 2, 29, 0, 0, 0} << "";
    QTest::newRow("year 0") << QList<int>{0, 1, 1, 0, 0, 0} << "";
    QTest::newRow("year 10000") << QList<int>{10000, 1, 1, 0, 0, 0} << "";
    QTest::newRow("month 13") << QList<int>{2001, 13, 1, 0, 0, 0} << "";
    QTest::newRow("31 April") << QList<int>{2001, 4, 31, 0, 0, 0} << "";
    QTest::newRow("hour 24") << QList<int>{2001, 4, 1, 24, 0, 0} << "";
    QTest::newRow("second 60") << QList<int>{2001, 4, 1, 0, 0, 60} << "";
}

void TableWriterTest::dateTimes()
{
    QFETCH(QList<int>, parts);
    QFETCH(QString, stored);
    TableWriter w(*m_db, QStringLiteral("Giornale"));
    const int data = w.columnOf(QStringLiteral("Data"));
    if (stored.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(
            DataSetError, w.setDateTime(data, parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]));
        return;
    }
    w.setDateTime(data, parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
    w.post();
    w.finish();
    QCOMPARE(row(QStringLiteral("SELECT \"Data\" FROM \"Giornale\"")), QVariantList{stored});
}

void TableWriterTest::keptIds()
{
    {
        TableWriter assigned(*m_db, QStringLiteral("Giornale"));
        // Without Ids::Kept, the ID column cannot even be looked up.
        QVERIFY_THROWS_EXCEPTION(DataSetError, assigned.columnOf(QStringLiteral("ID")));
    }
    TableWriter w(*m_db, QStringLiteral("Giornale"), TableWriter::Ids::Kept);
    w.setInteger(w.columnOf(QStringLiteral("ID")), 41);
    w.post();
    w.finish();
    // Reusing 41 clashes with the row already stored, so this second row is refused.
    w.setInteger(w.columnOf(QStringLiteral("ID")), 41);
    QVERIFY_THROWS_EXCEPTION(DataSetError, {
        w.post();
        w.finish();
    });
    // The database goes on numbering after the highest number kept.
    m_db->exec(QStringLiteral("INSERT INTO \"Giornale\" (\"Causale\") VALUES ('C')"));
    // After the kept 41, the plain insert gets 42, which leaves two rows.
    QCOMPARE(row(QStringLiteral("SELECT max(\"ID\"), count(*) FROM \"Giornale\"")), (QVariantList{42, 2}));
}

// Quantities i / 4 for i from 0 to 39999 sum to 39999 * 40000 / 8 = 199995000. "Wine number 9999"
// is the text maximum, because "9" sorts after the "3" that starts "39999".
void TableWriterTest::manyRowsInATransaction()
{
    // More rows than a server takes in one go, then a refused one: the rollback takes them all back.
    const int rows = 40000;
    m_db->transaction();
    {
        TableWriter w(*m_db, QStringLiteral("Schede"));
        const int description = w.columnOf(QStringLiteral("Descrizione"));
        const int quantity = w.columnOf(QStringLiteral("Quantita"));
        for (int i = 0; i < rows; ++i) {
            w.setText(description, QStringLiteral("Wine number %1").arg(i).toStdString());
            w.setDouble(quantity, i / 4.0);
            w.post();
        }
        QCOMPARE(w.rowCount(), rows);
        // Read before finish: all 40000 posted rows are already visible inside the transaction.
        QCOMPARE(row(QStringLiteral("SELECT sum(\"Quantita\"), max(\"Descrizione\") FROM \"Schede\"")),
                 (QVariantList{double(rows) * (rows - 1) / 8.0, QStringLiteral("Wine number 9999")}));
        w.setText(w.columnOf(QStringLiteral("Codice")), "12345678901234");
        QVERIFY_THROWS_EXCEPTION(DataSetError, {
            w.post();
            w.finish();
        });
    }
    // The rollback removes every row posted in the transaction, the accepted ones included.
    m_db->rollback();
    QCOMPARE(row(QStringLiteral("SELECT count(*) FROM \"Schede\"")), QVariantList{0});
}

void TableWriterTest::commitSendsRollbackDrops()
{
    const QString count = QStringLiteral("SELECT count(*) FROM \"Giornale\"");
    {
        TableWriter w(*m_db, QStringLiteral("Giornale"));
        m_db->transaction();
        w.setText(w.columnOf(QStringLiteral("Causale")), "C");
        w.post();
        w.post();
        m_db->commit();
        QCOMPARE(row(count), QVariantList{2});
        m_db->transaction();
        w.post();
        m_db->rollback();
    }
    // The writer, made before any transaction, is destroyed only after the rollback, and its
    // dropped third row is not sent then either.
    QCOMPARE(row(count), QVariantList{2});
}

QTEST_GUILESS_MAIN(TableWriterTest)
#include "TableWriterTest.moc"
