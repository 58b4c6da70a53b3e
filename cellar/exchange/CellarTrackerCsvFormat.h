#pragma once

#include "CsvFormat.h"

// CellarTracker's "List" export: one row per wine with its bottles. Its vintage 1001 means a wine
// without vintage and 9999 an unknown one; "(n/a)", "(pending)" and "Unknown" mean empty; dates are
// written month first (M/D/YYYY). The owner's score (MY) becomes the first score, the community's
// (CT) the second.
class CellarTrackerCsvFormat : public CsvFormat
{
public:
    Kind kind() const override { return Kind::CellarTracker; }
    QString nameKey() const override { return QStringLiteral("[CSV_FORMATO_CELLARTRACKER]"); }
    bool recognises(const QStringList& header) const override;
    void prepare(const QStringList& header) override;
    void convert(const QStringList& cells, QVector<QString>& texts) const override;
    // Its cells are rewritten (placeholders, US dates), so they are never taken as views.
    bool convertViews(const CsvTable&, int, QVector<QStringView>&) const override { return false; }

    static QString clean(const QString& text);
    // "M/D/YYYY" as an ISO day; anything else unchanged, for the plan to report.
    static QString usDate(const QString& text);

private:
    int m_bin = -1, m_location = -1, m_barcode = -1, m_upc = -1, m_appellation = -1, m_subRegion = -1;
};
