#include "CellarSchema.h"
#include "Database.h"
#include "DeliveredPrints.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// A cellar made before some prints were delivered gets them once, beside what the user made of its
// catalogue.
class DeliveredPrintsTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    static QStringList catalogue(Database& db)
    {
        QStringList rows;
        QSqlQuery q = db.exec(QStringLiteral("SELECT Ordine, Stampa, Tracciato, Ordinamento, Selezione FROM Stampe "
                                             "ORDER BY Ordine, ID"));
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < 5; ++i)
                row << q.value(i).toString();
            rows << row.join(QLatin1Char('|'));
        }
        return rows;
    }

private Q_SLOTS:
    void olderCellarGetsTheMissingPrintsOnce()
    {
        const QString file = m_dir.filePath(QStringLiteral("older.mdb"));
        CellarSchema::createDatabase(file);
        Database db;
        db.setFileName(file);
        db.open();
        // As an older version left it: the first six prints, one renamed by the user, one added by the
        // user at the place the statistics would take, and the labels print under another file name case.
        db.exec(QStringLiteral("DROP TABLE Stampe_consegnate"));
        db.exec(QStringLiteral("DELETE FROM Stampe WHERE Ordine > 6"));
        db.exec(QStringLiteral("UPDATE Stampe SET Stampa = 'My valuation', Ordinamento = '3' WHERE Ordine = 3"));
        db.exec(QStringLiteral("INSERT INTO Stampe (Stampa, Ordine, Tracciato, Ordinamento, Selezione) VALUES "
                               "('Mine', 9, 'mine.frf', '*', 'C'), ('Tags', 12, 'CARTELLINI', '*', 'C')"));
        const QStringList before = catalogue(db);

        QCOMPARE(DeliveredPrints::addMissing(db), 3);
        const QStringList after = catalogue(db);
        for (const QString& row : before)
            QVERIFY2(after.contains(row), qPrintable(row));
        QCOMPARE(after.size(), before.size() + 3);
        QVERIFY(after.contains(QStringLiteral("8|[STAMPA_ETICHETTE]|etichette.frf|*|C")));
        // Their own places where free, else after the last print.
        QVERIFY(after.contains(QStringLiteral("13|[STAMPA_STATISTICHE]|statistiche.frf|G|S")));
        QVERIFY(after.contains(QStringLiteral("10|[STAMPA_CONTEGGIO]|conteggio.frf|G|I")));

        // Given once: opened again, nothing is added, and a delivered print the user then removed
        // stays removed.
        QCOMPARE(DeliveredPrints::addMissing(db), 0);
        db.exec(QStringLiteral("DELETE FROM Stampe WHERE Tracciato = 'conteggio.frf'"));
        Database other;
        other.setFileName(file);
        other.open();
        QCOMPARE(DeliveredPrints::addMissing(other), 0);
        QCOMPARE(catalogue(db).size(), after.size() - 1);
    }

    void newCellarIsLeftAsItIs()
    {
        const QString file = m_dir.filePath(QStringLiteral("new.mdb"));
        CellarSchema::createDatabase(file);
        Database db;
        db.setFileName(file);
        db.open();
        const QStringList before = catalogue(db);
        QCOMPARE(before.size(), CellarSchema::deliveredPrints().size());
        // A print the user removed is not given again, and a cellar that lacks nothing is only read.
        db.exec(QStringLiteral("DELETE FROM Stampe WHERE Ordine = 9"));
        const auto bytes = [&file] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray stored = bytes();
        QCOMPARE(DeliveredPrints::addMissing(db), 0);
        QCOMPARE(catalogue(db).size(), before.size() - 1);
        QCOMPARE(bytes(), stored);
    }

    void anotherWriterKeepsTheCatalogueAsItWas()
    {
        const QString file = m_dir.filePath(QStringLiteral("busy.mdb"));
        CellarSchema::createDatabase(file);
        Database db;
        db.setFileName(file);
        db.open();
        db.exec(QStringLiteral("DROP TABLE Stampe_consegnate"));
        db.exec(QStringLiteral("DELETE FROM Stampe WHERE Ordine > 8"));
        const QStringList before = catalogue(db);
        // Another program writes the catalogue and does not let go of the cellar in time.
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        holder.setDatabaseName(file);
        QVERIFY(holder.open());
        QSqlQuery hold(holder);
        db.exec(QStringLiteral("PRAGMA busy_timeout=200"));
        QVERIFY(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
        QVERIFY(hold.exec(QStringLiteral("UPDATE Stampe SET Stampa = 'theirs' WHERE Ordine = 1")));
        QVERIFY_THROWS_EXCEPTION(std::exception, DeliveredPrints::addMissing(db));
        QVERIFY(hold.exec(QStringLiteral("COMMIT")));
        hold.finish();
        holder.close();
        // Their change stands, and the prints come at the next opening.
        QCOMPARE(DeliveredPrints::addMissing(db), 2);
        const QStringList after = catalogue(db);
        QVERIFY(after.contains(QStringLiteral("1|theirs|lista.frf|*|C")));
        QCOMPARE(after.size(), before.size() + 2);
    }
};

QTEST_MAIN(DeliveredPrintsTest)
#include "DeliveredPrintsTest.moc"
