#include "ValueList.h"

#include <QSet>
#include <algorithm>

namespace {
bool lessNoCase(const QString& a, const QString& b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}
} // namespace

ValueList::ValueList(const QString& table, const QString& column, QObject* parent)
    : QStringListModel(parent), m_table(table), m_column(column)
{
}

void ValueList::add(const QString& text)
{
    const QStringList current = stringList();
    for (const QString& item : current)
        if (QString::compare(item, text, Qt::CaseInsensitive) == 0)
            return;
    const auto at = std::upper_bound(current.begin(), current.end(), text, lessNoCase);
    const int row = int(at - current.begin());
    insertRows(row, 1);
    setData(index(row), text);
}

void ValueList::replaceItems(const QStringList& items)
{
    // The engine's DISTINCT folds only A to Z; the list folds every letter, as add() does, so that
    // "Città" and "CITTÀ" stay one item whichever way they arrived.
    QStringList sorted;
    QSet<QString> seen;
    for (const QString& item : items)
        if (!seen.contains(item.toCaseFolded())) {
            seen.insert(item.toCaseFolded());
            sorted << item;
        }
    std::stable_sort(sorted.begin(), sorted.end(), lessNoCase);
    setStringList(sorted);
}
