#pragma once

#include "Record.h"
#include "RowStore.h"
#include "SortTerms.h"
#include "TableDef.h"

#include <QObject>
#include <QVector>
#include <array>
#include <functional>
#include <memory>

class Database;
struct sqlite3_stmt;

// A cursor over the rows of one table (or of a read-only query) in the set's order, seen through an
// optional filter rule, with the states browsing / editing / inserting.
//
// The rows are held in memory, compactly (see RowStore): they are read from the database when the set
// is opened or refreshed, and ordered in memory by the engine's own rule (NOCASE text, then the row
// id), so a new sort order never goes back to the file. A row's values, and its calculated fields,
// are made when a caller asks for them. "Reading the set again" through the filter (switching it, or
// moving to the first row while it is on) runs the filter rule over the held rows; the programs write
// only through their own sets, so the held rows are the stored ones.
//
// A set given a page size (setPageSize) holds only a window of that many rows of a table in stored
// order and reads further windows by row id as the cursor moves: first, next, prior, last, eof, the
// filter, appending and deleting keep their meaning, and opening does not grow with the table.
class DataSet : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    // A table set; an empty table name makes a read-only query set (see setStatement).
    DataSet(Database& db, const QString& tableName, QObject* parent = nullptr);
    ~DataSet() override;

    // Rules attached to the set.
    std::function<void(DataSet&)> onNewRecord;         // fills the defaults of a new row
    std::function<void(Record&)> onCalcFields;         // whenever a row's values are made, and after a change
    std::function<void(DataSet&)> afterPost;           // after a row is stored
    std::function<bool(DataSet&)> beforeDelete;        // false cancels the deletion silently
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

    // Terms such as "[Descrizione] ASC"; every term must name a column of the table.
    void setSortTerms(const QStringList& terms);
    const QStringList& sortTerms() const { return m_sortText; }

    // Reads the rows from the database again, keeping sort and filter, and stands on the first row.
    void refresh();

    // The search block: text columns joined in the given order, upper-cased from a to z only, built
    // while the rows are read. Set before opening.
    void setSearchColumns(const QStringList& columns);
    bool hasSearchBlock() const { return !m_searchColumns.isEmpty() && m_pageSize == 0; }
    // One pass over the block: hits (one flag per held row) marks the rows whose joined text holds
    // needle (upper-cased already). With onlyMarked, only the rows already marked are looked at again.
    void searchHeldRows(const QByteArray& needle, QVector<char>& hits, bool onlyMarked) const;
    // Changes whenever the held rows are read again (and held-row flags lose their meaning).
    quint64 readGeneration() const { return m_generation; }
    // Memory the held rows take, for the benchmarks.
    qint64 heldBytes() const;

Q_SIGNALS:
    void rowsReset();
    void rowChanged(int index);
    void currentChanged(int index);
    void stateChanged(DataSet::State state);

private:
    void ensureOpen() const;
    void ensureTable() const;
    void checkColumns();
    void leaveEditing();
    QString selectColumns() const;
    void readRows();
    void reserveForTable();
    void readQuery();
    int readRow(sqlite3_stmt* st);
    void appendSearchSlice(int slot);
    void sortHeld();
    void applyFilter();
    bool passes(int slot) const;
    void rebuildVisible();
    void setCurrent(int index);
    void setState(State s);
    void recalc(Record& r) const;
    void fill(Record& r, int slot) const;
    const Record& rowOfSlot(int slot) const;
    void forget() { ++m_cacheGeneration; }
    bool slotLess(int a, int b) const;
    int compareSlots(int a, int b) const;
    qint64 rowIdAtVisible(int index) const;
    int visibleIndexOfRowId(qint64 id) const;
    void storeInsert();
    void storeUpdate();
    void writeSlot(int slot, const Record& r);

    // Windows of a paged set.
    bool paged() const { return m_pageSize > 0; }
    int readPage(qint64 fromId, bool forward, bool keepIfEmpty);
    void pageFirst();
    void pageLast();
    void loadPageAt(int index);
    int countPassing(qint64 beforeId) const;

    Database& m_db;
    TableDef m_table;
    std::shared_ptr<FieldList> m_fields;
    QList<FieldDef> m_calculated;
    QString m_statement;

    RowStore m_store;         // held rows, in the order they were read (slots)
    QVector<int> m_order;     // slots in the set's order
    QVector<char> m_pass;     // per slot: passed the filter at the last reading
    QVector<int> m_visible;   // slots the cursor runs over, in order
    QVector<quint8> m_noCase; // per stored column: compared without regard to case
    int m_cur = -1;
    bool m_eof = true;
    bool m_bof = true;
    quint64 m_generation = 0;

    QVector<int> m_searchColumns; // store columns joined into the search block
    PodBuffer<char> m_block;      // per row its folded text and a 0 byte; a stored row adds a new slice
    QVector<qint64> m_sliceStart; // start of each slice, ascending
    QVector<int> m_sliceSlot;     // slot of each slice; -1 once a row was stored again or deleted
    QVector<int> m_slotSlice;     // per slot: its current slice

    struct CachedRow
    {
        int slot = -1;
        quint64 generation = 0;
        Record record;
    };
    mutable std::array<CachedRow, 64> m_cache;
    mutable int m_cacheNext = 0;
    quint64 m_cacheGeneration = 1;

    int m_pageSize = 0;
    bool m_atStart = true;          // the window begins with the set's first row
    bool m_atEnd = true;            // the window ends with the set's last row
    mutable int m_windowStart = -1; // position of the window's first row in the set; -1 unknown
    mutable int m_count = -1;       // rows of a paged set; -1 unknown
    struct FarPage
    {
        int start = -1;
        QVector<Record> rows;
    };
    mutable std::unique_ptr<FarPage> m_farRows; // rows of a paged set away from the cursor's window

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
    QVector<int> m_sortColumns;
};
