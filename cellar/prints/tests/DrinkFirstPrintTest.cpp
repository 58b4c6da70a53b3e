#include "CellarData.h"
#include "CellarSchema.h"
#include "Database.h"
#include "DisplayFormat.h"
#include "DrinkingWindow.h"
#include "PrintCatalogue.h"
#include "SourceDir.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

class FixedClock : public Clock
{
public:
    QDateTime at;
    QDateTime now() const override { return at; }
};

} // namespace

// The delivered ready-to-drink print (catalogue row "[STAMPA_PRONTI]", "pronti.frf") lists the wines
// with bottles whose window holds the day, by both its days, "drink first", and shows both days.
class DrinkFirstPrintTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_percorso;
    CellarData m_data;
    FixedClock m_clock;

    QStringList printedLines(PrintCatalogue& prints)
    {
        int id = 0;
        DataSet& stampe = m_data.stampe();
        stampe.open();
        if (stampe.locate(QStringLiteral("Stampa"), QStringLiteral("[STAMPA_PRONTI]")))
            id = int(stampe.asInteger(QStringLiteral("ID")));
        stampe.close();
        const PrintCatalogue::Entry entry = prints.openEntry(id);
        QStringList lines;
        prints.print(prints.templatePath(m_percorso, entry.tracciato), false, prints.fixedOrder(entry),
                     [&lines](const PreparedReport& r) {
                         // The items of one card line share their top; the line is read left to right.
                         QMap<int, QMap<int, QString>> rows;
                         for (const PreparedPage& p : r.pages)
                             for (const PreparedItem& i : p.items)
                                 if (!i.text.isEmpty())
                                     rows[int(i.rect.top())][int(i.rect.left())] = i.text;
                         for (const auto& row : rows)
                             lines << QStringList(row.values()).join(QLatin1Char('|'));
                     });
        prints.closeCatalogue();
        return lines;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        m_percorso = m_dir.path() + QLatin1Char('/');
        CellarSchema::createDatabase(m_percorso + CellarSchema::fileName());
        m_clock.at = QDateTime(QDate(2026, 6, 15), QTime(23, 30));
        m_data.setClock(&m_clock);
        m_data.connectTo(m_percorso + CellarSchema::fileName());
    }

    void listsTheOpenWindowsDrinkFirst()
    {
        const QDate today = m_clock.at.date();
        const struct
        {
            const char* name;
            int from, until; // days from today; 9999 none
            double bottles;
        } cards[] = {
            {"Young", 10, 400, 6},    // too young
            {"Past", -400, -1, 6},    // past its drink-by day
            {"Undated", 9999, 9999, 6},
            {"Drunk", -100, 100, 0},  // ready, but no bottle left
            {"Starts", 0, 100, 4},    // its first day: nothing of the window passed
            {"ByOnly", 9999, 0, 1},   // its last day, no drink-from: half-way, one bottle
            {"Mid", -50, 50, 3},      // half of its window passed
            {"OpenEnd", -10, 9999, 12}, // no drink-by: half-way, more bottles than Mid
            {"Late", -90, 10, 2},     // nine tenths of its window passed
        };
        Database& db = m_data.DB();
        for (const auto& c : cards) {
            db.exec(QStringLiteral("INSERT INTO Schede (Descrizione, Quantita, Scadenza) VALUES (?, ?, ?)"),
                    {QString::fromLatin1(c.name), c.bottles,
                     c.until == 9999 ? QVariant() : QVariant(today.addDays(c.until).toString(Qt::ISODate) + "T00:00:00")});
            QSqlQuery last = db.exec(QStringLiteral("SELECT max(ID) FROM Schede"));
            QVERIFY(last.next());
            const qint64 id = last.value(0).toLongLong();
            if (c.from != 9999)
                DrinkingWindow::storeFromDay(db, id, today.addDays(c.from));
        }
        m_data.openTables();
        // The working folder has no template of its own: the delivered one prints.
        PrintCatalogue prints(m_data);
        prints.setProgramTemplates(QStringLiteral(SORVENA_SOURCE_DIR "/data/templates"));
        const QStringList lines = printedLines(prints);

        QStringList listed;
        for (const QString& line : lines)
            for (const auto& c : cards)
                if (line.split(QLatin1Char('|')).contains(QLatin1String(c.name)))
                    listed << QLatin1String(c.name);
        QCOMPARE(listed, QStringList({"Late", "OpenEnd", "Mid", "ByOnly", "Starts"}));

        // Both days, the days left and how much of the window has passed, beside the card.
        const auto lineOf = [&lines](const QString& name) {
            for (const QString& line : lines)
                if (line.split(QLatin1Char('|')).contains(name))
                    return line;
            return QString();
        };
        const QString day = DisplayFormat::shortDateFormat(QLocale());
        QCOMPARE(lineOf(QStringLiteral("Late")), QStringLiteral("%1|%2|10|90|Late|2")
                                                     .arg(today.addDays(-90).toString(day), today.addDays(10).toString(day)));
        QCOMPARE(lineOf(QStringLiteral("OpenEnd")), QStringLiteral("%1|OpenEnd|12").arg(today.addDays(-10).toString(day)));
        QCOMPARE(lineOf(QStringLiteral("ByOnly")), QStringLiteral("%1|0|ByOnly|1").arg(today.toString(day)));
        QCOMPARE(lineOf(QStringLiteral("[REP_TOTALE]")), QStringLiteral("[REP_TOTALE]|[REP_SCHEDE] 5|22"));
    }
};

QTEST_MAIN(DrinkFirstPrintTest)
#include "DrinkFirstPrintTest.moc"
