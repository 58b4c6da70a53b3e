#pragma once

#include <cstddef>
#include <cstdint>

// What the fuzzer does with one input, shared with the seed replay test: the bytes become an Access
// file that goes through the whole conversion, as the converter's child reads it, into a cellar that
// is thrown away. Refusals of the file are expected; only crashes and sanitizer reports count.
class AccessFuzzExercise
{
public:
    static void run(const std::uint8_t* data, std::size_t size);
};
