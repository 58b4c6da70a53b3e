/*
 * Lists the host's data sets and their fields as a two-level tree. Each item shows its caption and
 * keeps its stored name under kNameRole. fieldOf turns a second-level item back into a data set
 * and field name. Drag, double click and Enter all use it to build the FieldMime they hand on.
 */
#include "DataFieldList.h"

#include "DesignerHost.h"

#include <QKeyEvent>

DataFieldList::DataFieldList(DesignerHost* host, DesignerTranslate translate, QWidget* parent)
    : QTreeWidget(parent), m_host(host)
{
    setHeaderLabel(translate(QStringLiteral("[DES_FIELDS]")));
    // The dock's title names the list already.
    setHeaderHidden(true);
    setAccessibleName(translate(QStringLiteral("[DES_FIELDS]")));
    setToolTip(translate(QStringLiteral("[DES_FIELDS_HINT]")));
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        FieldMime field;
        if (fieldOf(item, &field))
            Q_EMIT fieldActivated(field);
    });
    reload();
}

namespace {
constexpr int kNameRole = Qt::UserRole;
} // namespace

void DataFieldList::reload()
{
    fill(this, m_host);
    expandAll();
}

void DataFieldList::fill(QTreeWidget* tree, DesignerHost* host)
{
    tree->clear();
    if (!host)
        return;
    for (const QString& set : host->dataSetNames()) {
        auto* top = new QTreeWidgetItem(tree, QStringList(set));
        top->setData(0, kNameRole, set);
        // Data set items can be neither selected nor dragged; only fields carry data.
        top->setFlags(Qt::ItemIsEnabled);
        for (const QString& name : host->fieldNames(set)) {
            QString caption = host->fieldCaption(set, name).trimmed();
            // A field with a blank caption shows its stored name instead.
            if (caption.isEmpty())
                caption = name;
            auto* item = new QTreeWidgetItem(top, QStringList(caption));
            item->setData(0, kNameRole, name);
            // Whoever writes expressions by hand learns the stored name here.
            item->setToolTip(0, FieldMime{set, name}.expression());
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        }
    }
}

bool DataFieldList::fieldOf(const QTreeWidgetItem* item, FieldMime* field)
{
    // Only an item with a parent is a field; a top-level item is a data set.
    if (!item || !item->parent())
        return false;
    field->dataSet = item->parent()->data(0, kNameRole).toString();
    field->field = item->data(0, kNameRole).toString();
    return true;
}

QStringList DataFieldList::mimeTypes() const
{
    return QStringList(QLatin1String(FieldMime::mimeType()));
}

QMimeData* DataFieldList::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    FieldMime field;
    // Only the first item is dragged, and dragging a data set yields no data.
    if (items.isEmpty() || !fieldOf(items.first(), &field))
        return nullptr;
    return field.toMimeData();
}

void DataFieldList::keyPressEvent(QKeyEvent* event)
{
    FieldMime field;
    // Enter on a field is handled here. Any other key, or Enter on a data set, gets the tree's own
    // handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && fieldOf(currentItem(), &field)) {
        Q_EMIT fieldActivated(field);
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}
