/*
 * Shows a data set's rows that passed its filter to Qt views, one model column per chosen field
 * name. Cells are read on demand through the set's rowAt, formatted by field kind, display format
 * and locale. The set's reset signal resets the whole model, and its row signal repaints one row.
 * Header titles come from caption keys passed through the optional translator.
 */
#include "DataSetModel.h"

#include "DataSet.h"
#include "DisplayFormat.h"

DataSetModel::DataSetModel(DataSet* set, const QStringList& columns, QObject* parent)
    : QAbstractTableModel(parent), m_set(set), m_columns(columns)
{
    // A re-read, stored or removed row can change both the count and the order, so only a full
    // reset keeps views right.
    connect(set, &DataSet::rowsReset, this, [this] {
        beginResetModel();
        endResetModel();
    });
    // Row indices outside the current count, including any sent while the set is closed, are
    // ignored.
    connect(set, &DataSet::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rowCount())
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

void DataSetModel::setTranslator(std::function<QString(const QString&)> translate)
{
    m_translate = std::move(translate);
    // With no columns the last section would be -1, so nothing is announced.
    if (!m_columns.isEmpty())
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, m_columns.size() - 1);
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    // The QPointer reads null once the set is destroyed, so a destroyed or closed set shows no
    // rows.
    if (parent.isValid() || !m_set || !m_set->isOpen())
        return 0;
    return m_set->recordCount();
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns.size();
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_set || index.row() >= rowCount() || index.column() >= m_columns.size())
        return {};
    const Record& r = m_set->rowAt(index.row());
    // A column name the row does not hold gives empty cells rather than an error.
    const int f = r.fields().indexOf(m_columns[index.column()]);
    if (f < 0)
        return {};
    const FieldDef& def = r.fields().at(f);
    switch (role) {
    case Qt::DisplayRole:
        return DisplayFormat::display(r.value(f), int(def.kind), def.displayFormat, m_locale);
    case Qt::EditRole:
        return r.value(f);
    case Qt::CheckStateRole:
        if (def.kind == FieldKind::YesNo)
            return r.value(f).toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (def.kind == FieldKind::Float || def.kind == FieldKind::Integer || def.kind == FieldKind::SmallInt)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= m_columns.size() || !m_set)
        return {};
    const int f = m_set->fields().indexOf(m_columns[section]);
    // The caption key is used only when the field exists and has a non-empty key; otherwise the
    // column name is the title.
    QString title = f >= 0 && !m_set->fields().at(f).captionKey.isEmpty() ? m_set->fields().at(f).captionKey
                                                                          : m_columns[section];
    return m_translate ? m_translate(title) : title;
}
