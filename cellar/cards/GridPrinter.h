#pragma once

#include <QList>
#include <QString>

class QAbstractItemModel;
class QPrinter;

// Prints the shown rows and columns of a grid as a table, titles repeated on every page.
class GridPrinter
{
public:
    // columns: the model's columns in the order shown.
    static QString html(const QAbstractItemModel& model, const QList<int>& columns, const QString& title);
    static void print(const QAbstractItemModel& model, const QList<int>& columns, const QString& title,
                      QPrinter& printer);
};
