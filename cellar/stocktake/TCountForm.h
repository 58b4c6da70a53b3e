#pragma once

#include "StockTake.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class TCountForm;
}
class CellarData;
class QStandardItemModel;

// The count window: start a stock-take of all or some positions, types or groups, enter what is on
// the shelves by typing a count or by scanning (a code then Enter adds one bottle of that card), or
// from a count file; see the variance and post the corrections, or abandon the count. Every count is
// stored as it is entered, so the window can be closed and the count continued later.
class TCountForm : public QDialog
{
    Q_OBJECT
public:
    explicit TCountForm(CellarData& data, QWidget* parent = nullptr);
    ~TCountForm() override;

    // Seam for the count file's dialog; empty when the user cancels.
    std::function<QString(QWidget*, const QString& title, const QString& filter)> openFileName;
    // The delivered count sheets of the open count, set by the window that opens this one.
    std::function<void()> printSheets;

    void startCount();
    // A code or bottle tag from the scanner: one more bottle of that card.
    void scan(const QString& code);
    void importFile();
    void postCount();
    void abandonCount();
    qint64 take() const { return m_take; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void countEdited(int row, const QString& text);
    qint64 cardOf(const QString& code);
    void warn(const QString& text);
    bool ask(const QString& text);

    std::unique_ptr<Ui::TCountForm> ui;
    CellarData& m_data;
    QStandardItemModel* m_model = nullptr;
    QVector<StockTake::Line> m_lines;
    qint64 m_take = 0;
    bool m_filling = false;
};
