#include "DataSet.h"

#include "CellarSchema.h"
#include "DataSetError.h"
#include "Database.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cstring>

namespace {

// The engine's NOCASE: ASCII letters folded, everything else compared byte by byte in UTF-8.
int compareNoCase(const QString& a, const QString& b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    const int n = std::min(x.size(), y.size());
    for (int i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(x[i]);
        unsigned char d = static_cast<unsigned char>(y[i]);
        if (c >= 'A' && c <= 'Z')
            c += 32;
        if (d >= 'A' && d <= 'Z')
            d += 32;
        if (c != d)
            return c < d ? -1 : 1;
    }
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

bool isNumber(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Order of values as the engine sorts them: NULL, then numbers, then text.
int compareValues(const QVariant& a, const QVariant& b)
{
    const int ra = a.isNull() ? 0 : isNumber(a) ? 1 : 2;
    const int rb = b.isNull() ? 0 : isNumber(b) ? 1 : 2;
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 0)
        return 0;
    if (ra == 1) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    return compareNoCase(a.toString(), b.toString());
}

FieldKind kindOfResult(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Double:
        return FieldKind::Float;
    case QMetaType::Int:
    case QMetaType::LongLong:
        return FieldKind::Integer;
    default:
        return FieldKind::Text;
    }
}

// Square brackets: the engine reads a double-quoted name that matches no column as a text literal,
// so a column missing from the file would read as its own name instead of failing.
QString quoted(const QString& name)
{
    return QLatin1Char('[') + name + QLatin1Char(']');
}

} // namespace

DataSet::DataSet(Database& db, const QString& tableName, QObject* parent) : QObject(parent), m_db(db)
{
    if (!tableName.isEmpty()) {
        m_table = CellarSchema::table(tableName);
        if (m_table.isNull())
            m_table.name = tableName; // an unknown table fails when the set is opened
    }
    m_fields = std::make_shared<FieldList>(m_table.fields);
    m_emptyRow = Record(m_fields);
}

DataSet::~DataSet() = default;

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
    if (!m_table.name.isEmpty())
        checkColumns();
    readRows();
    setState(State::Browse);
    applyFilter(false);
}

// A file made by another tool may lack a table or a column; that fails here, naming what is missing,
// rather than as empty values later.
void DataSet::checkColumns()
{
    QSqlQuery q = m_db.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(m_table.name)));
    QSet<QString> present;
    while (q.next())
        present.insert(q.value(1).toString().toLower());
    if (present.isEmpty())
        throw DataSetError(QStringLiteral("The database has no table '%1'").arg(m_table.name));
    QStringList missing;
    for (const FieldDef& f : m_table.fields)
        if (!present.contains(f.name.toLower()))
            missing << f.name;
    if (!missing.isEmpty())
        throw DataSetError(QStringLiteral("Table '%1' of the database lacks the column(s) %2")
                               .arg(m_table.name, missing.join(QStringLiteral(", "))));
}

void DataSet::close()
{
    if (!isOpen())
        return;
    m_rows.clear();
    m_pass.clear();
    m_visible.clear();
    m_cur = -1;
    m_eof = m_bof = true;
    m_buffer = Record();
    setState(State::Inactive);
    Q_EMIT rowsReset();
}

void DataSet::readRows()
{
    QVector<Record> rows;
    if (m_table.name.isEmpty()) {
        QSqlQuery q = m_db.exec(m_statement);
        bool first = true;
        while (q.next()) {
            const QSqlRecord rec = q.record();
            if (first) {
                QList<FieldDef> defs;
                for (int i = 0; i < rec.count(); ++i) {
                    FieldDef f;
                    f.name = rec.fieldName(i);
                    f.kind = kindOfResult(rec.value(i));
                    defs << f;
                }
                m_fields = std::make_shared<FieldList>(defs);
                m_emptyRow = Record(m_fields);
                first = false;
            }
            Record r(m_fields);
            for (int i = 0; i < rec.count(); ++i)
                r.setValue(i, rec.value(i).isNull() ? QVariant() : rec.value(i));
            rows << r;
        }
    } else {
        QStringList cols;
        for (const FieldDef& f : m_table.fields)
            cols << quoted(f.name);
        const QString sql =
            QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY %3")
                .arg(cols.join(QStringLiteral(", ")), quoted(m_table.name), SortTerms::orderBy(m_sort));
        m_db.forEachRow(sql, [&](const QVariant* values, int count) {
            Record r(m_fields);
            r.setRowId(values[0].toLongLong());
            for (int i = 1; i < count; ++i)
                if (!values[i].isNull())
                    r.setRaw(i - 1, values[i]);
            recalc(r);
            rows << r;
        });
    }
    m_rows = std::move(rows);
    m_pass.fill(1, m_rows.size());
    packPrepared();
}

// Prepared keys are scanned row after row by the filter; one contiguous block in row order keeps that
// scan in the memory caches. The rows keep non-owning views into the block, which lives until the next read.
void DataSet::packPrepared()
{
    qsizetype total = 0;
    for (const Record& r : m_rows)
        total += r.prepared().size();
    if (total == 0) {
        m_preparedBlock.clear();
        return;
    }
    QByteArray block(total, Qt::Uninitialized);
    char* at = block.data();
    for (Record& r : m_rows) {
        const QByteArray& p = r.prepared();
        const qsizetype n = p.size();
        memcpy(at, p.constData(), size_t(n));
        r.setPrepared(QByteArray::fromRawData(at, n));
        at += n;
    }
    m_preparedBlock = block;
}

void DataSet::recalc(Record& r)
{
    if (onCalcFields && !r.isEmpty())
        onCalcFields(r);
}

void DataSet::applyFilter(bool recompute)
{
    // Reading again computes the calculated fields again: they may depend on the clock.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (recompute)
            recalc(m_rows[i]);
        m_pass[i] = !m_filtered || !onFilterRecord || onFilterRecord(m_rows[i]);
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
    m_visible.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_pass[i])
            m_visible << i;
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

// A move while editing keeps what the user typed and forgets a row that was never changed.
void DataSet::leaveEditing()
{
    if (!isEditing())
        return;
    if (isModified())
        post();
    else
        cancel();
}

void DataSet::first()
{
    ensureOpen();
    leaveEditing();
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
    m_eof = true;
    m_bof = m_visible.isEmpty();
    setCurrent(m_visible.size() - 1);
}

// While a row is edited, storing it may move it to another place in the set's order: a move names a
// row as the user saw it (the one after, before, or at a position), wherever storing puts it.
qint64 DataSet::rowIdAtVisible(int index) const
{
    return index >= 0 && index < m_visible.size() ? m_rows[m_visible[index]].rowId() : 0;
}

int DataSet::visibleIndexOfRowId(qint64 id) const
{
    for (int i = 0; i < m_visible.size(); ++i)
        if (m_rows[m_visible[i]].rowId() == id)
            return i;
    return -1;
}

void DataSet::next()
{
    ensureOpen();
    const qint64 target = m_state == State::Edit ? rowIdAtVisible(m_cur + 1) : -1;
    leaveEditing();
    if (target >= 0) {
        const int at = target ? visibleIndexOfRowId(target) : -1;
        if (at >= 0) {
            m_bof = false;
            setCurrent(at);
        } else {
            m_eof = true;
            setCurrent(m_visible.size() - 1);
        }
        return;
    }
    if (m_cur + 1 < m_visible.size()) {
        m_bof = false;
        setCurrent(m_cur + 1);
    } else {
        m_eof = true;
    }
}

void DataSet::prior()
{
    ensureOpen();
    const qint64 target = m_state == State::Edit ? rowIdAtVisible(m_cur - 1) : -1;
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
    if (m_cur > 0) {
        m_eof = false;
        setCurrent(m_cur - 1);
    } else {
        m_bof = true;
    }
}

void DataSet::moveTo(int index)
{
    ensureOpen();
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

namespace {
int digitsAt(const QString& s, int from, int len)
{
    int v = 0;
    for (int i = from; i < from + len; ++i) {
        const int d = s[i].unicode() - '0';
        if (d < 0 || d > 9)
            return -1;
        v = v * 10 + d;
    }
    return v;
}

// A date given as a date, a date and time, or their ISO text, in the stored form; false when the value
// cannot be a date.
bool storedDate(const QVariant& value, QString* out)
{
    const int type = value.metaType().id();
    QDate day;
    QTime time(0, 0);
    if (type == QMetaType::QDate) {
        day = value.toDate();
    } else if (type == QMetaType::QDateTime) {
        day = value.toDateTime().date();
        time = value.toDateTime().time();
    } else if (type == QMetaType::QString) {
        const QString s = value.toString().trimmed();
        if (s.size() != 10 && s.size() != 16 && s.size() != 19)
            return false;
        if (s[4] != QLatin1Char('-') || s[7] != QLatin1Char('-'))
            return false;
        day = QDate(digitsAt(s, 0, 4), digitsAt(s, 5, 2), digitsAt(s, 8, 2));
        if (s.size() > 10) {
            if ((s[10] != QLatin1Char('T') && s[10] != QLatin1Char(' ')) || s[13] != QLatin1Char(':'))
                return false;
            if (s.size() == 19 && s[16] != QLatin1Char(':'))
                return false;
            time = QTime(digitsAt(s, 11, 2), digitsAt(s, 14, 2), s.size() == 19 ? digitsAt(s, 17, 2) : 0);
        }
    } else {
        return false;
    }
    if (!day.isValid() || !time.isValid() || day.year() < 1 || day.year() > 9999)
        return false;
    *out = Record::formatDayTime(day, time);
    return true;
}

bool storedNumber(const QVariant& value, double* out)
{
    bool ok = false;
    if (isNumber(value))
        *out = value.toDouble(&ok);
    else if (value.metaType().id() == QMetaType::QString)
        *out = value.toString().trimmed().toDouble(&ok);
    return ok;
}
} // namespace

bool DataSet::locate(const QString& field, const QVariant& value)
{
    ensureOpen();
    const int f = m_fields->require(field);
    leaveEditing();
    const FieldKind kind = m_fields->at(f).kind;
    // Exact: a value that cannot be of the column's type finds nothing.
    const bool wantNull = value.isNull() || !value.isValid();
    QString wantedText;
    double wantedNumber = 0;
    if (!wantNull) {
        if (kind == FieldKind::DateTime) {
            if (!storedDate(value, &wantedText))
                return false;
        } else if (kind == FieldKind::Text) {
            wantedText = value.toString();
        } else if (!storedNumber(value, &wantedNumber)) {
            return false;
        }
    }
    const bool numeric = kind != FieldKind::Text && kind != FieldKind::DateTime;
    for (int i = 0; i < m_visible.size(); ++i) {
        const QVariant v = m_rows[m_visible[i]].value(f);
        const bool same = (v.isNull() || wantNull) ? (v.isNull() && wantNull)
                          : numeric                ? isNumber(v) && v.toDouble() == wantedNumber
                                                   : v.toString() == wantedText;
        if (same) {
            m_bof = m_eof = false;
            setCurrent(i);
            return true;
        }
    }
    return false;
}

const Record& DataSet::current() const
{
    if (isEditing())
        return m_buffer;
    if (m_cur < 0)
        return m_emptyRow; // an empty set still answers its field names, with empty values
    return m_rows[m_visible[m_cur]];
}

const Record& DataSet::rowAt(int index) const
{
    if (index == m_cur && m_state == State::Edit)
        return m_buffer;
    return m_rows[m_visible.at(index)];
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
    m_buffer = m_rows[m_visible[m_cur]];
    m_original = m_buffer;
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
    QStringList cols, marks;
    QVariantList values;
    int autoInc = -1;
    for (int i = 0; i < m_table.fields.size(); ++i) {
        if (m_table.fields[i].kind == FieldKind::AutoInc) {
            autoInc = i;
            continue;
        }
        cols << quoted(m_table.fields[i].name);
        marks << QStringLiteral("?");
        values << m_buffer.value(i);
    }
    QSqlQuery q = m_db.exec(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(quoted(m_table.name), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
        values);
    const qint64 id = q.lastInsertId().toLongLong();
    m_buffer.setRowId(id);
    if (autoInc >= 0)
        m_buffer.setValue(autoInc, id);
}

void DataSet::storeUpdate()
{
    QStringList sets;
    QVariantList values;
    for (int i = 0; i < m_table.fields.size(); ++i) {
        if (m_table.fields[i].kind == FieldKind::AutoInc)
            continue;
        sets << quoted(m_table.fields[i].name) + QStringLiteral(" = ?");
        values << m_buffer.value(i);
    }
    values << m_buffer.rowId();
    QSqlQuery q = m_db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                                .arg(quoted(m_table.name), sets.join(QStringLiteral(", "))),
                            values);
    if (q.numRowsAffected() != 1)
        throw DataSetError(
            QStringLiteral("The row being stored is no longer in table '%1': someone else deleted it")
                .arg(m_table.name));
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

    // The stored row takes its place in the set's order and stays in view until the set is read again.
    int at = -1;
    if (!inserting) {
        at = m_visible[m_cur];
        m_rows.remove(at);
        m_pass.remove(at);
    }
    const int pos = sortedPosition(m_buffer);
    m_rows.insert(pos, m_buffer);
    m_pass.insert(pos, 1);
    rebuildVisible();
    const int visibleIndex =
        int(std::lower_bound(m_visible.begin(), m_visible.end(), pos) - m_visible.begin());
    m_buffer = Record();
    m_original = Record();
    m_cur = visibleIndex;
    m_bof = m_eof = false;
    setState(State::Browse);
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(m_cur);
    if (afterPost)
        afterPost(*this);
}

int DataSet::sortedPosition(const Record& r) const
{
    auto it = std::upper_bound(m_rows.begin(), m_rows.end(), r,
                               [this](const Record& a, const Record& b) { return rowLess(a, b); });
    return int(it - m_rows.begin());
}

bool DataSet::rowLess(const Record& a, const Record& b) const
{
    for (const SortTerm& t : m_sort) {
        const int f = m_fields->indexOf(t.field);
        const int c = compareValues(a.value(f), b.value(f));
        if (c != 0)
            return t.descending ? c > 0 : c < 0;
    }
    return a.rowId() < b.rowId();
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
    const int at = m_visible[m_cur];
    m_db.exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoted(m_table.name)),
              {m_rows[at].rowId()});
    m_rows.remove(at);
    m_pass.remove(at);
    rebuildVisible();
    int next = m_cur;
    if (next >= m_visible.size())
        next = m_visible.size() - 1;
    m_cur = next;
    m_bof = m_cur <= 0;
    m_eof = m_visible.isEmpty();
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
    if (isOpen())
        applyFilter();
}

void DataSet::setSortTerms(const QStringList& terms)
{
    QList<SortTerm> parsed = SortTerms::parse(terms, m_table);
    if (isOpen())
        leaveEditing();
    m_sort = parsed;
    m_sortText = terms;
    if (isOpen()) {
        readRows();
        applyFilter(false);
    }
}

void DataSet::refresh()
{
    ensureOpen();
    leaveEditing();
    readRows();
    applyFilter(false);
}
