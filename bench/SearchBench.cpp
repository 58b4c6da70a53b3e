#include "SearchBench.h"

#include "CellarData.h"
#include "CellarSchema.h"
#include "TableWriter.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

namespace {

const int cardCount = 100000;

const char* const producers[] = {"Borgogno", "Pieropan", "Castellare", "Bucci", "Ca' del Bosco", "Bisol",
                                 "Quintarelli", "Planeta", "Feudi di San Gregorio", "Tenuta San Guido",
                                 "Domaine Leflaive", "Château Musar", "Egon Müller", "Vega Sicilia"};
const char* const regions[] = {"Piemonte", "Veneto", "Toscana", "Marche", "Lombardia", "Sicilia", "Campania",
                               "Bourgogne", "Mosel", "Ribera del Duero", "Bekaa"};
const char* const grapes[] = {"Nebbiolo", "Garganega", "Sangiovese", "Verdicchio", "Chardonnay", "Glera",
                              "Corvina", "Nero d'Avola", "Aglianico", "Riesling", "Tempranillo", "Cabernet Sauvignon"};
const char* const kinds[] = {"Rosso", "Bianco", "Spumante", "Rosato", "Dolce"};
const char* const words[] = {"Riserva", "Classico", "Superiore", "Vigna", "Cru", "Brut", "Selezione", "Vecchie Vigne"};

QString pick(QRandomGenerator& g, const char* const* list, int n)
{
    return QString::fromUtf8(list[g.bounded(n)]);
}
#define PICK(list) pick(g, list, int(sizeof(list) / sizeof(list[0])))

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void fill(Database& db)
{
    QRandomGenerator g(20261217);
    TableWriter w(db, QStringLiteral("Schede"));
    db.transaction();
    for (int i = 0; i < cardCount; ++i) {
        w.setValue(QStringLiteral("Codice"), QString::number(8000000000000LL + i));
        w.setValue(QStringLiteral("Descrizione"), PICK(grapes) + QLatin1Char(' ') + PICK(words) + QLatin1Char(' ')
                                                      + QString::number(i));
        w.setValue(QStringLiteral("Composizione"), PICK(grapes));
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
        w.setValue(QStringLiteral("Prezzo_Acq"), g.bounded(500, 9000) / 100.0);
        w.setValue(QStringLiteral("Ricarico"), 2.5);
        w.setValue(QStringLiteral("Scadenza"), QDate(2020, 1, 1).addDays(g.bounded(4000)));
        w.setValue(QStringLiteral("Degustazione"), QStringLiteral("Frutto rosso, spezie, tannino fine"));
        w.setValue(QStringLiteral("Note"), i % 7 == 0 ? QStringLiteral("Da bere entro l'anno") : QString());
        w.post();
    }
    db.commit();
}

} // namespace

void runSearchBench(std::ostream& out)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(CellarSchema::fileName());
    CellarSchema::createDatabase(path);
    {
        Database db;
        db.setFileName(path);
        db.open();
        fill(db);
    }

    double rawReadMs = 0;
    {
        Database db;
        db.setFileName(path);
        db.open();
        QElapsedTimer raw;
        raw.start();
        QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM Schede ORDER BY Descrizione"));
        qint64 n = 0;
        while (q.next())
            for (int i = 0; i < 28; ++i)
                n += q.value(i).isNull() ? 0 : 1;
        rawReadMs = double(raw.nsecsElapsed()) / 1e6;
    }

    CellarData data;
    QString text;
    data.inputs().ckdescrizione = [&text] { return text; };
    data.connectTo(path);
    QElapsedTimer t;
    t.start();
    data.Schede().open();
    const double openMs = double(t.nsecsElapsed()) / 1e6;

    data.setFilterMode(QLatin1Char('M'));
    data.Schede().setFiltered(true);
    const char* const needles[] = {"neb", "RIS", "gar", "sup", "cha", "ril", "vec", "mus", "xyz", "013"};
    std::vector<double> ours, like;
    int matched = 0;
    for (int round = 0; round < 3; ++round) {
        for (const char* n : needles) {
            text = QString::fromLatin1(n);
            t.restart();
            data.Schede().first();
            ours.push_back(double(t.nsecsElapsed()) / 1e6);
            matched = data.Schede().recordCount();

            t.restart();
            QSqlQuery q = data.DB().exec(
                QStringLiteral("SELECT ID FROM Schede WHERE (ifnull(Codice,'') || ifnull(Descrizione,'') || "
                               "ifnull(Composizione,'') || ifnull(Anno,'') || ifnull(Gradi,'') || "
                               "ifnull(Produttore,'') || ifnull(Fornitore,'') || ifnull(Zona,'') || "
                               "ifnull(Regione,'') || ifnull(Gruppo,'') || ifnull(Tipologia,'') || "
                               "ifnull(Capacita,'') || ifnull(Collocazione,'') || ifnull(Degustazione,'') || "
                               "ifnull(Note,'')) LIKE ? ORDER BY Descrizione"),
                {QLatin1Char('%') + text + QLatin1Char('%')});
            int n2 = 0;
            while (q.next())
                ++n2;
            like.push_back(double(t.nsecsElapsed()) / 1e6);
            Q_UNUSED(n2)
        }
    }
    const double k = median(ours), l = median(like);
    out << "cards: " << cardCount << "\n";
    out << "open_sorted_ms: " << openMs << "\n";
    out << "open_raw_query_ms: " << rawReadMs << "\n";
    out << "search_keystroke_ms: " << k << "\n";
    out << "search_sqlite_like_ms: " << l << "\n";
    out << "search_ratio: " << (l > 0 ? k / l : 0) << "\n";
    out << "search_last_matches: " << matched << "\n";
    out.flush();
}
