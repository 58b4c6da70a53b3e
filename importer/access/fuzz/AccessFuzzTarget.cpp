/*
 * Fuzzer entry point: builds one QCoreApplication on the first input, keeps it for every later
 * input, and passes each input to AccessFuzzExercise.
 */
#include "AccessFuzzExercise.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "access_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    AccessFuzzExercise::run(data, size);
    return 0;
}
