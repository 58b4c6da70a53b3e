#pragma once

#include "PreparedReport.h"

#include <QByteArray>
#include <QString>

// The outputs of prepared pages besides the screen and the printer. Writers throw ReportError naming
// the file when it cannot be written.
class ReportExport
{
public:
    // One PDF page per report page, text kept as text so that it can be searched and copied.
    static void writePdf(const PreparedReport& report, const QString& fileName);
    // Plain text: the texts of each page in reading order, a row per line, pages parted by a form feed.
    static QString toText(const PreparedReport& report);
    static void writeText(const PreparedReport& report, const QString& fileName);
    // Rich text: each row a paragraph with tab stops where its texts stand, a page break per page.
    static QByteArray toRtf(const PreparedReport& report);
    static void writeRtf(const PreparedReport& report, const QString& fileName);
};
