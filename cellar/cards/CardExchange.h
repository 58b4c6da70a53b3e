#pragma once

#include <QString>
#include <functional>

class CardGrid;
class CellarData;
class QWidget;

// The card window's way in and out of spreadsheets: every card with every column to a CSV file, with
// progress and Stop, and wines from a spreadsheet through the import dialog. Neither starts while a
// card is being edited.
class CardExchange
{
public:
    // window: the dialogs' parent; warn tells the user; formIni gives the file that keeps the import
    // dialog's size (the working folder may change after the window is made).
    CardExchange(CellarData& data, CardGrid* grid, QWidget* window, std::function<void(const QString&)> warn,
                 std::function<QString()> formIni);

    void exportAllCards();
    void importWines();

private:
    QString traduci(const QString& key) const;

    CellarData& m_data;
    CardGrid* m_grid;
    QWidget* m_window;
    std::function<void(const QString&)> m_warn;
    std::function<QString()> m_formIni;
};
