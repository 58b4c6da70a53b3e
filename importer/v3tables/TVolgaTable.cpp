/*
 * Presents a loaded version-3 table as a cursor over records with typed accessors. open() reads
 * the file at path() into memory and hands it to openFromBytes(), which has VolgaTableParser build
 * the image, indexes the field names in lower case and positions on the first record. first() and
 * next() move m_index and decode that record into m_current. Every accessor checks the field's
 * kind through fieldFor() and then reads either the fixed slot bits or the piece held in the
 * image. close() resets all of this state, and setTableName() calls it whenever the name changes.
 */
#include "TVolgaTable.h"

#include "TVolgaDatabase.h"
#include "VolgaByteReader.h"
#include "VolgaDate.h"
#include "VolgaError.h"
#include "VolgaPasswordList.h"
#include "VolgaTableParser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

namespace {
// Folds only 'A'..'Z'; every other byte, including those above 127, passes through, so field
// lookup ignores ASCII case only.
std::string lowerAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Any slash, backslash or colon counts as a folder part, which makes path() use the name
// unchanged.
bool hasFolderPart(const std::string& name)
{
    return name.find_first_of("/\\:") != std::string::npos;
}

// Moves the top byte of a little-endian value of the given width into bit 63 and shifts back
// arithmetically; for example bits 0xFFFE with bytes 2 gives -2, while 0x7FFE gives 32766.
std::int64_t signExtend(std::uint64_t bits, unsigned bytes)
{
    const unsigned shift = 64 - 8 * bytes;
    return static_cast<std::int64_t>(bits << shift) >> shift;
}

// Reinterprets the eight slot bytes as a double without numeric conversion.
double doubleOf(std::uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
} // namespace

void TVolgaTable::setTableName(const std::string& name)
{
    // Setting the same name keeps an open table open.
    if (name == m_tableName)
        return;
    close();
    m_tableName = name;
}

std::string TVolgaTable::path() const
{
    if (m_database == nullptr || hasFolderPart(m_tableName))
        return m_tableName;
    // The name is appended directly to databasePath(); no separator is inserted here.
    return m_database->databasePath() + m_tableName;
}

void TVolgaTable::setPassword(const std::string& password)
{
    // An empty password takes the previous one off the shared list and adds nothing; a non-empty
    // one is added before any table has tried it.
    if (password.empty()) {
        if (!m_password.empty())
            VolgaPasswordList::instance().remove(m_password);
    } else {
        VolgaPasswordList::instance().add(password);
    }
    m_password = password;
}

void TVolgaTable::open()
{
    if (m_open)
        return;
    const std::string file = path();
    std::error_code ec;
    std::ifstream in;
    if (std::filesystem::is_regular_file(file, ec))
        in.open(file, std::ios::binary);
    // A missing path or a directory leaves the stream unopened and ends here.
    if (!in.is_open())
        throw VolgaError("Error opening file " + file);
    // One read of the whole file: a journal of a million movements is tens of megabytes, too many
    // to take a byte at a time.
    std::vector<std::uint8_t> bytes;
    const auto size = std::filesystem::file_size(file, ec);
    // When the size cannot be read the buffer stays empty, and the parser then fails on the
    // missing header.
    if (!ec)
        bytes.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // gcount must equal the requested size, so a short read is treated like a failed open.
    if (in.bad() || static_cast<std::size_t>(in.gcount()) != bytes.size())
        throw VolgaError("Error opening file " + file);
    openFromBytes(std::move(bytes));
}

void TVolgaTable::openFromBytes(std::vector<std::uint8_t> bytes)
{
    // Closing before parsing means a parse that throws leaves the table closed rather than
    // half-filled.
    close();
    VolgaTableImage image = VolgaTableParser::parse(std::move(bytes), m_password, m_prompt);
    m_image = std::move(image);
    // After a protected table is unlocked, the password that actually fit (its own, a listed one
    // or a typed one) replaces the stored one.
    m_password = m_image.kindByte == 'P' ? m_image.password : m_password;
    // emplace keeps the first index when two names match case-insensitively, so lookups reach the
    // earlier field.
    for (std::size_t i = 0; i < m_image.fields.size(); ++i)
        m_fieldIndex.emplace(lowerAscii(m_image.fields[i].name()), i);
    m_open = true;
    first();
}

void TVolgaTable::close()
{
    m_open = false;
    m_image = VolgaTableImage();
    m_fieldIndex.clear();
    m_current.clear();
    m_index = 0;
    m_eof = true;
}

const TVolgaField* TVolgaTable::findField(const std::string& name) const
{
    const auto it = m_fieldIndex.find(lowerAscii(name));
    return it == m_fieldIndex.end() ? nullptr : &m_image.fields[it->second];
}

const TVolgaField& TVolgaTable::fieldByName(const std::string& name) const
{
    return m_image.fields[indexOf(name)];
}

std::size_t TVolgaTable::indexOf(const std::string& name) const
{
    if (!m_open)
        throw VolgaError("Cannot perform this operation on a closed dataset");
    const auto it = m_fieldIndex.find(lowerAscii(name));
    if (it == m_fieldIndex.end())
        throw VolgaError("Field '" + name + "' not found");
    return it->second;
}

void TVolgaTable::first()
{
    m_index = 0;
    // A closed or empty table sets eof at once.
    m_eof = !hasRecord();
    loadCurrent();
}

void TVolgaTable::next()
{
    // On a closed or empty table next() does nothing.
    if (!hasRecord())
        return;
    // At the last record only eof changes; m_index and m_current keep the last record readable.
    if (m_index + 1 >= m_image.recordCount) {
        m_eof = true;
        return;
    }
    ++m_index;
    loadCurrent();
}

void TVolgaTable::loadCurrent()
{
    m_current.clear();
    // Tables without fields have no record offsets, so this return also keeps recordOffsets from
    // being indexed.
    if (!hasRecord() || m_image.fields.empty())
        return;
    // Records were checked while loading, so reading one again cannot fail.
    VolgaByteReader reader(m_image.data.data(), m_image.data.size(), m_image.recordOffsets[m_index]);
    // The ordinal counts from 1 for messages.
    m_current.read(reader, m_image.fields, m_image.recordSize, static_cast<int>(m_index + 1));
}

const TVolgaField& TVolgaTable::fieldFor(std::size_t field, std::initializer_list<VolgaFieldKind> kinds,
                                         const char* as) const
{
    if (!m_open)
        throw VolgaError("Cannot perform this operation on a closed dataset");
    if (field >= m_image.fields.size())
        throw VolgaError("Field index out of range");
    const TVolgaField& f = m_image.fields[field];
    // An empty kinds list accepts any kind; as only fills in the error text.
    if (kinds.size() != 0 && std::find(kinds.begin(), kinds.end(), f.kind()) == kinds.end())
        throw VolgaError("Field '" + f.name() + "' cannot be read as " + as);
    return f;
}

std::uint64_t TVolgaTable::slotBits(const TVolgaField& field) const
{
    // With no current record every slot reads as zero, which the accessors turn into 0, 0.0 or
    // false.
    if (!hasRecord())
        return 0;
    const std::uint8_t* s = m_current.slot(field);
    std::uint64_t bits = 0;
    // Reads at most eight bytes, little-endian; for example slot bytes 0x34 0x12 give 0x1234.
    const unsigned bytes = field.slotSize() < 8 ? field.slotSize() : 8;
    for (unsigned i = 0; i < bytes; ++i)
        bits |= static_cast<std::uint64_t>(s[i]) << (8 * i);
    return bits;
}

bool TVolgaTable::isNull(std::size_t field) const
{
    const TVolgaField& f = fieldFor(field, {}, "");
    if (!hasRecord())
        return true;
    // Slot kinds count as null only when every slot byte is zero, held-apart kinds only when their
    // piece is empty, and all other kinds never, so an Integer holding 0 is not null.
    switch (f.kind()) {
    case VolgaFieldKind::LargeInt:
    case VolgaFieldKind::Date:
    case VolgaFieldKind::DateTime:
    case VolgaFieldKind::InlineText:
        return m_current.slotIsZero(f);
    case VolgaFieldKind::String:
    case VolgaFieldKind::Blob:
    case VolgaFieldKind::Memo:
    case VolgaFieldKind::FmtMemo:
    case VolgaFieldKind::Graphic:
        return m_current.piece(field).size == 0;
    default:
        return false;
    }
}

std::string TVolgaTable::heldBytes(std::size_t field) const
{
    const TVolgaField& f = m_image.fields[field];
    if (!hasRecord())
        return std::string();
    // Inline text returns the whole slot, including trailing zeros; asString trims them.
    if (f.kind() == VolgaFieldKind::InlineText) {
        if (m_current.slotIsZero(f))
            return std::string();
        return std::string(reinterpret_cast<const char*>(m_current.slot(f)), f.slotSize());
    }
    // Pieces point into the image's bytes; the returned string is a copy that outlives a later
    // next() or close().
    const VolgaRecord::Piece& piece = m_current.piece(field);
    return std::string(reinterpret_cast<const char*>(piece.data), piece.size);
}

std::string TVolgaTable::asString(std::size_t field) const
{
    const TVolgaField& f = fieldFor(
        field,
        {VolgaFieldKind::InlineText, VolgaFieldKind::String, VolgaFieldKind::Memo, VolgaFieldKind::FmtMemo},
        "text");
    std::string text = heldBytes(field);
    // Example: slot bytes "AB\0\0" with declared length 10 give "AB"; with no zero byte, find
    // returns npos and the other two bounds apply; a negative declared length gives an empty text.
    if (f.isText()) {
        // A text ends at its first zero byte and never runs past its declared length.
        text.resize(std::min(
            {text.find('\0'), text.size(), static_cast<std::size_t>(std::max(0, f.declaredLength()))}));
    }
    return text;
}

std::string TVolgaTable::asBytes(std::size_t field) const
{
    fieldFor(field,
             {VolgaFieldKind::InlineText, VolgaFieldKind::String, VolgaFieldKind::Blob, VolgaFieldKind::Memo,
              VolgaFieldKind::FmtMemo, VolgaFieldKind::Graphic},
             "bytes");
    return heldBytes(field);
}

std::int64_t TVolgaTable::asInteger(std::size_t field) const
{
    const TVolgaField& f =
        fieldFor(field,
                 {VolgaFieldKind::SmallInt, VolgaFieldKind::Integer, VolgaFieldKind::LargeInt,
                  VolgaFieldKind::AutoInc, VolgaFieldKind::Boolean},
                 "an integer");
    const std::uint64_t bits = slotBits(f);
    // Any non-zero byte makes a Boolean read as 1.
    if (f.kind() == VolgaFieldKind::Boolean)
        return bits != 0 ? 1 : 0;
    // Other kinds sign-extend from their slot width, so a two-byte slot 0xFF 0xFF reads as -1.
    return signExtend(bits, f.slotSize());
}

double TVolgaTable::asFloat(std::size_t field) const
{
    const TVolgaField& f =
        fieldFor(field,
                 {VolgaFieldKind::Float, VolgaFieldKind::Currency, VolgaFieldKind::SmallInt,
                  VolgaFieldKind::Integer, VolgaFieldKind::LargeInt, VolgaFieldKind::AutoInc},
                 "a floating-point number");
    // Float and currency slots hold raw double bits; the integer kinds are converted numerically.
    if (f.kind() == VolgaFieldKind::Float || f.kind() == VolgaFieldKind::Currency)
        return doubleOf(slotBits(f));
    return static_cast<double>(signExtend(slotBits(f), f.slotSize()));
}

bool TVolgaTable::asBoolean(std::size_t field) const
{
    // True when any of the first eight slot bytes is non-zero.
    return slotBits(fieldFor(field, {VolgaFieldKind::Boolean}, "a boolean")) != 0;
}

bool TVolgaTable::splitDateTime(double value, std::int32_t& day, std::int32_t& milliseconds)
{
    // Rounded to whole milliseconds first so that date and time of one value always agree.
    if (!std::isfinite(value) || std::fabs(value) > 9.0e18)
        return false;
    // The 9.0e18 bound keeps llround within the range of long long.
    const long long total = std::llround(value);
    long long d = total / VolgaDate::millisecondsPerDay;
    long long ms = total % VolgaDate::millisecondsPerDay;
    // Division truncates toward zero, so a negative remainder is moved into 0..86399999 and the
    // day lowered: -1 gives day -1 and 86399999 ms, while 730120 * 86400000 + 3600000 gives day
    // 730120 and 3600000 ms.
    if (ms < 0) {
        ms += VolgaDate::millisecondsPerDay;
        --d;
    }
    // A day outside 32 bits fails rather than wrapping.
    if (d < std::numeric_limits<std::int32_t>::min() || d > std::numeric_limits<std::int32_t>::max())
        return false;
    day = static_cast<std::int32_t>(d);
    milliseconds = static_cast<std::int32_t>(ms);
    return true;
}

std::int32_t TVolgaTable::dateTimePart(const TVolgaField& f, bool wantDay) const
{
    std::int32_t day = 0;
    std::int32_t ms = 0;
    // A DateTime slot that is NaN, infinite or too large throws here instead of returning a value.
    if (!splitDateTime(doubleOf(slotBits(f)), day, ms))
        throw VolgaError("Field '" + f.name() + "' holds an invalid date and time");
    return wantDay ? day : ms;
}

std::int32_t TVolgaTable::asDate(std::size_t field) const
{
    const TVolgaField& f = fieldFor(field, {VolgaFieldKind::Date, VolgaFieldKind::DateTime}, "a date");
    // Date slots hold a 32-bit day number directly.
    if (f.kind() == VolgaFieldKind::Date)
        return static_cast<std::int32_t>(signExtend(slotBits(f), 4));
    return dateTimePart(f, true);
}

std::int32_t TVolgaTable::asTime(std::size_t field) const
{
    const TVolgaField& f = fieldFor(field, {VolgaFieldKind::Time, VolgaFieldKind::DateTime}, "a time");
    // Time slots hold 32-bit milliseconds since midnight.
    if (f.kind() == VolgaFieldKind::Time)
        return static_cast<std::int32_t>(signExtend(slotBits(f), 4));
    return dateTimePart(f, false);
}

double TVolgaTable::asDateTime(std::size_t field) const
{
    const TVolgaField& f = fieldFor(
        field, {VolgaFieldKind::Date, VolgaFieldKind::Time, VolgaFieldKind::DateTime}, "a date and time");
    if (f.kind() == VolgaFieldKind::DateTime)
        return doubleOf(slotBits(f));
    const double v = static_cast<double>(signExtend(slotBits(f), 4));
    // A date becomes midnight of its day, for example day 730120 gives 63082368000000; a time is
    // taken as milliseconds on day 0.
    return f.kind() == VolgaFieldKind::Date ? v * static_cast<double>(VolgaDate::millisecondsPerDay) : v;
}
