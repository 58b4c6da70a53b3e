#include "DataSet.h"

#include "CellarSchema.h"
#include "DataSetError.h"
#include "Database.h"

#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <cstring>
#include <limits>
#include <sqlite3.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
#define SORVENA_WIDE_SEARCH 1
// As findIn below, thirty-two places at a time, on processors that have the wider registers.
__attribute__((target("avx2"))) const char* findInWide(const char* p, const char* lastStart,
                                                       const char* needle, size_t n)
{
    const __m256i first = _mm256_set1_epi8(needle[0]);
    const __m256i last = _mm256_set1_epi8(needle[n - 1]);
    while (p + 32 <= lastStart + 1) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + n - 1));
        unsigned mask = unsigned(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
        while (mask) {
            const int bit = __builtin_ctz(mask);
            if (n <= 2 || memcmp(p + bit + 1, needle + 1, n - 2) == 0)
                return p + bit;
            mask &= mask - 1;
        }
        p += 32;
    }
    return p; // no match before p; fewer than 32 places are left
}

bool wideSearch()
{
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}
#endif

// The first occurrence of needle in [from, end), or null. Sixteen places at a time are tested for the
// needle's first and last byte together, and only those candidates are compared whole: one pass over
// the block at close to memory speed, where a general search stalls on every near miss.
const char* findIn(const char* from, const char* end, const char* needle, size_t n)
{
    if (n == 0)
        return from;
    if (size_t(end - from) < n)
        return nullptr;
    const char* const lastStart = end - n; // the last place a match may begin
    const char* p = from;
#ifdef SORVENA_WIDE_SEARCH
    if (wideSearch()) {
        p = findInWide(p, lastStart, needle, n);
        if (p <= lastStart && p[0] == needle[0] && memcmp(p, needle, n) == 0)
            return p;
    }
#endif
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[n - 1]);
    while (p + 16 <= lastStart + 1) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 1));
        unsigned mask =
            unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (mask) {
            const int bit = __builtin_ctz(mask);
            if (n <= 2 || memcmp(p + bit + 1, needle + 1, n - 2) == 0)
                return p + bit;
            mask &= mask - 1;
        }
        p += 16;
    }
#endif
    for (; p <= lastStart; ++p)
        if (p[0] == needle[0] && memcmp(p, needle, n) == 0)
            return p;
    return nullptr;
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

// Square brackets: the engine reads a double-quoted name that matches no column as a text literal,
// so a column missing from the file would read as its own name instead of failing.
QString quoted(const QString& name)
{
    return QLatin1Char('[') + name + QLatin1Char(']');
}

quint64 nextGeneration()
{
    static quint64 counter = 0;
    return ++counter;
}

struct Statement
{
    sqlite3_stmt* st = nullptr;
    ~Statement() { sqlite3_finalize(st); }
};

void prepare(sqlite3* engine, const QString& sql, Statement& s)
{
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(engine, text.constData(), int(text.size()), &s.st, nullptr) != SQLITE_OK)
        throw DataSetError(QString::fromUtf8(sqlite3_errmsg(engine)));
}

// Copies n bytes of UTF-8 changing the case of the 26 ASCII letters from `from` on ('a': to upper
// case, as the card search compares; 'A': to lower case, as NOCASE sorts), eight bytes at a time.
// Bytes of other characters all have the top bit set and pass unchanged.
void foldCopy(char* out, const char* in, int n, char from)
{
    constexpr quint64 ones = 0x0101010101010101ULL;
    const quint64 low = quint64(0x80 - (unsigned char)from) * ones;
    const quint64 high = quint64(0x80 - (unsigned char)from - 26) * ones;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 x;
        memcpy(&x, in + i, 8);
        const quint64 seven = x & (0x7f * ones);
        const quint64 mask = ((seven + low) & ~(seven + high)) & ~x & (0x80 * ones);
        x ^= mask >> 2;
        memcpy(out + i, &x, 8);
    }
    for (; i < n; ++i) {
        const unsigned char c = (unsigned char)in[i];
        out[i] = char(c >= (unsigned char)from && c < (unsigned char)from + 26 ? c ^ 0x20 : c);
    }
}

// The first eight bytes of a (folded) text, big-endian: ordering these agrees with comparing the texts
// byte by byte wherever they differ, so a sort compares whole texts only on a tie.
quint64 prefixKey(const char* p, int n)
{
    quint64 key = 0;
    for (int i = 0; i < 8; ++i)
        key = (key << 8) | (i < n ? (unsigned char)p[i] : 0u);
    return key;
}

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
    m_searchColumns.clear();
    for (const QString& c : columns)
        m_searchColumns << m_fields->require(c);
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
    m_noCase.clear();
    for (const FieldDef& f : m_table.fields)
        m_noCase << quint8(f.kind == FieldKind::Text);
    if (paged()) {
        m_store.reset(m_table.fields.size());
        setState(State::Browse);
        pageFirst();
        return;
    }
    readRows();
    setState(State::Browse);
    applyFilter();
}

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
    m_store.reset(0);
    m_order.clear();
    m_pass.clear();
    m_visible.clear();
    m_block.clear();
    m_sliceStart.clear();
    m_sliceSlot.clear();
    m_slotSlice.clear();
    m_farRows.reset();
    m_generation = nextGeneration();
    forget();
    m_cur = -1;
    m_eof = m_bof = true;
    m_count = m_windowStart = -1;
    m_buffer = Record();
    setState(State::Inactive);
    Q_EMIT rowsReset();
}

QString DataSet::selectColumns() const
{
    QStringList cols;
    for (const FieldDef& f : m_table.fields)
        cols << quoted(f.name);
    return QStringLiteral("SELECT rowid, %1 FROM %2")
        .arg(cols.join(QStringLiteral(", ")), quoted(m_table.name));
}

// One row of a table statement ("rowid, columns...") into a new slot, straight from the engine.
int DataSet::readRow(sqlite3_stmt* st)
{
    const int slot = m_store.addRow(sqlite3_column_int64(st, 0));
    const int n = m_store.columns();
    for (int c = 0; c < n; ++c) {
        switch (sqlite3_column_type(st, c + 1)) {
        case SQLITE_NULL:
            break;
        case SQLITE_INTEGER:
            m_store.setInteger(slot, c, sqlite3_column_int64(st, c + 1));
            break;
        case SQLITE_FLOAT:
            m_store.setReal(slot, c, sqlite3_column_double(st, c + 1));
            break;
        default: {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c + 1));
            m_store.setText(slot, c, p, sqlite3_column_bytes(st, c + 1));
        }
        }
    }
    return slot;
}

void DataSet::readRows()
{
    m_generation = nextGeneration();
    forget();
    m_block.clear();
    m_sliceStart.clear();
    m_sliceSlot.clear();
    m_slotSlice.clear();
    if (m_table.name.isEmpty()) {
        readQuery();
    } else {
        m_store.reset(m_table.fields.size());
        reserveForTable();
        // Stored order: the engine walks the table by row id, the order every sort ends on.
        Statement s;
        prepare(m_db.engine(), selectColumns(), s);
        int rc;
        while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
            const int slot = readRow(s.st);
            if (!m_searchColumns.isEmpty())
                appendSearchSlice(slot);
        }
        if (rc != SQLITE_DONE)
            throw DataSetError(QString::fromUtf8(sqlite3_errmsg(m_db.engine())));
    }
    m_store.squeeze();
    m_block.squeeze();
    if (m_sliceStart.capacity() > m_sliceStart.size() + m_sliceStart.size() / 8) {
        m_sliceStart.squeeze();
        m_sliceSlot.squeeze();
        m_slotSlice.squeeze();
    }
    m_pass.fill(1, m_store.size());
    sortHeld();
}

// Growing the held rows row by row would copy them over and over; the largest row id bounds the
// rows and the file's size the texts. What is not used is given back once the rows are read.
void DataSet::reserveForTable()
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT max(rowid) FROM %1").arg(quoted(m_table.name)));
    const qint64 rows = q.next() ? q.value(0).toLongLong() : 0;
    QSqlQuery size = m_db.exec(
        QStringLiteral("SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()"));
    const qint64 fileBytes = size.next() ? size.value(0).toLongLong() : 0;
    const int rowRoom = int(std::min<qint64>(rows + 16, 20000000 / std::max(1, m_store.columns())));
    const qsizetype textRoom = qsizetype(std::min<qint64>(fileBytes, 0x7fffffff));
    m_store.reserve(rowRoom, textRoom);
    if (!m_searchColumns.isEmpty()) {
        m_block.reserve(textRoom);
        m_sliceStart.reserve(rowRoom);
        m_sliceSlot.reserve(rowRoom);
        m_slotSlice.reserve(rowRoom);
    }
}

void DataSet::readQuery()
{
    Statement s;
    prepare(m_db.engine(), m_statement, s);
    const int n = sqlite3_column_count(s.st);
    m_store.reset(n);
    bool firstRow = true;
    int rc;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
        if (firstRow) {
            QList<FieldDef> defs;
            for (int i = 0; i < n; ++i) {
                FieldDef f;
                f.name = QString::fromUtf8(sqlite3_column_name(s.st, i));
                const int t = sqlite3_column_type(s.st, i);
                f.kind = t == SQLITE_FLOAT     ? FieldKind::Float
                         : t == SQLITE_INTEGER ? FieldKind::Integer
                                               : FieldKind::Text;
                defs << f;
            }
            m_fields = std::make_shared<FieldList>(defs);
            m_emptyRow = Record(m_fields);
            m_noCase.fill(0, n);
            firstRow = false;
        }
        const int slot = m_store.addRow(0);
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(s.st, c)) {
            case SQLITE_NULL:
                break;
            case SQLITE_INTEGER:
                m_store.setInteger(slot, c, sqlite3_column_int64(s.st, c));
                break;
            case SQLITE_FLOAT:
                m_store.setReal(slot, c, sqlite3_column_double(s.st, c));
                break;
            default:
                m_store.setText(slot, c, reinterpret_cast<const char*>(sqlite3_column_text(s.st, c)),
                                sqlite3_column_bytes(s.st, c));
            }
        }
    }
    if (rc != SQLITE_DONE)
        throw DataSetError(QString::fromUtf8(sqlite3_errmsg(m_db.engine())));
}

// The slot's searched texts, folded, joined and ended by a 0 byte that no search text holds.
void DataSet::appendSearchSlice(int slot)
{
    if (m_slotSlice.size() <= slot)
        m_slotSlice.resize(slot + 1, -1);
    if (m_slotSlice[slot] >= 0)
        m_sliceSlot[m_slotSlice[slot]] = -1;
    m_slotSlice[slot] = int(m_sliceStart.size());
    m_sliceStart << m_block.size();
    m_sliceSlot << slot;
    qsizetype total = 1;
    for (int c : m_searchColumns)
        if (m_store.type(slot, c) == RowStore::Text) {
            int n = 0;
            m_store.text(slot, c, &n);
            total += n;
        }
    char* out = m_block.grow(total);
    for (int c : m_searchColumns) {
        if (m_store.type(slot, c) != RowStore::Text)
            continue;
        int n = 0;
        const char* p = m_store.text(slot, c, &n);
        foldCopy(out, p, n, 'a');
        out += n;
    }
    *out = '\0';
}

void DataSet::searchHeldRows(const QByteArray& needle, QVector<char>& hits, bool onlyMarked) const
{
    const int rows = m_store.size();
    if (hits.size() != rows) {
        hits.fill(onlyMarked ? 1 : 0, rows);
    }
    if (needle.isEmpty()) {
        hits.fill(1, rows);
        return;
    }
    const char* block = m_block.data();
    const qsizetype total = m_block.size();
    auto sliceEnd = [&](int slice) {
        return slice + 1 < m_sliceStart.size() ? m_sliceStart[slice + 1] : total;
    };
    if (onlyMarked) {
        for (int slot = 0; slot < rows; ++slot) {
            if (!hits[slot])
                continue;
            const int slice = slot < m_slotSlice.size() ? m_slotSlice[slot] : -1;
            if (slice < 0) {
                hits[slot] = 0;
                continue;
            }
            const qsizetype from = m_sliceStart[slice];
            hits[slot] = findIn(block + from, block + sliceEnd(slice), needle.constData(),
                                size_t(needle.size())) != nullptr;
        }
        return;
    }
    // One pass over the whole block; after a hit the scan goes on from the next row's slice. Hits come
    // in block order, so the slice of each is found by walking on from the previous one.
    hits.fill(0, rows);
    const qint64* starts = m_sliceStart.constData();
    const int slices = int(m_sliceStart.size());
    qsizetype at = 0;
    int slice = 0;
    while (at < total) {
        const char* found = findIn(block + at, block + total, needle.constData(), size_t(needle.size()));
        if (!found)
            break;
        const qsizetype offset = found - block;
        while (slice + 1 < slices && starts[slice + 1] <= offset)
            ++slice;
        const int slot = m_sliceSlot[slice];
        if (slot >= 0)
            hits[slot] = 1;
        at = sliceEnd(slice);
    }
}

qint64 DataSet::heldBytes() const
{
    return m_store.heapBytes() + m_block.capacity() + m_sliceStart.capacity() * qint64(sizeof(qint64)) +
           (m_sliceSlot.capacity() + m_slotSlice.capacity() + m_order.capacity() + m_visible.capacity()) *
               qint64(sizeof(int)) +
           m_pass.capacity();
}

int DataSet::compareSlots(int a, int b) const
{
    for (int i = 0; i < m_sort.size(); ++i) {
        const int col = m_sortColumns[i];
        const int c = m_store.compare(a, b, col, m_noCase.value(col));
        if (c != 0)
            return m_sort[i].descending ? -c : c;
    }
    const qint64 x = m_store.rowId(a), y = m_store.rowId(b);
    return x < y ? -1 : (y < x ? 1 : 0);
}

bool DataSet::slotLess(int a, int b) const
{
    return compareSlots(a, b) < 0;
}

// The set's order, made in memory with the engine's collation so that it equals a fresh ORDER BY.
void DataSet::sortHeld()
{
    const int n = m_store.size();
    m_order.resize(n);
    for (int i = 0; i < n; ++i)
        m_order[i] = i;
    if (m_sort.isEmpty() || m_table.name.isEmpty())
        return; // read in stored order already
    const int col = m_sortColumns.first();
    bool textual = true;
    for (int i = 0; i < n && textual; ++i)
        textual = m_store.type(i, col) == RowStore::Text || m_store.type(i, col) == RowStore::Null;
    if (!textual) {
        std::sort(m_order.begin(), m_order.end(), [this](int a, int b) { return slotLess(a, b); });
        return;
    }
    // The first term's texts folded once, side by side, and each row's first eight folded bytes as one
    // number beside its slot: the sort moves these small entries and compares the numbers, and only on
    // a tie the folded texts (with memcmp), and only for equal texts the full rule.
    struct Entry
    {
        quint64 key;
        qsizetype at;
        int len;
        int slot;
    };
    std::vector<Entry> entries(static_cast<size_t>(n));
    qsizetype total = 0;
    for (int i = 0; i < n; ++i)
        if (m_store.type(i, col) == RowStore::Text) {
            int len = 0;
            m_store.text(i, col, &len);
            total += len;
        }
    PodBuffer<char> folded;
    folded.reserve(total + 1);
    const bool noCase = m_noCase.value(col);
    for (int i = 0; i < n; ++i) {
        Entry& e = entries[size_t(i)];
        e.slot = i;
        e.at = folded.size();
        e.len = 0;
        e.key = 0;
        if (m_store.type(i, col) != RowStore::Text)
            continue;
        int len = 0;
        const char* p = m_store.text(i, col, &len);
        char* out = folded.grow(len);
        if (noCase)
            foldCopy(out, p, len, 'A');
        else
            memcpy(out, p, size_t(len));
        e.len = len;
        e.key = prefixKey(out, len);
    }
    const bool desc = m_sort.first().descending;
    const char* base = folded.data();
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        if (a.key != b.key)
            return desc ? a.key > b.key : a.key < b.key;
        const int m = std::min(a.len, b.len);
        int c = m > 0 ? memcmp(base + a.at, base + b.at, size_t(m)) : 0;
        if (c == 0 && a.len != b.len)
            c = a.len < b.len ? -1 : 1;
        if (c != 0)
            return desc ? c > 0 : c < 0;
        return slotLess(a.slot, b.slot); // equal texts, or empty against empty: the full rule decides
    });
    for (int i = 0; i < n; ++i)
        m_order[i] = entries[size_t(i)].slot;
}

void DataSet::recalc(Record& r) const
{
    if (onCalcFields && !r.isEmpty())
        onCalcFields(r);
}

void DataSet::fill(Record& r, int slot) const
{
    if (r.isEmpty() || &r.fields() != m_fields.get())
        r = Record(m_fields);
    const int stored = m_store.columns();
    for (int c = 0; c < stored; ++c) {
        if (m_store.type(slot, c) == RowStore::Null)
            r.setRaw(c, m_fields->at(c).kind == FieldKind::YesNo ? QVariant(0) : QVariant());
        else
            r.setRaw(c, m_store.value(slot, c));
    }
    for (int c = stored; c < m_fields->count(); ++c)
        r.setRaw(c, QVariant());
    r.setRowId(m_store.rowId(slot));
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
    fill(c.record, slot);
    recalc(c.record);
    return c.record;
}

bool DataSet::passes(int slot) const
{
    if (!onFilterRecord)
        return true;
    fill(m_scratch, slot);
    recalc(m_scratch);
    return onFilterRecord(m_scratch);
}

void DataSet::applyFilter()
{
    forget();
    const int n = m_store.size();
    if (m_pass.size() != n)
        m_pass.resize(n, 1);
    if (!m_filtered) {
        m_pass.fill(1, n);
    } else if (!(onFilterRows && onFilterRows(*this, m_pass))) {
        for (int i = 0; i < n; ++i)
            m_pass[i] = passes(i);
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
    if (paged()) {
        m_visible = m_order;
        return;
    }
    m_visible.clear();
    m_visible.reserve(m_order.size());
    for (int slot : m_order)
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
    if (!paged())
        return int(m_visible.size());
    if (!isOpen())
        return 0;
    if (m_count < 0) {
        if (m_atStart && m_atEnd)
            m_count = int(m_visible.size());
        else
            m_count = countPassing(std::numeric_limits<qint64>::max());
    }
    return m_count;
}

int DataSet::recNo() const
{
    if (!paged() || m_cur < 0)
        return m_cur;
    if (m_windowStart < 0)
        m_windowStart = m_atStart ? 0 : countPassing(m_store.rowId(m_order.first()));
    return m_windowStart + m_cur;
}

void DataSet::first()
{
    ensureOpen();
    leaveEditing();
    if (paged()) {
        pageFirst();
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
    if (paged()) {
        pageLast();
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
    return index >= 0 && index < m_visible.size() ? m_store.rowId(m_visible[index]) : 0;
}

int DataSet::visibleIndexOfRowId(qint64 id) const
{
    for (int i = 0; i < m_visible.size(); ++i)
        if (m_store.rowId(m_visible[i]) == id)
            return i;
    return -1;
}

void DataSet::next()
{
    ensureOpen();
    const qint64 target = m_state == State::Edit && !paged() ? rowIdAtVisible(m_cur + 1) : -1;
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
    if (m_cur + 1 < m_visible.size()) {
        m_bof = false;
        setCurrent(m_cur + 1);
    } else if (paged() && !m_atEnd && !m_visible.isEmpty()) {
        const int before = int(m_visible.size());
        const int ws = m_windowStart;
        if (readPage(m_store.rowId(m_visible.last()), true, true) > 0) {
            m_windowStart = ws < 0 ? -1 : ws + before;
            m_bof = false;
            setCurrent(0);
        } else {
            m_eof = true;
        }
    } else {
        m_eof = true;
    }
}

void DataSet::prior()
{
    ensureOpen();
    const qint64 target = m_state == State::Edit && !paged() ? rowIdAtVisible(m_cur - 1) : -1;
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
    } else if (paged() && !m_atStart && !m_visible.isEmpty()) {
        const int ws = m_windowStart;
        const int got = readPage(m_store.rowId(m_visible.first()), false, true);
        if (got > 0) {
            m_windowStart = ws < 0 ? -1 : ws - got;
            m_eof = false;
            setCurrent(got - 1);
        } else {
            m_bof = true;
        }
    } else {
        m_bof = true;
    }
}

void DataSet::moveTo(int index)
{
    ensureOpen();
    if (paged()) {
        if (index < 0 || index == recNo())
            return;
        leaveEditing();
        if (index >= recordCount())
            return;
        loadPageAt(index);
        m_bof = m_eof = false;
        setCurrent(index - m_windowStart);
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
    const QByteArray wantedBytes = wantedText.toUtf8();
    const bool numeric = kind != FieldKind::Text && kind != FieldKind::DateTime;
    const bool calculated = f >= m_store.columns();
    auto same = [&](int slot) {
        if (calculated) {
            const QVariant v = rowOfSlot(slot).value(f);
            if (v.isNull() || wantNull)
                return v.isNull() && wantNull;
            return numeric ? isNumber(v) && v.toDouble() == wantedNumber : v.toString() == wantedText;
        }
        const RowStore::Type t = m_store.type(slot, f);
        if (t == RowStore::Null || wantNull)
            return t == RowStore::Null && wantNull;
        if (numeric)
            return (t == RowStore::Integer || t == RowStore::Real) && m_store.real(slot, f) == wantedNumber;
        if (t != RowStore::Text)
            return m_store.value(slot, f).toString() == wantedText;
        int n = 0;
        const char* p = m_store.text(slot, f, &n);
        return n == wantedBytes.size() && memcmp(p, wantedBytes.constData(), size_t(n)) == 0;
    };
    if (paged()) {
        // Page by page from the start; the window found stays. Nothing found leaves the cursor where it was.
        const qint64 was = m_cur >= 0 ? m_store.rowId(m_visible[m_cur]) : 0;
        const bool wasBof = m_bof, wasEof = m_eof;
        pageFirst();
        while (true) {
            for (int i = 0; i < m_visible.size(); ++i)
                if (same(m_visible[i])) {
                    m_bof = m_eof = false;
                    setCurrent(i);
                    return true;
                }
            if (m_atEnd || m_visible.isEmpty())
                break;
            const int before = int(m_visible.size());
            const int ws = m_windowStart;
            if (readPage(m_store.rowId(m_visible.last()), true, true) == 0)
                break;
            m_windowStart = ws < 0 ? -1 : ws + before;
        }
        if (was > 0 && readPage(was - 1, true, true) > 0) {
            m_windowStart = -1;
            m_bof = wasBof;
            m_eof = wasEof;
            setCurrent(0);
        } else {
            pageFirst();
        }
        return false;
    }
    for (int i = 0; i < m_visible.size(); ++i)
        if (same(m_visible[i])) {
            m_bof = m_eof = false;
            setCurrent(i);
            return true;
        }
    return false;
}

const Record& DataSet::current() const
{
    if (isEditing())
        return m_buffer;
    if (m_cur < 0)
        return m_emptyRow; // an empty set still answers its field names, with empty values
    return rowOfSlot(m_visible[m_cur]);
}

const Record& DataSet::rowAt(int index) const
{
    if (paged()) {
        const int cur = recNo();
        if (index == cur && m_state == State::Edit)
            return m_buffer;
        if (m_windowStart >= 0 && index >= m_windowStart && index < m_windowStart + m_visible.size())
            return rowOfSlot(m_visible[index - m_windowStart]);
        if (index < 0 || index >= recordCount())
            throw DataSetError(QStringLiteral("Row %1 is outside the data set").arg(index));
        // A row away from the cursor's window is read with its page, without moving the cursor.
        const int start = index - index % m_pageSize;
        if (!m_farRows || m_farRows->start != start) {
            DataSet& self = const_cast<DataSet&>(*this);
            auto page = std::make_unique<FarPage>();
            page->start = start;
            RowStore keepStore = std::move(self.m_store);
            const QVector<int> keepOrder = m_order, keepVisible = m_visible;
            const QVector<char> keepPass = m_pass;
            const bool atStart = m_atStart, atEnd = m_atEnd;
            const int ws = m_windowStart, curIndex = m_cur;
            const quint64 cacheGeneration = m_cacheGeneration;
            auto restore = [&] {
                self.m_store = std::move(keepStore);
                self.m_order = keepOrder;
                self.m_visible = keepVisible;
                self.m_pass = keepPass;
                self.m_atStart = atStart;
                self.m_atEnd = atEnd;
                self.m_windowStart = ws;
                self.m_cur = curIndex;
                self.m_cacheGeneration = cacheGeneration + 1;
            };
            try {
                self.m_store.reset(m_table.fields.size());
                self.m_windowStart = -1;
                self.loadPageAt(index);
                for (int slot : std::as_const(m_visible)) {
                    Record r;
                    fill(r, slot);
                    page->rows << r;
                }
            } catch (...) {
                restore();
                throw;
            }
            restore();
            m_farRows = std::move(page);
        }
        Record& r = m_farRows->rows[index - start];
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
    m_buffer = rowOfSlot(m_visible[m_cur]);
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

void DataSet::writeSlot(int slot, const Record& r)
{
    for (int c = 0; c < m_store.columns(); ++c)
        m_store.setValue(slot, c, r.value(c));
    if (!m_searchColumns.isEmpty() && !paged())
        appendSearchSlice(slot);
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

    if (paged()) {
        m_farRows.reset();
        // Stored order is row id order: a changed row keeps its place, a new one is the last.
        if (inserting) {
            if (m_count >= 0)
                ++m_count;
            if (!m_atEnd) {
                readPage(std::numeric_limits<qint64>::max(), false, false);
                m_windowStart = m_count >= 0 ? m_count - 1 - int(m_visible.size()) : -1;
            }
            m_farRows.reset();
            const int slot = m_store.addRow(m_buffer.rowId());
            writeSlot(slot, m_buffer);
            m_order << slot;
            m_pass.resize(m_store.size(), 1);
            rebuildVisible();
            m_cur = int(m_visible.size()) - 1;
        } else {
            writeSlot(m_visible[m_cur], m_buffer);
        }
    } else {
        // The stored row takes its place in the set's order and stays in view until the set is read again.
        int slot;
        if (inserting) {
            slot = m_store.addRow(m_buffer.rowId());
            m_pass.resize(m_store.size(), 1);
        } else {
            slot = m_visible[m_cur];
            m_order.removeOne(slot);
        }
        writeSlot(slot, m_buffer);
        m_pass[slot] = 1;
        const auto at = std::upper_bound(m_order.begin(), m_order.end(), slot,
                                         [this](int a, int b) { return slotLess(a, b); });
        m_order.insert(at - m_order.begin(), slot);
        rebuildVisible();
        m_cur = int(m_visible.indexOf(slot));
    }
    m_buffer = Record();
    m_original = Record();
    m_bof = m_eof = false;
    setState(State::Browse);
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(m_cur);
    if (afterPost)
        afterPost(*this);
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
    const int slot = m_visible[m_cur];
    const qint64 id = m_store.rowId(slot);
    m_db.exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoted(m_table.name)), {id});
    forget();
    m_order.removeOne(slot);
    if (slot < m_slotSlice.size() && m_slotSlice[slot] >= 0)
        m_sliceSlot[m_slotSlice[slot]] = -1;
    rebuildVisible();
    if (paged()) {
        m_farRows.reset();
        if (m_count >= 0)
            --m_count;
        if (m_cur >= m_visible.size() && !m_atEnd) {
            // The following row lies in the next window.
            const int ws = m_windowStart;
            const int before = int(m_visible.size());
            if (readPage(id, true, true) > 0) {
                m_windowStart = ws < 0 ? -1 : ws + before;
                m_cur = 0;
            }
        } else if (m_visible.isEmpty() && !m_atStart) {
            const int got = readPage(id, false, true);
            m_windowStart = -1;
            m_cur = got - 1;
        }
    }
    int next = m_cur;
    if (next >= m_visible.size())
        next = int(m_visible.size()) - 1;
    m_cur = next;
    m_bof = m_cur <= 0 && (!paged() || m_atStart);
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
    if (isOpen()) {
        if (paged())
            pageFirst();
        else
            applyFilter();
    }
}

void DataSet::setSortTerms(const QStringList& terms)
{
    QList<SortTerm> parsed = SortTerms::parse(terms, m_table);
    if (!parsed.isEmpty() && paged())
        throw DataSetError(QStringLiteral("A set read in pages keeps its stored order"));
    if (isOpen())
        leaveEditing();
    m_sort = parsed;
    m_sortText = terms;
    m_sortColumns.clear();
    for (const SortTerm& t : m_sort)
        m_sortColumns << m_table.indexOf(t.field);
    if (isOpen()) {
        if (paged()) {
            pageFirst();
            return;
        }
        // The held rows are the stored ones: a new order is made in memory.
        sortHeld();
        applyFilter();
    }
}

void DataSet::refresh()
{
    ensureOpen();
    leaveEditing();
    if (paged()) {
        pageFirst();
        return;
    }
    readRows();
    applyFilter();
}

// ---- windows of a paged set ----

// Reads up to a page of rows after (forward) or before fromId, through the filter, into the window in
// stored order. Returns the rows read; with keepIfEmpty an empty read leaves the window as it was.
int DataSet::readPage(qint64 fromId, bool forward, bool keepIfEmpty)
{
    RowStore store;
    store.reset(m_table.fields.size());
    std::swap(store, m_store);
    const QString sql = selectColumns() + (forward ? QStringLiteral(" WHERE rowid > ? ORDER BY rowid ASC")
                                                   : QStringLiteral(" WHERE rowid < ? ORDER BY rowid DESC"));
    Statement s;
    QVector<int> kept;
    bool exhausted = true;
    try {
        prepare(m_db.engine(), sql, s);
        sqlite3_bind_int64(s.st, 1, fromId);
        int rc;
        while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
            const qsizetype mark = m_store.arenaBytes();
            const int slot = readRow(s.st);
            if (m_filtered && !passes(slot)) {
                m_store.truncate(slot, mark); // a refused row takes no room
                continue;
            }
            kept << slot;
            if (kept.size() >= m_pageSize) {
                exhausted = false;
                break;
            }
        }
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw DataSetError(QString::fromUtf8(sqlite3_errmsg(m_db.engine())));
    } catch (...) {
        std::swap(store, m_store);
        throw;
    }
    forget();
    if (kept.isEmpty() && keepIfEmpty) {
        std::swap(store, m_store);
        if (forward)
            m_atEnd = true;
        else
            m_atStart = true;
        return 0;
    }
    if (!forward)
        std::reverse(kept.begin(), kept.end());
    m_order = kept;
    m_pass.fill(1, m_store.size());
    if (forward) {
        m_atStart = fromId <= 0;
        m_atEnd = exhausted;
    } else {
        m_atEnd = fromId == std::numeric_limits<qint64>::max();
        m_atStart = exhausted;
    }
    rebuildVisible();
    return int(kept.size());
}

void DataSet::pageFirst()
{
    forget();
    m_farRows.reset();
    m_count = -1;
    readPage(0, true, false);
    m_windowStart = 0;
    m_atStart = true;
    m_cur = m_visible.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_visible.isEmpty();
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(m_cur);
}

void DataSet::pageLast()
{
    readPage(std::numeric_limits<qint64>::max(), false, false);
    m_atEnd = true;
    m_windowStart = m_count >= 0 ? m_count - int(m_visible.size()) : (m_atStart ? 0 : -1);
    m_eof = true;
    m_bof = m_visible.isEmpty();
    setCurrent(int(m_visible.size()) - 1);
}

// Makes the window the page holding row index of the set (index < recordCount()).
void DataSet::loadPageAt(int index)
{
    if (m_windowStart >= 0 && index >= m_windowStart && index < m_windowStart + m_visible.size())
        return;
    const int start = index - index % m_pageSize;
    qint64 after = 0;
    if (start > 0) {
        if (!m_filtered || !onFilterRecord) {
            QSqlQuery q = m_db.exec(QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid LIMIT 1 OFFSET ?")
                                        .arg(quoted(m_table.name)),
                                    {start - 1});
            if (!q.next())
                throw DataSetError(QStringLiteral("Row %1 is outside the data set").arg(index));
            after = q.value(0).toLongLong();
        } else {
            // Through the filter: walk the rows that pass up to the one before the page.
            int seen = 0;
            readPage(0, true, false);
            while (seen + m_visible.size() < start && !m_atEnd) {
                seen += int(m_visible.size());
                readPage(m_store.rowId(m_visible.last()), true, false);
            }
            after = m_store.rowId(m_visible[start - seen - 1]);
        }
    }
    readPage(after, true, false);
    m_atStart = start == 0;
    m_windowStart = start;
    forget();
}

// Rows of a paged set before beforeId that pass the filter.
int DataSet::countPassing(qint64 beforeId) const
{
    if (!m_filtered || !onFilterRecord) {
        QSqlQuery q = const_cast<Database&>(m_db).exec(
            QStringLiteral("SELECT count(*) FROM %1 WHERE rowid < ?").arg(quoted(m_table.name)), {beforeId});
        return q.next() ? q.value(0).toInt() : 0;
    }
    Statement s;
    prepare(const_cast<Database&>(m_db).engine(),
            selectColumns() + QStringLiteral(" WHERE rowid < ? ORDER BY rowid"), s);
    sqlite3_bind_int64(s.st, 1, beforeId);
    DataSet& self = const_cast<DataSet&>(*this);
    RowStore one;
    one.reset(m_table.fields.size());
    std::swap(one, self.m_store);
    int n = 0;
    try {
        while (sqlite3_step(s.st) == SQLITE_ROW) {
            self.m_store.truncate(0, 0);
            const int slot = self.readRow(s.st);
            if (passes(slot))
                ++n;
        }
    } catch (...) {
        std::swap(one, self.m_store);
        throw;
    }
    std::swap(one, self.m_store);
    return n;
}
