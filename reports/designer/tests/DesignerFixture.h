/*
 * Builds an in-memory report template with one page and three bands in this order: a title band
 * (index 0) holding one bold 16-point heading, a master data band (index 1) bound to
 * MainForm.Schede with three field texts and a line, and an empty summary band (index 2). The
 * tests that use this template reach objects by these indices and compare against these
 * geometries.
 */
#pragma once

#include <Report.h>

// A small template like the delivered ones: a title band, a page header, a data band with three fields
// and a line, a summary.
inline Report designerFixture()
{
    Report r;
    r.title = QStringLiteral("Wine list");
    ReportPage page;
    ReportBand title;
    title.kind = ReportBand::Kind::ReportTitle;
    title.name = QStringLiteral("Title");
    title.height = 120;
    ReportObject heading;
    heading.name = QStringLiteral("Memo1");
    heading.text = QStringLiteral("Wine list");
    heading.geometry = QRect(0, 0, 1000, 80);
    heading.fontSize = 16;
    heading.bold = true;
    title.objects.append(heading);
    page.bands.append(title);
    ReportBand data;
    data.kind = ReportBand::Kind::MasterData;
    data.name = QStringLiteral("Data");
    data.dataSet = QStringLiteral("MainForm.Schede");
    data.height = 60;
    const char* fields[] = {"Descrizione", "Annata", "Valore"};
    for (int i = 0; i < 3; ++i) {
        ReportObject o;
        // The field texts are named Memo2 to Memo4, following the heading's Memo1.
        o.name = QStringLiteral("Memo%1").arg(i + 2);
        o.text = QStringLiteral("[MainForm.Schede.\"%1\"]").arg(QLatin1String(fields[i]));
        // Widths shrink by 100 per field. For i = 0 the box is (0, 0, 500, 50), for i = 1 it is
        // (600, 0, 400, 50), and for i = 2 it is (1200, 0, 300, 50).
        o.geometry = QRect(i * 600, 0, 500 - i * 100, 50);
        data.objects.append(o);
    }
    ReportObject line;
    line.kind = ReportObject::Kind::Line;
    line.name = QStringLiteral("Line1");
    // The line has zero height and sits at y 55, inside the band's height of 60.
    line.geometry = QRect(0, 55, 1800, 0);
    data.objects.append(line);
    page.bands.append(data);
    ReportBand summary;
    summary.kind = ReportBand::Kind::ReportSummary;
    summary.name = QStringLiteral("Summary");
    summary.height = 60;
    page.bands.append(summary);
    r.pages.append(page);
    return r;
}
