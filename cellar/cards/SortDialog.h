#pragma once

#include <QDialog>
#include <QPair>
#include <QStringList>
#include <functional>
#include <memory>

namespace Ui {
class SortDialog;
}
struct TableDef;

// Sort by several columns: up to three keys, each ascending or descending, turned into sort terms
// that the data set checks against its table.
class SortDialog : public QDialog
{
    Q_OBJECT
public:
    // fields: the columns offered, with their titles.
    SortDialog(const QStringList& fields, const QStringList& titles,
               const std::function<QString(const QString&)>& traduci, QWidget* parent = nullptr);
    ~SortDialog() override;

    // Chooses the keys the table is sorted by now ("[Field] ASC" terms).
    void setTerms(const QStringList& terms);
    // The chosen keys as terms; keys left empty or repeated are skipped.
    QStringList terms() const;

    // Builds "[Field] ASC|DESC" terms from (field, descending) pairs, skipping empty and repeated
    // fields; every term is checked against the table (a DataSetError names a bad one).
    static QStringList buildTerms(const QList<QPair<QString, bool>>& keys, const TableDef& table);

private:
    std::unique_ptr<Ui::SortDialog> ui;
    QStringList m_fields;
};
