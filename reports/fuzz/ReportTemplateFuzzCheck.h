#pragma once

#include <QByteArray>

// What the template fuzzer does with one input, shared with the seed replay test: the bytes are
// either a report, which must save and read back to the same report, or refused with a ReportError.
// Returns false on a finding (a read-back that differs); a crash or another exception is one too.
bool reportTemplateFuzzCheck(const QByteArray& bytes);
