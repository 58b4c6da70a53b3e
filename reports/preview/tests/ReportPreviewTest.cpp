/*
 * Drives ReportPreview through its public methods and its child widgets, found by accessible name
 * or by type, to check captions, tab order, page navigation, zoom limits and fitting, printing,
 * export and the lines naming barcode problems. ScriptedSeams answers the print, save and error
 * dialogs the preview opens, so each test chooses the answers and counts what was asked, while
 * threePages supplies a small three-page report and english maps the preview's translation keys to
 * captions. Each test builds its own preview, and the tests that depend on layout, focus or keys
 * first show the window and wait until it is exposed.
 */
#include "ReportPreview.h"
#include "PreviewSeams.h"
#include "ReportPageView.h"

#include <QComboBox>
#include <QFile>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// Answers the dialogs the preview opens and records what it was asked.
class ScriptedSeams : public PreviewSeams
{
public:
    // What choosePrinter answers; while false the print dialog counts as cancelled, so print()
    // asks once and then does nothing.
    bool printAnswer = false;
    // Incremented on each call to choosePrinter, so a test can tell whether print() or its key
    // sequence reached the dialog.
    int printAsked = 0;
    // The path exportFileName hands back to the preview; the tests leave it empty for a save
    // dialog the user cancelled.
    QString file;
    QString filter; // the format the user picks; empty: none picked
    // Each message passed to showError, in the order they came.
    QStringList errors;

    QString printTo; // where the chosen printer writes; empty: the system's printer
    // Counts the call, redirects the printer's output to printTo when a test set one, so printing
    // can be made to fail on a folder that does not exist, and answers with printAnswer.
    bool choosePrinter(QPrinter& printer, QWidget*) override
    {
        ++printAsked;
        if (!printTo.isEmpty())
            printer.setOutputFileName(printTo);
        return printAnswer;
    }
    // Hands back the chosen format through selectedFilter and the chosen path as the result; the
    // parent, caption and filter list the preview offers are not looked at.
    QString exportFileName(QWidget*, const QString&, const QString&, QString* selectedFilter) override
    {
        *selectedFilter = filter;
        return file;
    }
    // Records the message instead of opening a box, so a test can read the exact wording.
    void showError(QWidget*, const QString&, const QString& message) override { errors << message; }
};

// Three pages of 2100 by 2970 with one item each, whose text reads "Text of page 1", "Text of page
// 2" and so on; the text export of this report therefore starts with "Text of page 1".
PreparedReport threePages()
{
    PreparedReport r;
    r.title = QStringLiteral("Wine list");
    ReportObject text;
    text.geometry = QRect(0, 0, 800, 50);
    r.objects << text;
    for (int i = 1; i <= 3; ++i) {
        PreparedPage p;
        p.size = QSize(2100, 2970);
        p.items << PreparedItem{0, QRect(100, 100, 800, 50), QStringLiteral("Text of page %1").arg(i)};
        r.pages << p;
    }
    return r;
}

// Answers the keys the preview asks for with English captions; "&" marks the accelerator letter
// and "&&" stands for a literal ampersand, as Qt reads captions.
QString english(const QString& key)
{
    static const QHash<QString, QString> t = {{"[PREVIEW_FIRST]", "First page"},
                                              {"[PREVIEW_PRIOR]", "Previous page"},
                                              {"[PREVIEW_NEXT]", "Next page"},
                                              {"[PREVIEW_LAST]", "Last page"},
                                              {"[PREVIEW_PAGE]", "Page"},
                                              {"[PREVIEW_ZOOM]", "Zoom"},
                                              {"[PREVIEW_FIT_WIDTH]", "Page width"},
                                              {"[PREVIEW_FIT_PAGE]", "Whole page"},
                                              {"[PREVIEW_PRINT]", "&Print"},
                                              {"[PREVIEW_EXPORT]", "&Export"},
                                              {"[PREVIEW_CLOSE]", "Save && &close"}};
    // A key the table lacks comes back unchanged, so an untranslated control shows its raw key.
    return t.value(key, key);
}

} // namespace

class ReportPreviewTest : public QObject
{
    Q_OBJECT
private:
    // Matches the accessible name, not the object name, so each lookup also checks that the button
    // has a name; nullptr when none matches, which the tests that call a method on the result at
    // once must not meet.
    QToolButton* buttonNamed(ReportPreview& preview, const QString& name)
    {
        for (QToolButton* b : preview.findChildren<QToolButton*>())
            if (b->accessibleName() == name)
                return b;
        return nullptr;
    }

private Q_SLOTS:
    // The window title comes from the report's title untranslated; each button's tooltip and
    // accessible name get the caption with the accelerator marks removed, while the caption itself
    // keeps them.
    void captionsTooltipsAndNamesAreTranslated()
    {
        ReportPreview preview(threePages());
        preview.translate(english);
        QCOMPARE(preview.windowTitle(), QStringLiteral("Wine list"));
        const struct
        {
            const char* name;
            const char* text; // the button's caption; empty for picture-like captions kept as they are
        } buttons[] = {{"First page", ""},
                       {"Previous page", ""},
                       {"Next page", ""},
                       {"Last page", ""},
                       {"Print", "&Print"},
                       {"Export", "&Export"},
                       {"Save & close", "Save && &close"}};
        for (const auto& expected : buttons) {
            QToolButton* b = buttonNamed(preview, QLatin1String(expected.name));
            QVERIFY2(b, expected.name);
            // What a tooltip or a screen reader says carries no accelerator mark.
            QCOMPARE(b->toolTip(), QLatin1String(expected.name));
            // An empty expected text skips the caption check, for the navigation buttons.
            if (*expected.text)
                QCOMPARE(b->text(), QLatin1String(expected.text));
        }
        QCOMPARE(preview.findChild<QSpinBox*>()->accessibleName(), QStringLiteral("Page"));
        QComboBox* zoom = preview.findChild<QComboBox*>();
        QCOMPARE(zoom->accessibleName(), QStringLiteral("Zoom"));
        // The two fitting choices are the last two entries of the zoom list, after the
        // percentages.
        QCOMPARE(zoom->itemText(zoom->count() - 2), QStringLiteral("Page width"));
        QCOMPARE(zoom->itemText(zoom->count() - 1), QStringLiteral("Whole page"));
    }

    void tabOrderFollowsTheBar()
    {
        // Keyboard users walk the bar from left to right, then reach the page to scroll it.
        ReportPreview preview(threePages());
        preview.translate(english);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        // The expected order, left to right along the bar, with the scroll area holding the page
        // last.
        const QList<QWidget*> expected = {buttonNamed(preview, QStringLiteral("First page")),
                                          buttonNamed(preview, QStringLiteral("Previous page")),
                                          preview.findChild<QSpinBox*>(),
                                          buttonNamed(preview, QStringLiteral("Next page")),
                                          buttonNamed(preview, QStringLiteral("Last page")),
                                          preview.findChild<QComboBox*>(),
                                          buttonNamed(preview, QStringLiteral("Print")),
                                          buttonNamed(preview, QStringLiteral("Export")),
                                          buttonNamed(preview, QStringLiteral("Save & close")),
                                          preview.findChild<QScrollArea*>()};
        // Walks the focus chain from the first button and keeps only the expected widgets; the
        // walk stops once all are collected or the chain wraps back to its start, so it ends even
        // if some widget is never met.
        QList<QWidget*> chain;
        QWidget* w = expected.first();
        do {
            if (expected.contains(w))
                chain << w;
            w = w->nextInFocusChain();
        } while (w != expected.first() && chain.size() < expected.size());
        QCOMPARE(chain, expected);
        // The page number is the one box, named for screen readers since no label stands beside it.
        QVERIFY(!preview.findChild<QSpinBox*>()->accessibleName().isEmpty());
    }

    // Buttons, keys and the page box all move the same page index; the first-page button is
    // disabled on page 0 and the last-page button on the last page.
    void navigationByButtonsKeysAndNumber()
    {
        ReportPreview preview(threePages());
        preview.translate(english);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QCOMPARE(preview.page(), 0);
        QVERIFY(!buttonNamed(preview, QStringLiteral("First page"))->isEnabled());
        buttonNamed(preview, QStringLiteral("Next page"))->click();
        QCOMPARE(preview.page(), 1);
        QTest::keyClick(&preview, Qt::Key_End);
        QCOMPARE(preview.page(), 2);
        QVERIFY(!buttonNamed(preview, QStringLiteral("Last page"))->isEnabled());
        QTest::keyClick(&preview, Qt::Key_PageUp);
        QCOMPARE(preview.page(), 1);
        QTest::keyClick(&preview, Qt::Key_Home);
        QCOMPARE(preview.page(), 0);
        // The box counts from 1: value 3 is page index 2.
        preview.findChild<QSpinBox*>()->setValue(3);
        QCOMPARE(preview.page(), 2);
        // Out-of-range pages are clamped: 99 becomes 2, the last of three, and -5 becomes 0.
        preview.setPage(99);
        QCOMPARE(preview.page(), 2);
        preview.setPage(-5);
        QCOMPARE(preview.page(), 0);
    }

    void keysSurviveTranslatedCaptions()
    {
        // A translated caption brings its own accelerator; the print and export keys stay as well.
        ScriptedSeams seams;
        ReportPreview preview(threePages());
        preview.setSeams(&seams);
        preview.translate(english);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        // printAnswer is still false, so the key reaches choosePrinter once and nothing is
        // printed.
        QTest::keySequence(&preview, QKeySequence::Print);
        QCOMPARE(seams.printAsked, 1);
        QTemporaryDir dir;
        // No format is picked and the name ends in ".txt", so the Save key writes a text file
        // there.
        seams.file = dir.filePath(QStringLiteral("keys.txt"));
        QTest::keySequence(&preview, QKeySequence::Save);
        QVERIFY(QFile::exists(seams.file));
    }

    // Percentages outside the range are clamped: 10 gives 0.25 and 1000 gives 4.0.
    void zoomStaysWithinItsRange()
    {
        ReportPreview preview(threePages());
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        preview.setZoomPercent(10);
        QCOMPARE(preview.zoom(), 0.25);
        preview.setZoomPercent(1000);
        QCOMPARE(preview.zoom(), 4.0);
        preview.setZoomPercent(100);
        // The page's size at zoom 1.0 is the base the fitted zooms are measured against.
        const QSize real = preview.findChild<ReportPageView*>()->pageSizeInPixels(1.0);
        preview.fitWidth();
        const int viewport = preview.findChild<QScrollArea*>()->viewport()->width();
        QVERIFY(real.width() * preview.zoom() <= viewport);
        // Fitting to the width fills the viewport without passing it, leaving less than 60 pixels
        // of room.
        QVERIFY(real.width() * preview.zoom() > viewport - 60);
        preview.fitPage();
        const QSize area = preview.findChild<QScrollArea*>()->viewport()->size();
        QVERIFY(real.height() * preview.zoom() <= area.height());
        // Fitting follows the window's size.
        preview.fitWidth();
        const double before = preview.zoom();
        preview.resize(preview.width() + 200, preview.height());
        // QTRY_VERIFY polls, because the new size reaches the preview through events and the zoom
        // follows only then.
        QTRY_VERIFY(preview.zoom() > before);
    }

    void opensFittedToTheWidth()
    {
        // The window opens on "Page width": the page must fill the width the window really has.
        ReportPreview preview(threePages());
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        const QSize real = preview.findChild<ReportPageView*>()->pageSizeInPixels(1.0);
        const int viewport = preview.findChild<QScrollArea*>()->viewport()->width();
        QVERIFY(real.width() * preview.zoom() <= viewport);
        // On failure the message shows the zoom that was reached.
        QVERIFY2(real.width() * preview.zoom() > viewport - 60, qPrintable(QString::number(preview.zoom())));
        // The page is taller than the window: only the vertical scroll bar shows.
        QScrollArea* scroll = preview.findChild<QScrollArea*>();
        // The scroll bars settle only after layout, so the check polls.
        QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    }

    // Each row gives the name typed, the format picked, the file expected and how its content
    // starts; for example "out" with "Text (*.txt)" writes out.txt, and "list" with no format
    // picked writes list.pdf.
    void printAndExportGoThroughTheDialogs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("starts");
        QTest::newRow("pdf by format") << "out"
                                       << "PDF (*.pdf)"
                                       << "out.pdf" << QByteArray("%PDF");
        QTest::newRow("text by format") << "out"
                                        << "Text (*.txt)"
                                        << "out.txt" << QByteArray("Text of page 1");
        QTest::newRow("rtf by format") << "out"
                                       << "RTF (*.rtf)"
                                       << "out.rtf" << QByteArray("{\\rtf1");
        QTest::newRow("text by name") << "list.txt"
                                      << ""
                                      << "list.txt" << QByteArray("Text of page 1");
        QTest::newRow("pdf when unsaid") << "list"
                                         << ""
                                         << "list.pdf" << QByteArray("%PDF");
    }
    void printAndExportGoThroughTheDialogs()
    {
        QFETCH(QString, name);
        QFETCH(QString, filter);
        QFETCH(QString, written);
        QFETCH(QByteArray, starts);
        // A folder with a dot in its name: only the file's own name may decide its extension.
        QTemporaryDir top;
        // The export folder sits inside "v1.2", so a path read as a whole would seem to carry an
        // extension; the "pdf when unsaid" row fails if the folder's dot decides it.
        QVERIFY(QDir(top.path()).mkdir(QStringLiteral("v1.2")));
        QTemporaryDir dir(top.filePath(QStringLiteral("v1.2/exportXXXXXX")));
        ScriptedSeams seams;
        ReportPreview preview(threePages());
        preview.setSeams(&seams);
        preview.print(); // the print dialog cancelled: nothing happens
        // The dialog was asked once, though it was cancelled.
        QCOMPARE(seams.printAsked, 1);
        preview.exportReport(); // the save dialog cancelled
        // A cancelled save dialog leaves the folder empty.
        QVERIFY(QDir(dir.path()).isEmpty());
        seams.file = dir.filePath(name);
        seams.filter = filter;
        preview.exportReport();
        QFile f(dir.filePath(written));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(written));
        // Leading and trailing white space is ignored before the start is compared.
        QVERIFY(f.readAll().trimmed().startsWith(starts));
        // A successful export shows no error.
        QVERIFY(seams.errors.isEmpty());
    }

    void exportFailureIsShown()
    {
        ScriptedSeams seams;
        ReportPreview preview(threePages());
        preview.setSeams(&seams);
        // A folder that does not exist makes the write fail; exactly one error is shown, and it
        // names the path.
        seams.file = QStringLiteral("/nonexistent/folder/out.txt");
        preview.exportReport();
        QCOMPARE(seams.errors.size(), 1);
        QVERIFY2(seams.errors.first().contains(QLatin1String("/nonexistent/folder/out.txt")),
                 qPrintable(seams.errors.first()));
    }

    void unusablePrinterIsShownInTheUsersWords()
    {
        ScriptedSeams seams;
        ReportPreview preview(threePages());
        preview.setSeams(&seams);
        // Only the no-printer key is translated, so the error shown must be that translation and
        // no other text.
        preview.translate([](const QString& text) {
            return text == QLatin1String("[PREVIEW_NO_PRINTER]")
                       ? QStringLiteral("Stampante non utilizzabile")
                       : text;
        });
        seams.printAnswer = true;
        // The printer is accepted but writes into a missing folder, so printing fails after the
        // dialog.
        seams.printTo = QStringLiteral("/nonexistent/folder/out.pdf");
        preview.print();
        QCOMPARE(seams.errors, QStringList{QStringLiteral("Stampante non utilizzabile")});
    }

    // The barcodes that printed as placeholders are named under the page, in the user's words, with
    // the English ones where the language file has none; a long list ends in how many more there are.
    void barcodeProblemsAreNamed()
    {
        // A report without problems gives no text under the page.
        PreparedReport report = threePages();
        ReportPreview clean(report);
        QVERIFY(clean.problemsText().isEmpty());
        // Seven problems: the first on page 2, the other six on page 3.
        for (int i = 1; i <= 7; ++i)
            report.problems << BarcodeProblem{i == 1 ? 2 : 3, QStringLiteral("Code%1").arg(i),
                                              QStringLiteral("40063813339%1").arg(i),
                                              BarcodeSymbol::Problem::WrongCheckDigit};
        ReportPreview preview(report);
        QVERIFY(preview.problemsText().startsWith(
            QLatin1String("Page 2, barcode Code1: \"400638133391\" cannot be printed, the check digit is wrong.")));
        // The problem line takes four arguments in order: page, object name, value and reason, the
        // reason itself coming from its own key.
        preview.translate([](const QString& key) {
            if (key == QLatin1String("[PREVIEW_BARCODE_PROBLEM]"))
                return QStringLiteral("Pagina %1, codice %2: \"%3\" non stampabile, %4.");
            if (key == QLatin1String("[BARCODE_WRONG_CHECK]"))
                return QStringLiteral("cifra di controllo errata");
            return key;
        });
        // Five problems are named and one closing line counts the remaining two: six lines in all.
        const QStringList lines = preview.problemsText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines.first(), QStringLiteral("Pagina 2, codice Code1: \"400638133391\" non stampabile, cifra di "
                                               "controllo errata."));
        // The lambda returns every other key unchanged, yet this line reads in English, so a key
        // that comes back as itself falls back to the English text.
        QCOMPARE(lines.last(), QStringLiteral("... and 2 more."));
    }

    // No translate call here, so the buttons are found by their raw keys; with no pages, printing,
    // export and the next page are disabled and setPage(1) stays at 0.
    void emptyReportOffersNothingToPrint()
    {
        PreparedReport empty;
        empty.title = QStringLiteral("Nothing");
        ReportPreview preview(empty);
        QVERIFY(!buttonNamed(preview, QStringLiteral("[PREVIEW_PRINT]"))->isEnabled());
        QVERIFY(!buttonNamed(preview, QStringLiteral("[PREVIEW_EXPORT]"))->isEnabled());
        QVERIFY(!buttonNamed(preview, QStringLiteral("[PREVIEW_NEXT]"))->isEnabled());
        preview.setPage(1);
        QCOMPARE(preview.page(), 0);
    }
};

QTEST_MAIN(ReportPreviewTest)
#include "ReportPreviewTest.moc"
