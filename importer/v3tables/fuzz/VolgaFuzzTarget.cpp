/*
 * libFuzzer entry point; every input goes to the shared exercise.
 */
#include "VolgaFuzzExercise.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    VolgaFuzzExercise::run(data, size);
    return 0;
}
