/*
 * Builds a benchmark cellar: writeBenchCards creates the schema at the path, opens it, and fill
 * writes the requested number of rows into the Schede table through one TableWriter inside a
 * single transaction. Each value is drawn from small fixed word lists by a generator with a fixed
 * seed. The same count therefore yields the same cards on every run.
 */
#include "BenchCards.h"

#include "CellarSchema.h"
#include "Database.h"
#include "TableWriter.h"

#include <QDate>
#include <QRandomGenerator>

namespace {

// Word lists for pick. PICK takes each list's length from sizeof, so an entry can be added or
// removed without touching any other code.
const char* const producers[] = {"Borgogno",
                                 "Pieropan",
                                 "Castellare",
                                 "Bucci",
                                 "Ca' del Bosco",
                                 "Bisol",
                                 "Quintarelli",
                                 "Planeta",
                                 "Feudi di San Gregorio",
                                 "Tenuta San Guido",
                                 "Domaine Leflaive",
                                 "Château Musar",
                                 "Egon Müller",
                                 "Vega Sicilia"};
const char* const regions[] = {"Piemonte", "Veneto",    "Toscana", "Marche",           "Lombardia", "Sicilia",
                               "Campania", "Bourgogne", "Mosel",   "Ribera del Duero", "Bekaa"};
const char* const grapes[] = {"Nebbiolo",   "Garganega", "Sangiovese",  "Verdicchio",
                              "Chardonnay", "Glera",     "Corvina",     "Nero d'Avola",
                              "Aglianico",  "Riesling",  "Tempranillo", "Cabernet Sauvignon"};
const char* const kinds[] = {"Rosso", "Bianco", "Spumante", "Rosato", "Dolce"};
const char* const words[] = {"Riserva", "Classico", "Superiore", "Vigna",
                             "Cru",     "Brut",     "Selezione", "Vecchie Vigne"};

// Returns one entry of list chosen uniformly. bounded(n) yields 0 to n-1, so n must be positive
// and no larger than the list.
QString pick(QRandomGenerator& g, const char* const* list, int n)
{
    return QString::fromUtf8(list[g.bounded(n)]);
}
// Works only on true arrays, since sizeof of a pointer would give a wrong count. It also relies on
// a generator named g being in scope at the call site.
#define PICK(list) pick(g, list, int(sizeof(list) / sizeof(list[0])))

void fill(Database& db, int cardCount)
{
    // With a fixed seed the sequence of draws repeats, so the cards repeat. Adding, removing or
    // reordering a bounded or PICK call in the loop shifts every later value.
    QRandomGenerator g(20261217);
    TableWriter w(db, QStringLiteral("Schede"));
    db.transaction();
    for (int i = 0; i < cardCount; ++i) {
        // Codes are distinct and ordered by index, e.g. i = 42 gives "8000000000042".
        w.setValue(QStringLiteral("Codice"), QString::number(8000000000000LL + i));
        w.setValue(QStringLiteral("Descrizione"),
                   PICK(grapes) + QLatin1Char(' ') + PICK(words) + QLatin1Char(' ') + QString::number(i));
        w.setValue(QStringLiteral("Composizione"), PICK(grapes));
        // bounded(35) gives 0 to 34, so years run from 1990 to 2024.
        w.setValue(QStringLiteral("Anno"), QString::number(1990 + g.bounded(35)));
        w.setValue(QStringLiteral("Gradi"), QStringLiteral("13,5"));
        w.setValue(QStringLiteral("Produttore"), PICK(producers));
        w.setValue(QStringLiteral("Fornitore"), PICK(producers));
        w.setValue(QStringLiteral("Zona"), PICK(regions));
        w.setValue(QStringLiteral("Regione"), PICK(regions));
        w.setValue(QStringLiteral("Gruppo"), PICK(kinds));
        w.setValue(QStringLiteral("Tipologia"), PICK(kinds));
        w.setValue(QStringLiteral("Capacita"), QStringLiteral("0,75 l"));
        w.setValue(QStringLiteral("Collocazione"), QStringLiteral("A%1").arg(g.bounded(400)));
        w.setValue(QStringLiteral("Quantita"), double(g.bounded(48)));
        // bounded(500, 9000) gives 500 to 8999, so prices run from 5.00 to 89.99.
        w.setValue(QStringLiteral("Prezzo_Acq"), g.bounded(500, 9000) / 100.0);
        w.setValue(QStringLiteral("Ricarico"), 2.5);
        // Adds 0 to 3999 days to 1 January 2020.
        w.setValue(QStringLiteral("Scadenza"), QDate(2020, 1, 1).addDays(g.bounded(4000)));
        w.setValue(QStringLiteral("Degustazione"), QStringLiteral("Frutto rosso, spezie, tannino fine"));
        // Cards 0, 7, 14 and so on carry a note. The rest get a null QString.
        w.setValue(QStringLiteral("Note"), i % 7 == 0 ? QStringLiteral("Da bere entro l'anno") : QString());
        w.post();
    }
    db.commit();
}

} // namespace

void writeBenchCards(const QString& path, int count)
{
    // The schema must exist before Database opens the file and the writer addresses Schede.
    CellarSchema::createDatabase(path);
    Database db;
    db.setFileName(path);
    db.open();
    fill(db, count);
}
