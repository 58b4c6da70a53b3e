#pragma once

#include "CsvFormat.h"

// Vivino's wine-list export: the wines the user scanned or rated, not bottles in a cellar. Its rows
// become cards with no stock, and a wine already on a card leaves the card's stock alone.
class VivinoCsvFormat : public CsvFormat
{
public:
    Kind kind() const override { return Kind::Vivino; }
    QString nameKey() const override { return QStringLiteral("[CSV_FORMATO_VIVINO]"); }
    bool recognises(const QStringList& header) const override;
    void prepare(const QStringList& header) override;
    bool holdsStock() const override { return false; }
};
