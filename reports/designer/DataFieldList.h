#pragma once

#include "DesignerTranslate.h"
#include "FieldMime.h"

#include <QTreeWidget>

class DesignerHost;

// The data sets the program offers and their fields, to drag into a band. Enter (or a double click) on
// a field puts it into the current band for those who work with the keyboard.
class DataFieldList : public QTreeWidget
{
    Q_OBJECT
public:
    DataFieldList(DesignerHost* host, DesignerTranslate translate, QWidget* parent = nullptr);

    // Reads the data sets and fields from the host again.
    void reload();
    // Lists the host's data sets in tree, each field under its set by its caption; the names a
    // template uses go with each item.
    static void fill(QTreeWidget* tree, DesignerHost* host);
    // The field an item of such a tree stands for; false for a data set or no item.
    static bool fieldOf(const QTreeWidgetItem* item, FieldMime* field);

Q_SIGNALS:
    void fieldActivated(const FieldMime& field);

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    DesignerHost* m_host;
};
