#include "CellarData.h"
#include "CellarSchema.h"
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
};

namespace {
class ScriptedMessenger : public Messenger
{
public:
    QStringList asked;
    bool answer = false;
    void warning(const QString& text) override { asked << QStringLiteral("W:") + text; }
    bool question(const QString& text) override
    {
        asked << text;
        return answer;
    }
};
} // namespace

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
    data.setTranslator([](const QString& key) {
        return key == QLatin1String("[CONFLITTO_MODIFICA]") ? QStringLiteral("changed: %1") : key;
    });
    if (TestCellar::onServer())
        data.connectToServer(cellar.location());
    else
        data.connectTo(cellar.location());
    data.DB().exec(QStringLiteral(
        "INSERT INTO \"Schede\" (\"Descrizione\", \"Note\", \"Quantita\") VALUES ('Barolo', 'start', 1)"));
    data.openTables();
    const std::unique_ptr<Database> opened = cellar.connect();
    Database& other = *opened;

    DataSet& cards = data.Schede();
    cards.edit();
    cards.setValue(QStringLiteral("Note"), QStringLiteral("mine"));
    other.exec(QStringLiteral("UPDATE \"Schede\" SET \"Note\" = 'theirs', \"Quantita\" = 5"));
    cards.post();

    const int note = CellarSchema::table(QStringLiteral("Schede")).indexOf(QStringLiteral("Note"));
    const QString caption = CellarSchema::table(QStringLiteral("Schede")).fields[note].captionKey;
    QCOMPARE(messenger.asked, QStringList{QStringLiteral("changed: ") + (caption.isEmpty() ? "Note" : caption)});
    QSqlQuery q = data.DB().exec(QStringLiteral("SELECT \"Note\", \"Quantita\" FROM \"Schede\""));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), stored);
    QCOMPARE(q.value(1).toDouble(), 5.0); // the other field is merged either way
    QCOMPARE(cards.asString(QStringLiteral("Note")), stored);
    QCOMPARE(cards.asFloat(QStringLiteral("Quantita")), 5.0);
}

QTEST_GUILESS_MAIN(CellarDataWritersTest)
#include "CellarDataWritersTest.moc"
