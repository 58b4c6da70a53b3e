/*
 * Reads the cellar's own CSV export, where every non-blank header must be a known stored name or
 * column title. Each name is mapped to its card column. After the base conversion, text cells are
 * passed through CsvWriter::unguard, which undoes the guard the export writes; the round-trip test
 * shows it as "'=1+1" in the file.
 */
#include "SorvenaCsvFormat.h"

#include "ColumnNames.h"
#include "CsvWriter.h"

bool SorvenaCsvFormat::recognises(const QStringList& header) const
{
    if (isJournalHeader(header))
        return false;
    const int description = cards().indexOf(QStringLiteral("Descrizione"));
    bool hasDescription = false;
    int known = 0;
    for (const QString& name : header) {
        if (name.trimmed().isEmpty())
            continue;
        const int c = ColumnNames::exact(name);
        // One unknown name rejects the whole header. Blank names are skipped and not counted.
        if (c < 0)
            return false;
        hasDescription = hasDescription || c == description;
        ++known;
    }
    // For example, "Descrizione,Anno" passes, while "Descrizione" alone or "Anno,Quantita" does
    // not.
    return hasDescription && known >= 2;
}

void SorvenaCsvFormat::prepare(const QStringList& header)
{
    reset();
    for (int i = 0; i < header.size(); ++i) {
        const int c = ColumnNames::exact(header[i]);
        // Index 0 is never taken, and a repeated name keeps its first column.
        if (c > 0 && m_source[c] < 0) {
            m_source[c] = i;
            m_given[c] = true;
        }
    }
}

void SorvenaCsvFormat::convert(const QStringList& cells, QVector<QString>& texts) const
{
    CsvFormat::convert(cells, texts);
    const TableDef& t = cards();
    for (int c = 0; c < texts.size(); ++c)
        if (t.fields[c].kind == FieldKind::Text)
            texts[c] = CsvWriter::unguard(texts[c]);
}

bool SorvenaCsvFormat::convertViews(const CsvTable& table, int row, QVector<QStringView>& texts) const
{
    CsvFormat::convertViews(table, row, texts);
    const TableDef& t = cards();
    for (int c = 0; c < texts.size(); ++c)
        if (t.fields[c].kind == FieldKind::Text)
            texts[c] = CsvWriter::unguard(texts[c]);
    return true;
}
