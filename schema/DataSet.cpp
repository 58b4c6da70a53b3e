#include "DataSet.h"

#include "DataSetError.h"
#include "Database.h"
#include "ExactMatch.h"
#include "GuardedUpdate.h"
#include "PagedWindow.h"
#include "RowSource.h"

#include <QTimer>
#include <algorithm>
#include <cstring>
#include <limits>

namespace {

quint64 nextGeneration()
{
    static quint64 counter = 0;
    return ++counter;
}

} // namespace

DataSet::DataSet(Database& db, const TableDef& table, QObject* parent)
    : QObject(parent), m_db(&db), m_table(table)
{
    if (!m_table.name.isEmpty())
        m_source = db.rowSource(m_table);
    m_fields = std::make_shared<FieldList>(m_table.fields);
    m_emptyRow = Record(m_fields);
}

DataSet::DataSet(std::unique_ptr<RowSource> source, const TableDef& table, QObject* parent)
    : QObject(parent), m_source(std::move(source)), m_table(table)
{
    m_fields = std::make_shared<FieldList>(m_table.fields);
    m_emptyRow = Record(m_fields);
}

DataSet::~DataSet() = default;

const RowStore& DataSet::rows() const
{
    return m_window ? m_window->page().store : m_held;
}

RowStore& DataSet::rows()
{
    return m_window ? m_window->page().store : m_held;
}

const QVector<int>& DataSet::visible() const
{
    return m_window ? m_window->page().rows : m_visible;
}

void DataSet::addCalculatedField(const QString& name, FieldKind kind, const QString& displayFormat)
{
    if (isOpen())
        throw DataSetError(QStringLiteral("Cannot add a calculated field to an open data set"));
    FieldDef f;
    f.name = name;
    f.kind = kind;
    f.displayFormat = displayFormat;
    f.calculated = true;
    m_calculated << f;
    QList<FieldDef> all = m_table.fields;
    all << m_calculated;
    m_fields = std::make_shared<FieldList>(all);
    m_emptyRow = Record(m_fields);
}

void DataSet::setStatement(const QString& sql)
{
    if (!m_table.name.isEmpty())
        throw DataSetError(QStringLiteral("The statement of a table set cannot be changed"));
    if (isOpen())
        close();
    m_statement = sql;
    m_source = m_db && !sql.trimmed().isEmpty() ? m_db->querySource(sql) : nullptr;
}

void DataSet::setPageSize(int rows)
{
    if (isOpen())
        throw DataSetError(QStringLiteral("The page size of an open data set cannot be changed"));
    if (rows > 0 && (m_table.name.isEmpty() || !m_sort.isEmpty()))
        throw DataSetError(QStringLiteral("Only a table in stored order is read in pages"));
    m_pageSize = std::max(0, rows);
}

void DataSet::setSearchColumns(const QStringList& columns)
{
    if (isOpen())
        throw DataSetError(QStringLiteral("The search columns of an open data set cannot be changed"));
    QVector<int> cols;
    for (const QString& c : columns)
        cols << m_fields->require(c);
    m_search.setColumns(cols);
}

void DataSet::ensureOpen() const
{
    if (!isOpen())
        throw DataSetError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void DataSet::ensureTable() const
{
    if (m_table.name.isEmpty())
        throw DataSetError(QStringLiteral("Cannot modify a read-only dataset"));
}

void DataSet::open()
{
    if (isOpen())
        return;
    if (m_table.name.isEmpty() && m_statement.trimmed().isEmpty())
        throw DataSetError(QStringLiteral("The query has no statement"));
    if (!m_table.name.isEmpty() && m_table.fields.isEmpty())
        throw DataSetError(QStringLiteral("Table '%1' is not part of the cellar database").arg(m_table.name));
    if (!m_source)
        throw DataSetError(QStringLiteral("The data set has no storage"));
    m_source->checkColumns();
    if (m_pageSize > 0) {
        m_window = std::make_unique<PagedWindow>(*m_source, int(m_table.fields.size()), m_pageSize);
        setState(State::Browse);
        windowFirst();
        return;
    }
    readRows();
    setState(State::Browse);
    applyFilter();
}

void DataSet::close()
{
    if (!isOpen())
        return;
    m_held.reset(0);
    m_order.clear();
    m_pass.clear();
    m_visible.clear();
    m_search.clear();
    m_window.reset();
    m_asideStart = -1;
    m_asideRows.clear();
    m_generation = nextGeneration();
    forget();
    m_cur = -1;
    m_eof = m_bof = true;
    m_buffer = Record();
    setState(State::Inactive);
    Q_EMIT rowsReset();
}

// The rows are read beside the held ones and take their place only once read whole: a reading that
// fails (the file held by another writer) leaves the set as it was.
void DataSet::readRows()
{
    // Taken first: a change committed while the rows are read is seen at the next check.
    m_changeMark = m_source->changeMark();
    RowStore store;
    SearchBlock search;
    search.setColumns(m_search.columns());
    if (m_table.name.isEmpty()) {
        m_source->readAll(store, {});
        // A query's columns are known once it has run.
        const QList<FieldDef> defs = m_source->columns();
        if (!defs.isEmpty()) {
            m_fields = std::make_shared<FieldList>(defs);
            m_emptyRow = Record(m_fields);
        }
    } else {
        store.reset(int(m_table.fields.size()));
        // What is not used is given back once the rows are read.
        qint64 rowsAtMost = 0, textAtMost = 0;
        m_source->sizeHint(&rowsAtMost, &textAtMost);
        const int rowRoom = int(std::min<qint64>(rowsAtMost + 16, 20000000 / std::max(1, store.columns())));
        const qsizetype textRoom = qsizetype(std::min<qint64>(textAtMost, 0x7fffffff));
        store.reserve(rowRoom, textRoom);
        search.reserve(rowRoom, textRoom);
        if (search.isEmpty())
            m_source->readAll(store, {});
        else
            m_source->readAll(store, [&](int slot) { search.add(store, slot); });
    }
    store.squeeze();
    search.squeeze();
    m_held = std::move(store);
    m_search = std::move(search);
    m_generation = nextGeneration();
    forget();
    m_pass.fill(1, m_held.size());
    m_order = m_sortOrder.sorted(m_held);
}

void DataSet::searchHeldRows(const QByteArray& needle, QVector<char>& hits, bool onlyMarked) const
{
    m_search.search(needle, hits, m_held.size(), onlyMarked);
}

qint64 DataSet::heldBytes() const
{
    return m_held.heapBytes() + m_search.heapBytes() +
           (m_order.capacity() + m_visible.capacity()) * qint64(sizeof(int)) + m_pass.capacity();
}

void DataSet::recalc(Record& r) const
{
    if (onCalcFields && !r.isEmpty())
        onCalcFields(r);
}

void DataSet::fill(Record& r, const RowStore& store, int slot) const
{
    if (r.isEmpty() || &r.fields() != m_fields.get())
        r = Record(m_fields);
    const int stored = store.columns();
    for (int c = 0; c < stored; ++c) {
        if (store.type(slot, c) == RowStore::Null)
            r.setRaw(c, m_fields->at(c).kind == FieldKind::YesNo ? QVariant(0) : QVariant());
        else
            r.setRaw(c, store.value(slot, c));
    }
    for (int c = stored; c < m_fields->count(); ++c)
        r.setRaw(c, QVariant());
    r.setRowId(store.rowId(slot));
}

// Values are made for the rows asked for, and their calculated fields computed at each asking, so
// that a value depending on the clock is right whenever it is read.
const Record& DataSet::rowOfSlot(int slot) const
{
    for (CachedRow& c : m_cache)
        if (c.slot == slot && c.generation == m_cacheGeneration) {
            recalc(c.record);
            return c.record;
        }
    CachedRow& c = m_cache[size_t(m_cacheNext)];
    m_cacheNext = (m_cacheNext + 1) % int(m_cache.size());
    c.slot = slot;
    c.generation = m_cacheGeneration;
    fill(c.record, rows(), slot);
    recalc(c.record);
    return c.record;
}

bool DataSet::passes(const RowStore& store, int slot) const
{
    if (!onFilterRecord)
        return true;
    fill(m_scratch, store, slot);
    recalc(m_scratch);
    return onFilterRecord(m_scratch);
}

void DataSet::applyFilter()
{
    forget();
    const int n = m_held.size();
    if (m_pass.size() != n)
        m_pass.resize(n, 1);
    if (!m_filtered) {
        m_pass.fill(1, n);
    } else if (!(onFilterRows && onFilterRows(*this, m_pass))) {
        for (int i = 0; i < n; ++i)
            m_pass[i] = passes(m_held, i);
    }
    rebuildVisible();
    m_cur = m_visible.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_visible.isEmpty();
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(m_cur);
}

void DataSet::rebuildVisible()
{
    m_visible.clear();
    m_visible.reserve(m_order.size());
    for (int slot : std::as_const(m_order))
        if (m_pass[slot])
            m_visible << slot;
}

void DataSet::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    Q_EMIT stateChanged(s);
}

void DataSet::setCurrent(int index)
{
    m_cur = index;
    Q_EMIT currentChanged(m_cur);
}

void DataSet::leaveEditing()
{
    if (!isEditing())
        return;
    if (isModified())
        post();
    else
        cancel();
}

int DataSet::recordCount() const
{
    if (!m_window)
        return int(m_visible.size());
    return m_window->count();
}

int DataSet::recNo() const
{
    if (!m_window || m_cur < 0)
        return m_cur;
    return m_window->position() + m_cur;
}

void DataSet::windowFirst()
{
    forget();
    m_asideStart = -1;
    m_changeMark = m_source->changeMark();
    if (m_filtered && onFilterRecord)
        m_window->setFilter([this](const RowStore& store, int slot) { return passes(store, slot); });
    else
        m_window->setFilter(nullptr);
    m_window->first();
    m_cur = visible().isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = visible().isEmpty();
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(m_cur);
}

void DataSet::windowLast()
{
    forget();
    m_window->last();
    m_eof = true;
    m_bof = visible().isEmpty();
    setCurrent(int(visible().size()) - 1);
}

void DataSet::first()
{
    ensureOpen();
    leaveEditing();
    if (m_window) {
        windowFirst();
        return;
    }
    if (m_filtered) {
        applyFilter();
        return;
    }
    m_bof = true;
    m_eof = m_visible.isEmpty();
    setCurrent(m_visible.isEmpty() ? -1 : 0);
}

void DataSet::last()
{
    ensureOpen();
    leaveEditing();
    if (m_window) {
        windowLast();
        return;
    }
    m_eof = true;
    m_bof = m_visible.isEmpty();
    setCurrent(int(m_visible.size()) - 1);
}

// While a row is edited, storing it may move it to another place in the set's order: a move names a
// row as the user saw it (the one after, before, or at a position), wherever storing puts it.
qint64 DataSet::rowIdAtVisible(int index) const
{
    const QVector<int>& v = visible();
    return index >= 0 && index < v.size() ? rows().rowId(v[index]) : 0;
}

int DataSet::visibleIndexOfRowId(qint64 id) const
{
    const QVector<int>& v = visible();
    for (int i = 0; i < v.size(); ++i)
        if (rows().rowId(v[i]) == id)
            return i;
    return -1;
}

void DataSet::next()
{
    ensureOpen();
    // A window keeps a stored row in its place: only a sorted set can move it.
    const qint64 target = m_state == State::Edit && !m_window ? rowIdAtVisible(m_cur + 1) : -1;
    leaveEditing();
    if (target >= 0) {
        const int at = target ? visibleIndexOfRowId(target) : -1;
        if (at >= 0) {
            m_bof = false;
            setCurrent(at);
        } else {
            m_eof = true;
            setCurrent(int(m_visible.size()) - 1);
        }
        return;
    }
    if (m_cur + 1 < visible().size()) {
        m_bof = false;
        setCurrent(m_cur + 1);
    } else if (m_window && m_window->forward()) {
        forget();
        m_bof = false;
        setCurrent(0);
    } else {
        m_eof = true;
    }
}

void DataSet::prior()
{
    ensureOpen();
    const qint64 target = m_state == State::Edit && !m_window ? rowIdAtVisible(m_cur - 1) : -1;
    leaveEditing();
    if (target >= 0) {
        const int at = target ? visibleIndexOfRowId(target) : -1;
        if (at >= 0) {
            m_eof = false;
            setCurrent(at);
        } else {
            m_bof = true;
            setCurrent(m_visible.isEmpty() ? -1 : 0);
        }
        return;
    }
    int got = 0;
    if (m_cur > 0) {
        m_eof = false;
        setCurrent(m_cur - 1);
    } else if (m_window && (got = m_window->backward()) > 0) {
        forget();
        m_eof = false;
        setCurrent(got - 1);
    } else {
        m_bof = true;
    }
}

void DataSet::moveTo(int index)
{
    ensureOpen();
    if (m_window) {
        if (index < 0 || index == recNo())
            return;
        leaveEditing();
        if (index >= recordCount())
            return;
        m_window->loadAt(index);
        forget();
        m_bof = m_eof = false;
        setCurrent(index - m_window->position());
        return;
    }
    if (index < 0 || index >= m_visible.size() || index == m_cur)
        return;
    const qint64 target = rowIdAtVisible(index);
    leaveEditing();
    const int at = visibleIndexOfRowId(target);
    if (at < 0)
        return;
    m_bof = m_eof = false;
    setCurrent(at);
}

bool DataSet::locate(const QString& field, const QVariant& value)
{
    ensureOpen();
    const int f = m_fields->require(field);
    leaveEditing();
    const ExactMatch wanted(m_fields->at(f).kind, value);
    if (!wanted.possible())
        return false;
    const bool calculated = f >= m_table.fields.size();
    auto same = [&](int slot) {
        return calculated ? wanted.matchesValue(rowOfSlot(slot).value(f)) : wanted.matchesStored(rows(), slot, f);
    };
    return locateIn(same);
}

bool DataSet::locateIn(const std::function<bool(int)>& same)
{
    auto findInView = [&] {
        const QVector<int>& v = visible();
        for (int i = 0; i < v.size(); ++i)
            if (same(v[i])) {
                m_bof = m_eof = false;
                setCurrent(i);
                return true;
            }
        return false;
    };
    if (!m_window)
        return findInView();
    // Page by page from the start; the window found stays. Nothing found leaves the cursor where it was.
    const qint64 was = m_cur >= 0 ? rowIdAtVisible(m_cur) : 0;
    const bool wasBof = m_bof, wasEof = m_eof;
    windowFirst();
    do {
        if (findInView())
            return true;
        forget();
    } while (m_window->forward());
    forget();
    if (was > 0 && m_window->startAt(was)) {
        m_bof = wasBof;
        m_eof = wasEof;
        setCurrent(0);
    } else {
        windowFirst();
    }
    return false;
}

const Record& DataSet::current() const
{
    if (isEditing())
        return m_buffer;
    if (m_cur < 0)
        return m_emptyRow; // an empty set still answers its field names, with empty values
    return rowOfSlot(visible()[m_cur]);
}

const Record& DataSet::rowAt(int index) const
{
    if (m_window) {
        const int cur = recNo();
        if (index == cur && m_state == State::Edit)
            return m_buffer;
        const int start = m_window->position();
        if (index >= start && index < start + visible().size())
            return rowOfSlot(visible()[index - start]);
        if (index < 0 || index >= recordCount())
            throw DataSetError(QStringLiteral("Row %1 is outside the data set").arg(index));
        // A row away from the cursor's window is read with its page, beside the window.
        const PagedWindow::Page& page = m_window->pageHolding(index);
        if (m_asideStart != page.start) {
            m_asideRows.clear();
            for (int slot : page.rows) {
                Record r;
                fill(r, page.store, slot);
                m_asideRows << r;
            }
            m_asideStart = page.start;
        }
        Record& r = m_asideRows[index - page.start];
        recalc(r);
        return r;
    }
    if (index == m_cur && m_state == State::Edit)
        return m_buffer;
    return rowOfSlot(m_visible.at(index));
}

void DataSet::setValue(const QString& field, const QVariant& value)
{
    ensureOpen();
    if (!isEditing())
        throw DataSetError(QStringLiteral("Dataset not in edit or insert mode"));
    const int f = m_fields->require(field);
    if (!m_inRule && m_fields->at(f).kind == FieldKind::AutoInc)
        throw DataSetError(QStringLiteral("Field '%1' cannot be modified").arg(m_fields->at(f).name));
    m_buffer.setValue(f, value);
    if (!m_inRule)
        m_insertTouched = true;
    if (!m_fields->at(f).calculated)
        recalc(m_buffer);
    if (m_state == State::Edit)
        Q_EMIT rowChanged(m_cur);
}

bool DataSet::isModified() const
{
    if (m_state == State::Insert)
        return m_insertTouched;
    if (m_state == State::Edit)
        return !m_buffer.sameStoredValues(m_original);
    return false;
}

void DataSet::append()
{
    ensureOpen();
    ensureTable();
    leaveEditing();
    m_buffer = Record(m_fields);
    m_insertTouched = false;
    setState(State::Insert);
    if (onNewRecord) {
        m_inRule = true;
        try {
            onNewRecord(*this);
        } catch (...) {
            m_inRule = false;
            throw;
        }
        m_inRule = false;
    }
    recalc(m_buffer);
}

void DataSet::edit()
{
    ensureOpen();
    ensureTable();
    if (isEditing())
        return;
    if (m_cur < 0) {
        append();
        return;
    }
    const int slot = visible()[m_cur];
    m_buffer = rowOfSlot(slot);
    m_original = m_buffer;
    m_originalStored.clear();
    for (int c = 0; c < rows().columns(); ++c)
        m_originalStored << rows().value(slot, c);
    setState(State::Edit);
}

void DataSet::cancel()
{
    if (!isEditing())
        return;
    const bool wasEdit = m_state == State::Edit;
    m_buffer = Record();
    m_original = Record();
    setState(State::Browse);
    if (wasEdit)
        Q_EMIT rowChanged(m_cur);
}

void DataSet::storeInsert()
{
    QVector<int> cols;
    QVariantList values;
    int autoInc = -1;
    for (int i = 0; i < m_table.fields.size(); ++i) {
        if (m_table.fields[i].kind == FieldKind::AutoInc) {
            autoInc = i;
            continue;
        }
        cols << i;
        values << m_buffer.value(i);
    }
    const qint64 id = m_source->insert(cols, values);
    m_buffer.setRowId(id);
    if (autoInc >= 0)
        m_buffer.setValue(autoInc, id);
}

void DataSet::storeUpdate()
{
    GuardedUpdate update(*m_source, m_table, m_original, m_originalStored);
    GuardedUpdate::Ask ask;
    if (onConflict)
        ask = [this](const QStringList& columns) { return onConflict(*this, columns); };
    update.store(m_buffer, ask);
}

void DataSet::writeSlot(RowStore& store, int slot, const Record& r)
{
    for (int c = 0; c < store.columns(); ++c)
        store.setValue(slot, c, r.value(c));
    if (&store == &m_held)
        m_search.add(store, slot);
}

void DataSet::post()
{
    ensureOpen();
    if (!isEditing())
        return;
    const bool inserting = m_state == State::Insert;
    if (inserting)
        storeInsert();
    else
        storeUpdate();
    recalc(m_buffer);
    forget();
    if (m_window)
        postPaged(inserting);
    else
        postHeld(inserting);
    m_buffer = Record();
    m_original = Record();
    m_bof = m_eof = false;
    setState(State::Browse);
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(m_cur);
    if (afterPost)
        afterPost(*this);
    checkForChanges();
}

// The stored row takes its place in the set's order and stays in view until the set is read again.
void DataSet::postHeld(bool inserting)
{
    int slot;
    if (inserting) {
        slot = m_held.addRow(m_buffer.rowId());
        m_pass.resize(m_held.size(), 1);
    } else {
        slot = m_visible[m_cur];
        m_order.removeOne(slot);
    }
    writeSlot(m_held, slot, m_buffer);
    m_pass[slot] = 1;
    m_sortOrder.insert(m_held, m_order, slot);
    rebuildVisible();
    m_cur = int(m_visible.indexOf(slot));
}

// Stored order is row id order: a changed row keeps its place, a new one is the last.
void DataSet::postPaged(bool inserting)
{
    m_asideStart = -1;
    if (!inserting) {
        m_window->forgetAside();
        writeSlot(rows(), visible()[m_cur], m_buffer);
        return;
    }
    m_window->toEndForInsert();
    const int slot = rows().addRow(m_buffer.rowId());
    writeSlot(rows(), slot, m_buffer);
    m_window->inserted(slot);
    m_cur = int(visible().size()) - 1;
}

void DataSet::remove()
{
    ensureOpen();
    ensureTable();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    if (m_cur < 0)
        throw DataSetError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (beforeDelete && !beforeDelete(*this))
        return;
    const int slot = visible()[m_cur];
    m_source->remove(rows().rowId(slot));
    forget();
    if (m_window) {
        m_asideStart = -1;
        m_cur = m_window->removed(m_cur);
        m_bof = m_cur <= 0 && m_window->page().atStart;
    } else {
        m_order.removeOne(slot);
        m_search.drop(slot);
        rebuildVisible();
        m_cur = std::min(m_cur, int(m_visible.size()) - 1);
        m_bof = m_cur <= 0;
    }
    m_eof = visible().isEmpty();
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(m_cur);
}

void DataSet::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    if (isOpen())
        leaveEditing();
    m_filtered = on;
    if (isOpen()) {
        if (m_window) {
            windowFirst();
        } else {
            if (m_source->changeMark() != m_changeMark)
                readRows();
            applyFilter();
        }
    }
}

void DataSet::setSortTerms(const QStringList& terms)
{
    QList<SortTerm> parsed = SortTerms::parse(terms, m_table);
    if (!parsed.isEmpty() && m_pageSize > 0)
        throw DataSetError(QStringLiteral("A set read in pages keeps its stored order"));
    if (isOpen())
        leaveEditing();
    m_sort = parsed;
    m_sortText = terms;
    QVector<HeldOrder::Term> order;
    for (const SortTerm& t : std::as_const(m_sort)) {
        HeldOrder::Term term;
        term.column = m_table.indexOf(t.field);
        term.descending = t.descending;
        term.noCase = m_table.fields[term.column].kind == FieldKind::Text;
        order << term;
    }
    m_sortOrder.setTerms(order);
    if (isOpen()) {
        if (m_window) {
            windowFirst();
            return;
        }
        // The held rows are the stored ones: a new order is made in memory.
        m_order = m_sortOrder.sorted(m_held);
        applyFilter();
    }
}

void DataSet::refresh()
{
    ensureOpen();
    leaveEditing();
    if (m_window) {
        windowFirst();
        return;
    }
    readRows();
    applyFilter();
}

bool DataSet::checkForChanges()
{
    if (!isOpen() || isEditing() || m_inRule)
        return false;
    if (m_source->changeMark() == m_changeMark)
        return false;
    readAgainKeepingPlace();
    return true;
}

// The rows read again through the same order and filter; the cursor stays on the row the user saw,
// or, where it was deleted, on the one that now takes its place.
void DataSet::readAgainKeepingPlace()
{
    const qint64 id = m_cur >= 0 ? rowIdAtVisible(m_cur) : 0;
    const int was = m_cur;
    if (m_window) {
        const int at = recNo();
        forget();
        m_asideStart = -1;
        m_changeMark = m_source->changeMark();
        m_window->first();
        const int target = std::min(std::max(at, 0), recordCount() - 1);
        if (target > 0)
            m_window->loadAt(target);
        m_cur = target < 0 ? -1 : target - m_window->position();
    } else {
        readRows();
        if (m_filtered && !(onFilterRows && onFilterRows(*this, m_pass)))
            for (int i = 0; i < m_held.size(); ++i)
                m_pass[i] = passes(m_held, i);
        rebuildVisible();
        m_cur = std::min(was, int(m_visible.size()) - 1);
    }
    const int at = id ? visibleIndexOfRowId(id) : -1;
    if (at >= 0)
        m_cur = at;
    m_bof = m_cur <= 0 && (!m_window || m_window->page().atStart);
    m_eof = visible().isEmpty();
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(m_cur);
}

void DataSet::setWatchInterval(int ms)
{
    if (ms <= 0) {
        delete m_watch;
        m_watch = nullptr;
        return;
    }
    if (!m_watch) {
        m_watch = new QTimer(this);
        connect(m_watch, &QTimer::timeout, this, [this] {
            // A reading that fails now (the file held by a writer) is tried again at the next tick.
            try {
                checkForChanges();
            } catch (const DataSetError&) {
            }
        });
    }
    m_watch->start(ms);
}

void DataSet::refreshRow(qint64 rowId)
{
    if (!isOpen())
        return;
    RowStore& store = rows();
    int slot = -1;
    if (m_window) {
        for (int s : std::as_const(m_window->page().rows))
            if (store.rowId(s) == rowId)
                slot = s;
    } else {
        for (int s = 0; s < store.size() && slot < 0; ++s)
            if (store.rowId(s) == rowId && m_order.contains(s))
                slot = s;
    }
    if (slot < 0)
        return; // not held: it is read with its window or at the next reading
    const qint64 currentId = m_cur >= 0 ? rowIdAtVisible(m_cur) : 0;
    const int was = m_cur;
    RowStore now;
    now.reset(int(m_table.fields.size()));
    m_source->readRows({rowId}, now);
    forget();
    m_asideStart = -1;
    if (m_window)
        m_window->forgetAside();
    if (now.size() == 0) {
        if (m_window) {
            m_window->page().rows.removeOne(slot);
        } else {
            m_order.removeOne(slot);
            m_search.drop(slot);
            rebuildVisible();
        }
    } else {
        Record r;
        fill(r, now, 0);
        writeSlot(store, slot, r);
        if (!m_window) {
            m_order.removeOne(slot);
            m_sortOrder.insert(m_held, m_order, slot);
            rebuildVisible();
        }
    }
    const int at = currentId ? visibleIndexOfRowId(currentId) : -1;
    m_cur = at >= 0 ? at : std::min(was, int(visible().size()) - 1);
    m_eof = visible().isEmpty();
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(m_cur);
}
