/*
 * Checks a new cellar file made by CellarSchema::createDatabase, and the Database connection that
 * opens it. It covers the tables and their column order, the rows written at creation, the refusal
 * to overwrite an existing file, the type, length and case rules the file enforces by itself, and
 * the marker file kept beside the cellar while connections are open. Each test makes its own
 * cellar in a QTemporaryDir through newCellar, so no test sees another's data. Tests that need two
 * programs on one file open two Database objects on the same path.
 */
#include "CellarSchema.h"
#include "DataSetError.h"
#include "Database.h"

#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

class CellarSchemaTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newCellarHasTheTablesAndColumnsInOrder();
    void newCellarHoldsTheInstallationData();
    void newCellarNeverOverwrites();
    void databaseEnforcesTypesAndLengths_data();
    void databaseEnforcesTypesAndLengths();
    void textComparesWithoutCase();
    void openingAMissingFileFailsAndCreatesNothing();
    void markerListsEveryOpenConnection();
    void lockHeldByAnotherConnectionIsSeen();
    void markerOfACrashedProgramGoesAtTheNextCleanClose();

private:
    // Creates the cellar inside the temporary directory and returns its path. Each test declares
    // the directory before its Database, so the connection is destroyed first and the directory is
    // removed only after the file is closed.
    QString newCellar(QTemporaryDir& dir)
    {
        const QString path = dir.filePath(QStringLiteral("sorvena.mdb"));
        CellarSchema::createDatabase(path);
        return path;
    }
};

void CellarSchemaTest::newCellarHasTheTablesAndColumnsInOrder()
{
    QTemporaryDir dir;
    Database db;
    db.setFileName(newCellar(dir));
    db.open();
    const QMap<QString, QStringList> expected{
        {QStringLiteral("Configurazione"), {QStringLiteral("Ricarico")}},
        {QStringLiteral("Schede"),
         QStringLiteral("ID Codice Descrizione Composizione Anno Gradi Produttore Fornitore Zona Regione Gruppo "
                        "Tipologia Capacita Collocazione Quantita Prezzo_Acq Ricarico Prezzo_Ven Prezzo_Bic Incarta "
                        "Ultimo_carico Scadenza Scorta Degustazione Punti1 Punti2 Punti3 Note")
             .split(QLatin1Char(' '))},
        {QStringLiteral("Giornale"),
         QStringLiteral("ID Causale Data Codice Descrizione Anno Quantita Prezzo_acq Prezzo_ven").split(QLatin1Char(' '))},
        {QStringLiteral("Stampe"),
         QStringLiteral("ID Stampa Ordine Tracciato Ordinamento Selezione").split(QLatin1Char(' '))},
        {QStringLiteral("Indici"), QStringLiteral("ID Indice Ordine").split(QLatin1Char(' '))},
        // Beside the five: which delivered prints the cellar was given.
        {QStringLiteral("Stampe_consegnate"), {QStringLiteral("Tracciato")}},
    };
    // Names beginning with sqlite_ belong to the engine itself and are left out, so the list holds
    // only the schema's tables. Both this list and the map's sorted keys are in byte order, so a
    // missing or extra table shows as a difference.
    QSqlQuery tables = db.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    QStringList names;
    while (tables.next())
        names << tables.value(0).toString();
    QStringList wanted = expected.keys();
    wanted.sort();
    QCOMPARE(names, wanted);
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        QSqlQuery info = db.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(it.key()));
        QStringList columns;
        while (info.next())
            columns << info.value(1).toString();
        QCOMPARE(columns, it.value());
    }
    // The new file must be in SQLite's delete journal mode rather than, for instance, WAL.
    QSqlQuery mode = db.exec(QStringLiteral("PRAGMA journal_mode"));
    QVERIFY(mode.next());
    QCOMPARE(mode.value(0).toString(), QStringLiteral("delete"));
}

void CellarSchemaTest::newCellarHoldsTheInstallationData()
{
    QTemporaryDir dir;
    Database db;
    db.setFileName(newCellar(dir));
    db.open();
    // Creation stores exactly one configuration row, and its Ricarico is above 1.
    QSqlQuery config = db.exec(QStringLiteral("SELECT count(*), min(Ricarico) FROM Configurazione"));
    QVERIFY(config.next());
    QCOMPARE(config.value(0).toInt(), 1);
    QVERIFY(config.value(1).toDouble() > 1.0);
    QSqlQuery sorts = db.exec(QStringLiteral("SELECT ID, Indice, Ordine FROM Indici ORDER BY ID"));
    // The Indici IDs must run 1, 2, 3 and so on with no gap. Leaving the loop with expectedId at
    // 10 means there are exactly nine rows, each with a bracketed Indice and a non-empty Ordine.
    int expectedId = 1;
    while (sorts.next()) {
        QCOMPARE(sorts.value(0).toInt(), expectedId++);
        QVERIFY(sorts.value(1).toString().startsWith(QLatin1Char('[')));
        QVERIFY(!sorts.value(2).toString().isEmpty());
    }
    QCOMPARE(expectedId, 10);
}

void CellarSchemaTest::newCellarNeverOverwrites()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sorvena.mdb"));
    // A file already at the path makes createDatabase throw, whatever the file holds. Its bytes
    // are then read back unchanged.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("precious");
    f.close();
    QVERIFY_THROWS_EXCEPTION(DataSetError, CellarSchema::createDatabase(path));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("precious"));
}

void CellarSchemaTest::databaseEnforcesTypesAndLengths_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("accepted");
    // Codice takes 13 characters and refuses 14. SQLite by itself ignores declared text lengths,
    // so this limit comes from the schema.
    QTest::newRow("code of 13") << "INSERT INTO Schede (Codice) VALUES ('1234567890123')" << true;
    QTest::newRow("code of 14") << "INSERT INTO Schede (Codice) VALUES ('12345678901234')" << false;
    // In UTF-8 the four accented letters take eight bytes. The row is still accepted, and the row
    // name says each letter counts once.
    QTest::newRow("accented letters count once") << "INSERT INTO Schede (Anno) VALUES ('èèèè')" << true;
    QTest::newRow("place of 11") << "INSERT INTO Schede (Collocazione) VALUES ('12345678901')" << false;
    QTest::newRow("ISO date") << "INSERT INTO Schede (Scadenza) VALUES ('2031-05-17T00:00:00')" << true;
    QTest::newRow("short date") << "INSERT INTO Schede (Scadenza) VALUES ('17/05/31')" << false;
    // Incarta refuses 2, and Ordine accepts 32767 but refuses 32768, the first value past a signed
    // 16-bit integer.
    QTest::newRow("yes/no 2") << "INSERT INTO Schede (Incarta) VALUES (2)" << false;
    QTest::newRow("order in 16 bits") << "INSERT INTO Stampe (Ordine) VALUES (32767)" << true;
    QTest::newRow("order past 16 bits") << "INSERT INTO Stampe (Ordine) VALUES (32768)" << false;
    QTest::newRow("cause of 2") << "INSERT INTO Giornale (Causale) VALUES ('CS')" << false;
}

void CellarSchemaTest::databaseEnforcesTypesAndLengths()
{
    QFETCH(QString, sql);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    Database db;
    db.setFileName(newCellar(dir));
    db.open();
    // ok stays true only if exec returns normally. A refused statement must throw DataSetError
    // with a non-empty message, and the outcome is compared with the row's expectation.
    bool ok = true;
    try {
        db.exec(sql);
    } catch (const DataSetError& e) {
        ok = false;
        QVERIFY(!e.message().isEmpty());
    }
    QCOMPARE(ok, accepted);
}

void CellarSchemaTest::textComparesWithoutCase()
{
    QTemporaryDir dir;
    Database db;
    db.setFileName(newCellar(dir));
    db.open();
    // Rossi and ROSSI both match 'rossi', so the count is 2. DISTINCT folds case in the same way,
    // giving two groups from three rows.
    db.exec(QStringLiteral("INSERT INTO Schede (Gruppo) VALUES ('Rossi'), ('ROSSI'), ('bianchi')"));
    QSqlQuery q = db.exec(QStringLiteral("SELECT count(*) FROM Schede WHERE Gruppo = 'rossi'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 2);
    QSqlQuery d = db.exec(QStringLiteral("SELECT DISTINCT gruppo FROM schede ORDER BY gruppo"));
    int n = 0;
    while (d.next())
        ++n;
    QCOMPARE(n, 2);
}

void CellarSchemaTest::openingAMissingFileFailsAndCreatesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sorvena.mdb"));
    Database db;
    db.setFileName(path);
    // Opening a path where no file exists throws, and it must not create either the cellar or its
    // .ldb marker.
    QVERIFY_THROWS_EXCEPTION(DataSetError, db.open());
    QVERIFY(!QFile::exists(path));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("sorvena.ldb"))));

    // 4096 bytes of 'x' are not a database, so open throws again, and the Database reports itself
    // closed afterwards.
    QFile junk(path);
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    QVERIFY_THROWS_EXCEPTION(DataSetError, db.open());
    QVERIFY(!db.isOpen());
}

void CellarSchemaTest::markerListsEveryOpenConnection()
{
    QTemporaryDir dir;
    const QString path = newCellar(dir);
    const QString marker = dir.filePath(QStringLiteral("sorvena.ldb"));
    // For this cellar the marker is sorvena.ldb in the same directory as the cellar.
    QCOMPARE(Database::markerPathFor(path), marker);
    {
        // a and b hold the file at once. When b closes, the marker must stay because a still has
        // the file open. Only when a closes as well is the marker removed.
        Database a;
        a.setFileName(path);
        a.open();
        QVERIFY(QFile::exists(marker));
        {
            Database b;
            b.setFileName(path);
            b.open();
            b.close();
        }
        QVERIFY2(QFile::exists(marker), "one program closing must not take the marker from another");
        a.close();
    }
    QVERIFY(!QFile::exists(marker));
}

void CellarSchemaTest::lockHeldByAnotherConnectionIsSeen()
{
    QTemporaryDir dir;
    const QString path = newCellar(dir);
    Database a, b;
    a.setFileName(path);
    b.setFileName(path);
    a.open();
    b.open();
    // heldElsewhere reports a lock taken by another connection. b's uncommitted UPDATE makes it
    // true for a, and b's rollback releases the lock, so it is false again.
    QVERIFY(!a.heldElsewhere());
    b.transaction();
    b.exec(QStringLiteral("UPDATE Configurazione SET Ricarico = 3"));
    QVERIFY(a.heldElsewhere());
    b.rollback();
    QVERIFY(!a.heldElsewhere());
}

void CellarSchemaTest::markerOfACrashedProgramGoesAtTheNextCleanClose()
{
    QTemporaryDir dir;
    const QString path = newCellar(dir);
    const QString marker = dir.filePath(QStringLiteral("sorvena.ldb"));
    // Starting the system's true command and waiting for it to end gives a process id known to
    // belong to no running process.
    QProcess ended;
    ended.start(QStringLiteral("true"));
    QVERIFY(ended.waitForStarted());
    const qint64 deadPid = ended.processId();
    QVERIFY(ended.waitForFinished());
    // A marker line naming that ended process is written just as a program that never closed would
    // leave it. A clean open and close must then delete the whole file, because no live process is
    // listed in it.
    QFile f(marker);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::number(deadPid) + " Sorvena\n");
    f.close();

    Database db;
    db.setFileName(path);
    db.open();
    db.close();
    QVERIFY(!QFile::exists(marker));
}

QTEST_GUILESS_MAIN(CellarSchemaTest)
#include "CellarSchemaTest.moc"
