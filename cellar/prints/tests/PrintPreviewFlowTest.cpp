/*
 * Runs one print of 40 cards, one page each, through PrintCatalogue with a PrintPreviewFlow hooked
 * in through setPageReady. The test checks that the preview window is visible and preparing from
 * the first laid-out page on, and that Escape on it stops the print. Each pageReady call returns
 * the flow's decision to the catalogue, so the catalogue goes on or stops with it. finish hands
 * the complete report to the flow when the print runs to the end, and discard drops the window
 * afterwards. The database and template are built once in initTestCase.
 */
#include "CellarData.h"
#include "CellarSchema.h"
#include "Database.h"
#include "Messenger.h"
#include "PrintCatalogue.h"
#include "PrintPreviewFlow.h"
#include "ReportPreview.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

class RecordingMessenger : public Messenger
{
public:
    void warning(const QString& text) override { warnings << text; }
    bool question(const QString&) override { return false; }
    QStringList warnings;
};

// One card a page, and the total of pages in the footer.
const char* const kOnePerPage = R"(<?xml version="1.0" encoding="UTF-8"?>
<report format="1" title="Cards">
 <page width="2100" height="2970" left="100" top="100" right="100" bottom="100">
  <band kind="masterdata" height="2600" dataset="MainForm.Schede">
   <text x="0" y="0" width="1000" height="50">[MainForm.Schede."Descrizione"]</text>
  </band>
  <band kind="pagefooter" height="100">
   <text x="0" y="0" width="1000" height="50">[PAGE#] / [TOTALPAGES]</text>
  </band>
 </page>
</report>
)";

} // namespace

// A print from the windows: the preview comes up with the first page while the rest is laid out, and
// closing it then stops the print with nothing shown, no message and the cards' filter put back.
class PrintPreviewFlowTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<CellarData> m_data;
    RecordingMessenger m_messages;

private Q_SLOTS:
    void initTestCase()
    {
        const QString path = m_dir.filePath(CellarSchema::fileName());
        CellarSchema::createDatabase(path);
        {
            Database db;
            db.setFileName(path);
            db.open();
            // Names are zero-padded to two digits, so their text order matches the insertion
            // order.
            for (int i = 0; i < 40; ++i)
                db.exec(QStringLiteral("INSERT INTO Schede (Descrizione, Quantita) VALUES (?, 1)"),
                        {QStringLiteral("Wine %1").arg(i, 2, 10, QLatin1Char('0'))});
            db.close();
        }
        QFile f(m_dir.filePath(QStringLiteral("cards.frf")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kOnePerPage);
        f.close();
        m_data = std::make_unique<CellarData>();
        m_data->setMessenger(&m_messages);
        m_data->connectTo(path);
        m_data->openTables();
        FilterInputs& in = m_data->inputs();
        // No text filters, incarta off and convuoti on, so every one of the 40 cards prints.
        in.selGruppo = in.selproduttore = in.selfornitore = in.seltipologia = [] { return QString(); };
        in.incarta = [] { return false; };
        in.convuoti = [] { return true; };
    }

    void firstPageEarlyAndStop_data()
    {
        QTest::addColumn<int>("stopAtPage"); // 0: never
        QTest::newRow("to the end") << 0;
        QTest::newRow("closed at page 3") << 3;
    }

    void firstPageEarlyAndStop()
    {
        QFETCH(int, stopAtPage);
        PrintPreviewFlow flow([](const QString& t) { return t; }, [] { return nullptr; });
        PrintCatalogue prints(*m_data);
        QStringList seenWhilePreparing;
        prints.setPageReady([&](const PreparedReport& soFar, bool laidOut) {
            // The flow's answer is returned to the catalogue and decides whether laying out goes
            // on.
            const bool go = flow.pageReady(soFar, laidOut);
            ReportPreview* preview = flow.preview();
            if (laidOut && preview) {
                // Records visibility and the preparing state as "1 1" when both hold.
                seenWhilePreparing << QStringLiteral("%1 %2").arg(preview->isVisible()).arg(preview->isPreparing());
                // Escape at the third laid-out page closes the preview; the print then ends
                // without calling the preview callback.
                if (soFar.pages.size() == stopAtPage)
                    QTest::keyClick(preview, Qt::Key_Escape);
            }
            return go;
        });
        int shown = 0;
        int pages = 0;
        const bool printed = prints.print(m_dir.filePath(QStringLiteral("cards.frf")), false, 0,
                                          [&](const PreparedReport& report) {
                                              ++shown;
                                              // finish takes the complete report once all pages
                                              // are laid out, and the window it returns is no
                                              // longer preparing.
                                              ReportPreview& preview = flow.finish(report);
                                              pages = preview.pageCount();
                                              QVERIFY(!preview.isPreparing());
                                          });
        // The window was there, preparing, from the first page on.
        QVERIFY(!seenWhilePreparing.isEmpty());
        QCOMPARE(seenWhilePreparing.first(), QStringLiteral("1 1"));
        // print reports true only when the print runs to the end.
        QCOMPARE(printed, stopAtPage == 0);
        QCOMPARE(shown, stopAtPage == 0 ? 1 : 0);
        if (stopAtPage == 0)
            QCOMPARE(pages, 40);
        QVERIFY(m_messages.warnings.isEmpty());
        // Whether run to the end or stopped, the print leaves no warning and Schede unfiltered.
        QVERIFY(!m_data->Schede().isFiltered());
        // discard drops the window the flow kept, so preview() then returns null.
        flow.discard();
        QVERIFY(!flow.preview());
    }
};

QTEST_MAIN(PrintPreviewFlowTest)
#include "PrintPreviewFlowTest.moc"
