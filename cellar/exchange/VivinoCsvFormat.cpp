/*
 * Recognises Vivino's export by four column names and maps nine of its columns to card columns by
 * name. Other columns, such as Scan date, are never read.
 */
#include "VivinoCsvFormat.h"

bool VivinoCsvFormat::recognises(const QStringList& header) const
{
    // Every one of the four names must be found, whatever other columns the file has.
    for (const char* name : {"Winery", "Wine name", "Vintage", "Scan date"})
        if (column(header, QLatin1String(name)) < 0)
            return false;
    return true;
}

void VivinoCsvFormat::prepare(const QStringList& header)
{
    reset();
    const struct
    {
        const char* card;
        const char* file;
    } plain[] = {
        {"Produttore", "Winery"},  {"Descrizione", "Wine name"}, {"Anno", "Vintage"},
        {"Regione", "Region"},     {"Zona", "Country"},          {"Tipologia", "Wine type"},
        {"Punti1", "Your rating"}, {"Punti2", "Average rating"}, {"Note", "Personal Note"},
    };
    for (const auto& p : plain)
        take(QLatin1String(p.card), column(header, QLatin1String(p.file)));
}
