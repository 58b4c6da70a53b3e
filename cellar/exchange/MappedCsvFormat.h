#pragma once

#include "CsvFormat.h"

// Any other spreadsheet: the user says which card column each file column fills. The first mapping
// comes from the header names in the four languages and other programs' words; a mapping the user
// settles is kept for the next file with the same header.
class MappedCsvFormat : public CsvFormat
{
public:
    Kind kind() const override { return Kind::Mapped; }
    QString nameKey() const override { return QStringLiteral("[CSV_FORMATO_MAPPATO]"); }
    bool recognises(const QStringList&) const override { return true; }
    // Takes the kept or suggested mapping unless one was set.
    void prepare(const QStringList& header) override;

    // For each file column, the card column it fills (-1: not read).
    void setMapping(const QVector<int>& fileToCard);
    const QVector<int>& mapping() const { return m_mapping; }

    static QVector<int> suggest(const QStringList& header);

    // The mapping kept for this header in the settings file, empty when none.
    static QVector<int> kept(const QString& settingsFile, const QStringList& header);
    static void keep(const QString& settingsFile, const QStringList& header, const QVector<int>& fileToCard);
    // A mapping file: one line per file column, "file header=card column" (stored name or caption,
    // empty to leave the column out). False with the offending line in error.
    static bool readMapFile(const QString& path, const QStringList& header, QVector<int>& fileToCard,
                            QString& error);

private:
    static QString headerKey(const QStringList& header);
    QVector<int> m_mapping;
};
