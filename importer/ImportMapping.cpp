/*
 * Holds the two fixed field-to-column tables of the import, built once on the first call as
 * function statics and returned by reference. The cards table has 27 entries and the journal table
 * has 8. The import hands each table to V3TableCopy with the matching version-3 table and cellar
 * table.
 */
#include "ImportMapping.h"

const std::vector<ImportColumn>& ImportMapping::cards()
{
    using C = ImportConversion;
    // On the left are field names as the version-3 table has them, some cut short (DESCRIZION,
    // COLLOCAZ); on the right are the Schede columns. ANNO stays text, while the integer scores
    // PUNTEGGIO1..3 become floating point.
    static const std::vector<ImportColumn> columns = {
        {"CODICE", "Codice", C::Text},
        {"DESCRIZION", "Descrizione", C::Text},
        {"COMPOSIZIO", "Composizione", C::Text},
        {"ANNO", "Anno", C::Text},
        {"GRADI", "Gradi", C::Text},
        {"PRODUTTORE", "Produttore", C::Text},
        {"FORNITORE", "Fornitore", C::Text},
        {"ZONA", "Zona", C::Text},
        {"REGIONE", "Regione", C::Text},
        {"GRUPPO", "Gruppo", C::Text},
        {"TIPOLOGIA", "Tipologia", C::Text},
        {"CAPACITA", "Capacita", C::Text},
        {"COLLOCAZ", "Collocazione", C::Text},
        {"QUANTITA", "Quantita", C::Float},
        {"PREZZOACQ", "Prezzo_Acq", C::Float},
        {"RICARICO", "Ricarico", C::Float},
        {"PREZZOVEN", "Prezzo_Ven", C::Float},
        {"PREZZOBIC", "Prezzo_Bic", C::Float},
        {"INCARTA", "Incarta", C::Incarta},
        {"ULTIMOCARI", "Ultimo_carico", C::Date},
        {"SCADENZA", "Scadenza", C::Date},
        {"SCORTA", "Scorta", C::Float},
        {"DEGUSTAZIO", "Degustazione", C::Text},
        {"PUNTEGGIO1", "Punti1", C::SmallIntAsFloat},
        {"PUNTEGGIO2", "Punti2", C::SmallIntAsFloat},
        {"PUNTEGGIO3", "Punti3", C::SmallIntAsFloat},
        {"NOTE", "Note", C::Text},
    };
    return columns;
}

const std::vector<ImportColumn>& ImportMapping::journal()
{
    using C = ImportConversion;
    // Here the price columns are spelled Prezzo_acq and Prezzo_ven, in lower case after the
    // underscore, unlike the card columns.
    static const std::vector<ImportColumn> columns = {
        {"CAUSALE", "Causale", C::Text},
        {"DATA", "Data", C::Date},
        {"CODICE", "Codice", C::Text},
        {"DESCRIZION", "Descrizione", C::Text},
        {"ANNO", "Anno", C::Text},
        {"QUANTITA", "Quantita", C::Float},
        {"PREZZOACQ", "Prezzo_acq", C::Float},
        {"PREZZOVEN", "Prezzo_ven", C::Float},
    };
    return columns;
}
