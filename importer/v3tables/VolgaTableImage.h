#pragma once

#include "TVolgaField.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Everything an open table holds: the file's bytes (a protected body deciphered in place), the
// fields, and where each record starts, already in delivery order.
struct VolgaTableImage
{
    std::vector<std::uint8_t> data;
    std::vector<TVolgaField> fields;
    std::size_t recordSize = 0;
    // Offsets of the records' length maps in data, in delivery order. Empty when the table has no
    // fields: such records carry nothing, only recordCount counts them.
    std::vector<std::size_t> recordOffsets;
    std::size_t recordCount = 0;
    std::int32_t declaredRecordCount = 0;
    unsigned char kindByte = 'S';
    std::string autoIncField;
    std::string notes;
    std::string password;
    // The deciphered GUID text and the two stored check bytes (protected tables only).
    std::string checkBlock;
};
