/*
 * Maps the columns of a CellarTracker export onto the cellar's card columns. recognises accepts a
 * header that names five given columns. prepare binds the one-to-one columns by header name and
 * remembers two candidate file columns each for location, code and zone. convert relies on those
 * positions, so prepare must run first on the same header. For each row, convert prefers the first
 * non-empty candidate, blanks placeholder texts, drops two vintage values and turns the end of the
 * drinking window into an ISO date.
 */
#include "CellarTrackerCsvFormat.h"

#include <QDate>
#include <QRegularExpression>

bool CellarTrackerCsvFormat::recognises(const QStringList& header) const
{
    for (const char* name : {"iWine", "Quantity", "Vintage", "Wine", "Producer"})
        if (column(header, QLatin1String(name)) < 0)
            return false;
    return true;
}

void CellarTrackerCsvFormat::prepare(const QStringList& header)
{
    reset();
    const struct
    {
        const char* card;
        const char* file;
    } plain[] = {
        {"Descrizione", "Wine"},    {"Anno", "Vintage"},
        {"Produttore", "Producer"}, {"Regione", "Region"},
        {"Tipologia", "Type"},      {"Composizione", "Varietal"},
        {"Capacita", "Size"},       {"Quantita", "Quantity"},
        {"Prezzo_Acq", "Price"},    {"Prezzo_Ven", "MenuPrice"},
        {"Scadenza", "EndConsume"}, {"Punti1", "MY"},
        {"Punti2", "CT"},
    };
    for (const auto& p : plain)
        take(QLatin1String(p.card), column(header, QLatin1String(p.file)));
    m_bin = column(header, QStringLiteral("Bin"));
    m_location = column(header, QStringLiteral("Location"));
    m_barcode = column(header, QStringLiteral("WineBarcode"));
    m_upc = column(header, QStringLiteral("UPC"));
    m_appellation = column(header, QStringLiteral("Appellation"));
    m_subRegion = column(header, QStringLiteral("SubRegion"));
    // These card columns come from one of two file columns; a placeholder marks them as given.
    take(QStringLiteral("Collocazione"), m_bin >= 0 ? m_bin : m_location);
    take(QStringLiteral("Codice"), m_barcode >= 0 ? m_barcode : m_upc);
    take(QStringLiteral("Zona"), m_appellation >= 0 ? m_appellation : m_subRegion);
}

// Trims, and blanks the texts "(n/a)", "(pending)" and "Unknown" in any case.
QString CellarTrackerCsvFormat::clean(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("(n/a)"), Qt::CaseInsensitive) == 0 ||
        t.compare(QLatin1String("(pending)"), Qt::CaseInsensitive) == 0 ||
        t.compare(QLatin1String("Unknown"), Qt::CaseInsensitive) == 0)
        return {};
    return t;
}

// Month first: "7/3/2024" gives "2024-07-03"; "13/1/2024" is not a valid date and comes back
// unchanged.
QString CellarTrackerCsvFormat::usDate(const QString& text)
{
    static const QRegularExpression us(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    const QRegularExpressionMatch m = us.match(text);
    if (!m.hasMatch())
        return text;
    const QDate d(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    return d.isValid() ? d.toString(Qt::ISODate) : text;
}

void CellarTrackerCsvFormat::convert(const QStringList& cells, QVector<QString>& texts) const
{
    CsvFormat::convert(cells, texts);
    // A non-empty cleaned a wins; otherwise b, if the file has it. For example, Bin "(n/a)" and
    // Location "Cellar A" give "Cellar A".
    auto first = [&](int a, int b) {
        const QString x = a >= 0 ? clean(cells.value(a)) : QString();
        return !x.isEmpty() || b < 0 ? x : clean(cells.value(b));
    };
    const TableDef& t = cards();
    texts[t.indexOf(QStringLiteral("Collocazione"))] = first(m_bin, m_location);
    texts[t.indexOf(QStringLiteral("Codice"))] = first(m_barcode, m_upc);
    texts[t.indexOf(QStringLiteral("Zona"))] = first(m_appellation, m_subRegion);
    // Cleans every card text, including those filled by CsvFormat::convert.
    for (QString& text : texts)
        text = clean(text);
    QString& vintage = texts[t.indexOf(QStringLiteral("Anno"))];
    if (vintage == QLatin1String("1001") || vintage == QLatin1String("9999"))
        vintage.clear();
    QString& end = texts[t.indexOf(QStringLiteral("Scadenza"))];
    // The drinking window's end is a year alone in most lists.
    if (end.size() == 4 && end.toInt() > 1000)
        end += QStringLiteral("-12-31");
    end = usDate(end);
}
