#pragma once

#include "PreparedReport.h"

class QPainter;

// Draws prepared pages as vectors: the preview, the printer and the PDF writer all go through here.
class ReportPainter
{
public:
    // Draws one page with the painter's coordinates in tenths of a millimetre from the page's corner.
    static void paintPage(QPainter& painter, const PreparedReport& report, int page);
    // Sets painter's transform so that one unit is a tenth of a millimetre at dpi device pixels per inch.
    static void useTenthsOfMillimetre(QPainter& painter, double dpi);
};
