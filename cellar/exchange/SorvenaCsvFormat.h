#pragma once

#include "CsvFormat.h"

// The cellar's own export, or the card list's CSV export: a header of stored column names or of
// the list's column titles in any delivered language. The card number (ID) is not read: a file
// from another cellar would name other cards by it.
class SorvenaCsvFormat : public CsvFormat
{
public:
    Kind kind() const override { return Kind::Sorvena; }
    QString nameKey() const override { return QStringLiteral("[CSV_FORMATO_SORVENA]"); }
    bool recognises(const QStringList& header) const override;
    void prepare(const QStringList& header) override;
    void convert(const QStringList& cells, QVector<QString>& texts) const override;
    bool convertViews(const CsvTable& table, int row, QVector<QStringView>& texts) const override;
};
