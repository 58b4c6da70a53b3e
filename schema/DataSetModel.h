#pragma once

#include <QAbstractTableModel>
#include <QLocale>
#include <QPointer>
#include <functional>

class DataSet;

// A table model over the rows of a data set that passed its filter, for grids. Columns are chosen
// by field name; titles come from the fields' caption keys through an optional translator.
class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    DataSetModel(DataSet* set, const QStringList& columns, QObject* parent = nullptr);

    void setTranslator(std::function<QString(const QString&)> translate);
    void setLocale(const QLocale& locale) { m_locale = locale; }
    const QStringList& columns() const { return m_columns; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QPointer<DataSet> m_set;
    QStringList m_columns;
    std::function<QString(const QString&)> m_translate;
    QLocale m_locale;
};
