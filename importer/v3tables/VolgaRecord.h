#pragma once

#include "TVolgaField.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class VolgaByteReader;

// One record of a loaded table: the fixed slots in field order, plus the bytes of "s" texts and
// large values, which stay in the table image and are only pointed at.
class VolgaRecord
{
public:
    struct Piece
    {
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
    };

    // Reads the record at the reader's position (its length map, then its values); ordinal counts
    // from 1 for the messages. Throws VolgaError with the bare message on any fault.
    void read(VolgaByteReader& reader, const std::vector<TVolgaField>& fields, std::size_t recordSize,
              int ordinal);
    void clear();

    const std::uint8_t* slot(const TVolgaField& field) const { return m_slots.data() + field.offset(); }
    bool slotIsZero(const TVolgaField& field) const;
    // For "s" and large values; size 0 means nothing is held.
    const Piece& piece(std::size_t fieldIndex) const { return m_pieces[fieldIndex]; }

private:
    std::vector<std::uint8_t> m_slots;
    std::vector<Piece> m_pieces;
};
