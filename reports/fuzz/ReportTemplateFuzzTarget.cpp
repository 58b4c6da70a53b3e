/*
 * libFuzzer entry point: a failed check traps, so the fuzzer records that input as a crash.
 */
#include "ReportTemplateFuzzCheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!reportTemplateFuzzCheck(QByteArray(reinterpret_cast<const char*>(data), int(size))))
        __builtin_trap();
    return 0;
}
