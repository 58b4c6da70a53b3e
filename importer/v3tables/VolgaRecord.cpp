/*
 * Decodes one record: a length map with one byte per field, then for each non-zero entry either
 * that many bytes copied into the field's zero-filled slot, or a 32-bit count followed by bytes
 * that are only pointed at in the buffer. Any length outside the field's bounds throws with the
 * field name and the record ordinal.
 */
#include "VolgaRecord.h"

#include "VolgaByteReader.h"
#include "VolgaError.h"

#include <algorithm>
#include <cstring>

namespace {
const char* const endOfBuffer = "Unexpected end of buffer";

std::string message(const char* what, const std::string& name, long long value, int ordinal)
{
    return std::string(what) + " '" + name + "' has wrong length " + std::to_string(value) + " in record " +
           std::to_string(ordinal);
}
} // namespace

void VolgaRecord::read(VolgaByteReader& reader, const std::vector<TVolgaField>& fields,
                       std::size_t recordSize, int ordinal)
{
    // Zero-filling first pads short values: a 4-byte slot given n = 2 and bytes 0x05 0x00 holds 05
    // 00 00 00.
    m_slots.assign(recordSize, 0);
    m_pieces.assign(fields.size(), Piece{});
    const std::uint8_t* map = reader.take(fields.size(), endOfBuffer);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const TVolgaField& field = fields[i];
        const unsigned n = map[i];
        // Held-apart fields accept only 0 (nothing held) or 4 (a count follows); other fields
        // accept up to their slot size.
        if (field.isHeldApart() ? (n != 0 && n != 4) : n > field.slotSize())
            throw VolgaError(message("Field", field.name(), n, ordinal));
        if (n == 0)
            continue;
        if (!field.isHeldApart()) {
            std::memcpy(m_slots.data() + field.offset(), reader.take(n, endOfBuffer), n);
            continue;
        }
        const std::int32_t count = reader.readInt32(endOfBuffer);
        if (field.kind() == VolgaFieldKind::String) {
            if (count < 0 || count > 8191)
                throw VolgaError(message("String field", field.name(), count, ordinal));
        } else if (count < 0 || count > 0x3FFFFFFF) {
            throw VolgaError(message("BLOB field", field.name(), count, ordinal));
        }
        // The piece points into the reader's buffer, so it stays valid only while the table image
        // keeps its data.
        m_pieces[i].data = reader.take(static_cast<std::size_t>(count), endOfBuffer);
        m_pieces[i].size = static_cast<std::size_t>(count);
    }
}

void VolgaRecord::clear()
{
    m_slots.clear();
    m_pieces.clear();
}

bool VolgaRecord::slotIsZero(const TVolgaField& field) const
{
    const std::uint8_t* s = slot(field);
    // A zero-width slot counts as all zero.
    return std::all_of(s, s + field.slotSize(), [](std::uint8_t b) { return b == 0; });
}
