#pragma once

#include "DrinkingWindow.h"

#include <QHash>
#include <QStyledItemDelegate>
#include <functional>

class CardGrid;
class CellarData;
class QBoxLayout;
class QCheckBox;
class QWidget;

// The card grid coloured by each wine's drinking window: too young, ready, past. Not by colour
// alone: the first column of a coloured row starts with the state's sign, the row's tooltip names the
// state, and the legend under the grid spells out colour and sign. Off until the user turns it on
// with the legend's check box.
class DrinkingColours : public QStyledItemDelegate
{
    Q_OBJECT
public:
    DrinkingColours(CellarData& data, CardGrid* grid, QBoxLayout* legendPlace);

    void setOn(bool on);
    bool isOn() const { return m_on; }
    // The state of the grid's row as coloured now (Unknown while off).
    DrinkingWindow::State stateOfRow(int row) const;
    QCheckBox* toggle() const { return m_toggle; }
    static QString sign(DrinkingWindow::State state);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    void reload();

    CellarData& m_data;
    CardGrid* m_grid;
    QCheckBox* m_toggle = nullptr;
    QWidget* m_legend = nullptr;
    bool m_on = false;
    QDate m_today;
    QHash<qint64, QDate> m_from;
};
