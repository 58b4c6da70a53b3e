/*
 * Qt table model for the preview of an ImportSession's plan: three fixed columns (line, action,
 * reason) followed by one column per card column the file gives. It reads rows from the session on
 * each request and stores only the list of shown card columns. setSession resets the model;
 * rowsChanged tells views that rows changed after actions were set. Cells with a problem show a
 * warning text and tinted background instead of their value, and changed cells of Update rows are
 * bold.
 */
#include "ImportPlanModel.h"

#include "CardValues.h"
#include "CsvFormat.h"
#include "ImportSession.h"

#include <QBrush>
#include <QColor>
#include <QFont>

ImportPlanModel::ImportPlanModel(std::function<QString(const QString&)> traduci, QObject* parent)
    : QAbstractTableModel(parent), m_traduci(std::move(traduci))
{
}

// Shown columns are rebuilt from the plan's given flags, skipping card column 0.
void ImportPlanModel::setSession(ImportSession* session)
{
    beginResetModel();
    m_session = session;
    m_columns.clear();
    if (session) {
        const QVector<bool>& given = session->plan().given();
        for (int c = 1; c < given.size(); ++c)
            if (given[c])
                m_columns << c;
    }
    endResetModel();
}

// Covers every column of the rows, since an action change alters the action, reason and fonts.
void ImportPlanModel::rowsChanged(int first, int last)
{
    Q_EMIT dataChanged(index(first, 0), index(last, columnCount() - 1));
}

int ImportPlanModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_session ? 0 : int(m_session->plan().rows().size());
}

int ImportPlanModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_session ? 0 : fixedColumns + int(m_columns.size());
}

QVariant ImportPlanModel::data(const QModelIndex& index, int role) const
{
    if (!m_session || !index.isValid())
        return {};
    const ImportPlan::Row& row = m_session->plan().rows().at(index.row());
    const int column = index.column();
    if (column < fixedColumns) {
        // The reason text also serves as tool tip of the reason column.
        if (role == Qt::DisplayRole || (role == Qt::ToolTipRole && column == 2)) {
            switch (column) {
            case 0:
                return row.line;
            case 1:
                return tr_(ImportPlan::actionKey(row.action));
            default:
                return m_session->reasonText(row);
            }
        }
        if (role == Qt::ForegroundRole && column == 1 && row.action == ImportPlan::Action::Error)
            return QBrush(QColor(0xB0, 0x00, 0x20));
        return {};
    }
    const int card = m_columns.value(column - fixedColumns);
    const FieldDef& field = CsvFormat::cards().fields[card];
    // A cell problem takes precedence over the value for display, tool tip and background.
    for (const ImportPlan::CellProblem& p : row.problems)
        if (p.column == card) {
            if (role == Qt::DisplayRole)
                return QStringLiteral("⚠ ") + tr_(p.key);
            if (role == Qt::ToolTipRole)
                return field.name + QStringLiteral(": ") + tr_(p.key);
            if (role == Qt::BackgroundRole)
                return QBrush(QColor(0xFF, 0xD8, 0xD8));
            return {};
        }
    if (role == Qt::DisplayRole)
        return CardValues::toText(field, m_session->plan().value(index.row(), card));
    // Bold only while the row is an Update; after the user picks another action it reads plain.
    if (role == Qt::FontRole && row.action == ImportPlan::Action::Update && row.changed.value(card)) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    return {};
}

QVariant ImportPlanModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case 0:
        return tr_(QStringLiteral("[CSV_RIGA]"));
    case 1:
        return tr_(QStringLiteral("[CSV_AZIONE]"));
    case 2:
        return tr_(QStringLiteral("[CSV_MOTIVO]"));
    default: {
        const FieldDef& f = CsvFormat::cards().fields[m_columns.value(section - fixedColumns)];
        return f.captionKey.isEmpty() ? f.name : tr_(f.captionKey);
    }
    }
}
