#pragma once

#include <QAbstractTableModel>
#include <functional>

class ImportSession;

// The preview of an import, one line per row of the file: its line, action and why, then the card
// values it gives. Cells that cannot be stored are marked and say why in their tool tip.
class ImportPlanModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    ImportPlanModel(std::function<QString(const QString&)> traduci, QObject* parent = nullptr);

    // The session whose plan is shown; null shows nothing. Call again after the plan changes.
    void setSession(ImportSession* session);
    void rowsChanged(int first, int last);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static constexpr int fixedColumns = 3; // line, action, why

private:
    QString tr_(const QString& key) const { return m_traduci ? m_traduci(key).trimmed() : key; }

    std::function<QString(const QString&)> m_traduci;
    ImportSession* m_session = nullptr;
    QVector<int> m_columns; // card columns shown, those the file gives
};
