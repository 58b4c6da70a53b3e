/*
 * Base for the import formats: a per-card-column table of source file columns and given flags.
 * take() fills it during a subclass's prepare(), and convert() or convertViews() read it for each
 * row. Static helpers name the kinds, create a format for a kind and try the built-in ones against
 * a header.
 */
#include "CsvFormat.h"

#include "CellarSchema.h"
#include "CellarTrackerCsvFormat.h"
#include "MappedCsvFormat.h"
#include "SorvenaCsvFormat.h"
#include "VivinoCsvFormat.h"

CsvFormat::CsvFormat()
{
    // Every card column starts with no source, so a format sets only the columns it reads.
    reset();
}

const TableDef& CsvFormat::cards()
{
    return CellarSchema::table(QStringLiteral("Schede"));
}

void CsvFormat::reset()
{
    const int n = int(cards().fields.size());
    m_source = QVector<int>(n, -1);
    m_given = QVector<bool>(n, false);
}

int CsvFormat::column(const QStringList& header, const QString& name)
{
    // When titles repeat, the first matching column wins.
    for (int i = 0; i < header.size(); ++i)
        if (header[i].trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void CsvFormat::take(const QString& cardColumn, int fileColumn)
{
    const int c = cards().indexOf(cardColumn);
    // An unknown card name or an absent file column (-1 from column()) leaves that card column
    // unset.
    if (c < 0 || fileColumn < 0)
        return;
    m_source[c] = fileColumn;
    m_given[c] = true;
}

void CsvFormat::convert(const QStringList& cells, QVector<QString>& texts) const
{
    texts.resize(m_source.size());
    for (int c = 0; c < m_source.size(); ++c)
        texts[c] = m_source[c] >= 0 ? cells.value(m_source[c]) : QString();
}

bool CsvFormat::convertViews(const CsvTable& table, int row, QVector<QStringView>& texts) const
{
    texts.resize(m_source.size());
    for (int c = 0; c < m_source.size(); ++c)
        texts[c] = m_source[c] >= 0 ? table.cell(row, m_source[c]) : QStringView();
    return true;
}

QString CsvFormat::name(Kind kind)
{
    switch (kind) {
    case Kind::Auto:
        return QStringLiteral("auto");
    case Kind::Sorvena:
        return QStringLiteral("sorvena");
    case Kind::CellarTracker:
        return QStringLiteral("cellartracker");
    case Kind::Vivino:
        return QStringLiteral("vivino");
    case Kind::Mapped:
        return QStringLiteral("mapped");
    }
    return {};
}

CsvFormat::Kind CsvFormat::kindFromName(const QString& text, bool* ok)
{
    // The input is lowercased first, so "Vivino" and "VIVINO" both match; an unknown name returns
    // Auto with *ok false.
    for (Kind k : {Kind::Auto, Kind::Sorvena, Kind::CellarTracker, Kind::Vivino, Kind::Mapped})
        if (name(k) == text.toLower()) {
            if (ok)
                *ok = true;
            return k;
        }
    if (ok)
        *ok = false;
    return Kind::Auto;
}

std::unique_ptr<CsvFormat> CsvFormat::create(Kind kind)
{
    switch (kind) {
    case Kind::Sorvena:
        return std::make_unique<SorvenaCsvFormat>();
    case Kind::CellarTracker:
        return std::make_unique<CellarTrackerCsvFormat>();
    case Kind::Vivino:
        return std::make_unique<VivinoCsvFormat>();
    case Kind::Mapped:
        return std::make_unique<MappedCsvFormat>();
    // Auto has no format of its own and gives null.
    case Kind::Auto:
        break;
    }
    return nullptr;
}

std::unique_ptr<CsvFormat> CsvFormat::recognise(const QStringList& header)
{
    // The formats are tried in this order and the first that recognises the header wins; Mapped is
    // never picked here.
    for (Kind k : {Kind::CellarTracker, Kind::Vivino, Kind::Sorvena}) {
        std::unique_ptr<CsvFormat> f = create(k);
        if (f->recognises(header))
            return f;
    }
    return nullptr;
}

bool CsvFormat::isJournalHeader(const QStringList& header)
{
    // All three titles must be present.
    return column(header, QStringLiteral("Causale")) >= 0 && column(header, QStringLiteral("Data")) >= 0 &&
           column(header, QStringLiteral("Descrizione")) >= 0;
}
