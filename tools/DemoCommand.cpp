/*
 * Fills a new folder with made-up wine data for trying the program: a cellar file of wine cards
 * with their journal movements, the built-in files and an archivi folder. demoCommand creates the
 * file, opens one transaction and lets DemoCellar write the cards. DemoCellar draws every choice
 * from one fixed-seed generator, so a run on the same day gives the same cellar. Cards are posted
 * as they are made, while movements are collected and posted only at the end, sorted by day. Any
 * failure rolls back the transaction and removes the new file.
 */
#include "DemoCommand.h"

#include "BuiltInFiles.h"
#include "CellarSchema.h"
#include "DataSetError.h"
#include "Database.h"
#include "TableWriter.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <random>
#include <string_view>
#include <vector>

namespace {

// One row of the table the demo cards are built from. The text fields go into card fields as they
// are, the price range bounds a bottle's purchase price, and anniDaBere sets the card's Scadenza.
struct Wine
{
    const char* descrizione;
    const char* vitigno;
    const char* produttore;
    const char* zona;
    const char* regione;
    const char* tipologia;
    const char* gruppo;
    double prezzoMin; // purchase price of a bottle
    double prezzoMax;
    // Kept as text and written to Gradi unchanged.
    const char* gradi;
    int anniDaBere; // years after the vintage it is at its best
};

// Each entry is one wine. write() cycles through them in order, so when there are more cards than
// entries the same wines come back as further vintages.
const Wine kWines[] = {
    {"Barolo Bricco delle Viole", "Nebbiolo", "Cascina Bricco Alto", "Barolo DOCG", "Piemonte", "Rosso",
     "Rossi importanti", 28, 55, "14.5", 15},
    {"Barbaresco Rabajà", "Nebbiolo", "Cantina dei Roeri", "Barbaresco DOCG", "Piemonte", "Rosso",
     "Rossi importanti", 25, 45, "14", 12},
    {"Barbera d'Alba Superiore", "Barbera", "Cascina Bricco Alto", "Barbera d'Alba DOC", "Piemonte", "Rosso",
     "Rossi da tutti i giorni", 9, 14, "14", 6},
    {"Dolcetto di Dogliani", "Dolcetto", "Tenuta Serralunga Vecchia", "Dogliani DOCG", "Piemonte", "Rosso",
     "Rossi da tutti i giorni", 7, 10, "13", 4},
    {"Roero Arneis", "Arneis", "Cantina dei Roeri", "Roero DOCG", "Piemonte", "Bianco", "Bianchi", 8, 12,
     "13", 3},
    {"Moscato d'Asti", "Moscato bianco", "Tenuta Serralunga Vecchia", "Moscato d'Asti DOCG", "Piemonte",
     "Dolce", "Dolci e passiti", 7, 11, "5.5", 2},
    {"Chianti Classico Riserva", "Sangiovese", "Castello di Poggio ai Lecci", "Chianti Classico DOCG",
     "Toscana", "Rosso", "Rossi importanti", 16, 26, "14", 10},
    {"Chianti Classico", "Sangiovese", "Podere Le Macchie", "Chianti Classico DOCG", "Toscana", "Rosso",
     "Rossi da tutti i giorni", 10, 15, "13.5", 6},
    {"Brunello di Montalcino", "Sangiovese grosso", "Podere Le Macchie", "Montalcino", "Toscana", "Rosso",
     "Rossi importanti", 32, 60, "14.5", 18},
    {"Rosso di Montalcino", "Sangiovese grosso", "Podere Le Macchie", "Montalcino", "Toscana", "Rosso",
     "Rossi da tutti i giorni", 12, 18, "14", 6},
    {"Vino Nobile di Montepulciano", "Prugnolo gentile", "Fattoria La Fornace", "Montepulciano", "Toscana",
     "Rosso", "Rossi importanti", 15, 24, "14", 10},
    {"Bolgheri Rosso Superiore", "Cabernet Sauvignon, Merlot", "Tenuta Costa degli Etruschi", "Bolgheri DOC",
     "Toscana", "Rosso", "Rossi importanti", 38, 85, "14.5", 15},
    {"Vernaccia di San Gimignano", "Vernaccia", "Fattoria La Fornace", "San Gimignano", "Toscana", "Bianco",
     "Bianchi", 7, 11, "12.5", 3},
    {"Vin Santo del Chianti", "Trebbiano, Malvasia", "Castello di Poggio ai Lecci", "Chianti", "Toscana",
     "Passito", "Dolci e passiti", 18, 30, "16", 20},
    {"Amarone della Valpolicella", "Corvina, Rondinella", "Corte Valpantena", "Valpolicella", "Veneto",
     "Rosso", "Rossi importanti", 30, 52, "16", 15},
    {"Valpolicella Ripasso Superiore", "Corvina, Rondinella", "Corte Valpantena", "Valpolicella", "Veneto",
     "Rosso", "Rossi da tutti i giorni", 12, 18, "14", 7},
    {"Soave Classico", "Garganega", "Cantina Monte Foscarino", "Soave", "Veneto", "Bianco", "Bianchi", 7, 11,
     "12.5", 3},
    {"Prosecco Superiore Extra Dry", "Glera", "Cantina Colli Asolani", "Valdobbiadene DOCG", "Veneto",
     "Spumante", "Bollicine", 8, 12, "11.5", 2},
    {"Franciacorta Brut", "Chardonnay, Pinot nero", "Tenuta Erbusco", "Franciacorta DOCG", "Lombardia",
     "Spumante", "Bollicine", 17, 28, "12.5", 5},
    {"Franciacorta Satèn", "Chardonnay", "Tenuta Erbusco", "Franciacorta DOCG", "Lombardia", "Spumante",
     "Bollicine", 20, 32, "12.5", 5},
    {"Trento Brut Riserva", "Chardonnay", "Maso delle Dolomiti", "Trento DOC", "Trentino-Alto Adige",
     "Spumante", "Bollicine", 22, 36, "12.5", 8},
    {"Alto Adige Gewürztraminer", "Gewürztraminer", "Maso delle Dolomiti", "Alto Adige DOC",
     "Trentino-Alto Adige", "Bianco", "Bianchi", 11, 17, "14", 4},
    {"Lagrein Riserva", "Lagrein", "Maso delle Dolomiti", "Alto Adige DOC", "Trentino-Alto Adige", "Rosso",
     "Rossi da tutti i giorni", 14, 20, "13.5", 8},
    {"Friulano Collio", "Friulano", "Vigneti Ronchi di Cormons", "Collio DOC", "Friuli-Venezia Giulia",
     "Bianco", "Bianchi", 10, 15, "13", 4},
    {"Ribolla Gialla", "Ribolla gialla", "Vigneti Ronchi di Cormons", "Collio DOC", "Friuli-Venezia Giulia",
     "Bianco", "Bianchi", 9, 14, "12.5", 3},
    {"Verdicchio dei Castelli di Jesi Classico", "Verdicchio", "Fattoria Vallesina", "Castelli di Jesi",
     "Marche", "Bianco", "Bianchi", 7, 12, "13", 5},
    {"Montepulciano d'Abruzzo", "Montepulciano", "Fattoria Gran Sasso", "Montepulciano d'Abruzzo DOC",
     "Abruzzo", "Rosso", "Rossi da tutti i giorni", 6, 10, "13.5", 5},
    {"Cerasuolo d'Abruzzo", "Montepulciano", "Fattoria Gran Sasso", "Cerasuolo d'Abruzzo DOC", "Abruzzo",
     "Rosato", "Rosati", 7, 10, "13", 2},
    {"Taurasi", "Aglianico", "Cantine Irpine", "Taurasi DOCG", "Campania", "Rosso", "Rossi importanti", 20,
     34, "14", 14},
    {"Fiano di Avellino", "Fiano", "Cantine Irpine", "Fiano di Avellino DOCG", "Campania", "Bianco",
     "Bianchi", 10, 15, "13", 5},
    {"Greco di Tufo", "Greco", "Cantine Irpine", "Greco di Tufo DOCG", "Campania", "Bianco", "Bianchi", 10,
     14, "13", 4},
    {"Primitivo di Manduria", "Primitivo", "Masseria Terre Rosse", "Manduria", "Puglia", "Rosso",
     "Rossi da tutti i giorni", 9, 16, "15", 6},
    {"Salice Salentino Rosato", "Negroamaro", "Masseria Terre Rosse", "Salice Salentino DOC", "Puglia",
     "Rosato", "Rosati", 6, 9, "12.5", 2},
    {"Etna Rosso", "Nerello mascalese", "Tenute dell'Etna Nord", "Etna DOC", "Sicilia", "Rosso",
     "Rossi importanti", 16, 28, "14", 10},
    {"Etna Bianco", "Carricante", "Tenute dell'Etna Nord", "Etna DOC", "Sicilia", "Bianco", "Bianchi", 14, 22,
     "12.5", 5},
    {"Nero d'Avola", "Nero d'Avola", "Baglio Capo Feto", "Sicilia DOC", "Sicilia", "Rosso",
     "Rossi da tutti i giorni", 6, 10, "13.5", 4},
    {"Passito di Pantelleria", "Zibibbo", "Baglio Capo Feto", "Pantelleria DOC", "Sicilia", "Passito",
     "Dolci e passiti", 22, 35, "14.5", 20},
    {"Vermentino di Gallura", "Vermentino", "Cantina Costa Smeralda Interna", "Gallura DOCG", "Sardegna",
     "Bianco", "Bianchi", 9, 14, "13.5", 3},
    {"Cannonau di Sardegna Riserva", "Cannonau", "Cantina Costa Smeralda Interna", "Cannonau DOC", "Sardegna",
     "Rosso", "Rossi da tutti i giorni", 11, 17, "14.5", 8},
    {"Champagne Brut Réserve", "Chardonnay, Pinot noir, Meunier", "Champagne Marnière", "Champagne",
     "Francia", "Spumante", "Bollicine", 30, 45, "12", 6},
    {"Champagne Blanc de Blancs", "Chardonnay", "Champagne Marnière", "Côte des Blancs", "Francia",
     "Spumante", "Bollicine", 42, 70, "12", 10},
    {"Chablis Premier Cru", "Chardonnay", "Domaine des Trois Chênes", "Chablis", "Francia", "Bianco",
     "Bianchi", 24, 36, "12.5", 8},
    {"Bourgogne Pinot Noir", "Pinot noir", "Domaine des Trois Chênes", "Bourgogne", "Francia", "Rosso",
     "Rossi da tutti i giorni", 18, 28, "13", 7},
    {"Saint-Émilion Grand Cru", "Merlot, Cabernet franc", "Château La Croix Haute", "Saint-Émilion",
     "Francia", "Rosso", "Rossi importanti", 35, 70, "14", 15},
    {"Sancerre", "Sauvignon blanc", "Domaine de la Roche Grise", "Sancerre", "Francia", "Bianco", "Bianchi",
     16, 24, "12.5", 4},
    {"Châteauneuf-du-Pape", "Grenache, Syrah, Mourvèdre", "Domaine des Garrigues Hautes",
     "Châteauneuf-du-Pape", "Francia", "Rosso", "Rossi importanti", 30, 48, "14.5", 14},
    {"Riesling Grand Cru", "Riesling", "Domaine des Coteaux d'Alsace", "Alsace", "Francia", "Bianco",
     "Bianchi", 19, 30, "13", 10},
    {"Rioja Reserva", "Tempranillo", "Bodegas Monte Ebro", "Rioja", "Spagna", "Rosso",
     "Rossi da tutti i giorni", 14, 22, "14", 10},
    {"Ribera del Duero Crianza", "Tinto fino", "Bodegas Duero Alto", "Ribera del Duero", "Spagna", "Rosso",
     "Rossi da tutti i giorni", 13, 20, "14", 8},
    {"Riesling Kabinett", "Riesling", "Weingut Schieferhang", "Mosel", "Germania", "Bianco", "Bianchi", 12,
     18, "9", 10},
    {"Grüner Veltliner Smaragd", "Grüner Veltliner", "Weingut Donauterrassen", "Wachau", "Austria", "Bianco",
     "Bianchi", 18, 28, "13.5", 8},
    {"Porto Vintage", "Touriga nacional", "Quinta do Vale Fundo", "Douro", "Portogallo", "Liquoroso",
     "Dolci e passiti", 40, 75, "20", 30},
    {"Malbec Reserva", "Malbec", "Bodega Altos del Plata", "Mendoza", "Argentina", "Rosso",
     "Rossi da tutti i giorni", 11, 18, "14.5", 8},
    {"Sauvignon Blanc", "Sauvignon blanc", "Kowhai Bay Wines", "Marlborough", "Nuova Zelanda", "Bianco",
     "Bianchi", 12, 18, "13", 3},
    {"Napa Valley Cabernet Sauvignon", "Cabernet Sauvignon", "Ridgeback Hills Winery", "Napa Valley",
     "Stati Uniti", "Rosso", "Rossi importanti", 45, 90, "14.5", 15},
    {"Stellenbosch Chenin Blanc", "Chenin blanc", "Southern Cape Vineyards", "Stellenbosch", "Sudafrica",
     "Bianco", "Bianchi", 9, 14, "13", 4},
};

// One of these is picked at random for each card's Fornitore field.
const char* const kFornitori[] = {
    "Enodistribuzione Nord", "Vinimport Milano",        "Distribuzione Vini del Sud",
    "Grands Vins Import",    "Ingrosso Vini Adriatico", "Diretto dal produttore",
};

// One is picked for each card's Note; the empty entry leaves some cards without a note.
const char* const kNote[] = {
    "Servire a 16-18 gradi",          "Ottimo con selvaggina",
    "Da aprire un'ora prima",         "Abbinare a pesce e crostacei",
    "Perfetto per l'aperitivo",       "Consigliato dal sommelier",
    "Ultime bottiglie della partita", "",
};

// One is picked for Degustazione on the cards that get scores.
const char* const kDegustazione[] = {
    "Frutto rosso maturo, spezie dolci, tannino fine", "Naso floreale, bocca fresca e sapida",
    "Note di agrumi e pietra focaia, lungo finale",    "Perlage fine, crosta di pane, chiusura cremosa",
    "Ciliegia sotto spirito, cuoio, tabacco",          "Albicocca secca, miele e fichi",
};

// Writes one demo cellar through two TableWriters, one for Schede and one for Giornale, keeping
// counts for the caller's closing message.
class DemoCellar
{
public:
    DemoCellar(Database& db, QDate today)
        : m_schede(db, QStringLiteral("Schede")), m_giornale(db, QStringLiteral("Giornale")), m_today(today),
          m_rng(20101112)
    {
    }

    // cards counts the posted cards and movements counts the queued movements; the caller reads
    // both after write() returns.
    int cards = 0;
    int movements = 0;

    void write(int wanted)
    {
        const int kinds = static_cast<int>(std::size(kWines));
        // Card i takes wine i % kinds in round i / kinds, so the first pass over the table is
        // round 0 and each later pass is one round more.
        for (int i = 0; i < wanted; ++i)
            card(kWines[i % kinds], i / kinds);
        // A journal grows as the movements happen: its rows go in by day, as a real one has them, so
        // that a journal print proposes its first and last row's days as the whole range.
        std::stable_sort(m_moves.begin(), m_moves.end(),
                         [](const Movement& a, const Movement& b) { return a.day < b.day; });
        // stable_sort keeps movements of the same day in the order they were made, so a card's own
        // load still comes before its later moves. Each movement then becomes one Giornale row,
        // with loads positive and unloads negative.
        for (const Movement& m : m_moves) {
            m_giornale.setValue(QStringLiteral("Causale"), m.causale);
            m_giornale.setValue(QStringLiteral("Data"), m.day);
            m_giornale.setValue(QStringLiteral("Codice"), m.codice);
            m_giornale.setValue(QStringLiteral("Descrizione"), m.descrizione);
            m_giornale.setValue(QStringLiteral("Anno"), m.anno);
            m_giornale.setValue(QStringLiteral("Quantita"), m.quantita);
            m_giornale.setValue(QStringLiteral("Prezzo_acq"), m.acq);
            m_giornale.setValue(QStringLiteral("Prezzo_ven"), m.ven);
            m_giornale.post();
        }
    }

private:
    // A journal row held back until write() can sort all of them by day.
    struct Movement
    {
        QString causale;
        QDate day;
        QString codice, descrizione, anno;
        double quantita, acq, ven;
    };
    std::vector<Movement> m_moves;

    // Each call builds a fresh distribution over the shared m_rng, so the order of the calls
    // decides every value that is drawn.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(m_rng); }
    // Bounds are inclusive: pick(1, 100) yields 1 through 100, so chance(40) is true for 40 of the
    // 100 values.
    bool chance(int percent) { return pick(1, 100) <= percent; }
    // Returns a random element of a C array, taking its size from the array type.
    template <std::size_t N> const char* any(const char* const (&items)[N])
    {
        return items[pick(0, int(N) - 1)];
    }
    // Rounds to the nearest cent, e.g. 12.3456 becomes 12.35.
    static double cents(double v) { return std::round(v * 100.0) / 100.0; }
    // Rounds to the nearest half, e.g. 27.3 becomes 27.5 and 27.2 becomes 27.0.
    static double halves(double v) { return std::round(v * 2.0) / 2.0; }
    static QString text(const char* s) { return QString::fromUtf8(s); }

    // An EAN-13 with the Italian prefix and a correct check digit.
    QString barcode()
    {
        // Two fixed digits plus ten random ones make the twelve digits the check digit is computed
        // over.
        QString code = QStringLiteral("80");
        for (int i = 0; i < 10; ++i)
            code += QChar(u'0' + pick(0, 9));
        int sum = 0;
        // Digits at even positions count once and digits at odd positions three times.
        for (int i = 0; i < 12; ++i)
            sum += (code.at(i).unicode() - u'0') * (i % 2 ? 3 : 1);
        // The check digit tops the sum up to a multiple of ten, and the outer % 10 turns a needed
        // 10 into 0. For example, a sum of 87 gives (10 - 7) % 10 = 3, and a sum of 90 gives 0.
        return code + QChar(u'0' + (10 - sum % 10) % 10);
    }

    // Only queues the movement and counts it; nothing reaches Giornale until write().
    void journal(const QString& causale, const QDate& day, const QString& codice, const QString& descrizione,
                 const QString& anno, double quantita, double acq, double ven)
    {
        m_moves.push_back({causale, day, codice, descrizione, anno, quantita, acq, ven});
        ++movements;
    }

    // Builds one card and its movements from w. For the vintage, take today's year Y, anniDaBere
    // 15 (over 8, so 3 more years back) and round 1 with draws 2 and 1: that gives Y - 2 - 3 - 2 -
    // 1 = Y - 8. A higher round subtracts at least one year per round.
    void card(const Wine& w, int round)
    {
        const QString descrizione = text(w.descrizione);
        // Later rounds of the same wine are older or younger vintages of it.
        const int vintage = m_today.year() - 2 - (w.anniDaBere > 8 ? 3 : 0) - round * pick(1, 3) - pick(0, 2);
        // A sparkling wine has a 40% chance of an empty Anno. The && means chance(40) is drawn
        // only for Spumante, and an empty Anno also skips Scadenza below.
        const QString anno =
            w.tipologia == std::string_view("Spumante") && chance(40) ? QString() : QString::number(vintage);
        const QString codice = barcode();
        const double acq = cents(real(w.prezzoMin, w.prezzoMax));
        // The markup runs from 2.0 to 3.0 in steps of 0.1. For example, a purchase price of 18.40
        // at 2.5 sells at 46.0, while at 2.3 it gives 42.32, which halves() rounds to 42.5.
        const double ricarico = 2.0 + pick(0, 10) / 10.0;
        const double ven = halves(acq * ricarico);
        const bool incarta = chance(40);
        // Large bottles occur only for wines whose lowest price is over 25, and then 12% of the
        // time.
        const bool magnum = w.prezzoMin > 25 && chance(12);
        // Every Passito is a half bottle; any other wine is one 4% of the time, drawn only when it
        // is not a Passito.
        const bool mezza = w.tipologia == std::string_view("Passito") || chance(4);

        // Stock is what the journal says: a first load, some unloads, now and then a new load.
        QDate day = m_today.addDays(-pick(30, 1000));
        // The first load falls 30 to 1000 days before today. Large bottles start with 1 to 3
        // bottles, the others with one to four cases of six.
        double stock = magnum ? pick(1, 3) : 6 * pick(1, 4);
        journal(QStringLiteral("C"), day, codice, descrizione, anno, stock, acq, ven);
        QDate last = day;
        const int moves = pick(0, 3);
        // Up to three later movements follow, each 5 to 120 days after the one before. One that
        // would land after today ends the history early, so no movement is dated in the future.
        for (int m = 0; m < moves; ++m) {
            day = day.addDays(pick(5, 120));
            if (day > m_today)
                break;
            // An unload takes 1 to 6 bottles but never more than the stock, so the stock never
            // goes below zero. With no bottles left, chance(75) is not drawn and the step is
            // always a new load of 6 or 12.
            if (stock > 0 && chance(75)) {
                const double out = std::min<double>(stock, pick(1, 6));
                stock -= out;
                journal(QStringLiteral("S"), day, codice, descrizione, anno, -out, acq, ven);
            } else {
                const double in = 6 * pick(1, 2);
                stock += in;
                journal(QStringLiteral("C"), day, codice, descrizione, anno, in, acq, ven);
            }
            // last ends as the day of the card's latest movement of either kind, and it is written
            // to Ultimo_carico.
            last = day;
        }

        m_schede.setValue(QStringLiteral("Codice"), codice);
        m_schede.setValue(QStringLiteral("Descrizione"), descrizione);
        m_schede.setValue(QStringLiteral("Composizione"), text(w.vitigno));
        m_schede.setValue(QStringLiteral("Anno"), anno);
        m_schede.setValue(QStringLiteral("Gradi"), text(w.gradi));
        m_schede.setValue(QStringLiteral("Produttore"), text(w.produttore));
        m_schede.setValue(QStringLiteral("Fornitore"), text(any(kFornitori)));
        m_schede.setValue(QStringLiteral("Zona"), text(w.zona));
        m_schede.setValue(QStringLiteral("Regione"), text(w.regione));
        m_schede.setValue(QStringLiteral("Gruppo"), text(w.gruppo));
        m_schede.setValue(QStringLiteral("Tipologia"), text(w.tipologia));
        // The size text follows the flags. The large bottle wins over the half bottle when both
        // were drawn.
        m_schede.setValue(QStringLiteral("Capacita"), magnum  ? QStringLiteral("1,5 l Magnum")
                                                      : mezza ? QStringLiteral("0,375 l")
                                                              : QStringLiteral("0,75 l"));
        // The position is a letter from A to F and a two-digit number from 01 to 24, e.g. C-07.
        m_schede.setValue(
            QStringLiteral("Collocazione"),
            QStringLiteral("%1-%2").arg(QChar(u'A' + pick(0, 5))).arg(pick(1, 24), 2, 10, QChar(u'0')));
        // Quantita is the stock left after the queued movements, so the card matches the sum of
        // its journal rows.
        m_schede.setValue(QStringLiteral("Quantita"), stock);
        m_schede.setValue(QStringLiteral("Prezzo_Acq"), acq);
        m_schede.setValue(QStringLiteral("Ricarico"), ricarico);
        m_schede.setValue(QStringLiteral("Prezzo_Ven"), ven);
        // Prezzo_Bic is a fifth of the selling price plus one, rounded to a half: 42.5 gives 9.5.
        // Cards without incarta do not get it set.
        if (incarta)
            m_schede.setValue(QStringLiteral("Prezzo_Bic"), halves(ven / 5.0 + 1.0));
        m_schede.setValue(QStringLiteral("Incarta"), incarta);
        m_schede.setValue(QStringLiteral("Ultimo_carico"), last);
        // Only dated wines get a Scadenza, and then 85% of the time. It is 31 December of the
        // vintage plus anniDaBere.
        if (!anno.isEmpty() && chance(85))
            m_schede.setValue(QStringLiteral("Scadenza"), QDate(vintage + w.anniDaBere, 12, 31));
        // Scorta is 6 with a 60% chance; otherwise it is 3 or 0 with even odds, which is 20% each.
        m_schede.setValue(QStringLiteral("Scorta"), chance(60) ? 6.0 : chance(50) ? 3.0 : 0.0);
        // 45% of the cards get a Degustazione text and three scores from 6 to 10.
        if (chance(45)) {
            m_schede.setValue(QStringLiteral("Degustazione"), text(any(kDegustazione)));
            m_schede.setValue(QStringLiteral("Punti1"), pick(6, 10));
            m_schede.setValue(QStringLiteral("Punti2"), pick(6, 10));
            m_schede.setValue(QStringLiteral("Punti3"), pick(6, 10));
        }
        m_schede.setValue(QStringLiteral("Note"), text(any(kNote)));
        m_schede.post();
        ++cards;
    }

    TableWriter m_schede;
    TableWriter m_giornale;
    QDate m_today;
    std::mt19937 m_rng;
};

} // namespace

int demoCommand(const QStringList& args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 1) {
        err << "usage: sorvena-tool demo DIR\n";
        return 2;
    }
    const QDir dir(args.first());
    const QString path = dir.filePath(CellarSchema::fileName());
    bool created = false;
    int cards = 0;
    int movements = 0;
    try {
        // mkpath also succeeds when the folder already exists.
        if (!QDir().mkpath(dir.path()))
            throw DataSetError(QStringLiteral("Cannot create the folder %1").arg(dir.path()));
        CellarSchema::createDatabase(path);
        // From here on, every catch below removes the file at path.
        created = true;
        Database db;
        db.setFileName(path);
        db.open();
        // All cards and movements go in one transaction. An error anywhere rolls back everything,
        // and the rethrow lets the outer handlers report it and delete the file.
        db.transaction();
        try {
            DemoCellar demo(db, QDate::currentDate());
            // 200 cards: write() goes round the wine table as many times as needed.
            demo.write(200);
            db.commit();
            // The counts are copied only after commit, so the message never reports rows that were
            // rolled back.
            cards = demo.cards;
            movements = demo.movements;
        } catch (...) {
            db.rollback();
            throw;
        }
        db.close();
        // A failure from here on also removes the committed cellar file.
        BuiltInFiles::installInto(dir.path(), QLocale::system());
        if (!dir.mkpath(QStringLiteral("archivi")))
            throw DataSetError(
                QStringLiteral("Cannot create the folder %1").arg(dir.filePath(QStringLiteral("archivi"))));
    } catch (const DataSetError& e) {
        if (created)
            QFile::remove(path);
        err << "sorvena-tool: " << e.message().toStdString() << "\n";
        return 1;
    } catch (const std::exception& e) {
        if (created)
            QFile::remove(path);
        err << "sorvena-tool: " << e.what() << "\n";
        return 1;
    }
    out << "Created " << QDir::toNativeSeparators(path).toStdString() << " with " << cards
        << " wine cards and " << movements << " movements\n";
    return 0;
}
