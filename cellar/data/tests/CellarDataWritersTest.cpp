/*
 * Tests how the card set of CellarData behaves when a second connection changes the same cellar
 * between the user's choice of a card and the write. Each test opens the cellar through CellarData
 * with a ScriptedMessenger that records what it is told. It then makes the other connection's
 * change, runs post() or remove(), and compares three things: the messages, the rows in the file,
 * and what the set now shows. The first test uses TestCellar, which may run against a server; the
 * second makes its own file in a temporary directory.
 */
#include "CellarData.h"
#include "CellarSchema.h"
#include "DataSetError.h"
#include "Database.h"
#include "Messenger.h"
#include "TestCellar.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// The cellar program's card set while another program writes the same cellar.
class CellarDataWritersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sameFieldAsksInTheUsersWords_data();
    void sameFieldAsksInTheUsersWords();
    void deletionMeetsAnotherWriter_data();
    void deletionMeetsAnotherWriter();
};

namespace {
// Records every text it receives and gives each question the same fixed answer. Warnings get a
// "W:" prefix and questions are recorded bare, so one list shows both kinds in the order they
// came.
class ScriptedMessenger : public Messenger
{
public:
    QStringList asked;
    // What every question() returns; the deletion test sets it to true so each confirmation is
    // given.
    bool answer = false;
    void warning(const QString& text) override { asked << QStringLiteral("W:") + text; }
    bool question(const QString& text) override
    {
        asked << text;
        return answer;
    }
};
} // namespace

// The user's answer to the conflict question decides which Note stays: true keeps the edit being
// posted, false keeps the other writer's.
void CellarDataWritersTest::sameFieldAsksInTheUsersWords_data()
{
    QTest::addColumn<bool>("keepMine");
    QTest::addColumn<QString>("stored");
    QTest::newRow("keep mine") << true << "mine";
    QTest::newRow("take theirs") << false << "theirs";
}

void CellarDataWritersTest::sameFieldAsksInTheUsersWords()
{
    QFETCH(bool, keepMine);
    QFETCH(QString, stored);
    const TestCellar cellar;
    QVERIFY2(cellar.isValid(), qPrintable(cellar.error()));
    ScriptedMessenger messenger;
    messenger.answer = keepMine;
    CellarData data;
    data.setMessenger(&messenger);
    // Only the conflict key becomes a text with %1, so the expected message shows the field's name
    // filled in; every other key, a caption key included, passes through unchanged.
    data.setTranslator([](const QString& key) {
        return key == QLatin1String("[CONFLITTO_MODIFICA]") ? QStringLiteral("changed: %1") : key;
    });
    if (TestCellar::onServer())
        data.connectToServer(cellar.location());
    else
        data.connectTo(cellar.location());
    // The card is written before openTables() so that the set reads it on opening, with Note
    // 'start' and Quantita 1.
    data.DB().exec(QStringLiteral(
        "INSERT INTO \"Schede\" (\"Descrizione\", \"Note\", \"Quantita\") VALUES ('Barolo', 'start', 1)"));
    data.openTables();
    const std::unique_ptr<Database> opened = cellar.connect();
    Database& other = *opened;

    DataSet& cards = data.Schede();
    // The edit starts from the row as read at opening. The other writer then changes Note and
    // Quantita before post(), so Note changed on both sides and Quantita only on theirs.
    cards.edit();
    cards.setValue(QStringLiteral("Note"), QStringLiteral("mine"));
    other.exec(QStringLiteral("UPDATE \"Schede\" SET \"Note\" = 'theirs', \"Quantita\" = 5"));
    cards.post();

    // The question must name the field by its caption key from the schema, or by the column name
    // when that key is empty; the translator above returns a caption key as it is.
    const int note = CellarSchema::table(QStringLiteral("Schede")).indexOf(QStringLiteral("Note"));
    const QString caption = CellarSchema::table(QStringLiteral("Schede")).fields[note].captionKey;
    // Exactly one question is asked, for Note alone, whichever answer follows.
    QCOMPARE(messenger.asked, QStringList{QStringLiteral("changed: ") + (caption.isEmpty() ? "Note" : caption)});
    QSqlQuery q = data.DB().exec(QStringLiteral("SELECT \"Note\", \"Quantita\" FROM \"Schede\""));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), stored);
    QCOMPARE(q.value(1).toDouble(), 5.0); // the other field is merged either way
    // After post() the set shows the same two values the file holds.
    QCOMPARE(cards.asString(QStringLiteral("Note")), stored);
    QCOMPARE(cards.asFloat(QStringLiteral("Quantita")), 5.0);
}

// The error column holds a text the thrown message must contain, empty when nothing may be thrown;
// told is the messenger's whole expected log.
void CellarDataWritersTest::deletionMeetsAnotherWriter_data()
{
    QTest::addColumn<QString>("sql"); // the other program's change after the user chose the card
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("told");
    QTest::addColumn<int>("stored"); // cards left in the file
    QTest::addColumn<double>("shownStock");

    // This test's translator only trims keys, so the expected texts are the keys themselves.
    const QString question = QStringLiteral("[CONFERMA_CANCELLA]");
    const QString refused = QStringLiteral("W:[CANCELLAZIONE_RIF]");
    QTest::newRow("nothing changed") << QString() << QString() << QStringList{question} << 1 << 2.0;
    // Barolo starts with 0 bottles, so the deletion is asked and confirmed. The other writer has
    // meanwhile set 6, so the removal is then refused with a warning: the file keeps both cards
    // and the set shows 6.
    QTest::newRow("bottles loaded meanwhile") << "UPDATE Schede SET Quantita = 6 WHERE Descrizione = 'Barolo'"
                                              << QString() << QStringList{question, refused} << 2 << 6.0;
    // A stock stored as the text '3' still counts as bottles and blocks the deletion the same way.
    QTest::newRow("stock written as a text") << "UPDATE Schede SET Quantita = '3' WHERE Descrizione = 'Barolo'"
                                             << QString() << QStringList{question, refused} << 2 << 3.0;
    // The card is already gone: remove() throws, and only the confirmation was asked. Chianti is
    // left alone, so the cursor shows its 2 bottles.
    QTest::newRow("card deleted meanwhile") << "DELETE FROM Schede WHERE Descrizione = 'Barolo'"
                                            << "someone else deleted it" << QStringList{question} << 1 << 2.0;
}

// The user deletes a card without bottles while another program works on the same card.
void CellarDataWritersTest::deletionMeetsAnotherWriter()
{
    QFETCH(QString, sql);
    QFETCH(QString, error);
    QFETCH(QStringList, told);
    QFETCH(int, stored);
    QFETCH(double, shownStock);
    // Always a plain file here, so a second Database can open it by name.
    QTemporaryDir dir;
    const QString path = dir.filePath(CellarSchema::fileName());
    CellarSchema::createDatabase(path);
    ScriptedMessenger messenger;
    messenger.answer = true;
    CellarData data;
    data.setMessenger(&messenger);
    data.setTranslator([](const QString& key) { return key.trimmed(); });
    data.connectTo(path);
    // Barolo has no bottles, so the guard asks rather than refuses; Chianti is never touched and
    // remains in every row.
    data.DB().exec(QStringLiteral("INSERT INTO Schede (Descrizione, Quantita) VALUES ('Barolo', 0), ('Chianti', 2)"));
    data.openTables();
    Database other;
    other.setFileName(path);
    other.open();

    DataSet& cards = data.Schede();
    // Puts the cursor on Barolo before the other program's change, as the user's choice.
    QVERIFY(cards.locate(QStringLiteral("Descrizione"), QStringLiteral("Barolo")));
    if (!sql.isEmpty())
        other.exec(sql);
    QString thrown;
    try {
        // remove() may throw; the error is caught so that the checks below still run.
        cards.remove();
    } catch (const DataSetError& e) {
        thrown = e.message();
    }
    // Both empty or both set. contains() of an empty text is always true, so the next check alone
    // would miss an unexpected throw.
    QCOMPARE(thrown.isEmpty(), error.isEmpty());
    QVERIFY2(thrown.contains(error), qPrintable(thrown));
    QCOMPARE(messenger.asked, told);
    QSqlQuery q = data.DB().exec(QStringLiteral("SELECT count(*) FROM Schede"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), stored);
    // The set holds what the file holds; the card under the cursor shows its stock as stored now.
    QCOMPARE(cards.recordCount(), stored);
    QCOMPARE(cards.asFloat(QStringLiteral("Quantita")), shownStock);
}

QTEST_GUILESS_MAIN(CellarDataWritersTest)
#include "CellarDataWritersTest.moc"
