#pragma once

#include "HeldRows.h"
#include "Record.h"
#include "RowRecords.h"
#include "RowStore.h"
#include "RowWriter.h"
#include "SortTerms.h"
#include "TableDef.h"

#include <QObject>
#include <QVector>
#include <functional>
#include <memory>

class Database;
class PagedWindow;
class RowSource;
class QTimer;

// A cursor over the rows of one table (or of a read-only query) in the set's order, seen through an
// optional filter rule, with the states browsing / editing / inserting.
//
// The rows are held in memory, compactly (see HeldRows): they are read from the database when the set
// is opened or refreshed, and ordered in memory by the engine's own rule (NOCASE text, then the row
// id; see HeldOrder), so a new sort order never goes back to the file. The storage is reached only
// through a RowSource, which the database gives for a table or a query. A row's values, and its
// calculated fields, are made when a caller asks for them (see RowRecords). "Reading the set again"
// through the filter (switching it, or moving to the first row while it is on) runs the filter rule
// over the held rows; what other writers change is taken in when the set looks (checkForChanges).
//
// A set given a page size (setPageSize) holds only a window of that many rows of a table in stored
// order and reads further windows by row id as the cursor moves: first, next, prior, last, eof, the
// filter, appending and deleting keep their meaning, and opening does not grow with the table (see
// PagedWindow).
class DataSet : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    // A set over a table; an empty table definition makes a read-only query set (see setStatement).
    DataSet(Database& db, const TableDef& table, QObject* parent = nullptr);
    // A table set over rows that come from elsewhere than a database file.
    DataSet(std::unique_ptr<RowSource> source, const TableDef& table, QObject* parent = nullptr);
    ~DataSet() override;

    // Rules attached to the set.
    std::function<void(DataSet&)> onNewRecord;  // fills the defaults of a new row
    std::function<void(Record&)> onCalcFields;  // whenever a row's values are made, and after a change
    std::function<void(DataSet&)> afterPost;    // after a row is stored
    std::function<bool(DataSet&)> beforeDelete; // false cancels the deletion silently
    // Deletes row rowId from the storage in place of the set, for a rule that guards the deletion in
    // the same statement; false when nothing was deleted (the rule has told the user why).
    std::function<bool(DataSet&, qint64 rowId)> onDeleteRow;
    std::function<bool(const Record&)> onFilterRecord; // while filtered: true lets the row through
    // While filtered, may decide for every held row in one go: pass has one flag per held row (see
    // searchHeldRows), holding the previous decision on entry. Returning false lets onFilterRecord
    // decide row by row instead.
    std::function<bool(DataSet&, QVector<char>& pass)> onFilterRows;

    void addCalculatedField(const QString& name, FieldKind kind, const QString& displayFormat = {});

    const QString& tableName() const { return m_table.name; }
    const TableDef& tableDef() const { return m_table; }
    const FieldList& fields() const { return *m_fields; }

    void setStatement(const QString& sql);
    const QString& statement() const { return m_statement; }

    // Rows held at a time for a table in stored order; 0 (the default) holds every row.
    void setPageSize(int rows);
    int pageSize() const { return m_pageSize; }

    void open();
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }

    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    int recordCount() const;
    int recNo() const;
    void moveTo(int index);
    bool locate(const QString& field, const QVariant& value);

    void append();
    void insert() { append(); }
    void edit();
    void post();
    void cancel();
    void remove();
    bool isModified() const;

    // The current row; while editing or inserting, the edit buffer.
    const Record& current() const;
    QVariant value(const QString& field) const { return current().value(field); }
    void setValue(const QString& field, const QVariant& value);
    bool isNull(const QString& field) const { return current().isNull(field); }
    QString asString(const QString& field) const { return current().asString(field); }
    double asFloat(const QString& field) const { return current().asFloat(field); }
    qint64 asInteger(const QString& field) const { return current().asInteger(field); }
    bool asBool(const QString& field) const { return current().asBool(field); }
    QDateTime asDateTime(const QString& field) const { return current().asDateTime(field); }

    // Row i of the rows that passed the filter, for views; the edit buffer for the current row while
    // editing. The values are made on demand; the reference stays good until the set changes or many
    // other rows have been asked for.
    const Record& rowAt(int index) const;

    void setFiltered(bool on);
    bool isFiltered() const { return m_filtered; }

    // Terms such as "[Descrizione] ASC"; every term must name a column of the table. A ranked order
    // gives way to the terms alone.
    void setSortTerms(const QStringList& terms);
    const QStringList& sortTerms() const { return m_sortText; }
    // An order that no column holds, such as which wine to drink first: rank works out a key for each
    // held row (the lower first), the terms order rows of equal key. Rows stored, changed or read
    // again later take their place by the same rule. Not for a set read in pages.
    void setRankedOrder(HeldOrder::Rank rank, const QStringList& terms);
    bool isRanked() const { return m_rows.isRanked(); }

    // Reads the rows from the database again, keeping sort and filter, and stands on the first row.
    void refresh();

    // Other writers (another program, a script, another workstation) change the storage beside the
    // set. When the storage says so, the set reads its rows again, keeping sort, filter and the
    // current row (if that was deleted, the one now in its place); true when it did. Cheap when
    // nothing changed. A set being edited waits: storing the edit meets the change (see onConflict).
    bool checkForChanges();
    // Looks for other writers' changes every ms milliseconds while the program waits; 0 stops.
    void setWatchInterval(int ms);
    // Reads one row again, after this program changed it beside the set (a movement's relative
    // update): the row shows its stored values, or leaves the set when it is no longer stored.
    void refreshRow(qint64 rowId);

    // Storing an edited row writes only the columns the user changed, and only while the stored row
    // still holds what the user started from. Another writer's change of other columns is kept
    // beside the user's; where it changed the same columns, this decides: true keeps the user's
    // values, false takes the stored ones. Without it, the user's values are kept.
    std::function<bool(DataSet&, const QStringList& fields)> onConflict;

    // The search block: text columns joined in the given order, upper-cased from a to z only, built
    // while the rows are read. Set before opening.
    void setSearchColumns(const QStringList& columns);
    bool hasSearchBlock() const { return !m_rows.search().isEmpty() && m_pageSize == 0; }
    // One pass over the block: hits (one flag per held row) marks the rows whose joined text holds
    // needle (upper-cased already). With onlyMarked, only the rows already marked are looked at again.
    void searchHeldRows(const QByteArray& needle, QVector<char>& hits, bool onlyMarked) const
    {
        m_rows.search().search(needle, hits, m_rows.store().size(), onlyMarked);
    }
    // Changes whenever the held rows are read again (and held-row flags lose their meaning).
    quint64 readGeneration() const { return m_generation; }
    // Memory the held rows take, for the benchmarks.
    qint64 heldBytes() const { return m_rows.heapBytes(); }
    // The search block itself, for the benchmarks' bare scan.
    const SearchBlock& searchBlock() const { return m_rows.search(); }

Q_SIGNALS:
    void rowsReset();
    void rowChanged(int index);
    void currentChanged(int index);
    void stateChanged(DataSet::State state);

private:
    void ensureOpen() const;
    void ensureTable() const;
    void leaveEditing();
    void readRows();
    void applyFilter();
    bool passes(const RowStore& store, int slot) const;
    void filterRows(const QVector<int>* only);
    void setCurrent(int index);
    void landOn(qint64 target, bool forward);
    void setState(State s);
    void forget() { m_records.forget(); }
    qint64 rowIdAtVisible(int index) const;
    int visibleIndexOfRowId(qint64 id) const;
    void readAgainKeepingPlace();
    void writeSlot(RowStore& store, int slot, const Record& r);
    void placeCursor(qint64 id, int was);
    void postHeld(bool inserting);
    void postPaged(bool inserting);
    bool locateIn(const std::function<bool(int slot)>& same);
    void windowFirst();
    void windowLast();

    // The rows the cursor runs over: every held row, or the window of a set read in pages.
    const RowStore& rows() const;
    const QVector<int>& visible() const;

    Database* m_db = nullptr;
    std::unique_ptr<RowSource> m_source;
    TableDef m_table;
    std::shared_ptr<FieldList> m_fields;
    QList<FieldDef> m_calculated;
    QString m_statement;
    RowRecords m_records{m_fields, onCalcFields};
    RowWriter m_writer{m_table};

    HeldRows m_rows; // every row, when the set is not read in pages
    int m_cur = -1;
    bool m_eof = true;
    bool m_bof = true;
    quint64 m_generation = 0;

    int m_pageSize = 0;
    std::unique_ptr<PagedWindow> m_window; // while open with a page size

    State m_state = State::Inactive;
    Record m_buffer;
    Record m_original;
    Record m_emptyRow;
    mutable Record m_scratch;
    bool m_insertTouched = false;
    bool m_inRule = false;

    bool m_filtered = false;
    QStringList m_sortText;
    QList<SortTerm> m_sort;

    quint64 m_changeMark = 0; // the storage's change mark when the rows were read
    QTimer* m_watch = nullptr;
};
