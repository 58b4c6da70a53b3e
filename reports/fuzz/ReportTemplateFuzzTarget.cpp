#include "ReportError.h"
#include "ReportTemplate.h"

#include <cstddef>
#include <cstdint>

// Any input is either a report, which must then save and read back to the same report, or a
// ReportError; anything else (a crash, a hang, another exception) is a finding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    try {
        const Report report = ReportTemplate::read(bytes, QStringLiteral("fuzz.frf"));
        const QByteArray saved = ReportTemplate::write(report);
        if (ReportTemplate::read(saved, QStringLiteral("saved.frf")) != report)
            __builtin_trap();
    } catch (const ReportError&) {
    }
    return 0;
}
