/*
 * Reads the bytes, writes the report back, reads that again and compares; a refusal by ReportError
 * counts as passing.
 */
#include "ReportTemplateFuzzCheck.h"

#include "ReportError.h"
#include "ReportTemplate.h"

bool reportTemplateFuzzCheck(const QByteArray& bytes)
{
    try {
        const Report report = ReportTemplate::read(bytes, QStringLiteral("fuzz.frf"));
        const QByteArray saved = ReportTemplate::write(report);
        return ReportTemplate::read(saved, QStringLiteral("saved.frf")) == report;
    } catch (const ReportError&) {
        return true;
    }
}
