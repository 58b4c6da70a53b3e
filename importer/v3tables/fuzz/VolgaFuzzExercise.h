#pragma once

#include <cstddef>
#include <cstdint>

// What the fuzzer does with one input, shared with the corpus replay test: open the bytes as a table
// with a fixed password list (so protected bodies are reached) and read every value every way its
// kind allows. Failures of the file are expected; only crashes and sanitizer reports count.
class VolgaFuzzExercise
{
public:
    // The passwords of the protected seed files.
    static constexpr const char* passwords[] = {"secret", "Rosso", ""};

    static void run(const std::uint8_t* data, std::size_t size);
};
