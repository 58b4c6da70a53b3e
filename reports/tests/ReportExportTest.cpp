/*
 * Tests that a prepared report goes out as PDF, plain text and RTF with its content intact, and
 * that a failed write leaves the earlier file alone. sample() lays out one 90-row report over two
 * pages through ReportEngine, and several tests reuse it. Other tests build a PreparedReport by
 * hand, with one object and one item on one page, to check how a single cell is clipped, placed or
 * hyphenated. PDF results are read back by running pdftotext and searching its output, so those
 * tests need that tool on the path. The full-disk test lowers the process's file-size limit around
 * one write and puts it back before checking.
 */
#include "ReportExport.h"
#include "ReportError.h"
#include "MemoryDataSet.h"
#include "ReportDataSources.h"
#include "ReportEngine.h"
#include "ReportFonts.h"
#include "ReportPainter.h"
#include "ReportTemplate.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

// Every output is fed by the same prepared pages; the PDF keeps its text as text, read back here.
class ReportExportTest : public QObject
{
    Q_OBJECT
private:
    // Builds a page header showing page numbers and a data band over 90 rows, then prepares it;
    // the tests count on this giving exactly two pages.
    PreparedReport sample()
    {
        // Static, so the pointer handed to sources stays valid, and the row-count check fills it
        // only on the first call instead of adding another 90 rows each time.
        static MemoryDataSet rows({QStringLiteral("Name"), QStringLiteral("Qty")});
        // Numbers are padded to two digits, so row 7 reads "Vino 07 è buono"; a search for row 1
        // ("Vino 01") then cannot match rows 10 to 19. The accented letter checks non-ASCII text
        // on each path.
        if (rows.rowCount() == 0)
            for (int i = 1; i <= 90; ++i)
                rows.addRow({QStringLiteral("Vino %1 è buono").arg(i, 2, 10, QLatin1Char('0')), i});
        ReportDataSources sources;
        sources.add(QStringLiteral("T.Rows"), &rows);
        Report r;
        r.title = QStringLiteral("Export check");
        ReportPage page;
        // Every cell is a 50-high text object starting at x with width w. Only the alignment
        // varies.
        auto text = [](const QString& t, int x, int w, ReportObject::HAlign a = ReportObject::HAlign::Left) {
            ReportObject o;
            o.text = t;
            o.geometry = QRect(x, 0, w, 50);
            o.hAlign = a;
            return o;
        };
        ReportBand header;
        header.kind = ReportBand::Kind::PageHeader;
        // [PAGE#] and [TOTALPAGES] are filled in per page, so the two pages read "Page 1 of 2" and
        // "Page 2 of 2".
        header.objects << text(QStringLiteral("Page [PAGE#] of [TOTALPAGES]"), 0, 800);
        ReportBand data;
        data.dataSet = QStringLiteral("T.Rows");
        // Field references take the form [set."field"]. Qty sits apart at x 1000 and is
        // right-aligned, which the text export's column checks rely on.
        data.objects << text(QStringLiteral("[T.Rows.\"Name\"]"), 0, 800)
                     << text(QStringLiteral("[T.Rows.\"Qty\"]"), 1000, 300, ReportObject::HAlign::Right);
        page.bands << header << data;
        r.pages << page;
        return ReportEngine(r, sources).prepare();
    }

private Q_SLOTS:
    void pdfTextReadsBackInOrder()
    {
        const PreparedReport report = sample();
        QCOMPARE(report.pages.size(), 2);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
        ReportExport::writePdf(report, pdf);
        QProcess p;
        // -layout keeps the physical placement of the text, and "-" sends the text to standard
        // output instead of a file.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        // waitForFinished is false both when the tool cannot start and when it runs past 30
        // seconds; the message names the usual cause.
        QVERIFY2(p.waitForFinished(30000), "pdftotext (poppler-utils) is needed");
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        // pdftotext ends each page with a form feed, so two form feeds mean two pages in the file.
        QCOMPARE(text.count(QLatin1Char('\f')), 2);
        int at = text.indexOf(QLatin1String("Page 1 of 2"));
        QVERIFY(at >= 0);
        // Each search starts from where the previous row was found and must land strictly later,
        // so any row that is missing or out of order fails and reports its number.
        for (int i = 1; i <= 90; ++i) {
            const int next =
                text.indexOf(QStringLiteral("Vino %1 è buono").arg(i, 2, 10, QLatin1Char('0')), at);
            QVERIFY2(next > at, qPrintable(QString::number(i)));
            at = next;
        }
        // The second header must follow the first row, so page 2's header really comes after page
        // 1's content.
        QVERIFY(text.indexOf(QLatin1String("Page 2 of 2")) > text.indexOf(QLatin1String("Vino 01")));
    }

    // A disk that fills up half-way (here a limit on the file size, which fails the write the way a
    // full disk does) is an error naming the file; the older file under the name stays whole, and no
    // temporary file is left beside it.
    void fullDiskKeepsTheOldFile_data()
    {
        // The kind is used both as the file extension and to choose the writer. "frf" goes through
        // ReportTemplate::save instead of an export.
        QTest::addColumn<QString>("kind");
        QTest::newRow("pdf") << "pdf";
        QTest::newRow("text") << "txt";
        QTest::newRow("rtf") << "rtf";
        QTest::newRow("template") << "frf";
    }
    void fullDiskKeepsTheOldFile()
    {
        QFETCH(QString, kind);
        const PreparedReport report = sample();
        Report longTemplate;
        // A 3000-character title makes the saved template larger than the 1500-byte limit set
        // below, so that write also fails partway.
        longTemplate.title = QString(3000, QLatin1Char('x'));
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("out.") + kind);
        // A readable earlier file under the target name, which must survive the failed write byte
        // for byte.
        const QByteArray old = "the older export, still wanted\n";
        {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        rlimit saved{};
        // The current limits are kept so they can be restored exactly, hard limit included.
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // By default, exceeding RLIMIT_FSIZE sends SIGXFSZ, which would end the test process.
        // Ignoring it makes the oversized write fail with an error instead.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit is lowered, to 1500 bytes, so setrlimit can raise it back later
        // without needing privileges.
        small.rlim_cur = 1500;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        // Puts the limit and the handler back if anything other than a ReportError leaves this
        // block.
        auto restore = qScopeGuard([&] {
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, oldHandler);
        });
        QString message;
        try {
            if (kind == QLatin1String("pdf"))
                ReportExport::writePdf(report, target);
            else if (kind == QLatin1String("txt"))
                ReportExport::writeText(report, target);
            else if (kind == QLatin1String("rtf"))
                ReportExport::writeRtf(report, target);
            else
                ReportTemplate::save(longTemplate, target);
        } catch (const ReportError& e) {
            message = e.message();
        }
        // The limit is restored by hand before the checks, so reading the file and any later tests
        // run without it. Dismissing the guard keeps it from restoring a second time.
        restore.dismiss();
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        // The error has to name the file that failed, not just report a write error.
        QVERIFY2(message.contains(target), qPrintable(message));
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), old);
        // QDir::Hidden also lists dot-files, so a hidden temporary file left next to the target
        // would show up here as a second entry.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.") + kind});
    }

    // A value of megabytes in one cell (a pasted note) shows what fits its box, on one line or wrapped,
    // and the print has only the pages its rows need; only the start of the value is ever laid out.
    void hugeValueShowsWhatFitsItsCell()
    {
        // Grows the value past 10 MiB of characters. Using the length modulo 997 varies the words,
        // so later parts of the text differ from its start.
        QString huge = QStringLiteral("Start of a long note ");
        while (huge.size() < 10 * 1024 * 1024)
            huge += QStringLiteral("word%1 ").arg(huge.size() % 997);
        // Metrics of the font a default ReportObject would get, the same font the cells below are
        // drawn with.
        const QFontMetricsF fm(ReportFonts::font(ReportObject()));
        const QSizeF box(5000, 500);
        for (const bool wrap : {false, true}) {
            // Tried both on one line and wrapped. In each case the cut must be short, end in "…",
            // and be a true prefix of the value once the ellipsis is chopped off.
            const QString part = ReportFonts::visiblePart(huge, box, fm, wrap);
            QVERIFY(part.size() < 20000);
            QVERIFY(part.endsWith(QChar(0x2026)));
            QVERIFY(huge.startsWith(part.chopped(1)));
            // Enough to fill the box: every line of it shows all the characters it can hold.
            QVERIFY(fm.horizontalAdvance(part) > box.width() * (wrap ? box.height() / fm.lineSpacing() : 1));
        }
        // Text that fits comes back unchanged, with no ellipsis added.
        QCOMPARE(ReportFonts::visiblePart(QStringLiteral("short"), box, fm, false), QStringLiteral("short"));

        MemoryDataSet rows({QStringLiteral("Note")});
        rows.addRow({huge});
        rows.addRow({QStringLiteral("Second card")});
        ReportDataSources sources;
        sources.add(QStringLiteral("T.Rows"), &rows);
        Report r;
        ReportPage page;
        ReportBand data;
        data.dataSet = QStringLiteral("T.Rows");
        ReportObject line;
        line.text = QStringLiteral("[T.Rows.\"Note\"]");
        // A one-line cell 50 high, and beside it at x 900 a wrapping cell 150 high, both bound to
        // the same field. Neither stretches, so the huge value cannot make the band taller.
        line.geometry = QRect(0, 0, 800, 50);
        line.wordWrap = false;
        ReportObject wrapped = line;
        wrapped.geometry = QRect(900, 0, 800, 150);
        wrapped.wordWrap = true;
        data.objects << line << wrapped;
        page.bands << data;
        r.pages << page;
        const PreparedReport report = ReportEngine(r, sources).prepare();
        // Two rows of fixed-height bands fit on a single page, whatever the length of the first
        // value.
        QCOMPARE(report.pages.size(), 1);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("huge.pdf"));
        ReportExport::writePdf(report, pdf);
        // A size under 200000 bytes shows that the 10 MiB value was not written into the file in
        // full.
        QVERIFY(QFileInfo(pdf).size() < 200000);
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY2(p.waitForFinished(30000), "pdftotext (poppler-utils) is needed");
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        // Each of the two cells shows the start of the note once.
        QCOMPARE(text.count(QStringLiteral("Start of a long")), 2);
        QVERIFY(text.contains(QChar(0x2026)));
        QVERIFY(text.contains(QStringLiteral("Second card")));
    }

    void textAndRtfKeepRowsAndColumns()
    {
        const PreparedReport report = sample();
        const QString text = ReportExport::toText(report);
        const QStringList lines = text.split(QLatin1Char('\n'));
        QCOMPARE(lines.at(0).trimmed(), QStringLiteral("Page 1 of 2"));
        QVERIFY2(lines.at(1).trimmed().startsWith(QStringLiteral("Vino 01 è buono")),
                 qPrintable(lines.at(1)));
        // The right-aligned Qty ends the line, with the value 1 last.
        QVERIFY(lines.at(1).endsWith(QLatin1String(" 1")));
        QCOMPARE(lines.at(1).size(), lines.at(9).size()); // right-aligned numbers line up
        // Pages are separated by a form feed in the text export, as in pdftotext's output.
        QVERIFY(text.contains(QLatin1Char('\f')));
        const QByteArray rtf = ReportExport::toRtf(report);
        QVERIFY(rtf.startsWith("{\\rtf1"));
        QVERIFY(rtf.contains("Vino 01 \\u232? buono\\tab 1\\par"));
        // Two pages give exactly one page break, written with a newline after it.
        QCOMPARE(rtf.count("\\page\n"), 1);
    }

    void overlongCellsEndInAnEllipsis_data()
    {
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<int>("align");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("fits, left") << false << int(ReportObject::HAlign::Left) << "Soave"
                                    << "Soave";
        QTest::newRow("fits, right") << false << int(ReportObject::HAlign::Right) << "1,377.28"
                                     << "1,377.28";
        // In a 300-wide box the long name is cut to "Cantina Costa…". The right-aligned row
        // expects the same cut, so the start of the text is kept whatever the alignment.
        QTest::newRow("too long, left")
            << false << int(ReportObject::HAlign::Left) << "Cantina Costa Smeralda Interna"
            << "Cantina Costa…";
        QTest::newRow("too long, right")
            << false << int(ReportObject::HAlign::Right) << "Cantina Costa Smeralda Interna"
            << "Cantina Costa…";
        // When wrapped, the last word still appears, on a later line.
        QTest::newRow("wrapping keeps every word")
            << true << int(ReportObject::HAlign::Left) << "Cantina Costa Smeralda Interna"
            << "Interna";
    }
    void overlongCellsEndInAnEllipsis()
    {
        QFETCH(bool, wrap);
        QFETCH(int, align);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        PreparedReport r;
        ReportObject o;
        o.wordWrap = wrap;
        o.hAlign = ReportObject::HAlign(align);
        // The wrapping cell gets 200 of height so the words can take several lines. A one-line
        // cell is 50 high.
        o.geometry = QRect(0, 0, 300, wrap ? 200 : 50);
        r.objects << o;
        PreparedPage p;
        p.size = QSize(2100, 2970);
        // The item's box matches the object's size and is placed 100 in from the page's corner.
        p.items << PreparedItem{0, QRect(100, 100, 300, wrap ? 200 : 50), text};
        r.pages << p;
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("cell.pdf"));
        ReportExport::writePdf(r, pdf);
        QProcess pt;
        // -raw emits text in the order of the content stream, not by position on the page.
        pt.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
        QVERIFY(pt.waitForFinished(30000));
        // simplified() turns the line breaks of wrapped text into single spaces, so a word is
        // found whichever line it landed on.
        const QString out = QString::fromUtf8(pt.readAllStandardOutput()).simplified();
        QVERIFY2(out.contains(shown), qPrintable(out));
        // Where the cell was cut, the words after the cut must be missing from the PDF entirely,
        // not just covered up.
        if (shown.endsWith(QChar(0x2026)))
            QVERIFY2(!out.contains(QLatin1String("Interna")), qPrintable(out));
        // The text export keeps the whole text: a file has no box to overflow.
        QVERIFY(ReportExport::toText(r).contains(text));
    }

    // Figures right-aligned or centred go out without a layout of their own: they must land where the
    // layout would have put them.
    void figuresSitWhereTheLayoutPutsThem_data()
    {
        QTest::addColumn<int>("align");
        QTest::addColumn<QString>("text");
        // Each row puts a different kind of string through the painter: digits with punctuation, a
        // minus sign, a narrow no-break space (U+202F) as group separator, centring, and plain
        // letters.
        QTest::newRow("right, a price") << int(ReportObject::HAlign::Right) << "1,377.28";
        QTest::newRow("right, a negative number") << int(ReportObject::HAlign::Right) << "-12";
        QTest::newRow("right, grouped with a narrow space")
            << int(ReportObject::HAlign::Right) << QStringLiteral("1\u202F234,50");
        QTest::newRow("centred, a vintage") << int(ReportObject::HAlign::Center) << "2016";
        QTest::newRow("right, words keep the layout") << int(ReportObject::HAlign::Right) << "AVoTe";
    }
    void figuresSitWhereTheLayoutPutsThem()
    {
        QFETCH(int, align);
        QFETCH(QString, text);
        PreparedReport r;
        ReportObject o;
        o.hAlign = ReportObject::HAlign(align);
        // Centred vertically in a 400 x 100 box, at 14 points, on one line.
        o.vAlign = ReportObject::VAlign::Center;
        o.wordWrap = false;
        o.fontSize = 14;
        o.geometry = QRect(0, 0, 400, 100);
        r.objects << o;
        PreparedPage p;
        p.size = QSize(600, 200);
        // The page and the image below are both 600 x 200, and the item sits at 50,50.
        p.items << PreparedItem{0, QRect(50, 50, 400, 100), text};
        r.pages << p;
        const auto blank = [] {
            // White RGB32 images, so any dark pixel was drawn by the text.
            QImage image(600, 200, QImage::Format_RGB32);
            image.fill(Qt::white);
            return image;
        };
        QImage drawn = blank(), laidOut = blank();
        {
            QPainter painter(&drawn);
            ReportPainter::paintPage(painter, r, 0);
        }
        {
            // The same cell through the painter's own layout, at the same scale.
            QPainter painter(&laidOut);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setRenderHint(QPainter::TextAntialiasing, true);
            // The reference cell uses ReportFonts' own font, text rectangle and flags, drawn at a
            // scale of 0.1 with antialiasing on. It therefore shows where a full text layout puts
            // the glyphs.
            painter.setTransform(QTransform::fromScale(0.1, 0.1));
            painter.setFont(ReportFonts::font(o));
            painter.setPen(o.textColor);
            painter.drawText(ReportFonts::textRect(p.items[0].rect), ReportFonts::flags(o), text);
        }
        // The ink of both, column by column.
        const auto inkColumns = [](const QImage& image) {
            // Starting at left = width and right = -1 means a blank image gives left > right,
            // which the wanted.second > wanted.first check rejects.
            int left = image.width(), right = -1;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qGray(image.pixel(x, y)) < 128) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            return std::make_pair(left, right);
        };
        const auto got = inkColumns(drawn), wanted = inkColumns(laidOut);
        QVERIFY(wanted.second > wanted.first);
        // The two ink spans may differ by at most one pixel at each end.
        QVERIFY2(std::abs(got.first - wanted.first) <= 1 && std::abs(got.second - wanted.second) <= 1,
                 qPrintable(QStringLiteral("%1..%2 against %3..%4")
                                .arg(got.first)
                                .arg(got.second)
                                .arg(wanted.first)
                                .arg(wanted.second)));
    }

    void softHyphensBreakHeadingsOnPaperOnly()
    {
        PreparedReport r;
        ReportObject o;
        // A bold heading in a 150-wide box, too narrow for the whole word on one line.
        o.geometry = QRect(0, 0, 150, 100);
        o.bold = true;
        r.objects << o;
        PreparedPage p;
        p.size = QSize(2100, 2970);
        // U+00AD is a soft hyphen. It marks where the word may break and is not visible otherwise.
        p.items << PreparedItem{0, QRect(100, 100, 150, 100), QStringLiteral("Einkaufs\u00ADpreis")};
        r.pages << p;
        // The text export has no box, so the soft hyphen is dropped and the word comes out whole.
        QCOMPARE(ReportExport::toText(r).trimmed(), QStringLiteral("Einkaufspreis"));
        // RTF also gets the word unbroken.
        QVERIFY(ReportExport::toRtf(r).contains("Einkaufspreis"));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("heading.pdf"));
        ReportExport::writePdf(r, pdf);
        QProcess pt;
        pt.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
        QVERIFY(pt.waitForFinished(30000));
        // Too wide for its box, the word breaks where the hyphen allows, and shows the hyphen there.
        const QString out = QString::fromUtf8(pt.readAllStandardOutput());
        QVERIFY2(out.contains(QLatin1String("Einkaufs-")) && out.contains(QLatin1String("preis")),
                 qPrintable(out));
    }
};

// QTEST_MAIN creates the application object that the font metrics and painting above need.
QTEST_MAIN(ReportExportTest)
#include "ReportExportTest.moc"
