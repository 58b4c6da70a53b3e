#pragma once

#include "Record.h"
#include "SortTerms.h"
#include "TableDef.h"

#include <QObject>
#include <QVector>
#include <functional>
#include <memory>

class Database;

// A cursor over the rows of one table (or of a read-only query) in the set's order, seen through an
// optional filter rule, with the states browsing / editing / inserting.
//
// The rows are held in memory: they are read from the database when the set is opened, re-sorted or
// refreshed. "Reading the set again" through the filter (switching it, or moving to the first row while
// it is on) runs the filter rule over the held rows; the programs write only through their own sets,
// so the held rows are the stored ones.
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
    std::function<void(Record&)> onCalcFields;         // after a row is read and after a change to it
    std::function<void(DataSet&)> afterPost;           // after a row is stored
    std::function<bool(DataSet&)> beforeDelete;        // false cancels the deletion silently
    std::function<bool(const Record&)> onFilterRecord; // while filtered: true lets the row through

    void addCalculatedField(const QString& name, FieldKind kind, const QString& displayFormat = {});

    const QString& tableName() const { return m_table.name; }
    const TableDef& tableDef() const { return m_table; }
    const FieldList& fields() const { return *m_fields; }

    void setStatement(const QString& sql);
    const QString& statement() const { return m_statement; }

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
    int recordCount() const { return m_visible.size(); }
    int recNo() const { return m_cur; }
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

    // Row i of the rows that passed the filter, for views; the edit buffer for the current row while editing.
    const Record& rowAt(int index) const;

    void setFiltered(bool on);
    bool isFiltered() const { return m_filtered; }

    // Terms such as "[Descrizione] ASC"; every term must name a column of the table.
    void setSortTerms(const QStringList& terms);
    const QStringList& sortTerms() const { return m_sortText; }

    // Reads the rows from the database again, keeping sort and filter, and stands on the first row.
    void refresh();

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
    void readRows();
    void applyFilter(bool recompute = true);
    void packPrepared();
    void rebuildVisible();
    void setCurrent(int index);
    void setState(State s);
    void recalc(Record& r);
    int sortedPosition(const Record& r) const;
    bool rowLess(const Record& a, const Record& b) const;
    qint64 rowIdAtVisible(int index) const;
    int visibleIndexOfRowId(qint64 id) const;
    int rowIndexOfCurrent() const { return m_cur < 0 ? -1 : m_visible[m_cur]; }
    void storeInsert();
    void storeUpdate();

    Database& m_db;
    TableDef m_table;
    std::shared_ptr<FieldList> m_fields;
    QList<FieldDef> m_calculated;
    QString m_statement;

    QVector<Record> m_rows; // all rows in the set's order
    QByteArray m_preparedBlock;
    QVector<char> m_pass;   // per row: passed the filter at the last reading
    QVector<int> m_visible; // indexes into m_rows of the rows the cursor runs over
    int m_cur = -1;
    bool m_eof = true;
    bool m_bof = true;

    State m_state = State::Inactive;
    Record m_buffer;
    Record m_original;
    Record m_emptyRow;
    bool m_insertTouched = false;
    bool m_inRule = false;

    bool m_filtered = false;
    QStringList m_sortText;
    QList<SortTerm> m_sort;
};
