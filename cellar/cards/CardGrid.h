#pragma once

#include <QStringList>
#include <QTableView>
#include <functional>

class DataSet;
class DataSetModel;
class QPrinter;
class QSettings;

// The read-only list of the cards: one row per card the table shows, following the table's cursor.
// A click on a title asks for a sort (titleClicked); double click or Enter asks for the card page.
// Its context menu copies, selects, exports to CSV, prints, shows and hides columns, sorts by several
// columns (or drink first) and keeps the column layout. Typing letters jumps to the next row whose
// cell in the current column starts with them.
class CardGrid : public QTableView
{
    Q_OBJECT
public:
    explicit CardGrid(QWidget* parent = nullptr);
    ~CardGrid() override;

    void setDataSet(DataSet* set, const QStringList& fields, std::function<QString(const QString&)> traduci);
    DataSet* dataSet() const { return m_set; }
    DataSetModel* dataModel() const { return m_model; }
    const QStringList& fields() const { return m_fields; }
    // Pixel widths for columns that should not take their content's width.
    void setColumnWidthFor(const QString& field, int width);

    // Shows the header's sort mark on the first term's column ("[Field] ASC|DESC").
    void showSortMark(const QStringList& terms);

    // The columns in the order shown, without hidden ones (model column numbers, field names).
    QList<int> shownColumns() const;
    QStringList shownFields() const;
    QStringList shownTitles() const;

    // Tab-separated text of the selected rows (the current row when none is selected).
    QString selectedRowsText() const;
    void copyRows();
    void exportCsv();
    void printRows();
    void chooseSort();

    // Column order, widths and hidden columns, in the group the settings are in.
    void saveLayout(QSettings& settings) const;
    void loadLayout(QSettings& settings);

    // Seams for the dialogs: a file name to save to (empty: cancelled), a printer to print on
    // (false: cancelled), a message for the user, and the sort terms to apply.
    std::function<QString(QWidget*, const QString& title, const QString& filter)> saveFileName;
    std::function<bool(QPrinter&, QWidget*)> choosePrinter;
    std::function<void(const QString&)> warn;
    std::function<QStringList(const QStringList& current)> askSortTerms;
    // Export of every card and import of a spreadsheet, offered beside the list's own export when set.
    std::function<void()> exportAllRequested;
    std::function<void()> importRequested;
    // The journal of the card the window stands on.
    std::function<void()> journalRequested;
    // "Drink first" switched on or off; offered (checked while the set keeps a ranked order) when set.
    std::function<void(bool on)> drinkFirstRequested;
    // Where "save/load layout" of the context menu keep it.
    std::function<void()> saveLayoutRequested;
    std::function<void()> loadLayoutRequested;

Q_SIGNALS:
    void titleClicked(const QString& field);
    void sortRequested(const QStringList& terms);
    void rowActivated();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void followCursor();
    QString tr_(const QString& key) const { return m_traduci ? m_traduci(key) : key; }

    DataSet* m_set = nullptr;
    DataSetModel* m_model = nullptr;
    QStringList m_fields;
    std::function<QString(const QString&)> m_traduci;
    bool m_syncing = false;
};
