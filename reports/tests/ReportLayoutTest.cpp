/*
 * Checks how ReportEngine places bands on pages: label sheets, page breaks with repeated headers
 * and footers, groups and their totals, print conditions, stretched text, the page count behind
 * [TOTALPAGES], pages handed out while the layout runs, and the messages for unusable bands. The
 * helpers build text objects, bands and a page whose printable area is 1900 x 1000. texts() and
 * topOf() read the placed items back by order and by vertical position. The fixture holds ten rows
 * in groups A, B and C with Qty 1 to 10, so all quantities add up to 55. prepare() fixes the
 * engine's clock so the layout is repeatable.
 */
#include "MemoryDataSet.h"
#include "ReportDataSources.h"
#include "ReportEngine.h"
#include "ReportCancelled.h"
#include "ReportError.h"

#include <QtTest>

namespace {

// A text object that is 400 x 50 at the origin unless other sizes are given.
ReportObject text(const QString& content, int x = 0, int y = 0, int w = 400, int h = 50)
{
    ReportObject o;
    o.text = content;
    o.geometry = QRect(x, y, w, h);
    return o;
}

// The extra string is the data set name for a master data band and the condition for a group
// header. For any other kind it is ignored.
ReportBand band(ReportBand::Kind kind, int height, QList<ReportObject> objects,
                const QString& extra = QString())
{
    ReportBand b;
    b.kind = kind;
    b.height = height;
    b.objects = objects;
    if (kind == ReportBand::Kind::MasterData)
        b.dataSet = extra;
    else if (kind == ReportBand::Kind::GroupHeader)
        b.condition = extra;
    return b;
}

// A page whose printable area is 1000 tenths of a millimetre high.
ReportPage page(QList<ReportBand> bands)
{
    ReportPage p;
    // 1200 high minus 100 at top and bottom leaves 1000, starting at y 100 and ending at y 1100.
    p.paper = QSize(2100, 1200);
    p.margins = QMargins(100, 100, 100, 100);
    p.bands = bands;
    return p;
}

QStringList texts(const PreparedPage& p)
{
    QStringList out;
    for (const PreparedItem& i : p.items)
        out << i.text;
    return out;
}

// Returns the top of the first item with this exact text, or -1 if there is none.
int topOf(const PreparedPage& p, const QString& t)
{
    for (const PreparedItem& i : p.items)
        if (i.text == t)
            return i.rect.y();
    return -1;
}

// Prefix for field references into the fixture's rows.
const QString F = QStringLiteral("Data.Rows.");

} // namespace

class ReportLayoutTest : public QObject
{
    Q_OBJECT
private:
    MemoryDataSet m_rows{{QStringLiteral("Name"), QStringLiteral("Grp"), QStringLiteral("Qty")}};
    ReportDataSources m_sources;

    PreparedReport prepare(const Report& r)
    {
        ReportEngine engine(r, m_sources);
        // Fixing "now" keeps any date or time in the output the same on every run.
        engine.setNow(QDateTime(QDate(2024, 1, 1), QTime(12, 0)));
        return engine.prepare();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        // Groups: A (rows 1-3), B (rows 4-5), C (rows 6-10).
        const char* groups = "AAABBCCCCC";
        for (int i = 0; i < 10; ++i)
            m_rows.addRow({QStringLiteral("row%1").arg(i + 1), QString(QLatin1Char(groups[i])), i + 1});
        m_sources.add(QStringLiteral("Data.Rows"), &m_rows);
    }

    // A sheet of 2 x 2 labels: each printed row takes as many labels as its copies say (or one), cell
    // after cell from the chosen start, and a full sheet goes on to the next.
    void labelsFillCellAfterCell_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("once");
        QTest::addColumn<QString>("copies");
        QTest::addColumn<QStringList>("placed");
        // Cells: 100,100 | 550,100 over 100,320 | 550,320.
        QTest::newRow("copies from the start")
            << 1 << false << "[" + F + "Qty]"
            << QStringList{"1 row1 100,100", "1 row2 550,100", "1 row2 100,320", "1 row3 550,320",
                           "2 row3 100,100", "2 row3 550,100"};
        // Starting at cell 3 leaves two cells on the first sheet, at y 320.
        QTest::newRow("half-used sheet")
            << 3 << false << "[" + F + "Qty]"
            << QStringList{"1 row1 100,320", "1 row2 550,320", "2 row2 100,100", "2 row3 550,100",
                           "2 row3 100,320", "2 row3 550,320"};
        QTest::newRow("once per row") << 4 << true << "[" + F + "Qty]"
                                      << QStringList{"1 row1 550,320", "2 row2 100,100", "2 row3 550,100"};
        QTest::newRow("no copies given") << 1 << false << ""
                                         << QStringList{"1 row1 100,100", "1 row2 550,100", "1 row3 100,320"};
        // A start past the four cells gives the same placement as starting at cell 4.
        QTest::newRow("start past the sheet") << 99 << true << ""
                                              << QStringList{"1 row1 550,320", "2 row2 100,100", "2 row3 550,100"};
        // Qty - 2 gives -1, 0 and 1, so only row 3 prints, with one copy.
        QTest::newRow("no or negative copies") << 1 << false << "[" + F + "Qty] - 2"
                                               << QStringList{"1 row3 100,100"};
        // Row 1 gets the text 'many' and rows 2 and 3 get 0, so no label prints at all.
        QTest::newRow("copies that are no number print none")
            << 1 << false << "IIF([" + F + "Qty] = 1, 'many', 0)" << QStringList{};
    }
    void labelsFillCellAfterCell()
    {
        QFETCH(int, start);
        QFETCH(bool, once);
        QFETCH(QString, copies);
        QFETCH(QStringList, placed);
        ReportBand labelBand = band(ReportBand::Kind::MasterData, 200, {text("[" + F + "Name]")}, "Data.Rows");
        labelBand.printCondition = "[" + F + "Qty] <= 3";
        Report r;
        r.pages << page({labelBand});
        r.pages[0].labels.columns = 2;
        r.pages[0].labels.rows = 2;
        r.pages[0].labels.label = QSize(400, 200);
        r.pages[0].labels.horizontalGap = 50;
        r.pages[0].labels.verticalGap = 20;
        r.pages[0].labels.copies = copies;
        ReportEngine engine(r, m_sources);
        engine.setLabelOptions({start, once});
        const PreparedReport p = engine.prepare();
        QStringList got;
        for (int i = 0; i < p.pages.size(); ++i)
            for (const PreparedItem& item : p.pages[i].items)
                got << QStringLiteral("%1 %2 %3,%4").arg(i + 1).arg(item.text).arg(item.rect.x()).arg(item.rect.y());
        QCOMPARE(got, placed);
        // Even when nothing is placed, at least one page comes back.
        QVERIFY(!p.pages.isEmpty());
    }

    void pageBreaksRepeatHeaderAndFooter()
    {
        Report r;
        // Each band is 100 high. On page 1 the header sits at 100 and the title at 200, then rows
        // 1 to 7 fill 300 to 1000, and the footer takes 1000 to 1100.
        r.pages << page({band(ReportBand::Kind::ReportTitle, 100, {text("Title")}),
                         band(ReportBand::Kind::PageHeader, 100, {text("Header")}),
                         band(ReportBand::Kind::MasterData, 100, {text("[" + F + "Name]")}, "Data.Rows"),
                         band(ReportBand::Kind::PageFooter, 100, {text("Page [PAGE#] of [TOTALPAGES]")}),
                         band(ReportBand::Kind::ReportSummary, 100, {text("Total [SUM(" + F + "Qty)]")})});
        const PreparedReport p = prepare(r);
        // 1000 high: header + title + 7 rows + footer on page 1; the title only once.
        QCOMPARE(p.pages.size(), 2);
        QCOMPARE(texts(p.pages[0]), QStringList({"Header", "Title", "row1", "row2", "row3", "row4", "row5",
                                                 "row6", "row7", "Page 1 of 2"}));
        // Page 2: header, rows 8 to 10 from 200 to 500, then the summary with 1 + ... + 10 = 55,
        // and the footer, which stays at the foot.
        QCOMPARE(texts(p.pages[1]),
                 QStringList({"Header", "row8", "row9", "row10", "Total 55", "Page 2 of 2"}));
        QCOMPARE(topOf(p.pages[1], "Page 2 of 2"), 1000); // at the foot, above the bottom margin
        QCOMPARE(topOf(p.pages[0], "row1"), 300);
    }

    void groupsWithTotalsSeeTheirLastRow()
    {
        Report r;
        r.pages << page(
            {band(ReportBand::Kind::GroupHeader, 50, {text("G [" + F + "Grp]")}, F + "Grp"),
             band(ReportBand::Kind::MasterData, 50, {text("[LINE#] [" + F + "Name]")}, "Data.Rows"),
             band(ReportBand::Kind::GroupFooter, 50,
                  {text("end [" + F + "Grp] n=[COUNT()] sum=[SUM(" + F + "Qty)] max=[MAX(" + F +
                        "Qty)] avg=[AVG(" + F + "Qty)]")}),
             band(ReportBand::Kind::MasterFooter, 50, {text("all [SUM(" + F + "Qty)] [COUNT()]")})});
        // 5000 high paper gives 4800 of printable height, enough to keep every group on one page.
        r.pages[0].paper = QSize(2100, 5000);
        const PreparedReport p = prepare(r);
        QCOMPARE(p.pages.size(), 1);
        const QStringList t = texts(p.pages[0]);
        // Group A has Qty 1, 2 and 3: n=3, sum 6, max 3, avg 2. The footer shows Grp A, not B, so
        // its fields are read on the group's last row, not the row that starts the next group.
        QCOMPARE(t.mid(0, 6),
                 QStringList({"G A", "1 row1", "2 row2", "3 row3", "end A n=3 sum=6 max=3 avg=2", "G B"}));
        // B: 4 + 5 = 9, with avg 4.5. C: 6 + ... + 10 = 40, with avg 8. The master footer counts
        // all ten rows, summing to 55.
        QVERIFY(t.contains("end B n=2 sum=9 max=5 avg=4.5"));
        QVERIFY(t.contains("end C n=5 sum=40 max=10 avg=8"));
        QCOMPARE(t.last(), QStringLiteral("all 55 10"));
    }

    // Rows left out by the print condition neither print, count nor open an empty group.
    void printConditionSkipsRowsAndEmptyGroups()
    {
        Report r;
        ReportBand rows = band(ReportBand::Kind::MasterData, 50, {text("[" + F + "Name]")}, "Data.Rows");
        // The second half of the condition names the field without brackets. Both forms work, and
        // rows 4 and 5, all of group B, are left out.
        rows.printCondition = "[" + F + "Qty] <= 3 OR " + F + "Qty > 5";
        r.pages << page({band(ReportBand::Kind::GroupHeader, 50, {text("G [" + F + "Grp]")}, F + "Grp"), rows,
                         band(ReportBand::Kind::GroupFooter, 50, {text("n=[COUNT()]")}),
                         band(ReportBand::Kind::ReportSummary, 50, {text("[SUM(" + F + "Qty)]")})});
        r.pages[0].paper = QSize(2100, 5000);
        const PreparedReport p = prepare(r);
        // Group B has no header or footer, and the summary is 55 - 4 - 5 = 46.
        QCOMPARE(texts(p.pages[0]), QStringList({"G A", "row1", "row2", "row3", "n=3", "G C", "row6", "row7",
                                                 "row8", "row9", "row10", "n=5", "46"}));
    }

    void groupHeaderNeverAloneAtTheFoot()
    {
        // Page header, A with 3 rows, B with 1 fill 800 of 1000: group C's header would fit, its row not.
        Report r;
        ReportBand rows = band(ReportBand::Kind::MasterData, 100, {text("[" + F + "Name]")}, "Data.Rows");
        // Row 5 is left out, so group B keeps only row 4.
        rows.printCondition = F + "Qty <> 5";
        r.pages << page({band(ReportBand::Kind::PageHeader, 100, {text("Header")}),
                         band(ReportBand::Kind::GroupHeader, 150, {text("G [" + F + "Grp]")}, F + "Grp"),
                         rows});
        const PreparedReport p = prepare(r);
        // Header 100-200, G A 200-350, rows 1 to 3 350-650, G B 650-800, row 4 800-900. G C would
        // take 900-1050 and its first row 1050-1150, past the bottom at 1100, so the header moves
        // to page 2.
        QCOMPARE(texts(p.pages[0]), QStringList({"Header", "G A", "row1", "row2", "row3", "G B", "row4"}));
        QCOMPARE(texts(p.pages[1]).mid(0, 3), QStringList({"Header", "G C", "row6"}));
        QCOMPARE(topOf(p.pages[1], "G C"), 200);
    }

    void stretchedTextGrowsItsBand()
    {
        // Eighty words in a 400-wide box need many lines, far more than its 50 of height.
        ReportObject notes = text(QString("word ").repeated(80).trimmed(), 0, 0, 400, 50);
        notes.stretch = true;
        Report r;
        r.pages << page({band(ReportBand::Kind::ReportTitle, 60, {notes, text("beside", 500, 0)}),
                         band(ReportBand::Kind::ReportSummary, 50, {text("after")})});
        const PreparedReport p = prepare(r);
        const PreparedItem& grown = p.pages[0].items[0];
        QVERIFY2(grown.rect.height() > 200, qPrintable(QString::number(grown.rect.height())));
        // The neighbouring object in the same band keeps its place at the band's top.
        QCOMPARE(topOf(p.pages[0], "beside"), 100);
        // The next band starts right where the grown text ends, so the band grew with it.
        QCOMPARE(topOf(p.pages[0], "after"), 100 + grown.rect.height());
    }

    void pageFooterTotalsCoverTheirPage()
    {
        Report r;
        // A footer 200 high at 900 to 1100 leaves 800 for rows of 200, which is 4 rows a page.
        r.pages << page({band(ReportBand::Kind::MasterData, 200, {text("[" + F + "Qty]")}, "Data.Rows"),
                         band(ReportBand::Kind::PageFooter, 200, {text("page sum [SUM(" + F + "Qty)]")})});
        const PreparedReport p = prepare(r);
        // 4 rows per page: 1..4, 5..8, 9..10.
        QCOMPARE(p.pages.size(), 3);
        // The page sums are 1 + 2 + 3 + 4 = 10, 5 + ... + 8 = 26 and 9 + 10 = 19, so each footer
        // total starts over with its page.
        QCOMPARE(texts(p.pages[0]).last(), QStringLiteral("page sum 10"));
        QCOMPARE(texts(p.pages[1]).last(), QStringLiteral("page sum 26"));
        QCOMPARE(texts(p.pages[2]).last(), QStringLiteral("page sum 19"));
    }

    // The pass that counts pages for [TOTALPAGES] must break pages where the real one does, also when
    // totals decide what prints and stretched texts decide how tall a band is.
    void totalPagesWhereTotalsAndStretchDecideTheLayout()
    {
        ReportBand rows = band(ReportBand::Kind::MasterData, 100, {text("[" + F + "Name]")}, "Data.Rows");
        // A row prints while the total of the rows before it stays below 30: rows 1 to 8.
        rows.printCondition = "SUM(" + F + "Qty) < 30";
        // Only the row with Qty 4 gets 60 words. Because the object stretches, that row's band
        // grows much taller than the others.
        ReportObject notes =
            text("[IIF(" + F + "Qty = 4, '" + QString("word ").repeated(60) + "', 'short')]");
        notes.stretch = true;
        Report r;
        r.pages << page({rows, band(ReportBand::Kind::PageFooter, 100, {text("[PAGE#]/[TOTALPAGES]")})});
        const PreparedReport p = prepare(r);
        // Eight rows of 100 plus a footer of 100 fill 900 of 1000, so there is one page.
        QCOMPARE(p.pages.size(), 1);
        QCOMPARE(texts(p.pages[0]),
                 QStringList({"row1", "row2", "row3", "row4", "row5", "row6", "row7", "row8", "1/1"}));
        ReportBand longRows =
            band(ReportBand::Kind::MasterData, 100, {text("[" + F + "Name]"), notes}, "Data.Rows");
        Report s;
        s.pages << page({longRows, band(ReportBand::Kind::PageFooter, 100, {text("[PAGE#]/[TOTALPAGES]")})});
        const PreparedReport q = prepare(s);
        QVERIFY(q.pages.size() >= 2);
        // Every footer must show the final count, so the counting pass broke pages where the real
        // layout did.
        for (int i = 0; i < q.pages.size(); ++i)
            QCOMPARE(texts(q.pages[i]).last(), QStringLiteral("%1/%2").arg(i + 1).arg(q.pages.size()));
    }

    // A preview shows the first page as soon as it is laid out: a total of pages that decides nothing
    // of the layout is filled in afterwards, in one pass; one that an expression works with needs the
    // pass that counts first. Either way the finished pages say the same.
    void pagesArriveAsTheyAreLaidOut_data()
    {
        QTest::addColumn<QString>("footer");
        QTest::addColumn<bool>("firstLaidOut"); // the first page handed over has its items
        QTest::addColumn<QString>("firstFooter");
        QTest::addColumn<QString>("finalFooter");
        // The text the engine shows for [TOTALPAGES] until the count is known.
        const QString pending = ReportEngine::totalPagesPending();
        QTest::newRow("plain total") << "[PAGE#] of [TOTALPAGES]" << true << "1 of " + pending << "1 of 2";
        // Using the total inside an expression requires the counting pass first, so the first
        // callback arrives before any page is laid out.
        QTest::newRow("total in a sum") << "[PAGE#] of [TOTALPAGES + 0]" << false << "" << "1 of 2";
        QTest::newRow("no total") << "page [PAGE#]" << true << "page 1" << "page 1";
    }

    void pagesArriveAsTheyAreLaidOut()
    {
        QFETCH(QString, footer);
        QFETCH(bool, firstLaidOut);
        QFETCH(QString, firstFooter);
        QFETCH(QString, finalFooter);
        Report r;
        r.pages << page({band(ReportBand::Kind::MasterData, 100, {text("[" + F + "Name]")}, "Data.Rows"),
                         band(ReportBand::Kind::PageFooter, 100, {text(footer)})});
        ReportEngine engine(r, m_sources);
        QList<bool> laidOut;
        QString shownFirst;
        // The callback gets the report so far and whether layout is finished. Returning true lets
        // the engine go on.
        engine.setPageReady([&](const PreparedReport& soFar, bool done) {
            // The footer is taken only from the first callback, and only when that callback
            // already has its pages laid out.
            if (laidOut.isEmpty() && done)
                shownFirst = texts(soFar.pages.first()).last();
            laidOut << done;
            return true;
        });
        const PreparedReport p = engine.prepare();
        QCOMPARE(laidOut.first(), firstLaidOut);
        if (firstLaidOut)
            QCOMPARE(shownFirst, firstFooter);
        QCOMPARE(texts(p.pages.first()).last(), finalFooter);
        // With a footer of 100, 900 are left for rows, so 9 rows go on page 1 and row 10 goes on
        // page 2.
        QCOMPARE(p.pages.size(), 2);

        // Stopped at the first page: no pages come back.
        engine.setPageReady([](const PreparedReport&, bool) { return false; });
        // A callback that returns false makes prepare() throw ReportCancelled instead of returning
        // pages.
        QVERIFY_THROWS_EXCEPTION(ReportCancelled, engine.prepare());
    }

    void bandTallerThanAPageDoesNotLoop()
    {
        Report r;
        r.pages << page({band(ReportBand::Kind::MasterData, 3000, {text("[" + F + "Name]")}, "Data.Rows")});
        // A band 3000 high cannot fit in 1000. Each of the ten rows still gets its own page, and
        // the layout stops.
        QCOMPARE(prepare(r).pages.size(), 10);
    }

    void unusableBandsAreReported_data()
    {
        QTest::addColumn<QString>("dataSet");
        QTest::addColumn<QString>("printIf");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown data set") << "Data.Nothing"
                                          << ""
                                          << "no data set named \"Data.Nothing\"";
        QTest::newRow("bad condition") << "Data.Rows"
                                       << "[1 +"
                                       << "print condition \"[1 +\" cannot be used";
    }
    void unusableBandsAreReported()
    {
        QFETCH(QString, dataSet);
        QFETCH(QString, printIf);
        QFETCH(QString, message);
        Report r;
        // A band with no objects is enough, since the error comes from its data set or its
        // condition.
        ReportBand b = band(ReportBand::Kind::MasterData, 50, {}, dataSet);
        b.name = QStringLiteral("Rows");
        b.printCondition = printIf;
        // With the page header first, the data band is band 2 of page 1, which the message must
        // say along with the band's kind and name.
        r.pages << page({band(ReportBand::Kind::PageHeader, 50, {}), b});
        try {
            prepare(r);
            // Reached only if prepare() returns without throwing.
            QFAIL("no error");
        } catch (const ReportError& e) {
            QVERIFY2(e.message().contains("page 1, band 2 (master data \"Rows\")"), qPrintable(e.message()));
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }
};

QTEST_MAIN(ReportLayoutTest)
#include "ReportLayoutTest.moc"
