#pragma once

#include <QMetaObject>
#include <QVector>
#include <initializer_list>

class DataSet;
class Database;

// One database transaction around changes made through several data sets. Either every change is
// stored (commit) or none is (rollback, also on destruction without a commit, e.g. when an error is
// thrown on the way). After a rollback the sets hold the database's rows again: changes being edited
// are dropped, a set whose rows changed in memory reads them again, and each such set stands on
// the row it stood on at the start, when that row is still there. A set whose rows never changed
// (its write was refused by the engine) is not read again, which matters for a large journal.
class DataSetTransaction
{
public:
    DataSetTransaction(Database& db, std::initializer_list<DataSet*> sets);
    ~DataSetTransaction();
    DataSetTransaction(const DataSetTransaction&) = delete;
    DataSetTransaction& operator=(const DataSetTransaction&) = delete;

    // Throws DataSetError when the engine refuses the commit; the transaction is then rolled back.
    void commit();
    void rollback();
    bool isActive() const { return m_active; }

private:
    struct Held
    {
        DataSet* set;
        qint64 rowId;         // the row the set stood on at the start; 0 for none
        bool touched = false; // its held rows changed since the start
    };
    void restoreSets();
    void unwatch();

    Database& m_db;
    QVector<Held> m_sets;
    QVector<QMetaObject::Connection> m_watches;
    bool m_active = false;
};
