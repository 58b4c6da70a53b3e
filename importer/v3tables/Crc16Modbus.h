#pragma once

#include <cstddef>
#include <cstdint>

// CRC-16 with the MODBUS parameters (reflected polynomial 0xA001, start 0xFFFF, no final xor),
// the check sum of a protected table's check block.
class Crc16Modbus
{
public:
    static constexpr std::uint16_t initial = 0xFFFF;

    static std::uint16_t update(std::uint16_t crc, const std::uint8_t* data, std::size_t length);
    static std::uint16_t compute(const std::uint8_t* data, std::size_t length)
    {
        return update(initial, data, length);
    }
};
