/*
 * Tests Translator with Qt Test data rows, each case run on a fresh object. The rows check how
 * traduci swaps the first bracketed key in a text for its entry from lines given by setLines or
 * read by load. Others check how decode turns file bytes into text and how splitLines breaks that
 * text into lines. Further cases check that a failed load throws std::runtime_error and keeps the
 * earlier table, and that load refuses pipes and folders. The rest cover huge lines, a save/load
 * round trip, and that every delivered .lng file has each key the program asks for.
 */
#include "Translator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <stdexcept>
#include <sys/stat.h>

class TranslatorTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void traduci_data();
    void traduci();
    void decode_data();
    void decode();
    void splitLines_data();
    void splitLines();
    void unreadableFileKeepsTable();
    void onlyPlainFilesAreRead_data();
    void onlyPlainFilesAreRead();
    void hugeLinesAreBounded();
    void saveWritesCrLf();
    void deliveredFilesAreComplete_data();
    void deliveredFilesAreComplete();
};

void TranslatorTest::traduci_data()
{
    QTest::addColumn<QStringList>("table");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Each line of base tests one rule of an entry. An entry is "[KEY]=text" with nothing between
    // "]" and "=", and the text runs to the line's end. An empty text counts as no entry, and a
    // repeated key keeps its first text. A line without "=" or a section header is never an entry.
    const QStringList base = {
        QStringLiteral("[Sorvena - English]"),
        QStringLiteral("[VERSIONE]=Version"),
        QStringLiteral("[CONFERMA_CANCELLA]=Delete?"),
        QStringLiteral("[menu_schede]=&Wine cards"),
        QStringLiteral("[TITOLO]=a=b = c"),
        QStringLiteral("[VUOTO]="),
        QStringLiteral("[DOPPIO]=first"),
        QStringLiteral("[DOPPIO]=second"),
        QStringLiteral("[SPAZIO] =never"),
        QStringLiteral("[NASCOSTO]"),
    };
    // Only the bracketed key is replaced and the rest is copied unchanged, so "[VERSIONE] 04.02"
    // becomes "Version 04.02".
    QTest::newRow("key with fixed text after it") << base << "[VERSIONE] 04.02"
                                                  << "Version 04.02";
    // Blanks on both sides of the key are kept as they are, not trimmed.
    QTest::newRow("blanks around a message stay") << base << "   [CONFERMA_CANCELLA]    "
                                                  << "   Delete?    ";
    // The "&" typed inside the brackets is ignored for the look-up and the match ignores case. So
    // "[&MENU_SCHEDE]" finds "[menu_schede]", and the "&" of the result comes from the entry's own
    // text.
    QTest::newRow("accelerator inside the key") << base << "[&MENU_SCHEDE]"
                                                << "&Wine cards";
    // Without an entry the text comes back exactly as given, its "&" included.
    QTest::newRow("accelerator kept when unknown") << base << "[&MENU_USCITA]"
                                                   << "[&MENU_USCITA]";
    QTest::newRow("case-insensitive key") << base << "[MENU_SCHEDE]"
                                          << "&Wine cards";
    QTest::newRow("no bracket") << base << "build 12.11.2010"
                                << "build 12.11.2010";
    QTest::newRow("no closing bracket") << base << "[VERSIONE 04.02"
                                        << "[VERSIONE 04.02";
    // Here a "]" stands ahead of the first "[". The whole text comes back unchanged, even though a
    // known key follows later.
    QTest::newRow("closing before opening") << base << "a] b [VERSIONE]"
                                            << "a] b [VERSIONE]";
    // Only the first key of a text is replaced; the second "[VERSIONE]" stays as written.
    QTest::newRow("only the first key") << base << "[VERSIONE] [VERSIONE]"
                                        << "Version [VERSIONE]";
    QTest::newRow("text keeps every equals sign") << base << "[TITOLO]"
                                                  << "a=b = c";
    // An empty entry behaves like a missing one, and the text around the key stays.
    QTest::newRow("empty entry shows the key") << base << "x[VUOTO]y"
                                               << "x[VUOTO]y";
    QTest::newRow("first entry wins") << base << "[DOPPIO]"
                                      << "first";
    // The key part "[SPAZIO] " ends in a blank, so it can never equal "[SPAZIO]".
    QTest::newRow("blank before equals never matches") << base << "[SPAZIO]"
                                                       << "[SPAZIO]";
    QTest::newRow("line without equals never matches") << base << "[NASCOSTO]"
                                                       << "[NASCOSTO]";
    QTest::newRow("section header is no entry") << base << "[Sorvena - English]"
                                                << "[Sorvena - English]";
    QTest::newRow("empty table") << QStringList() << "[VERSIONE] 04.02"
                                 << "[VERSIONE] 04.02";
    // The look-up happens once: the result "[B]" is not looked up again, even though B has an
    // entry.
    QTest::newRow("translation is not translated again")
        << QStringList{QStringLiteral("[A]=[B]"), QStringLiteral("[B]=no")} << "[A]"
        << "[B]";
    // The text after the key is cut to 255 characters. The 300 x's after "[VERSIONE]" come back as
    // "Version" followed by 255 x's.
    QTest::newRow("at most 255 characters after the key")
        << base << QStringLiteral("[VERSIONE]") + QString(300, QLatin1Char('x'))
        << QStringLiteral("Version") + QString(255, QLatin1Char('x'));
}

void TranslatorTest::traduci()
{
    QFETCH(QStringList, table);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    Translator t;
    // setLines takes the same list of lines that a loaded file would give.
    t.setLines(table);
    QCOMPARE(t.traduci(text), expected);
}

void TranslatorTest::decode_data()
{
    // decode strips a UTF-8 or UTF-16 byte order mark and reads the rest in that encoding. Bytes
    // that are not valid UTF-8 are read as windows-1252.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("utf-8") << QByteArray("Quantit\xc3\xa0 \xe2\x82\xac") << QStringLiteral("Quantità €");
    QTest::newRow("utf-8 with byte order mark") << QByteArray("\xef\xbb\xbf[A]=b") << QStringLiteral("[A]=b");
    QTest::newRow("windows-1252") << QByteArray("Quantit\xe0 \x80 \x93ok\x94")
                                  << QStringLiteral("Quantità € “ok”");
    // The explicit length 11 keeps the NUL and "[C]=d" inside the array. The expected text shows
    // that decode stops at the NUL.
    QTest::newRow("nul ends the text") << QByteArray("[A]=b\0[C]=d", 11) << QStringLiteral("[A]=b");
    QTest::newRow("utf-16 little-endian with its mark")
        << QByteArray("\xff\xfe[\0A\0]\0=\0\xe0\0\r\0\n\0", 16) << QStringLiteral("[A]=\u00e0\r\n");
    // In UTF-16 a NUL code unit ends the text as well, so the "c" after it is dropped.
    QTest::newRow("utf-16 big-endian with its mark")
        << QByteArray("\xfe\xff\0[\0A\0]\0=\0b\0\0\0c", 16) << QStringLiteral("[A]=b");
}

void TranslatorTest::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(Translator::decode(bytes), expected);
}

void TranslatorTest::splitLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    // CR LF, a lone LF and a lone CR each end a line. A final terminator adds no empty last line,
    // but blank lines in between stay.
    QTest::newRow("crlf") << "a\r\nb\r\n" << QStringList{"a", "b"};
    QTest::newRow("lone lf and cr") << "a\nb\rc" << QStringList{"a", "b", "c"};
    QTest::newRow("blank lines stay") << "a\r\n\r\nb" << QStringList{"a", "", "b"};
}

void TranslatorTest::splitLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(Translator::splitLines(text), lines);
}

void TranslatorTest::unreadableFileKeepsTable()
{
    QTemporaryDir dir;
    Translator t;
    t.setLines({QStringLiteral("[A]=old")});
    // Two failing loads run here: one on a file that does not exist and one on a folder. Both must
    // throw.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, t.load(dir.filePath(QStringLiteral("missing.lng"))));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, t.load(dir.path()));
    // The table set before the failed loads must still answer.
    QCOMPARE(t.traduci(QStringLiteral("[A]")), QStringLiteral("old"));
}

void TranslatorTest::onlyPlainFilesAreRead_data()
{
    QTest::addColumn<QString>("kind");
    // Opening a FIFO for reading waits for a writer, so load has to reject it before it opens it.
    QTest::newRow("a pipe, which would block the start") << "fifo";
    QTest::newRow("a folder") << "folder";
}

void TranslatorTest::onlyPlainFilesAreRead()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("language.ini"));
    // mkfifo returns 0 on success. Mode 0600 lets only the owner use the pipe.
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("language.ini")));
    Translator t;
    t.setLines({QStringLiteral("[A]=old")});
    try {
        t.load(path);
        QFAIL("a file that is not a plain file was read");
    } catch (const std::runtime_error& e) {
        const QString text = QString::fromUtf8(e.what());
        // The message must name the path and say "not a regular file"; the actual text is printed
        // when the check fails.
        QVERIFY2(text.contains(path) && text.contains(QStringLiteral("not a regular file")),
                 qPrintable(text));
    }
    QCOMPARE(t.traduci(QStringLiteral("[A]")), QStringLiteral("old"));
}

void TranslatorTest::hugeLinesAreBounded()
{
    // Forty lines of a megabyte each, then the entries: loaded once, every look-up costs the same.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("language.ini"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Each of these lines is 1 << 20 = 1048576 characters long.
    for (int i = 0; i < 40; ++i)
        f.write(QByteArray(1 << 20, 'x') + "\r\n");
    // The key part is kMaxKey characters plus two brackets.
    const QString longKey =
        QLatin1Char('[') + QString(Translator::kMaxKey, QLatin1Char('K')) + QLatin1Char(']');
    f.write(longKey.toUtf8() + "=never\r\n");
    // "[LONG]" gets a text three times kMaxText long, and a short "[A]=a" entry follows it.
    f.write("[LONG]=" + QByteArray(Translator::kMaxText * 3, 'y') + "\r\n[A]=a\r\n");
    f.close();
    Translator t;
    t.load(path);
    // 40 filler lines, the long key, "[LONG]" and "[A]" make 43. Every line is kept, the huge ones
    // included.
    QCOMPARE(t.lines().size(), 43);
    // "[a]" finds "[A]=a" because the match ignores case. The trailing number is copied unchanged
    // each time.
    for (int i = 0; i < 5000; ++i)
        QCOMPARE(t.traduci(QStringLiteral("[a] %1").arg(i)), QStringLiteral("a %1").arg(i));
    // A key part longer than any key of the program matches nothing; a text is cut at its bound.
    QCOMPARE(t.traduci(longKey), longKey);
    QCOMPARE(t.traduci(QStringLiteral("[LONG]")), QString(Translator::kMaxText, QLatin1Char('y')));
}

void TranslatorTest::saveWritesCrLf()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("language.ini"));
    Translator t;
    // The empty QString in the middle checks that a blank line is written and read back.
    t.setLines({QStringLiteral("[A]=Quantità"), QString(), QStringLiteral("[B]=b")});
    t.save(path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file is UTF-8 and every line ends in CR LF, the last one included. The blank line is a
    // bare CR LF.
    QCOMPARE(f.readAll(), QByteArray("[A]=Quantit\xc3\xa0\r\n\r\n[B]=b\r\n"));
    Translator back;
    back.load(path);
    // Loading the saved file gives back the same three lines.
    QCOMPARE(back.lines(), t.lines());
}

void TranslatorTest::deliveredFilesAreComplete_data()
{
    QTest::addColumn<QString>("file");
    // One data row is made per .lng file in the folder named by SORVENA_LANG_DIR. The four
    // languages chosen by BuiltInFiles must be among them.
    const QStringList files = QDir(QStringLiteral(SORVENA_LANG_DIR)).entryList({QStringLiteral("*.lng")});
    QVERIFY(files.contains(QStringLiteral("italiano.lng")));
    QVERIFY(files.contains(QStringLiteral("english.lng")));
    QVERIFY(files.contains(QStringLiteral("deutsch.lng")));
    QVERIFY(files.contains(QStringLiteral("francais.lng")));
    for (const QString& f : files)
        QTest::newRow(qPrintable(f)) << QDir(QStringLiteral(SORVENA_LANG_DIR)).filePath(f);
}

void TranslatorTest::deliveredFilesAreComplete()
{
    QFETCH(QString, file);
    // Every key the program looks up, which each delivered file must define with a non-empty text.
    static const char* const keys[] = {
        "A_DATA", "AIUTO_INFO", "AIUTO_LINGUA", "AIUTO_MANUALE", "AIUTO_SITO", "ANNO", "ANNOTAZIONI",
        "ANNULLA", "BICCHIERE", "CANC_OK", "CANCELLA_STORICO", "CANCELLAZIONE_RIF", "CARICAMENTO", "CARICO",
        "CARICO_LINGUA", "CARTA_VINI", "CODICE", "CONFERMA", "CONFERMA_CANCELLA", "CONTENITORE", "DA_DATA",
        "DATA_UCARICO", "DEGUSTAZIONE", "DESCRIZIONE", "DESCRIZIONE_SOFTWARE", "DO_CANCELLA",
        "ERR_INSUFFICIENTI", "FORNITORE", "GIACENZA", "GRADI", "GRUPPO", "HINT_ANNULLA", "HINT_AVANTI",
        "HINT_CANCELLA", "HINT_CONFERMA", "HINT_DEGU", "HINT_ESCI", "HINT_INDIETRO", "HINT_MODIFICA",
        "HINT_NUOVO", "HINT_PRIMO", "HINT_TABELLA", "HINT_ULTIMO", "INFORMAZIONI", "MANUALE", "MANUTENZIONE",
        "MENU_AIUTO", "MENU_CAR_SCAR", "MENU_MANUTENZIONE", "MENU_MOD_PRINT", "MENU_SCHEDE", "MENU_STAMPE",
        "MENU_USCITA", "MOVIMENTI", "MSG_OBB_DESCR", "ORDINE", "POSIZIONE", "PREZZO_ACQUISTO",
        "PREZZO_VENDITA", "PRODUTTORE", "PUNTI1", "PUNTI2", "PUNTI3", "QUANTITA", "REGIONE", "RICARICO",
        "RICERCA", "SCADENZA", "SCARICO", "SCHEDA", "SELEZIONE", "SOLO_CARTA", "SOTTOSCORTA", "SPLASH",
        "STAMPE", "TIPOLOGIA", "TITOLO", "TUTTI", "VERSIONE", "VITIGNO", "ZONA",
        // Sort choices of the delivered database and the start-up question.
        "ORD_DESCRIZIONE", "ORD_GRUPPO", "ORD_ZONA", "ORD_REGIONE", "ORD_PRODUTTORE", "ORD_COLLOCAZIONE",
        "ORD_CARTA_VINI", "CREA_ARCHIVIO",
        // Start-up messages about the cellar's files, the language file and a second start.
        "HK_VUOTO", "HK_NON_ARCHIVIO", "HK_DANNEGGIATO", "HK_SOLA_LETTURA", "HK_ACCESSO", "HK_IN_USO",
        "HK_DISCO_PIENO", "HK_ERRORE_DISCO", "HK_ERRORE", "HK_RIPRISTINO", "HK_NESSUN_BACKUP",
        "HK_RIPRISTINATO", "LINGUA_VUOTA", "GIA_APERTO",
        // Storage failures in any window and in sorvena-tool, and names taken by folders or pipes.
        "HK_DISCO_PIENO_SENZA_COPIA", "HK_ERRORE_DISCO_SENZA_COPIA", "HK_ERRORE_SENZA_COPIA", "HK_INCOMPLETO",
        "FILE_NON_REGOLARE", "ARCHIVIO_BLOCCATO", "ARCHIVIO_PIENO", "ARCHIVIO_NON_VALIDO",
        "ARCHIVIO_DANNEGGIATO", "ARCHIVIO_INCOMPLETO", "ARCHIVIO_SOLA_LETTURA", "ARCHIVIO_ERRORE_DISCO",
        "ARCHIVIO_ACCESSO",
        // A cellar on a server: its failures, the choice in sorvena.ini, the password and the info window.
        "SERVER_NON_RAGGIUNGIBILE", "SERVER_ACCESSO_NEGATO", "SERVER_SENZA_ARCHIVIO", "SERVER_SOLA_LETTURA",
        "SERVER_PERSO", "SERVER_OCCUPATO", "SERVER_SCELTA", "SERVER_PASSWORD", "INFO_ARCHIVIO", "INFO_POSTAZIONI", "INFO_NESSUNA",
        // The answers of a question, the language picker, the card window's question and hints, and the
        // locale that dates and numbers follow.
        "RISPOSTA_SI", "RISPOSTA_NO", "FILTRO_LINGUA", "FILTRO_TUTTI", "MSG_SCARTA_MODIFICHE", "HINT_SCHEDA",
        "SUGG_NUMERO", "SUGG_ANNO", "LOCALE"};
    Translator t;
    t.load(file);
    for (const char* k : keys) {
        const QString key = QLatin1Char('[') + QLatin1String(k) + QLatin1Char(']');
        // traduci returns the key unchanged when the entry is missing or empty, so a different
        // result proves there is a text. A failure prints the key.
        QVERIFY2(t.traduci(key) != key, qPrintable(key));
    }
    // The manual named by the file is delivered too.
    const QString manual = t.traduci(QStringLiteral("[MANUALE]"));
    QVERIFY2(QFileInfo::exists(QStringLiteral(SORVENA_LANG_DIR "/../") + manual), qPrintable(manual));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TranslatorTest)
#include "TranslatorTest.moc"
