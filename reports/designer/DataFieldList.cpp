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

void DataFieldList::reload()
{
    clear();
    if (!m_host)
        return;
    for (const QString& set : m_host->dataSetNames()) {
        auto* top = new QTreeWidgetItem(this, QStringList(set));
        top->setFlags(Qt::ItemIsEnabled);
        for (const QString& name : m_host->fieldNames(set)) {
            auto* item = new QTreeWidgetItem(top, QStringList(name));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        }
    }
    expandAll();
}

bool DataFieldList::fieldOf(const QTreeWidgetItem* item, FieldMime* field) const
{
    if (!item || !item->parent())
        return false;
    field->dataSet = item->parent()->text(0);
    field->field = item->text(0);
    return true;
}

QStringList DataFieldList::mimeTypes() const
{
    return QStringList(QLatin1String(FieldMime::mimeType()));
}

QMimeData* DataFieldList::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    FieldMime field;
    if (items.isEmpty() || !fieldOf(items.first(), &field))
        return nullptr;
    return field.toMimeData();
}

void DataFieldList::keyPressEvent(QKeyEvent* event)
{
    FieldMime field;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && fieldOf(currentItem(), &field)) {
        Q_EMIT fieldActivated(field);
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}
