#include "DeliveredPrints.h"

#include "CellarSchema.h"
#include "Database.h"
#include "SideTables.h"

#include <algorithm>
#include <QSet>
#include <QSqlQuery>

namespace {

// Templates are named with or without ".frf", in any case (the engine adds the extension).
QString templateKey(const QString& tracciato)
{
    QString name = tracciato.trimmed().toLower();
    if (name.endsWith(QLatin1String(".frf")))
        name.chop(4);
    return name;
}

// The templates the cellar was given.
QSet<QString> givenTemplates(Database& db)
{
    QSet<QString> given;
    if (!SideTables::exists(db, CellarSchema::deliveredPrintsTable()))
        return given;
    QSqlQuery m = db.exec(QStringLiteral("SELECT \"Tracciato\" FROM \"Stampe_consegnate\""));
    while (m.next())
        given.insert(templateKey(m.value(0).toString()));
    return given;
}

bool allGiven(const QSet<QString>& given)
{
    const QList<CellarSchema::DeliveredPrint> prints = CellarSchema::deliveredPrints();
    return std::all_of(prints.begin(), prints.end(),
                       [&given](const CellarSchema::DeliveredPrint& p) { return given.contains(templateKey(p.tracciato)); });
}

} // namespace

int DeliveredPrints::addMissing(Database& db)
{
    // The usual start: a look, no write, so a cellar only opened stays as it was.
    if (allGiven(givenTemplates(db)))
        return 0;
    db.beginWriting();
    int added = 0;
    try {
        // Two workstations opening an older cellar on a server at once add each print once.
        if (db.isServer())
            db.exec(QStringLiteral("LOCK TABLE \"Stampe\" IN SHARE ROW EXCLUSIVE MODE"));
        const QSet<QString> given = givenTemplates(db);
        CellarSchema::createDeliveredPrintsTable(db);

        QSet<QString> templates, captions;
        QSet<int> positions;
        int last = 0;
        QSqlQuery rows = db.exec(QStringLiteral("SELECT \"Tracciato\", \"Stampa\", \"Ordine\" FROM \"Stampe\""));
        while (rows.next()) {
            templates.insert(templateKey(rows.value(0).toString()));
            captions.insert(rows.value(1).toString().trimmed());
            if (!rows.value(2).isNull()) {
                positions.insert(rows.value(2).toInt());
                last = std::max(last, rows.value(2).toInt());
            }
        }
        rows.finish();

        for (const CellarSchema::DeliveredPrint& p : CellarSchema::deliveredPrints()) {
            const QString key = templateKey(p.tracciato);
            if (given.contains(key))
                continue;
            if (!templates.contains(key) && !captions.contains(p.stampa)) {
                // Its own place in the menu when free, else after the cellar's last print.
                const int ordine = positions.contains(p.ordine) ? ++last : p.ordine;
                last = std::max(last, ordine);
                positions.insert(ordine);
                db.exec(QStringLiteral("INSERT INTO \"Stampe\" (\"Stampa\", \"Ordine\", \"Tracciato\", "
                                       "\"Ordinamento\", \"Selezione\") VALUES (?, ?, ?, ?, ?)"),
                        {p.stampa, ordine, p.tracciato, p.ordinamento, p.selezione});
                ++added;
            }
            db.exec(QStringLiteral("INSERT INTO \"Stampe_consegnate\" (\"Tracciato\") VALUES (?)"), {p.tracciato});
        }
        db.commit();
    } catch (...) {
        db.rollback();
        throw;
    }
    return added;
}
