/*
 * Colours the card grid's rows by drinking state as its item delegate, and builds under the grid a
 * bar with an on/off check box and a legend. setOn shows the legend and, when turning on, reloads
 * today's date and the drink-from days. stateOfRow combines these with each row's drink-by date.
 * initStyleOption paints the background, sets black text and puts the sign before the first
 * visible column. helpEvent names the state in a tooltip. A model reset reloads the days while on,
 * so new rows are judged on fresh data.
 */
#include "DrinkingColours.h"

#include "AutoAccelerators.h"
#include "CardGrid.h"
#include "CellarData.h"
#include "DataSet.h"
#include "DataSetError.h"
#include "DataSetModel.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>

namespace {
QColor colourOf(DrinkingWindow::State state)
{
    switch (state) {
    case DrinkingWindow::State::TooYoung:
        return QColor(0xdc, 0xe8, 0xf7); // pale blue
    case DrinkingWindow::State::Ready:
        return QColor(0xd9, 0xf0, 0xd3); // pale green
    case DrinkingWindow::State::Past:
        return QColor(0xf6, 0xd5, 0xd0); // pale red
    default:
        return QColor();
    }
}

const char* keyOf(DrinkingWindow::State state)
{
    switch (state) {
    case DrinkingWindow::State::TooYoung:
        return "[BERE_GIOVANE]";
    case DrinkingWindow::State::Ready:
        return "[BERE_PRONTO]";
    case DrinkingWindow::State::Past:
        return "[BERE_PASSATO]";
    default:
        return "";
    }
}
} // namespace

DrinkingColours::DrinkingColours(CellarData& data, CardGrid* grid, QBoxLayout* legendPlace)
    : QStyledItemDelegate(grid), m_data(data), m_grid(grid)
{
    // The grid becomes the delegate's parent, and this delegate replaces the grid's own for every
    // cell.
    grid->setItemDelegate(this);
    auto* bar = new QWidget(grid->parentWidget());
    bar->setObjectName(QStringLiteral("drinkingLegend"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    m_toggle = new QCheckBox(AutoAccelerators::plain(data.traduci(QStringLiteral("[BERE_COLORI]"))), bar);
    m_toggle->setObjectName(QStringLiteral("chkColoriBere"));
    m_toggle->setAccessibleName(m_toggle->text());
    row->addWidget(m_toggle);
    m_legend = new QWidget(bar);
    auto* keys = new QHBoxLayout(m_legend);
    keys->setContentsMargins(12, 0, 0, 0);
    for (const auto state :
         {DrinkingWindow::State::TooYoung, DrinkingWindow::State::Ready, DrinkingWindow::State::Past}) {
        auto* key =
            new QLabel(sign(state) + QLatin1Char(' ') + data.traduci(QLatin1String(keyOf(state))), m_legend);
        key->setAutoFillBackground(true);
        QPalette p = key->palette();
        p.setColor(QPalette::Window, colourOf(state));
        // Black text on the pale key colour, whatever the theme's text colour is.
        p.setColor(QPalette::WindowText, Qt::black);
        key->setPalette(p);
        key->setContentsMargins(6, 1, 6, 1);
        key->setBuddy(m_toggle); // the legend tells what the check box turns on
        keys->addWidget(key);
    }
    m_legend->setVisible(false);
    row->addWidget(m_legend);
    row->addStretch();
    legendPlace->addWidget(bar);
    connect(m_toggle, &QCheckBox::toggled, this, &DrinkingColours::setOn);
    // New rows, or rows read again, may carry other days.
    connect(grid->dataModel(), &QAbstractItemModel::modelReset, this, [this] {
        if (m_on)
            reload();
    });
}

QString DrinkingColours::sign(DrinkingWindow::State state)
{
    switch (state) {
    case DrinkingWindow::State::TooYoung:
        return QStringLiteral("\u25CB"); // an empty circle: not yet
    case DrinkingWindow::State::Ready:
        return QStringLiteral("\u25CF"); // a full circle: now
    case DrinkingWindow::State::Past:
        return QStringLiteral("\u2715"); // a cross: over
    default:
        return QString();
    }
}

void DrinkingColours::setOn(bool on)
{
    m_on = on;
    // When code calls this, the box is set to match. The toggled that follows comes back here
    // once, finds the box already matching and sets it no further.
    if (m_toggle->isChecked() != on)
        m_toggle->setChecked(on);
    m_legend->setVisible(on);
    if (on)
        reload();
    // The colours come from the delegate, not the model, so the viewport has to be repainted
    // explicitly.
    m_grid->viewport()->update();
}

void DrinkingColours::reload()
{
    // The day is fixed at reload. A grid left open past midnight keeps judging by the earlier day
    // until the next reload.
    m_today = m_data.clock().now().date();
    try {
        m_from = DrinkingWindow::loadFromDays(m_data.DB());
    } catch (const DataSetError&) {
        m_from.clear(); // the drink-by days alone still colour
    }
}

DrinkingWindow::State DrinkingColours::stateOfRow(int row) const
{
    const DataSet* set = m_grid->dataSet();
    // Unknown also covers a missing set and a row outside the set's records, so callers can pass
    // any index.
    if (!m_on || !set || row < 0 || row >= set->recordCount())
        return DrinkingWindow::State::Unknown;
    const Record& r = set->rowAt(row);
    // A card with no stored drink-from day gets a null date from value().
    return DrinkingWindow::state(m_from.value(r.rowId()), r.asDateTime(QStringLiteral("Scadenza")).date(),
                                 m_today);
}

void DrinkingColours::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const DrinkingWindow::State state = stateOfRow(index.row());
    if (state == DrinkingWindow::State::Unknown)
        return;
    option->backgroundBrush = colourOf(state);
    // Black text, since the background is now a pale colour.
    option->palette.setColor(QPalette::Text, Qt::black);
    // The sign in the first column shown, so the state reads without its colour.
    const QHeaderView* header = m_grid->horizontalHeader();
    int first = -1;
    // Walks the visual positions and takes the first one not hidden. A column moved to the front
    // therefore gets the sign. If every column is hidden, first stays -1 and no cell gets it.
    for (int v = 0; v < header->count() && first < 0; ++v)
        if (!header->isSectionHidden(header->logicalIndex(v)))
            first = header->logicalIndex(v);
    if (index.column() == first)
        option->text = sign(state) + QLatin1Char(' ') + option->text;
}

bool DrinkingColours::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const DrinkingWindow::State state = stateOfRow(index.row());
    // Only tooltip events on coloured rows are handled here. Every other help event, and
    // uncoloured rows, go to the base class.
    if (state != DrinkingWindow::State::Unknown && event->type() == QEvent::ToolTip) {
        QToolTip::showText(event->globalPos(), m_data.traduci(QLatin1String(keyOf(state))), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
