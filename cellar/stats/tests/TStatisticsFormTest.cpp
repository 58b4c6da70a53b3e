/*
 * Drives the statistics window as a user would, over a temporary database with five journal rows
 * on one card and a clock fixed at 30 June 2026. One test reads the table cells, switches the
 * split to reasons and adds up the chart's bars, types a narrower start day and exports the file
 * through the saveFileName seam. The other checks that each field label has a buddy, a mnemonic
 * and an accessible name. Widgets are found by their object names.
 */
#include "TStatisticsForm.h"

#include "CellarData.h"
#include "CellarSchema.h"
#include "DateBox.h"
#include "SideTables.h"

#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QStackedBarSeries>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
// The window's default span depends on today, so the date is fixed here. "This year so far" then
// runs from January to 30 June 2026.
class FixedClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime(QDate(2026, 6, 30), QTime(12, 0)); }
};
} // namespace

class TStatisticsFormTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void tableChartAndFile();
    void keyboardAndScreenReaders();

private:
    template <typename T> T* child(const char* name) { return m_window->findChild<T*>(QLatin1String(name)); }
    QString cell(int row, int column)
    {
        auto* view = child<QTableView>("Tabella");
        // Returns the display text of one cell of the window's table model.
        return view->model()->index(row, column).data().toString();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CellarData> m_data;
    std::unique_ptr<TStatisticsForm> m_window;
    FixedClock m_clock;
};

void TStatisticsFormTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    const QString path = m_dir->filePath(QStringLiteral("sorvena.mdb"));
    CellarSchema::createDatabase(path);
    m_data = std::make_unique<CellarData>();
    m_data->setClock(&m_clock);
    m_data->connectTo(path);
    Database& db = m_data->DB();
    SideTables::ensure(db);
    // The December 2025 row falls outside the default span. Rows with a null reason get no note
    // and fall under "no reason". Every row uses card A, with purchase price 10 and sale price 20.
    const struct
    {
        const char* day;
        const char* cause;
        double quantity;
        const char* reason;
    } rows[] = {{"2025-12-30", "S", -7, "bevuto"},
                {"2026-01-05", "C", 12, nullptr},
                {"2026-01-20", "S", -2, "bevuto"},
                {"2026-02-03", "S", -3, "venduto"},
                {"2026-03-09", "S", -1, nullptr}};
    for (const auto& r : rows) {
        const qint64 id =
            db.exec(QStringLiteral(
                        "INSERT INTO Giornale (Causale, Data, Codice, Quantita, Prezzo_acq, Prezzo_ven) "
                        "VALUES (?, ?, 'A', ?, 10, 20)"),
                    {QLatin1String(r.cause), QLatin1String(r.day) + QStringLiteral("T00:00:00"), r.quantity})
                .lastInsertId()
                .toLongLong();
        if (r.reason)
            db.exec(QStringLiteral("INSERT INTO Giornale_note (ID_Giornale, Motivo) VALUES (?, ?)"),
                    {id, QLatin1String(r.reason)});
    }
    m_window = std::make_unique<TStatisticsForm>(*m_data);
}

void TStatisticsFormTest::cleanup()
{
    m_window.reset();
    m_data.reset();
    m_dir.reset();
}

void TStatisticsFormTest::tableChartAndFile()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // This year so far, by month: three months and the totals row.
    QCOMPARE(child<QTableView>("Tabella")->model()->rowCount(), 4);
    QCOMPARE(cell(0, 0), QStringLiteral("2026-01"));
    QCOMPARE(cell(3, 2), QStringLiteral("6"));
    QCOMPARE(cell(3, 4), QStringLiteral("12"));
    auto* split = child<QComboBox>("Suddivisione");
    split->setCurrentIndex(split->findData(int(Statistics::Split::Reason)));
    auto* series = qobject_cast<QStackedBarSeries*>(m_window->chartView()->chart()->series().value(0));
    QVERIFY(series);
    QCOMPARE(series->count(), 3); // no reason, drunk, sold
    double drawn = 0;
    for (QBarSet* set : series->barSets())
        for (int i = 0; i < set->count(); ++i)
            drawn += set->at(i);
    // The bars must add up to the same 6 bottles as the table, whatever the split.
    QCOMPARE(drawn, 6.0);
    // A narrower span: the days are inclusive.
    // Typed as a user types it, the box's own short form of the day.
    auto* from = child<DateBox>("DaData");
    from->lineEdit()->setFocus();
    from->lineEdit()->setText(DateBox::format(QDate(2026, 2, 3), from->locale()));
    // Leaving the box with Tab makes the window take the typed day. From 3 February, out is 3+1=4,
    // because February 3 itself is included.
    QTest::keyClick(from->lineEdit(), Qt::Key_Tab);
    QCOMPARE(cell(child<QTableView>("Tabella")->model()->rowCount() - 1, 2), QStringLiteral("4"));

    const QString file = m_dir->filePath(QStringLiteral("stats.csv"));
    // The seam replaces the file dialog so the export writes to the temporary directory without
    // asking.
    m_window->saveFileName = [&file](QWidget*, const QString&, const QString&) { return file; };
    m_window->exportCsv();
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromUtf8(written.readAll().mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    // The file has a header, February, March and the totals: 4 bottles out at a sale price of 20,
    // which gives 80.00.
    QCOMPARE(lines.last(), QStringLiteral("[STAT_TOTALE],,4,80.00,0,0.00"));
}

void TStatisticsFormTest::keyboardAndScreenReaders()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    for (const char* name : {"LabelDa", "LabelA", "LabelPer", "LabelDividi"}) {
        auto* label = child<QLabel>(name);
        // Each label must lead keyboard focus to its field through a mnemonic, and the field must
        // carry a name for screen readers.
        QVERIFY2(label->buddy(), name);
        QVERIFY2(label->text().contains(QLatin1Char('&')), name);
        QVERIFY2(!label->buddy()->accessibleName().isEmpty(), name);
    }
    for (const char* name : {"Tabella", "BtnEsporta", "BtnChiudi"})
        QVERIFY2(!child<QWidget>(name)->accessibleName().isEmpty(), name);
}

QTEST_MAIN(TStatisticsFormTest)
#include "TStatisticsFormTest.moc"
