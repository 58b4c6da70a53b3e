/*
 * Maps a spreadsheet header title to a card column number by looking it up, after folding, in two
 * tables. One holds exact names: the stored column names plus their captions in each language file
 * that loads. The other holds words other programs use. exact() consults only the first table,
 * while suggest() tries exact() and then falls back to the second. Both tables are built once, on
 * first use, from the card table and do not change afterwards.
 */
#include "ColumnNames.h"

#include "BuiltInFiles.h"
#include "CsvFormat.h"
#include "Translator.h"

#include <exception>

// Case-folds and strips every '&', '.', '_', blank and hyphen wherever it stands, so "Prezzo_Acq"
// and "prezzo acq" both become "prezzoacq", and "Drink-By" becomes "drinkby".
QString ColumnNames::fold(const QString& name)
{
    QString t = name.toCaseFolded();
    t.remove(QLatin1Char('&'));
    t.remove(QLatin1Char('.'));
    t.remove(QLatin1Char('_'));
    t.remove(QLatin1Char(' '));
    t.remove(QLatin1Char('-'));
    return t;
}

const QHash<QString, int>& ColumnNames::exactNames()
{
    // Built on the first call; the function-local static keeps the table for the rest of the run.
    static const QHash<QString, int> names = [] {
        QHash<QString, int> h;
        const TableDef& cards = CsvFormat::cards();
        // Stored names go in first, so a caption that folds to a stored name never takes that name
        // over.
        for (int c = 0; c < cards.fields.size(); ++c)
            h.insert(fold(cards.fields[c].name), c);
        // The card list's column titles, in every delivered language, as its own CSV export writes them.
        for (const QString& file : BuiltInFiles::languageFiles()) {
            Translator t;
            // A language file that fails to load is skipped; the captions from the other files
            // still count.
            try {
                t.load(file);
            } catch (const std::exception&) {
                continue;
            }
            for (int c = 0; c < cards.fields.size(); ++c) {
                const QString key = cards.fields[c].captionKey;
                if (key.isEmpty())
                    continue;
                const QString caption = t.traduci(key);
                // A caption equal to its key is skipped, and the first language to claim a folded
                // caption keeps it.
                if (caption != key && !h.contains(fold(caption)))
                    h.insert(fold(caption), c);
            }
        }
        return h;
    }();
    return names;
}

const QHash<QString, int>& ColumnNames::otherNames()
{
    static const QHash<QString, int> names = [] {
        const struct
        {
            const char* column;
            const char* words;
        } table[] = {
            {"Codice", "code,barcode,ean,upc,sku,codice,code-barre,strichcode,artikelnummer,codiceabarre"},
            {"Descrizione",
             "wine,winename,name,description,vino,nome,nomevino,wein,weinname,vin,nomduvin,bezeichnung"},
            {"Composizione", "grape,grapes,varietal,variety,uvaggio,vitigno,rebsorte,cépage,cepage"},
            {"Anno", "vintage,year,annata,anno,jahrgang,millésime,millesime"},
            {"Gradi", "alcohol,abv,alcol,gradazione,alkohol,alcool"},
            {"Produttore", "producer,winery,maker,cantina,produttore,weingut,erzeuger,producteur,domaine"},
            {"Fornitore", "supplier,vendor,merchant,fornitore,lieferant,fournisseur"},
            {"Zona", "appellation,zone,subregion,denominazione,zona,lage,appellation"},
            {"Regione", "region,regione,région,weinregion"},
            {"Tipologia", "type,winetype,colour,color,tipo,colore,weinart,farbe,couleur"},
            {"Capacita", "size,bottlesize,format,volume,formato,flaschengröße,taille"},
            {"Collocazione", "location,bin,place,rack,posizione,scaffale,lagerort,emplacement"},
            {"Quantita",
             "quantity,qty,bottles,stock,count,quantità,bottiglie,giacenza,anzahl,menge,flaschen,bouteilles"},
            {"Prezzo_Acq",
             "price,cost,purchaseprice,buyprice,prezzo,costo,einkaufspreis,preis,prix,prixdachat"},
            {"Prezzo_Ven", "saleprice,sellingprice,menuprice,prezzovendita,verkaufspreis,prixdevente"},
            {"Scadenza", "drinkby,enddrink,endconsume,bevibilità,trinkbisdatum,àboiravant"},
            {"Degustazione", "tastingnote,tastingnotes,review,yourreview,degustazione,verkostung"},
            {"Punti1", "score,rating,myscore,yourrating,punteggio,voto,bewertung,note/20"},
            {"Note",
             "note,notes,comment,comments,personalnote,annotazioni,commento,bemerkung,notizen,remarques"},
        };
        QHash<QString, int> h;
        const TableDef& cards = CsvFormat::cards();
        for (const auto& row : table) {
            const int c = cards.indexOf(QLatin1String(row.column));
            // Each word is filed under the card column of the stored name in the row's first
            // field; a word listed twice keeps the last column inserted, since insert replaces.
            for (const QString& w : QString::fromUtf8(row.words).split(QLatin1Char(',')))
                h.insert(fold(w), c);
        }
        return h;
    }();
    return names;
}

int ColumnNames::exact(const QString& headerName)
{
    return exactNames().value(fold(headerName), -1);
}

int ColumnNames::suggest(const QString& headerName)
{
    const int e = exact(headerName);
    if (e >= 0)
        return e;
    // For example "Wine Name" folds to "winename" and, when no exact name matches, gets the column
    // of "Descrizione".
    return otherNames().value(fold(headerName), -1);
}
