#pragma once

#include <QStringListModel>

// One of the card window's drop-down value lists: distinct values of one card column, kept sorted
// without regard to case, for editable combo boxes to bind to.
class ValueList : public QStringListModel
{
    Q_OBJECT
public:
    ValueList(const QString& table, const QString& column, QObject* parent = nullptr);

    const QString& table() const { return m_table; }
    const QString& column() const { return m_column; }

    // Adds text in its sorted place unless an item equals it without regard to case.
    void add(const QString& text);
    // Replaces every item, keeping the list sorted.
    void replaceItems(const QStringList& items);
    QStringList items() const { return stringList(); }

private:
    QString m_table;
    QString m_column;
};
