/*
 * Reads one table through mdbtools. The constructor loads and checks the table's definition and
 * columns. read() walks the data pages the library yields, finds each row through the page's row
 * offset entries, follows rows an update moved elsewhere, and hands each decoded row to onRow.
 * decodeRow turns field bytes into AccessValues through AccessDecode, and memo or long binary
 * values go through readLong, which follows chains of long-value pages. m_page, the page being
 * read, is shared state: read() sets it, and the error messages use it. Every failed bound ends in
 * damaged(), which throws AccessError naming the file and table.
 */
#include "AccessTable.h"

#include "AccessDecode.h"
#include "AccessError.h"
#include "AccessFile.h"

#include <glib.h>

#include <mdbtools.h>

#include <algorithm>

namespace {
// Bits of a row offset entry: the top one marks a deleted row and the next a moved row. The low 13
// bits are the row's offset within its page, up to 8191, which covers both page sizes.
constexpr int deletedFlag = 0x8000;
constexpr int movedFlag = 0x4000;
constexpr int offsetMask = 0x1FFF;
// Bounds for memo values spread over pages: a damaged chain must not run on for ever.
constexpr std::size_t memoLimit = 64u << 20;
constexpr int memoPagesLimit = 100000;
} // namespace

// The name is copied before anything is read, so damaged() can name the table even when its
// definition fails.
AccessTable::AccessTable(const AccessFile& file, void* catalogueEntry)
    : m_file(file), m_name(static_cast<MdbCatalogEntry*>(catalogueEntry)->object_name)
{
    m_table = mdb_read_table(static_cast<MdbCatalogEntry*>(catalogueEntry));
    if (!m_table)
        damaged("its definition cannot be read");
    // The library keeps a table whose map of pages it could not read, then walks that missing map.
    if (!m_table->usage_map || m_table->map_sz < 5 || (m_table->usage_map[0] != 0 && m_table->usage_map[0] != 1))
        damaged("its map of pages cannot be read");
    // A table with no columns is refused as well, since read() and decodeRow size their values by
    // m_columns.
    if (!mdb_read_columns(m_table) || m_table->num_cols == 0)
        damaged("its columns cannot be read");
    for (guint i = 0; i < m_table->num_cols; ++i) {
        const auto* col = static_cast<MdbColumn*>(g_ptr_array_index(m_table->columns, i));
        m_columns.push_back({col->name, col->col_type, col->col_size});
    }
}

AccessTable::~AccessTable()
{
    if (m_table)
        mdb_free_tabledef(m_table);
}

// The first column whose name matches in ASCII case is returned.
int AccessTable::columnIndex(const std::string& name) const
{
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (g_ascii_strcasecmp(m_columns[i].name.c_str(), name.c_str()) == 0)
            return int(i);
    return -1;
}

std::int64_t AccessTable::declaredRows() const
{
    // Taken from the definition as stored. read() never compares it with what it finds; rowsRead()
    // gives that.
    return m_table->num_rows;
}

const char* AccessTable::typeName(int type)
{
    // Any number outside 1 to 12 gives "an unknown type".
    switch (type) {
    case Bool:
        return "Yes/No";
    case Byte:
        return "Byte";
    case Integer:
        return "Integer";
    case Long:
        return "Long";
    case Currency:
        return "Currency";
    case Single:
        return "Single";
    case Double:
        return "Double";
    case DateTime:
        return "Date/Time";
    case Binary:
        return "Binary";
    case Text:
        return "Text";
    case Ole:
        return "OLE object";
    case Memo:
        return "Memo";
    default:
        return "an unknown type";
    }
}

// Always throws. Every check that calls it assumes, on the lines after, that the check passed.
void AccessTable::damaged(const std::string& what) const
{
    throw AccessError(m_file.describe() + " is damaged: table " + m_name + ", " + what);
}

void AccessTable::read(const std::function<void(const std::vector<AccessValue>&)>& onRow)
{
    auto* mdb = static_cast<MdbHandle*>(m_file.handle());
    const int rowCountOffset = mdb->fmt->row_count_offset;
    const int pageSize = int(mdb->fmt->pg_size);
    // One vector is reused for every row, so onRow sees the values only during its call.
    std::vector<AccessValue> values(m_columns.size());
    // Rewinding and zeroing the counters lets read() run again; the counts always describe the
    // last pass.
    mdb_rewind_table(m_table);
    m_rowsRead = m_deleted = m_moved = 0;
    m_deletedAt.clear();
    m_movedTo.clear();
    // The library's own page walk over the table's usage map: it hands out only data pages of this table.
    while (mdb_read_next_dpg(m_table)) {
        m_page = m_table->cur_phys_pg;
        const int rows = mdb_get_int16(mdb->pg_buf, rowCountOffset);
        // The count is followed by one 2-byte offset entry per row, and all of them must fit in
        // the page. Were the count at byte 10 of a 2048-byte page, at most 1018 rows would pass
        // (10 + 2 + 2 × 1018 = 2048).
        if (rows < 0 || rowCountOffset + 2 + 2 * rows > pageSize)
            damaged("page " + std::to_string(m_page) + " claims " + std::to_string(rows) + " rows");
        for (int r = 0; r < rows; ++r) {
            const int raw = mdb_get_int16(mdb->pg_buf, rowCountOffset + 2 + 2 * r);
            if (raw & deletedFlag) {
                // This is the same page-and-row encoding as a moved row's pointer, so countDeleted
                // can match the two.
                m_deletedAt.push_back(m_page << 8 | std::uint32_t(r));
                continue;
            }
            int start = 0;
            size_t size = 0;
            // start and size come from the offset entries in the current page buffer; a zero size
            // counts as damage too.
            if (mdb_find_row(mdb, r, &start, &size) != 0 || size == 0)
                damaged("page " + std::to_string(m_page) + " row " + std::to_string(r) +
                        " lies outside its page");
            // Only the offset bits are kept.
            start &= offsetMask;
            if (!(raw & movedFlag)) {
                decodeRow(start, size, values);
                ++m_rowsRead;
                onRow(values);
                continue;
            }
            // An update moved the row: here is only where it went (row number, then page number).
            if (size < 4)
                damaged("page " + std::to_string(m_page) + " row " + std::to_string(r) + " points nowhere");
            // The low byte is the row and the rest is the page: 0x00012305 is row 5 of page 0x123,
            // which is 291.
            const auto pageRow = std::uint32_t(mdb_get_int32(mdb->pg_buf, start));
            const std::uint32_t target = pageRow >> 8;
            const int targetRow = int(pageRow & 0xFF);
            // Reading the target replaces the page buffer. It must be a data page whose bytes 4 to
            // 7 name this table's definition page, and it must hold that row, before anything is
            // decoded.
            if (mdb_read_pg(mdb, target) != pageSize || mdb->pg_buf[0] != MDB_PAGE_DATA ||
                std::uint32_t(mdb_get_int32(mdb->pg_buf, 4)) != m_table->entry->table_pg ||
                targetRow >= mdb_get_int16(mdb->pg_buf, rowCountOffset))
                damaged("a moved row of page " + std::to_string(m_page) +
                        " points to a page of something else (" + std::to_string(target) + ")");
            const int targetRaw = mdb_get_int16(mdb->pg_buf, rowCountOffset + 2 + 2 * targetRow);
            int targetStart = 0;
            size_t targetSize = 0;
            // A target flagged moved and deleted is accepted, because the place a row went is
            // flagged deleted as well. One flagged moved only would be another forwarding stub,
            // and it is refused rather than followed.
            if ((targetRaw & movedFlag && !(targetRaw & deletedFlag)) ||
                mdb_find_row(mdb, targetRow, &targetStart, &targetSize) != 0 || targetSize == 0)
                damaged("a moved row of page " + std::to_string(m_page) + " cannot be found where it went");
            decodeRow(targetStart & offsetMask, targetSize, values);
            // Recorded so that countDeleted leaves this place out of the deleted count.
            m_movedTo.push_back(pageRow);
            ++m_moved;
            ++m_rowsRead;
            onRow(values);
            // The remaining offset entries and the next page step read the buffer, so the current
            // page must be back in it before the next row.
            if (mdb_read_pg(mdb, m_page) != pageSize)
                damaged("page " + std::to_string(m_page) + " cannot be read again");
        }
    }
    countDeleted();
}

void AccessTable::countDeleted()
{
    // Sorting allows a binary search per deleted place. With deleted places {0x0203, 0x0501} and
    // moved-to places {0x0501}, m_deleted comes to 1.
    std::sort(m_movedTo.begin(), m_movedTo.end());
    m_deleted = 0;
    for (const std::uint32_t at : m_deletedAt)
        if (!std::binary_search(m_movedTo.begin(), m_movedTo.end(), at))
            ++m_deleted;
}

void AccessTable::decodeRow(int start, std::size_t size, std::vector<AccessValue>& values)
{
    auto* mdb = static_cast<MdbHandle*>(m_file.handle());
    // mdb_crack_row fills one field per column into this stack array.
    MdbField fields[MDB_MAX_COLS];
    const int found = mdb_crack_row(m_table, start, size, fields);
    if (found <= 0)
        damaged("a row of page " + std::to_string(m_page) + " cannot be read");
    const bool jet4 = m_file.isJet4();
    // The library takes where each value starts and how long it is from the row's own offsets,
    // unchecked: a damaged row would have a value read from outside it, or from outside the page.
    const auto* rowBegin = reinterpret_cast<const std::uint8_t*>(mdb->pg_buf) + start;
    const auto* rowEnd = rowBegin + size;
    // The row must lie inside the page before its fields are compared with rowBegin and rowEnd.
    if (start < 0 || std::size_t(start) + size > std::size_t(mdb->fmt->pg_size))
        damaged("a row of page " + std::to_string(m_page) + " runs past its page");
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const MdbField& f = fields[i];
        AccessValue& v = values[i];
        const int type = m_columns[i].type;
        // Yes/No lives in the null mask: a set bit is Yes.
        if (type == Bool) {
            v.kind = AccessValue::Kind::Integer;
            // Bool never reads f.value, so this comes before the null test below.
            v.integer = f.is_null ? 0 : 1;
            continue;
        }
        // A field with a pointer but zero length is not null: it goes on to be decoded, as an
        // empty text for example.
        if (f.is_null || !f.value) {
            v.kind = AccessValue::Kind::Null;
            continue;
        }
        const auto* p = static_cast<const std::uint8_t*>(f.value);
        // A value may start exactly at rowEnd only when it is empty.
        if (f.siz < 0 || p < rowBegin || p > rowEnd || std::size_t(f.siz) > std::size_t(rowEnd - p))
            damaged("column " + m_columns[i].name + " of a row of page " + std::to_string(m_page) +
                    " lies outside its row");
        // Fixed-width types need their full width: a 2-byte Long is refused rather than read
        // beyond.
        const auto need = [&](int bytes) {
            if (f.siz < bytes)
                damaged("column " + m_columns[i].name + " holds " + std::to_string(f.siz) + " bytes, not " +
                        std::to_string(bytes));
        };
        switch (type) {
        case Byte:
            need(1);
            v.kind = AccessValue::Kind::Integer;
            v.integer = p[0];
            break;
        case Integer:
            need(2);
            v.kind = AccessValue::Kind::Integer;
            v.integer = AccessDecode::int16(p);
            break;
        case Long:
            need(4);
            v.kind = AccessValue::Kind::Integer;
            v.integer = AccessDecode::int32(p);
            break;
        case Currency:
            need(8);
            v.kind = AccessValue::Kind::Real;
            v.real = AccessDecode::currency(AccessDecode::int64(p));
            break;
        case Single:
            need(4);
            v.kind = AccessValue::Kind::Real;
            v.real = AccessDecode::single(AccessDecode::float32(p));
            break;
        case Double:
            need(8);
            v.kind = AccessValue::Kind::Real;
            v.real = AccessDecode::float64(p);
            break;
        case DateTime:
            need(8);
            v.kind = AccessValue::Kind::Date;
            v.real = AccessDecode::float64(p);
            v.momentValid = AccessDecode::moment(v.real, v.moment);
            break;
        case Text:
            v.kind = AccessValue::Kind::Text;
            if (jet4)
                AccessDecode::jet4Text(p, std::size_t(f.siz), v.text);
            else
                AccessDecode::jet3Text(p, std::size_t(f.siz), m_file.codePage(), v.text);
            break;
        case Memo:
            readMemo(p, std::size_t(f.siz), v);
            break;
        default:
            // Binary, OLE and unknown types keep their raw bytes; readLongValue can later follow
            // what they point to.
            v.kind = AccessValue::Kind::Binary;
            v.text.assign(reinterpret_cast<const char*>(p), std::size_t(std::max(0, f.siz)));
            break;
        }
    }
}

void AccessTable::readMemo(const std::uint8_t* field, std::size_t size, AccessValue& value)
{
    // m_memo is reused from row to row. The assembled bytes are then decoded like a Text field of
    // the same format.
    readLong(field, size, m_memo);
    value.kind = AccessValue::Kind::Text;
    const auto* data = reinterpret_cast<const std::uint8_t*>(m_memo.data());
    if (m_file.isJet4())
        AccessDecode::jet4Text(data, m_memo.size(), value.text);
    else
        AccessDecode::jet3Text(data, m_memo.size(), m_file.codePage(), value.text);
}

void AccessTable::readLongValue(const std::string& field, std::string& out)
{
    // For callers holding a Binary value's bytes, such as AccessFile::checkProperties.
    readLong(reinterpret_cast<const std::uint8_t*>(field.data()), field.size(), out);
}

void AccessTable::readLong(const std::uint8_t* field, std::size_t size, std::string& out)
{
    auto* mdb = static_cast<MdbHandle*>(m_file.handle());
    // The 12-byte header holds a 32-bit length with flags in its top two bits, then a 32-bit
    // page-and-row pointer at bytes 4 to 7.
    if (size < 12)
        damaged("a memo value of page " + std::to_string(m_page) + " is cut short");
    const auto header = std::uint32_t(AccessDecode::int32(field));
    // 0x80000005 is 5 bytes inline, read from byte 12, and needs a field of at least 17 bytes.
    // 0x40001000 is 4096 bytes on a single page.
    const std::size_t length = header & 0x3FFFFFFF;
    if (length > memoLimit)
        damaged("a memo value claims " + std::to_string(length) + " bytes");
    // out is replaced, not appended to.
    out.clear();
    if (header & 0x80000000u) {
        // Kept in the row itself.
        if (length > size - 12)
            damaged("a memo value of page " + std::to_string(m_page) + " runs past its row");
        out.assign(reinterpret_cast<const char*>(field + 12), length);
    } else {
        // Elsewhere: one page, or a chain of pages each naming the next first.
        const bool chained = !(header & 0x40000000u);
        auto pageRow = std::uint32_t(AccessDecode::int32(field + 4));
        // The loop runs until length bytes are gathered. A pointer of 0 or too many pages ends it
        // as damage.
        for (int pages = 0; out.size() < length; ++pages) {
            if (pages >= memoPagesLimit || pageRow == 0)
                damaged("a memo value of page " + std::to_string(m_page) + " ends early");
            void* buffer = nullptr;
            int offset = 0;
            size_t chunk = 0;
            // The returned place must lie inside one page.
            if (mdb_find_pg_row(mdb, int(pageRow), &buffer, &offset, &chunk) != 0 || offset < 0 ||
                std::size_t(offset) + chunk > std::size_t(mdb->fmt->pg_size))
                damaged("a memo value of page " + std::to_string(m_page) + " points outside the file");
            // The row offset's flag bits are dropped, as for rows.
            const auto* bytes = static_cast<const std::uint8_t*>(buffer) + (offset & offsetMask);
            if (chained) {
                if (chunk < 4)
                    damaged("a memo value of page " + std::to_string(m_page) + " is cut short");
                // Each chained piece begins with the pointer to the next.
                pageRow = std::uint32_t(AccessDecode::int32(bytes));
                bytes += 4;
                chunk -= 4;
            } else {
                // For a single page, a zero pointer makes a second pass, needed when the page held
                // too little, end as damage.
                pageRow = 0;
            }
            // At most what is still missing is taken. With length 5000 and 4000 bytes already
            // gathered, a 2000-byte piece adds only 1000.
            out.append(reinterpret_cast<const char*>(bytes), std::min(chunk, length - out.size()));
        }
    }
}
