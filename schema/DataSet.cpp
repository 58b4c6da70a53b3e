/*
 * A cursor over the rows of one table or one query, with browse, edit and insert states. Rows come
 * from a RowSource, either all at once into m_rows, which keeps their order and the filter's pass
 * flags, or page by page through a PagedWindow for a table in stored order. rows() and visible()
 * answer from whichever is in use, and m_cur indexes visible(). Edits go into m_buffer and reach
 * the source through m_writer only on post, which every move triggers first through leaveEditing.
 * A change mark taken at each reading lets checkForChanges take in what other writers stored while
 * keeping the cursor on the same row id.
 */
#include "DataSet.h"

#include "DataSetError.h"
#include "Database.h"
#include "ExactMatch.h"
#include "PagedWindow.h"
#include "RowSource.h"

#include <QTimer>
#include <algorithm>

namespace {

// One counter for every DataSet in the process, so no two readings, in any set, share a number.
quint64 nextGeneration()
{
    static quint64 counter = 0;
    return ++counter;
}

} // namespace

DataSet::DataSet(Database& db, const TableDef& table, QObject* parent)
    : QObject(parent), m_db(&db), m_table(table)
{
    // An unnamed table makes a query set, which gets its source only from setStatement.
    if (!m_table.name.isEmpty())
        m_source = db.rowSource(m_table);
    m_fields = std::make_shared<FieldList>(m_table.fields);
    m_emptyRow = Record(m_fields);
}

// This set has no Database, so setStatement can give it no source; it reads and writes only
// through the source handed in here.
DataSet::DataSet(std::unique_ptr<RowSource> source, const TableDef& table, QObject* parent)
    : QObject(parent), m_source(std::move(source)), m_table(table)
{
    m_fields = std::make_shared<FieldList>(m_table.fields);
    m_emptyRow = Record(m_fields);
}

DataSet::~DataSet() = default;

const RowStore& DataSet::rows() const
{
    // A paged set answers from the page the cursor is in, a held set from all the rows read.
    return m_window ? m_window->page().store : m_rows.store();
}

const QVector<int>& DataSet::visible() const
{
    return m_window ? m_window->page().rows : m_rows.visible();
}

// Calculated fields are appended after the table's own, so any index from m_table.fields.size()
// upward is a calculated one, as locate relies on. Each call rebuilds the field list and the empty
// row.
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
    // With no Database or a blank statement the set has no source, and open then refuses it.
    m_source = m_db && !sql.trimmed().isEmpty() ? m_db->querySource(sql) : nullptr;
}

void DataSet::setPageSize(int rows)
{
    if (isOpen())
        throw DataSetError(QStringLiteral("The page size of an open data set cannot be changed"));
    // Paging is allowed only for a named table with no sort terms and no rank. A count of zero or
    // less turns paging off.
    if (rows > 0 && (m_table.name.isEmpty() || !m_sort.isEmpty() || m_rows.isRanked()))
        throw DataSetError(QStringLiteral("Only a table in stored order is read in pages"));
    m_pageSize = std::max(0, rows);
}

void DataSet::setSearchColumns(const QStringList& columns)
{
    if (isOpen())
        throw DataSetError(QStringLiteral("The search columns of an open data set cannot be changed"));
    QVector<int> cols;
    // The column names are resolved to field indexes once, here, before the set opens.
    for (const QString& c : columns)
        cols << m_fields->require(c);
    m_rows.setSearchColumns(cols);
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
    // Columns are checked before any row is read, for paged and held sets alike.
    m_source->checkColumns();
    if (m_pageSize > 0) {
        m_window = std::make_unique<PagedWindow>(*m_source, int(m_table.fields.size()), m_pageSize);
        // The state goes to Browse before windowFirst, so listeners of the signals it emits see
        // the set browsing.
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
    // The held rows, the page and the aside rows are all dropped, and a new generation number is
    // taken even though nothing is read.
    m_rows.clear();
    m_window.reset();
    m_records.forgetAside();
    m_generation = nextGeneration();
    forget();
    m_cur = -1;
    m_eof = m_bof = true;
    m_buffer = Record();
    setState(State::Inactive);
    Q_EMIT rowsReset();
}

void DataSet::readRows()
{
    // Taken first: a change committed while the rows are read is seen at the next check.
    m_changeMark = m_source->changeMark();
    // A query passes 0 as its column count; a table passes the number of its stored fields.
    const bool query = m_table.name.isEmpty();
    m_rows.read(*m_source, query ? 0 : int(m_table.fields.size()));
    if (query) {
        // A query's columns are known once it has run.
        const QList<FieldDef> defs = m_source->columns();
        // A query whose source reports no columns keeps the fields it had.
        if (!defs.isEmpty()) {
            m_fields = std::make_shared<FieldList>(defs);
            m_emptyRow = Record(m_fields);
        }
    }
    m_generation = nextGeneration();
    forget();
}

bool DataSet::passes(const RowStore& store, int slot) const
{
    // Without onFilterRecord every row passes. Otherwise the row is copied into m_scratch with its
    // calculated fields worked out, so the callback sees those too.
    if (!onFilterRecord)
        return true;
    m_records.fill(m_scratch, store, slot);
    m_records.recalc(m_scratch);
    return onFilterRecord(m_scratch);
}

// The filter's decisions: for every held row, or (only) for the rows just taken in, the others
// keeping theirs.
void DataSet::filterRows(const QVector<int>* only)
{
    // When the store has grown, the new slots start as passing. For example, 10 flags and 12 rows
    // give slots 10 and 11 a 1 until they are judged.
    QVector<char>& pass = m_rows.pass();
    const int n = m_rows.store().size();
    if (pass.size() != n)
        pass.resize(n, 1);
    // When filtering is on, onFilterRows may decide every flag at once. When it is missing or
    // returns false, each row, or each slot in only, is asked through passes.
    if (!m_filtered) {
        pass.fill(1, n);
    } else if (!(onFilterRows && onFilterRows(*this, pass))) {
        if (only)
            for (int slot : *only)
                pass[slot] = passes(m_rows.store(), slot);
        else
            for (int i = 0; i < n; ++i)
                pass[i] = passes(m_rows.store(), i);
    }
    m_rows.rebuildVisible();
}

void DataSet::applyFilter()
{
    forget();
    filterRows(nullptr);
    // The cursor goes to the first visible row, or to -1 when there is none; bof is always set,
    // eof only for an empty view.
    m_cur = m_rows.visible().isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.visible().isEmpty();
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(m_cur);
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
    // Every move first stores a changed row, so a move can throw whatever post throws; an
    // untouched edit or insert is simply dropped.
    if (isModified())
        post();
    else
        cancel();
}

int DataSet::recordCount() const
{
    return m_window ? m_window->count() : int(m_rows.visible().size());
}

int DataSet::recNo() const
{
    // Example: a page starting at row 200 with the cursor on its sixth row gives 205; with no
    // current row, the result stays -1.
    return m_window && m_cur >= 0 ? m_window->position() + m_cur : m_cur;
}

void DataSet::windowFirst()
{
    forget();
    m_records.forgetAside();
    m_changeMark = m_source->changeMark();
    // The window filters its pages only when filtering is on and a per-row callback exists;
    // onFilterRows is never used for pages.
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
    // A filtered set asks the filter again on first(), which also puts the cursor on the first
    // passing row.
    if (m_filtered) {
        applyFilter();
        return;
    }
    m_bof = true;
    m_eof = visible().isEmpty();
    setCurrent(visible().isEmpty() ? -1 : 0);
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
    m_bof = visible().isEmpty();
    setCurrent(int(visible().size()) - 1);
}

// While a row is edited, storing it may move it to another place in the set's order: a move names a
// row as the user saw it (the one after, before, or at a position), wherever storing puts it.
qint64 DataSet::rowIdAtVisible(int index) const
{
    const QVector<int>& v = visible();
    // Gives 0 when the index is outside the view.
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

// After storing an edit on the way: on the row the user saw beside it (target; 0 when there was none)
// wherever storing moved the edited row, or at the end of the way.
void DataSet::landOn(qint64 target, bool forward)
{
    // Example: editing visible row 3, with row id 42 after it. Storing moves the edited row to 9
    // and row 42 to index 3, so next lands on 3, where 42 now is.
    const int at = target ? visibleIndexOfRowId(target) : -1;
    if (at >= 0) {
        (forward ? m_bof : m_eof) = false;
        // Moving forward clears bof and moving back clears eof; the other flag stays as it was.
        setCurrent(at);
    } else if (forward) {
        m_eof = true;
        setCurrent(int(visible().size()) - 1);
    } else {
        m_bof = true;
        setCurrent(visible().isEmpty() ? -1 : 0);
    }
}

void DataSet::next()
{
    ensureOpen();
    // A window keeps a stored row in its place: only a sorted set can move it.
    const qint64 target = m_state == State::Edit && !m_window ? rowIdAtVisible(m_cur + 1) : -1;
    // The target is taken before leaveEditing because storing can re-sort the rows. A value of -1
    // means no edit was stored on the way, while 0 means there is no next row, so landOn goes to
    // the end.
    leaveEditing();
    if (target >= 0) {
        landOn(target, true);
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
        landOn(target, false);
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
        // In a paged set the index counts from the start of the whole set, and the edit is stored
        // before the range is checked.
        if (index < 0 || index == recNo())
            return;
        leaveEditing();
        if (index >= recordCount())
            return;
        m_window->loadAt(index);
        forget();
        m_bof = m_eof = false;
        // The cursor becomes the index within the page that loadAt put in view.
        setCurrent(index - m_window->position());
        return;
    }
    if (index < 0 || index >= visible().size() || index == m_cur)
        return;
    // The row is named by id before storing, so the move still reaches the row the user picked
    // even if storing re-sorted the set. If storing took it out of view, the cursor stays.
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
    // A value the field's kind cannot hold finds nothing, and the cursor does not move.
    if (!wanted.possible())
        return false;
    // Calculated fields are compared on the worked-out record; stored ones are compared directly
    // on the store.
    const bool calculated = f >= m_table.fields.size();
    auto same = [&](int slot) {
        return calculated ? wanted.matchesValue(m_records.row(rows(), slot).value(f))
                          : wanted.matchesStored(rows(), slot, f);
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
    // The search starts from the first page even when the cursor is further on, so the first match
    // in stored order is found.
    windowFirst();
    do {
        if (findInView())
            return true;
        forget();
    } while (m_window->forward());
    forget();
    // On a miss, the set goes back to a page starting at the row the cursor was on, with its old
    // flags. When that row is gone, it goes to the first page.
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
    // While editing or inserting, the buffer is the current row, so reads show unsaved values.
    if (isEditing())
        return m_buffer;
    if (m_cur < 0)
        return m_emptyRow; // an empty set still answers its field names, with empty values
    return m_records.row(rows(), visible()[m_cur]);
}

const Record& DataSet::rowAt(int index) const
{
    if (m_window) {
        const int cur = recNo();
        // The index is absolute in a paged set, and the row being edited answers from the buffer.
        if (index == cur && m_state == State::Edit)
            return m_buffer;
        const int start = m_window->position();
        if (index >= start && index < start + visible().size())
            return m_records.row(rows(), visible()[index - start]);
        if (index < 0 || index >= recordCount())
            throw DataSetError(QStringLiteral("Row %1 is outside the data set").arg(index));
        // A row away from the cursor's window is read with its page, beside the window.
        const PagedWindow::Page& page = m_window->pageHolding(index);
        return m_records.asideRow(page.store, page.rows, page.start, index);
    }
    if (index == m_cur && m_state == State::Edit)
        return m_buffer;
    return m_records.row(rows(), visible().at(index));
}

void DataSet::setValue(const QString& field, const QVariant& value)
{
    ensureOpen();
    if (!isEditing())
        throw DataSetError(QStringLiteral("Dataset not in edit or insert mode"));
    const int f = m_fields->require(field);
    // AutoInc fields are closed to callers but open to onNewRecord. Values set by that rule also
    // leave m_insertTouched unset, so a new row holding only those defaults is dropped rather than
    // stored on leaving.
    if (!m_inRule && m_fields->at(f).kind == FieldKind::AutoInc)
        throw DataSetError(QStringLiteral("Field '%1' cannot be modified").arg(m_fields->at(f).name));
    m_buffer.setValue(f, value);
    if (!m_inRule)
        m_insertTouched = true;
    // Setting a calculated field does not recalculate, so the value set stays until a stored field
    // changes.
    if (!m_fields->at(f).calculated)
        m_records.recalc(m_buffer);
    // Only an edited row is in view to redraw; an inserted one is not yet among the rows.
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
    // The state is Insert before onNewRecord runs, so its setValue calls are accepted.
    m_buffer = Record(m_fields);
    m_insertTouched = false;
    setState(State::Insert);
    if (onNewRecord) {
        m_inRule = true;
        try {
            onNewRecord(*this);
        } catch (...) {
            // On any exception from the rule, m_inRule is reset and the exception passes on, with
            // the set still in Insert.
            m_inRule = false;
            throw;
        }
        m_inRule = false;
    }
    m_records.recalc(m_buffer);
}

void DataSet::edit()
{
    ensureOpen();
    ensureTable();
    if (isEditing())
        return;
    // With no current row, edit() starts an insert instead.
    if (m_cur < 0) {
        append();
        return;
    }
    const int slot = visible()[m_cur];
    m_buffer = m_records.row(rows(), slot);
    m_original = m_buffer;
    // m_writer is told which stored row the edit starts from; post later hands it m_original and
    // the buffer.
    m_writer.begin(rows(), slot);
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

void DataSet::writeSlot(RowStore& store, int slot, const Record& r)
{
    // Only the store's columns are copied, so calculated values at higher indexes never reach the
    // page.
    for (int c = 0; c < store.columns(); ++c)
        store.setValue(slot, c, r.value(c));
}

void DataSet::post()
{
    ensureOpen();
    if (!isEditing())
        return;
    const bool inserting = m_state == State::Insert;
    if (inserting) {
        m_writer.insert(*m_source, m_buffer);
    } else {
        GuardedUpdate::Ask ask;
        // Without onConflict the Ask stays empty, and m_writer gets no callback to consult.
        if (onConflict)
            ask = [this](const QStringList& columns) { return onConflict(*this, columns); };
        m_writer.update(*m_source, m_original, m_buffer, ask);
    }
    m_records.recalc(m_buffer);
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
    // afterPost runs with the set in Browse on the stored row; after it, changes made by other
    // writers are taken in.
    if (afterPost)
        afterPost(*this);
    checkForChanges();
}

// The stored row takes its place in the set's order and stays in view until the set is read again.
void DataSet::postHeld(bool inserting)
{
    // -1 asks for a new slot; the cursor then follows the row to wherever its place in the order
    // is.
    const int slot = m_rows.put(inserting ? -1 : visible()[m_cur], m_buffer.rowId(), m_buffer);
    m_cur = int(visible().indexOf(slot));
}

// Stored order is row id order: a changed row keeps its place, a new one is the last.
void DataSet::postPaged(bool inserting)
{
    m_records.forgetAside();
    // A changed row keeps its slot and is rewritten there; pages kept aside are dropped, since
    // they may hold the old values.
    if (!inserting) {
        m_window->forgetAside();
        writeSlot(m_window->page().store, visible()[m_cur], m_buffer);
        return;
    }
    // A new row goes onto the end page and becomes the cursor's row.
    m_window->toEndForInsert();
    RowStore& store = m_window->page().store;
    const int slot = store.addRow(m_buffer.rowId());
    writeSlot(store, slot, m_buffer);
    m_window->inserted(slot);
    m_cur = int(visible().size()) - 1;
}

void DataSet::remove()
{
    ensureOpen();
    ensureTable();
    // An unsaved insert is simply dropped. An edit is discarded without being stored, and then the
    // stored row is deleted.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    if (m_cur < 0)
        throw DataSetError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    // beforeDelete can veto the delete by returning false, and then nothing changes.
    if (beforeDelete && !beforeDelete(*this))
        return;
    const int slot = visible()[m_cur];
    const qint64 id = rows().rowId(slot);
    // When onDeleteRow is set, it replaces the source's own delete.
    if (!(onDeleteRow ? onDeleteRow(*this, id) : m_source->remove(id))) {
        // Refused, or deleted by someone else already: the set shows the row as it is stored now.
        refreshRow(id);
        // If the row is still at the cursor after the refresh, the delete was refused and the call
        // returns quietly; if it is gone, the error is raised.
        if (rowIdAtVisible(m_cur) != id)
            throw DataSetError(
                QStringLiteral("The row being deleted is no longer in table '%1': someone else deleted it")
                    .arg(m_table.name));
        return;
    }
    forget();
    if (m_window) {
        m_records.forgetAside();
        m_cur = m_window->removed(m_cur);
        m_bof = m_cur <= 0 && m_window->page().atStart;
    } else {
        m_rows.drop(slot);
        // The cursor keeps its index, so it takes the row that followed, or the new last row. For
        // example, deleting the last of 5 rows moves the cursor from 4 to 3.
        m_cur = std::min(m_cur, int(visible().size()) - 1);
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
            // Held rows are read again only if the source changed since the last reading;
            // otherwise the filter runs over the rows already in memory.
            if (m_source->changeMark() != m_changeMark)
                readRows();
            applyFilter();
        }
    }
}

void DataSet::setSortTerms(const QStringList& terms)
{
    setRankedOrder({}, terms);
}

void DataSet::setRankedOrder(HeldOrder::Rank rank, const QStringList& terms)
{
    // Terms are parsed before any state changes, so bad terms leave the old order in place.
    QList<SortTerm> parsed = SortTerms::parse(terms, m_table);
    if ((!parsed.isEmpty() || rank) && m_pageSize > 0)
        throw DataSetError(QStringLiteral("A set read in pages keeps its stored order"));
    if (isOpen())
        leaveEditing();
    m_sort = parsed;
    m_sortText = terms;
    m_rows.setTerms(m_sort, m_table);
    m_rows.setRank(std::move(rank));
    if (isOpen()) {
        if (m_window) {
            windowFirst();
            return;
        }
        // The held rows are the stored ones: a new order is made in memory.
        m_rows.sort();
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
    // Never while a row is edited or a rule runs, so neither the buffer nor the rule's view is
    // replaced underneath them.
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
    forget();
    if (m_window) {
        const int at = recNo();
        m_records.forgetAside();
        m_changeMark = m_source->changeMark();
        // The window reloads the page at the same absolute position and gives back the cursor's
        // index in it.
        m_cur = m_window->reloadAt(at);
    } else if (m_table.name.isEmpty()) {
        // A query set cannot name its changed rows, so it is read again in full.
        readRows();
        filterRows(nullptr);
    } else {
        // Only the rows another writer changed are taken in, and only theirs asked of the filter;
        // where the storage names them, only they are read.
        // The mark moves only once the rows are in: a reading that fails is made again at the next look.
        const quint64 now = m_source->changeMark();
        QVector<int> changed;
        QVector<qint64> named;
        const bool took = m_source->changedRows(m_changeMark, now, &named)
                              ? m_rows.takeNamed(*m_source, named, &changed)
                              : m_rows.takeChanges(*m_source, &changed);
        m_changeMark = now;
        // When nothing was taken in, the view, the cursor and the signals are left as they were.
        if (!took)
            return;
        m_generation = nextGeneration();
        filterRows(&changed);
    }
    placeCursor(id, was);
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(m_cur);
}

// The cursor back on the row the user saw, or where it left the set, on the one now in its place.
void DataSet::placeCursor(qint64 id, int was)
{
    // For held rows the old index is clamped first, so a vanished row gives way to the one now in
    // its place. For example, index 7 with 5 rows left becomes 4.
    if (!m_window)
        m_cur = std::min(was, int(visible().size()) - 1);
    const int at = id ? visibleIndexOfRowId(id) : -1;
    if (at >= 0)
        m_cur = at;
    m_bof = m_cur <= 0 && (!m_window || m_window->page().atStart);
    m_eof = visible().isEmpty();
}

void DataSet::setWatchInterval(int ms)
{
    // The timer is made once, as a child of the set, and the same one is restarted or stopped
    // afterwards.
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
    // Zero or less stops watching.
    if (ms > 0)
        m_watch->start(ms);
    else
        m_watch->stop();
}

void DataSet::refreshRow(qint64 rowId)
{
    if (!isOpen())
        return;
    int slot = -1;
    if (m_window) {
        // Only the cursor's page is searched; a row held only in an aside page is not updated
        // here.
        for (int s : std::as_const(m_window->page().rows))
            if (rows().rowId(s) == rowId)
                slot = s;
    } else {
        slot = m_rows.slotOf(rowId);
    }
    if (slot < 0)
        return; // not held: it is read with its window or at the next reading
    const qint64 currentId = m_cur >= 0 ? rowIdAtVisible(m_cur) : 0;
    const int was = m_cur;
    RowStore now;
    now.reset(int(m_table.fields.size()));
    // An empty result means the row is no longer stored, so it leaves the view; otherwise its slot
    // takes the newly read values.
    m_source->readRows({rowId}, now);
    forget();
    m_records.forgetAside();
    if (m_window) {
        m_window->forgetAside();
        if (now.size() == 0)
            m_window->page().rows.removeOne(slot);
        else
            m_window->page().store.copyRow(slot, now, 0);
    } else if (now.size() == 0) {
        m_rows.drop(slot);
    } else {
        m_rows.put(slot, now, 0);
    }
    if (m_window)
        m_cur = std::min(was, int(visible().size()) - 1);
    // placeCursor may change bof, so the flag from before the refresh is put back.
    const bool bof = m_bof;
    placeCursor(currentId, was);
    m_bof = bof;
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(m_cur);
}
