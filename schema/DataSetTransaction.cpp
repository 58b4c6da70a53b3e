#include "DataSetTransaction.h"

#include "DataSet.h"
#include "Database.h"

#include <QSqlQuery>

DataSetTransaction::DataSetTransaction(Database& db, std::initializer_list<DataSet*> sets) : m_db(db)
{
    for (DataSet* set : sets) {
        const qint64 id = set->isOpen() && set->recNo() >= 0 ? set->current().rowId() : 0;
        m_sets.append({set, id, false});
    }
    // Every such transaction writes, so it takes the file's write lock first: another program's
    // write then waits for this one and this one for it. A transaction that read before its first
    // write would be refused at that write, without waiting, while the other held the lock.
    m_db.beginWriting();
    m_active = true;
    // A set announces every change of its held rows by a reset: a stored, removed or re-read row.
    for (int i = 0; i < m_sets.size(); ++i)
        m_watches << QObject::connect(m_sets[i].set, &DataSet::rowsReset,
                                      [this, i] { m_sets[i].touched = true; });
}

DataSetTransaction::~DataSetTransaction()
{
    if (!m_active)
        return;
    // Reached while an error is on its way out: a second error must not replace the first.
    try {
        rollback();
    } catch (...) {
    }
}

void DataSetTransaction::commit()
{
    if (!m_active)
        return;
    try {
        m_db.commit();
    } catch (...) {
        rollback();
        throw;
    }
    m_active = false;
    unwatch();
}

void DataSetTransaction::unwatch()
{
    for (const QMetaObject::Connection& c : m_watches)
        QObject::disconnect(c);
    m_watches.clear();
}

void DataSetTransaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    unwatch();
    m_db.rollback();
    restoreSets();
}

void DataSetTransaction::restoreSets()
{
    for (const Held& held : m_sets) {
        DataSet& set = *held.set;
        if (!set.isOpen())
            continue;
        // Whatever was being typed belonged to the changes that were just undone.
        set.cancel();
        if (!held.touched)
            continue;
        set.refresh();
        if (held.rowId == 0)
            continue;
        for (int i = 0; i < set.recordCount(); ++i) {
            if (set.rowAt(i).rowId() == held.rowId) {
                set.moveTo(i);
                break;
            }
        }
    }
}
