#pragma once

#include "AccessValue.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class AccessFile;
struct S_MdbTableDef;

// One table of an Access file, read row by row with the library's page and row functions and the
// values decoded from their bytes. Deleted rows are skipped and rows an update moved to another page
// are read where they went, which the library's own row loop gets wrong.
class AccessTable
{
public:
    // The Access column types, as the file numbers them.
    enum Type {
        Bool = 0x01,
        Byte = 0x02,
        Integer = 0x03,
        Long = 0x04,
        Currency = 0x05,
        Single = 0x06,
        Double = 0x07,
        DateTime = 0x08,
        Binary = 0x09,
        Text = 0x0a,
        Ole = 0x0b,
        Memo = 0x0c,
    };

    struct Column
    {
        std::string name;
        int type = 0;
        int size = 0;
    };

    // Throws AccessError when the table's definition cannot be read.
    // entry: the file's catalogue entry of the table (AccessFile::table).
    AccessTable(const AccessFile& file, void* entry);
    ~AccessTable();
    AccessTable(const AccessTable&) = delete;
    AccessTable& operator=(const AccessTable&) = delete;

    const std::string& name() const { return m_name; }
    const std::vector<Column>& columns() const { return m_columns; }
    // Compared without regard to case; -1 when absent.
    int columnIndex(const std::string& name) const;
    // The row count the table's definition declares.
    std::int64_t declaredRows() const;

    // Hands every live row to onRow, in the order of the pages; values by column. Throws AccessError
    // on a damaged page or row.
    void read(const std::function<void(const std::vector<AccessValue>&)>& onRow);

    std::int64_t rowsRead() const { return m_rowsRead; }
    // Deleted rows passed over, not counting the places moved rows went to (flagged deleted as well).
    std::int64_t deletedRows() const { return m_deleted; }
    std::int64_t movedRows() const { return m_moved; }

    static const char* typeName(int type);

    // The bytes of a memo or OLE value, field being what a row holds of it (a Binary value's text):
    // kept in the row or on pages of long values. Inside read()'s onRow only. Throws AccessError.
    void readLongValue(const std::string& field, std::string& out);

private:
    void countDeleted();
    void decodeRow(int start, std::size_t size, std::vector<AccessValue>& values);
    void readMemo(const std::uint8_t* field, std::size_t size, AccessValue& value);
    void readLong(const std::uint8_t* field, std::size_t size, std::string& out);
    [[noreturn]] void damaged(const std::string& what) const;

    const AccessFile& m_file;
    S_MdbTableDef* m_table = nullptr;
    std::string m_name;
    std::vector<Column> m_columns;
    std::uint32_t m_page = 0;
    std::int64_t m_rowsRead = 0;
    std::int64_t m_deleted = 0;
    std::int64_t m_moved = 0;
    std::string m_memo;
    std::vector<std::uint32_t> m_deletedAt; // page << 8 | row of each row flagged deleted
    std::vector<std::uint32_t> m_movedTo;   // the same for where each moved row went
};
