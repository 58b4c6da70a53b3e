/*
 * Folds each byte into the running value low bit first, in eight shift steps, so a check sum can
 * be carried over split buffers.
 */
#include "Crc16Modbus.h"

std::uint16_t Crc16Modbus::update(std::uint16_t crc, const std::uint8_t* data, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}
