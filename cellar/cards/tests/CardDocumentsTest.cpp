/*
 * Checks the parts of the card window that work without a window. It covers the key a producer or
 * supplier name is reduced to, and how CardDocuments uses that key to find or create an RTF
 * document in the "archivi" folder. It also checks how SortDialog turns chosen columns into sort
 * terms validated against the card table's schema, and how CsvExport quotes a single field.
 * Table-driven cases use QTest data functions. The document checks work inside a QTemporaryDir, so
 * nothing outside it is created or changed.
 */
#include "CardDocuments.h"
#include "CsvExport.h"
#include "SortDialog.h"

#include "CellarSchema.h"
#include "DataSetError.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>

class CardDocumentsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Only ASCII letters and digits survive, in their own case. Accented and non-Latin letters
    // drop out entirely ("Ωmega Ü2" gives "mega2"). So "Rossi & C." and "Rossi C" share the key
    // "RossiC", and a name made only of punctuation or spaces gives an empty key.
    void key_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("accented letter dropped") << QString::fromUtf8("Vigna Bèlla S.a.s.") << "VignaBllaSas";
        QTest::newRow("digits and ampersand") << "3 Valli & C."
                                              << "3ValliC";
        QTest::newRow("punctuation only") << " .,&- "
                                          << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("case kept") << "Rossi C"
                                   << "RossiC";
        QTest::newRow("same key as") << "Rossi & C."
                                     << "RossiC";
        QTest::newRow("non-latin letters") << QString::fromUtf8("Ωmega Ü2") << "mega2";
    }
    void key()
    {
        QFETCH(QString, name);
        QFETCH(QString, key);
        // solo_alfanumerici is static, so the key is checked with no folder or instance involved.
        QCOMPARE(CardDocuments::solo_alfanumerici(name), key);
    }

    // The new document is read back by a real RTF reader: its only paragraph is the name as stored.
    void rtfReadBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("ascii") << "Cantina Rossi";
        QTest::newRow("accents") << QString::fromUtf8("Vigna Bèlla S.a.s. – Côte € ü");
        QTest::newRow("rtf specials") << "Back\\slash {braces}";
    }
    // The RTF is read by a program outside this code, so the test proves the file is valid RTF and
    // not merely what the writer expects to read back.
    void rtfReadBack()
    {
        QFETCH(QString, name);
        // unrtf is looked up on the PATH; without it the test is skipped rather than failed.
        const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
        if (unrtf.isEmpty())
            QSKIP("unrtf is not installed (scripts/setup installs it)");
        QTemporaryDir dir;
        // CardDocuments only writes inside an existing "archivi" folder below the folder it is
        // given; findAndCreate shows it never makes that folder itself.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("archivi")));
        const CardDocuments docs(dir.path());
        const CardDocuments::Result r = docs.open(name);
        QCOMPARE(int(r.outcome), int(CardDocuments::Outcome::Created));
        QProcess p;
        p.start(unrtf, {QStringLiteral("--html"), r.path});
        QVERIFY(p.waitForFinished(10000));
        const QString html = QString::fromUtf8(p.readAllStandardOutput());
        // The converter's HTML is reduced to plain text, so markup does not affect the check. The
        // check only requires that text to end with the name, which lets the "rtf specials" row
        // prove backslash and braces were escaped and the "accents" row prove non-ASCII characters
        // were encoded.
        const QString text = QTextDocumentFragment::fromHtml(html).toPlainText().trimmed();
        QVERIFY2(text.endsWith(name), qPrintable(text));
        // Nothing of a temporary file is left beside the document.
        QCOMPARE(QDir(dir.path() + QStringLiteral("/archivi")).entryList(QDir::Files).size(), 1);
    }

    // The steps run in order on one folder: missing folder, first creation, a second name with the
    // same key, a file differing in case, an empty key, and finally a folder without write rights.
    void findAndCreate()
    {
        QTemporaryDir dir;
        const CardDocuments docs(dir.path());
        // No folder: said so, with the folder's path; nothing is created.
        CardDocuments::Result r = docs.open(QStringLiteral("Rossi"));
        QCOMPARE(int(r.outcome), int(CardDocuments::Outcome::MissingFolder));
        // For a missing folder, the result's path is the folder itself, so the message can name
        // what the user must create.
        QCOMPARE(r.path, dir.path() + QStringLiteral("/archivi"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("archivi")));

        // "Rossi & C." reduces to "RossiC", giving RossiC.rtf directly under archivi.
        r = docs.open(QStringLiteral("Rossi & C."));
        QCOMPARE(int(r.outcome), int(CardDocuments::Outcome::Created));
        QCOMPARE(r.path, dir.path() + QStringLiteral("/archivi/RossiC.rtf"));
        // A second name with the same key shares the document and never rewrites it.
        QFile f(r.path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("edited");
        f.close();
        // "Rossi C" gives the same key, so the existing file is Found. Its "edited" content proves
        // open did not write a fresh document over it.
        r = docs.open(QStringLiteral("Rossi C"));
        QCOMPARE(int(r.outcome), int(CardDocuments::Outcome::Found));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("edited"));
        f.close();

        // A document copied with other letter case is found as it is.
        QFile old(dir.path() + QStringLiteral("/archivi/cantinaverdi.RTF"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        r = docs.open(QStringLiteral("Cantina Verdi"));
        QCOMPARE(int(r.outcome), int(CardDocuments::Outcome::Found));
        // The returned path is the file as it stands on disk, with its ".RTF" and lower-case name,
        // not a path rebuilt from the key.
        QCOMPARE(r.path, old.fileName());

        // Two spaces reduce to an empty key, which is reported as NoKey before any file is looked
        // for or created.
        QCOMPARE(int(docs.open(QStringLiteral("  ")).outcome), int(CardDocuments::Outcome::NoKey));

        // A folder that cannot be written to.
        QFile::setPermissions(dir.path() + QStringLiteral("/archivi"),
                              QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // The probe file shows whether the permission holds; when a process can write anyway, the
        // remaining check would be meaningless, so it is skipped.
        if (QFile(dir.path() + QStringLiteral("/archivi/probe")).open(QIODevice::WriteOnly))
            QSKIP("running with rights that ignore folder permissions");
        r = docs.open(QStringLiteral("Nuovo"));
        QCOMPARE(int(r.outcome), int(CardDocuments::Outcome::CannotWrite));
        // CannotWrite reports the path it tried to create, so the message can name the document.
        QCOMPARE(r.path, dir.path() + QStringLiteral("/archivi/Nuovo.rtf"));
    }

    // Terms come out as "[Column] ASC" or "[Column] DESC". An empty name is skipped. A repeated
    // name, compared regardless of case, keeps only its first occurrence and that occurrence's
    // direction. Any name that is not a column of the schema, including one carrying SQL, makes
    // the whole call fail.
    void sortTerms_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QList<bool>>("descending");
        QTest::addColumn<QStringList>("terms");
        QTest::addColumn<bool>("valid");
        QTest::newRow("two keys") << QStringList{"Produttore", "Anno"} << QList<bool>{false, true}
                                  << QStringList{"[Produttore] ASC", "[Anno] DESC"} << true;
        QTest::newRow("empty and repeated skipped")
            << QStringList{"", "Zona", "zona"} << QList<bool>{false, false, true} << QStringList{"[Zona] ASC"}
            << true;
        QTest::newRow("unknown column")
            << QStringList{"Zona", "Nope"} << QList<bool>{false, false} << QStringList{} << false;
        QTest::newRow("sql in a name")
            << QStringList{"Zona]; DROP TABLE Schede; --"} << QList<bool>{false} << QStringList{} << false;
    }
    void sortTerms()
    {
        QFETCH(QStringList, fields);
        QFETCH(QList<bool>, descending);
        QFETCH(QStringList, terms);
        QFETCH(bool, valid);
        QList<QPair<QString, bool>> keys;
        for (int i = 0; i < fields.size(); ++i)
            keys << qMakePair(fields[i], descending[i]);
        // A valid row must return the expected terms; an invalid row must throw DataSetError. The
        // QVERIFY after the compare catches an invalid row that returned an empty list instead of
        // throwing.
        try {
            QCOMPARE(SortDialog::buildTerms(keys, CellarSchema::table(QStringLiteral("Schede"))), terms);
            QVERIFY(valid);
        } catch (const DataSetError&) {
            QVERIFY(!valid);
        }
    }

    // A field is quoted only when it holds a comma, a double quote or a line break; inner quotes
    // are doubled, and text goes out as UTF-8 bytes.
    void csvField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("csv");
        QTest::newRow("plain") << "Barolo" << QByteArray("Barolo");
        QTest::newRow("comma") << "Rossi, Verdi" << QByteArray("\"Rossi, Verdi\"");
        QTest::newRow("quote") << "il \"vecchio\"" << QByteArray("\"il \"\"vecchio\"\"\"");
        QTest::newRow("line break") << "a\nb" << QByteArray("\"a\nb\"");
        QTest::newRow("utf-8") << QString::fromUtf8("Bèlla") << QByteArray("B\xc3\xa8lla");
    }
    void csvField()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, csv);
        QCOMPARE(CsvExport::field(text), csv);
    }
};

QTEST_MAIN(CardDocumentsTest)
#include "CardDocumentsTest.moc"
