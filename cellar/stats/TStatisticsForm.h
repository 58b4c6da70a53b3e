#pragma once

#include "Statistics.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class TStatisticsForm;
}
class CellarData;
class QChartView;
class QStandardItemModel;

// Consumption and spending: the figures of a span of days per month, quarter or year, split by
// reason, type, region, producer or supplier, as a table and a chart of the bottles that went out.
class TStatisticsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TStatisticsForm(CellarData& data, QWidget* parent = nullptr);
    ~TStatisticsForm() override;

    // Seam for the file dialog of the spreadsheet export; empty when the user cancels.
    std::function<QString(QWidget*, const QString& title, const QString& filter)> saveFileName;

    // The delivered statistics print of what the window shows, set by the window that opens this one.
    std::function<void(const QDate& from, const QDate& to, Statistics::Period, Statistics::Split)> print;

    void refresh();
    void exportCsv();
    const QVector<Statistics::Line>& lines() const { return m_lines; }
    QChartView* chartView() const { return m_chart; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void drawChart();
    void warn(const QString& text);

    std::unique_ptr<Ui::TStatisticsForm> ui;
    CellarData& m_data;
    QStandardItemModel* m_model = nullptr;
    QChartView* m_chart = nullptr;
    QVector<Statistics::Line> m_lines;
};
