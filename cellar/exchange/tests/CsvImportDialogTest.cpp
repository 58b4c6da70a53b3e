/*
 * Drives the import window end to end against a new cellar file that holds one card: 801, Barolo
 * 2016, 6 bottles. The tests cover choosing a file, the preview model and its actions, mapping an
 * unknown header by hand, a malformed file, stopping mid-import, and labels with mnemonics. Files
 * are chosen by replacing chooseFile or by calling openFile. Questions are answered from
 * ScriptedMessenger's answers list, and every message shown is read back from its shown list. init
 * builds a new folder, cellar and window for each test, and cleanup tears them down.
 */
#include "CsvImportDialog.h"

#include "BuiltInFiles.h"
#include "CellarData.h"
#include "CellarSchema.h"
#include "ImportPlanModel.h"
#include "ImportSession.h"
#include "ScriptedMessenger.h"
#include "Translator.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
// Pins the time the cellar data reads, so nothing it stamps depends on when the test runs.
class FixedClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime(QDate(2026, 5, 4), QTime(10, 0)); }
};
} // namespace

// The import window with scripted answers: preview, change of an action, import, summary.
class CsvImportDialogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void previewChangeImportSummary();
    void unknownHeaderIsMappedByHand();
    void hostileFileIsToldAndChangesNothing();
    void stopDuringTheImportLeavesTheCellar();
    void keyboardAndLabels();

private:
    QString write(const QByteArray& bytes);
    QString cell(const QString& sql);
    template <typename T> T* child(const char* name) { return m_window->findChild<T*>(QLatin1String(name)); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CellarData> m_data;
    std::unique_ptr<CsvImportDialog> m_window;
    ScriptedMessenger m_msg{false};
    FixedClock m_clock;
    Translator m_english;
};

void CsvImportDialogTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    const QString path = m_dir->filePath(QStringLiteral("sorvena.mdb"));
    CellarSchema::createDatabase(path);
    m_english.load(BuiltInFiles::languageFileFor(QLocale(QLocale::English)));
    // Reset for every test, so answers and shown messages never carry over from the previous one.
    m_msg = ScriptedMessenger(false);
    m_data = std::make_unique<CellarData>();
    m_data->setMessenger(&m_msg);
    m_data->setClock(&m_clock);
    m_data->setTranslator([this](const QString& t) { return m_english.traduci(t); });
    m_data->connectTo(path);
    // Inserted straight into Schede, so Barolo has 6 bottles but no journal row, and only the
    // import's own movements reach Giornale.
    m_data->DB().exec(
        QStringLiteral("INSERT INTO Schede (Codice, Descrizione, Anno, Produttore, Quantita, Prezzo_Acq, "
                       "Prezzo_Ven, Ricarico) VALUES ('801', 'Barolo', '2016', 'Rossi', 6, 10, 15, 1.5)"));
    // Opened after the insert, so the data sets and value lists already hold the Barolo card when
    // the window is built.
    m_data->openTables();
    m_data->refillValueLists();
    m_window = std::make_unique<CsvImportDialog>(*m_data);
    m_window->show();
}

void CsvImportDialogTest::cleanup()
{
    // The window goes before the data it shows, and the data before the folder that holds its
    // file.
    m_window.reset();
    m_data.reset();
    m_dir.reset();
}

QString CsvImportDialogTest::write(const QByteArray& bytes)
{
    // Every test writes the same wines.csv, and the hostile-file test looks for that name in the
    // message.
    const QString path = m_dir->filePath(QStringLiteral("wines.csv"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

QString CsvImportDialogTest::cell(const QString& sql)
{
    QSqlQuery q = m_data->DB().exec(sql);
    // Only the first column of the first row is read; an empty string comes back when the query
    // gives no rows.
    return q.next() ? q.value(0).toString() : QString();
}

void CsvImportDialogTest::previewChangeImportSummary()
{
    // Row 801 matches the existing card with 8 bottles instead of 6, so it is an Update. Rows 802
    // and 803 are new. Row 804's vintage 20222 does not fit, so it is an Error, giving the note
    // New 2, updated 1, errors 1.
    const QString file = write("Codice,Descrizione,Anno,Produttore,Quantita\r\n"
                               "801,Barolo,2016,Rossi,8\r\n"
                               "802,Soave,2021,Pieropan,3\r\n"
                               "803,Lugana,2022,Zenato,2\r\n"
                               "804,Arneis,20222,Ceretto,1\r\n");
    m_window->chooseFile = [&file](QWidget*) { return file; };
    QTest::mouseClick(child<QPushButton>("btnChoose"), Qt::LeftButton);
    ImportPlanModel* model = m_window->model();
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("Update"));
    QCOMPARE(model->index(1, 1).data().toString(), QStringLiteral("New"));
    QCOMPARE(model->index(3, 1).data().toString(), QStringLiteral("Error"));
    QCOMPARE(model->index(3, 2).data().toString(), QStringLiteral("Values that do not fit: Vintage"));
    QVERIFY(child<QLabel>("lblNote")->text().contains(
        QStringLiteral("New: 2, updated: 1, unchanged: 0, skipped: 0, errors: 1")));

    // Skip the Lugana row; an error row cannot be made new.
    auto* view = child<QTableView>("previewView");
    view->selectRow(2);
    auto* action = child<QComboBox>("cbAction");
    action->setCurrentIndex(action->findText(QStringLiteral("Skip")));
    QTest::mouseClick(child<QPushButton>("btnSetAction"), Qt::LeftButton);
    QCOMPARE(model->index(2, 1).data().toString(), QStringLiteral("Skip"));
    view->selectRow(3);
    action->setCurrentIndex(action->findText(QStringLiteral("New")));
    QTest::mouseClick(child<QPushButton>("btnSetAction"), Qt::LeftButton);
    // The row still shows Error, because New is not allowed on a row with bad cells.
    QCOMPARE(model->index(3, 1).data().toString(), QStringLiteral("Error"));

    // The first answer is No: nothing is written.
    m_msg.answers = {false, true};
    QTest::mouseClick(child<QPushButton>("btnImport"), Qt::LeftButton);
    QCOMPARE(cell(QStringLiteral("SELECT count(*) FROM Schede")), QStringLiteral("1"));
    // The second click takes the answer Yes. With Lugana skipped, the question counts 1 new and 1
    // updated wine.
    QTest::mouseClick(child<QPushButton>("btnImport"), Qt::LeftButton);
    QCOMPARE(m_msg.shown.last(), QStringLiteral("Import 1 new and 1 updated wines?"));
    QCOMPARE(cell(QStringLiteral("SELECT group_concat(Descrizione || ' ' || Quantita, ', ') FROM Schede")),
             QStringLiteral("Barolo 8.0, Soave 3.0"));
    // Only the import's movements appear. Barolo going from 6 to 8 gives C 2, and the new Soave
    // with 3 gives C 3; the starting card had no journal row.
    QCOMPARE(cell(QStringLiteral("SELECT group_concat(Causale || Quantita, ', ') FROM Giornale")),
             QStringLiteral("C2.0, C3.0"));
    const QString summary = m_window->summaryText();
    QVERIFY2(summary.contains(QStringLiteral("New: 1, updated: 1, unchanged: 0, skipped: 1, errors: 1")),
             qPrintable(summary));
    // The summary names the log written beside the cellar file.
    QVERIFY2(summary.contains(QStringLiteral("sorvena_import.log")), qPrintable(summary));
    // After an import the button stays off, so the same plan cannot be written a second time.
    QVERIFY(!child<QPushButton>("btnImport")->isEnabled());
    // The program's data sets and value lists see the new wine at once.
    QCOMPARE(m_data->Schede().recordCount(), 2);
    QVERIFY(m_data->valueList(CellarData::Produttore).items().contains(QStringLiteral("Pieropan")));
}

void CsvImportDialogTest::unknownHeaderIsMappedByHand()
{
    // The file uses semicolons and three headers no format recognises, and the map table shows one
    // row per file column. Cantina is mapped to the producer by suggestion alone, as the Broglia
    // check below shows.
    const QString file = write("Etichetta;Cantina;Pezzi\r\nBarolo;Rossi;6\r\nGavi;Broglia;4\r\n");
    QVERIFY(m_window->openFile(file));
    auto* map = child<QTableWidget>("mapTable");
    QVERIFY(map->isVisible());
    QCOMPARE(map->rowCount(), 3);
    // Nothing gives the description yet: the note says so and nothing can be imported.
    QVERIFY(!child<QPushButton>("btnImport")->isEnabled());
    QVERIFY(child<QLabel>("lblNote")->text().contains(QStringLiteral("description")));
    auto* first = qobject_cast<QComboBox*>(map->cellWidget(0, 1));
    first->setCurrentIndex(first->findText(QStringLiteral("Description")));
    auto* third = qobject_cast<QComboBox*>(map->cellWidget(2, 1));
    third->setCurrentIndex(third->findText(QStringLiteral("Quantity")));
    // Once a column gives the description, the plan is rebuilt at once with the file's two wine
    // rows; row 1 is Gavi.
    QCOMPARE(m_window->model()->rowCount(), 2);
    QCOMPARE(m_window->model()->index(1, 1).data().toString(), QStringLiteral("New"));
    m_msg.answers = {true};
    QVERIFY(m_window->importRows());
    QCOMPARE(
        cell(QStringLiteral("SELECT Produttore || ' ' || Quantita FROM Schede WHERE Descrizione = 'Gavi'")),
        QStringLiteral("Broglia 4.0"));
    // The mapping is kept for the next file with this header.
    QVERIFY(m_window->openFile(file));
    // Reopening a file with the same header restores the hand-chosen Quantity for the third column
    // from the kept mapping.
    auto* again = qobject_cast<QComboBox*>(child<QTableWidget>("mapTable")->cellWidget(2, 1));
    QCOMPARE(again->currentText(), QStringLiteral("Quantity"));
}

void CsvImportDialogTest::hostileFileIsToldAndChangesNothing()
{
    const QString file = write(QByteArray("Descrizione,Quantita\r\n\"Barolo,6\r\n"));
    QVERIFY(!m_window->openFile(file));
    // Exactly one message is shown, and it must name both the file and the line.
    QCOMPARE(m_msg.shown.size(), 1);
    QVERIFY2(m_msg.shown[0].contains(QStringLiteral("wines.csv")) &&
                 m_msg.shown[0].contains(QStringLiteral("line 2")),
             qPrintable(m_msg.shown[0]));
    QVERIFY(!child<QPushButton>("btnImport")->isEnabled());
    QCOMPARE(cell(QStringLiteral("SELECT count(*) FROM Schede")), QStringLiteral("1"));
}

void CsvImportDialogTest::stopDuringTheImportLeavesTheCellar()
{
    QByteArray bytes("Codice,Descrizione,Anno,Produttore,Quantita\r\n");
    // 3000 rows with codes 1000 to 3999 and none matching the Barolo card, so every row is new.
    for (int i = 0; i < 3000; ++i)
        bytes += QByteArray::number(1000 + i) + ",Wine " + QByteArray::number(i) + ",2020,Maker,2\r\n";
    m_window->chooseFile = [path = write(bytes)](QWidget*) { return path; };
    QTest::mouseClick(child<QPushButton>("btnChoose"), Qt::LeftButton);
    QCOMPARE(m_window->model()->rowCount(), 3000);

    // Stop once the first thousand wines are written, as a user clicking Stop would.
    auto* bar = child<QProgressBar>("progress");
    auto* stop = child<QPushButton>("btnStop");
    bool clicked = false;
    // The first progress value above zero clicks Stop, once, while the import runs and the button
    // is shown.
    connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
        if (value > 0 && !clicked && stop->isVisible()) {
            clicked = true;
            QTest::mouseClick(stop, Qt::LeftButton);
        }
    });
    m_msg.answers = {true};
    QTest::mouseClick(child<QPushButton>("btnImport"), Qt::LeftButton);
    QVERIFY(clicked);
    // Nothing of the stopped import remains: there is still one card and no journal row.
    QCOMPARE(cell(QStringLiteral("SELECT count(*) FROM Schede")), QStringLiteral("1"));
    QCOMPARE(cell(QStringLiteral("SELECT count(*) FROM Giornale")), QStringLiteral("0"));
    QVERIFY(!m_msg.shown.isEmpty());
    // The preview stays, and the import can be made after all.
    QVERIFY(child<QPushButton>("btnImport")->isEnabled());
    m_msg.answers = {true};
    QTest::mouseClick(child<QPushButton>("btnImport"), Qt::LeftButton);
    // The full import goes through this time: the 1 starting card plus 3000 new ones.
    QCOMPARE(cell(QStringLiteral("SELECT count(*) FROM Schede")), QStringLiteral("3001"));
}

void CsvImportDialogTest::keyboardAndLabels()
{
    // The title, buddies and '&' mnemonics are checked in English, from the language file loaded
    // in init.
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Import wines"));
    for (const char* label : {"lblFile", "lblFormat", "lblMatch", "lblAction"}) {
        QLabel* l = child<QLabel>(label);
        QVERIFY2(l->buddy(), label);
        QVERIFY2(l->text().contains(QLatin1Char('&')), qPrintable(l->text()));
    }
    for (const char* button : {"btnChoose", "btnSetAction", "btnImport", "btnClose"})
        QVERIFY2(child<QPushButton>(button)->text().contains(QLatin1Char('&')), button);
    // The number of format and match choices is fixed here, so adding a choice changes these
    // counts.
    QCOMPARE(child<QComboBox>("cbFormat")->count(), 5);
    QCOMPARE(child<QComboBox>("cbMatch")->count(), 4);
}

QTEST_MAIN(CsvImportDialogTest)
#include "CsvImportDialogTest.moc"
