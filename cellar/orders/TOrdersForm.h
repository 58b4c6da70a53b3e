#pragma once

#include "PurchaseOrders.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class TOrdersForm;
}
class CellarData;
class QStandardItem;
class QStandardItemModel;

// The purchase-orders window: the reorder list proposed as one order per supplier, with quantities
// the user may change before saving, and the saved orders still open, whose lines are received in
// part or whole (each receipt a load in the journal), printed or written as a spreadsheet file.
class TOrdersForm : public QDialog
{
    Q_OBJECT
public:
    explicit TOrdersForm(CellarData& data, QWidget* parent = nullptr);
    ~TOrdersForm() override;

    // Seams for the dialogs and the preview, so tests can answer them.
    std::function<QString(QWidget*, const QString& title, const QString& suggested, const QString& filter)>
        saveFileName;
    std::function<std::optional<double>(QWidget*, const QString& title, const QString& label, double open)>
        askQuantity;
    std::function<void(const PreparedReport&)> showReport;

    void refresh();
    void saveProposed();
    void receiveLine();
    void receiveOrder();
    void printOrder();
    void exportOrder();
    // Chooses the order (and line, when not 0) in the list of open orders.
    bool select(qint64 order, qint64 line = 0);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillProposed();
    void fillOpen();
    const PurchaseOrders::Order* currentOrder() const;
    const PurchaseOrders::Line* currentLine() const;
    QString receiptProblem(PurchaseOrders::Receipt receipt, const PurchaseOrders::Line& line) const;
    QString text(const char* key) const;
    void report(const QString& text);
    void warn(const QString& text);
    bool ask(const QString& text);

    std::unique_ptr<Ui::TOrdersForm> ui;
    CellarData& m_data;
    PurchaseOrders m_orders;
    QStandardItemModel* m_proposedModel = nullptr;
    QStandardItemModel* m_openModel = nullptr;
    QVector<PurchaseOrders::Order> m_proposed;
    QVector<PurchaseOrders::Order> m_open;
};
