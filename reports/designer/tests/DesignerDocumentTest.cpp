/*
 * Tests DesignerDocument and ReportEdits against the report from designerFixture. Most cases wrap
 * an edit in an Edit that doc.change runs as one undo step. They compare the bytes of
 * ReportTemplate::write before the edit, after it, after undo and after redo. Other cases check
 * ReportEdits results directly, a preview that leaves no step, the ClipboardFormat round trip, and
 * the heights growToText gives, measured with ReportFonts.
 */
#include "DesignerFixture.h"

#include <ClipboardFormat.h>
#include <DesignerDocument.h>
#include <ReportEdits.h>
#include <ReportFonts.h>
#include <ReportTemplate.h>

#include <QMimeData>
#include <QtTest>
#include <functional>
#include <memory>

using Edit = std::function<void(Report&, ObjectRefs&)>;
// Registers the std::function type so it can serve as a QTest data column read with QFETCH.
Q_DECLARE_METATYPE(Edit)

// Every kind of change the designer makes is one undo step that gives back the very same template
// bytes, and redo gives back the changed ones.
class DesignerDocumentTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void undoGivesBackTheSameBytes_data();
    void undoGivesBackTheSameBytes();
    void editsDoWhatTheySay();
    void noChangeRecordsNoStep();
    void dragPreviewIsNoStep();
    void clipboardCarriesObjectsBetweenTemplates();
    void textBoxesGrowToTheirText_data();
    void textBoxesGrowToTheirText();
};

void DesignerDocumentTest::undoGivesBackTheSameBytes_data()
{
    QTest::addColumn<Edit>("edit");
    // A reference is page, band and index in the band, so these are the first two objects of band
    // 1 on page 0.
    const ObjectRefs two{{0, 1, 0}, {0, 1, 1}};
    // Each Edit gets the report and the selection by reference. Rows that insert, reorder or move
    // objects write the new references into the selection, and rows that delete clear it, so the
    // selection keeps naming existing objects.
    QTest::newRow("insert") << Edit([](Report& r, ObjectRefs& s) {
        ReportObject o;
        o.text = QStringLiteral("new");
        o.geometry = QRect(10, 10, 200, 50);
        s = {ReportEdits::insert(r, 0, 2, o)};
    });
    QTest::newRow("move") << Edit([two](Report& r, ObjectRefs&) { ReportEdits::moveBy(r, two, 50, -20); });
    QTest::newRow("resize") << Edit([two](Report& r, ObjectRefs&) { ReportEdits::resizeBy(r, two, 30, 10); });
    QTest::newRow("align right") << Edit(
        [two](Report& r, ObjectRefs&) { ReportEdits::align(r, two, ReportEdits::Align::Right); });
    QTest::newRow("same size") << Edit(
        [two](Report& r, ObjectRefs&) { ReportEdits::sameSize(r, two, ReportEdits::Size::Both); });
    // Returns the object's new place at the end of its band, which becomes the selection.
    QTest::newRow("to front") << Edit([](Report& r, ObjectRefs& s) {
        s = ReportEdits::bringToFront(r, {{0, 1, 0}});
    });
    QTest::newRow("to back") << Edit([](Report& r, ObjectRefs& s) {
        s = ReportEdits::sendToBack(r, {{0, 1, 3}});
    });
    QTest::newRow("delete") << Edit([two](Report& r, ObjectRefs& s) {
        ReportEdits::remove(r, two);
        s.clear();
    });
    // Changes the object's fields directly through the pointer, without any ReportEdits function.
    QTest::newRow("property") << Edit([](Report& r, ObjectRefs&) {
        ReportObject* o = ReportEdits::object(r, {0, 1, 2});
        o->bold = true;
        o->textColor = QColor(0x80, 0, 0);
        o->hAlign = ReportObject::HAlign::Right;
        o->displayFormat = QStringLiteral("0.00");
    });
    QTest::newRow("to other band") << Edit([](Report& r, ObjectRefs& s) {
        // The moved object goes into band 2 at x 100, and its reference there becomes the
        // selection.
        s = {ReportEdits::moveToBand(r, {0, 1, 1}, 2, QPoint(100, 0))};
    });
    QTest::newRow("add band") << Edit(
        [](Report& r, ObjectRefs&) { ReportEdits::addBand(r, 0, 1, ReportBand::Kind::PageHeader); });
    QTest::newRow("remove band") << Edit([](Report& r, ObjectRefs& s) {
        ReportEdits::removeBand(r, 0, 1);
        s.clear();
    });
    QTest::newRow("band down") << Edit([](Report& r, ObjectRefs&) { ReportEdits::moveBand(r, 0, 0, 1); });
    QTest::newRow("band height") << Edit(
        [](Report& r, ObjectRefs&) { ReportEdits::setBandHeight(r, 0, 1, 95); });
    // Edits band fields directly: the data set and the print condition expression.
    QTest::newRow("band data") << Edit([](Report& r, ObjectRefs&) {
        r.pages[0].bands[1].dataSet = QStringLiteral("MainForm.giornale");
        r.pages[0].bands[1].printCondition = QStringLiteral("[MainForm.Schede.\"Annata\"] > 2000");
    });
    QTest::newRow("larger font") << Edit([two](Report& r, ObjectRefs&) {
        ReportEdits::object(r, two.first())->fontSize = 30;
        // Makes the font larger, then grows the boxes. The nullptr becomes an empty std::function
        // for shown.
        ReportEdits::growToText(r, two, nullptr);
    });
    QTest::newRow("page setup") << Edit([](Report& r, ObjectRefs&) {
        r.title = QStringLiteral("Carta dei vini");
        r.pages[0].orientation = ReportPage::Orientation::Landscape;
        r.pages[0].margins = QMargins(150, 100, 150, 100);
    });
}

void DesignerDocumentTest::undoGivesBackTheSameBytes()
{
    QFETCH(Edit, edit);
    DesignerDocument doc;
    // Starts from the fixture with no file name.
    doc.reset(designerFixture(), QString());
    const ObjectRefs selection{{0, 1, 0}, {0, 1, 1}};
    // The selection is set before the step, so undo must bring back exactly this list.
    doc.setSelection(selection);
    const QByteArray before = ReportTemplate::write(doc.report());
    doc.change(QStringLiteral("step"), edit);
    const QByteArray after = ReportTemplate::write(doc.report());
    // Every row must change the bytes, since a change that alters nothing records no step (see
    // noChangeRecordsNoStep) and the count check would fail.
    QVERIFY(after != before);
    QVERIFY(doc.isModified());
    QCOMPARE(doc.undoStack()->count(), 1);
    // Whatever the step leaves selected still exists.
    QCOMPARE(ReportEdits::existing(doc.report(), doc.selection()), doc.selection());

    doc.undoStack()->undo();
    QCOMPARE(ReportTemplate::write(doc.report()), before);
    // Undo restores the selection from before the step, not the one the edit wrote.
    QCOMPARE(doc.selection(), selection);
    // Undone back to the state it was reset to, the document counts as unmodified again.
    QVERIFY(!doc.isModified());
    doc.undoStack()->redo();
    QCOMPARE(ReportTemplate::write(doc.report()), after);
    // The template read back is the template written.
    QCOMPARE(ReportTemplate::write(ReportTemplate::read(after, QStringLiteral("t"))), after);
}

void DesignerDocumentTest::editsDoWhatTheySay()
{
    Report r = designerFixture();
    const ObjectRefs memos{{0, 1, 1}, {0, 1, 0}}; // the second field first: the others follow it
    ReportEdits::align(r, memos, ReportEdits::Align::Left);
    // Aligning left on object 1 moves object 0 to object 1's x, which is 600 in the fixture.
    QCOMPARE(ReportEdits::object(r, {0, 1, 0})->geometry.x(), 600);
    ReportEdits::sameSize(r, memos, ReportEdits::Size::Width);
    // Object 0 takes object 1's width of 400.
    QCOMPARE(ReportEdits::object(r, {0, 1, 0})->geometry.width(), 400);

    // Front and back keep the relative order of the objects they move.
    Report order = designerFixture();
    const ObjectRefs front = ReportEdits::bringToFront(order, {{0, 1, 0}, {0, 1, 2}});
    // The end of the list is the front, so in this band of four objects, objects 0 and 2 move to
    // indices 2 and 3 in their old order.
    QCOMPARE(front, (ObjectRefs{{0, 1, 2}, {0, 1, 3}}));
    QCOMPARE(order.pages[0].bands[1].objects[2].name, QStringLiteral("Memo2"));
    QCOMPARE(order.pages[0].bands[1].objects[3].name, QStringLiteral("Memo4"));
    const ObjectRefs back = ReportEdits::sendToBack(order, front);
    // Sending them back puts them at indices 0 and 1, again in order.
    QCOMPARE(back, (ObjectRefs{{0, 1, 0}, {0, 1, 1}}));
    QCOMPARE(order.pages[0].bands[1].objects[0].name, QStringLiteral("Memo2"));

    // Nothing goes left of or above its band, nothing shrinks to nothing, lines may stay flat.
    Report bounds = designerFixture();
    ReportEdits::moveBy(bounds, {{0, 1, 0}}, -5000, -5000);
    // Moving far up and left clamps the top-left to the band's corner.
    QCOMPARE(ReportEdits::object(bounds, {0, 1, 0})->geometry.topLeft(), QPoint(0, 0));
    ReportEdits::resizeBy(bounds, {{0, 1, 0}, {0, 1, 3}}, -9000, -9000);
    // Object 0 is a text box and stops at kMinSize on both sides, while object 3, a line, may
    // shrink to 0 by 0.
    QCOMPARE(ReportEdits::object(bounds, {0, 1, 0})->geometry.size(),
             QSize(ReportEdits::kMinSize, ReportEdits::kMinSize));
    QCOMPARE(ReportEdits::object(bounds, {0, 1, 3})->geometry.size(), QSize(0, 0));

    // Moving a band past either end leaves it at that end; references that do not exist change nothing.
    Report bands = designerFixture();
    // Band 2 is the last of the page's three bands, so moving it down leaves it at 2; band 0 moved
    // up stays at 0.
    QCOMPARE(ReportEdits::moveBand(bands, 0, 2, 1), 2);
    QCOMPARE(ReportEdits::moveBand(bands, 0, 0, -1), 0);
    const Report untouched = bands;
    // Band 9, page 3 and object 99 do not exist, and band 7 below does not exist either, so none
    // of these calls may change the report.
    ReportEdits::moveBy(bands, {{0, 9, 0}, {3, 0, 0}, {0, 1, 99}}, 10, 10);
    ReportEdits::removeBand(bands, 0, 7);
    QCOMPARE(bands, untouched);
    // Index 99 is clamped to 3, one past the last band, and the new band is named Band1.
    QCOMPARE(ReportEdits::addBand(bands, 0, 99, ReportBand::Kind::PageFooter), 3);
    QCOMPARE(bands.pages[0].bands[3].name, QStringLiteral("Band1"));
    // Memo5 is the lowest Memo number that no object uses yet.
    QCOMPARE(ReportEdits::freeName(bands, QStringLiteral("Memo")), QStringLiteral("Memo5"));
}

void DesignerDocumentTest::noChangeRecordsNoStep()
{
    DesignerDocument doc;
    doc.reset(designerFixture(), QString());
    doc.setSelection({{0, 1, 0}});
    // Aligning one object, or moving by nothing, is no change and leaves nothing to undo.
    doc.change(QStringLiteral("align"),
               [](Report& r, ObjectRefs& s) { ReportEdits::align(r, s, ReportEdits::Align::Top); });
    doc.change(QStringLiteral("move"), [](Report& r, ObjectRefs& s) { ReportEdits::moveBy(r, s, 0, 0); });
    // Neither call left a step, and the document is still unmodified.
    QCOMPARE(doc.undoStack()->count(), 0);
    QVERIFY(!doc.isModified());
}

void DesignerDocumentTest::dragPreviewIsNoStep()
{
    DesignerDocument doc;
    doc.reset(designerFixture(), QString());
    const QByteArray before = ReportTemplate::write(doc.report());
    // committed() is the report as of the last recorded step; the moved copy is only shown.
    Report shown = doc.committed();
    ReportEdits::moveBy(shown, {{0, 1, 0}}, 100, 0);
    doc.preview(shown);
    // The preview shows in report() while committed() keeps the old bytes and no undo step is
    // added.
    QVERIFY(ReportTemplate::write(doc.report()) != before);
    QCOMPARE(ReportTemplate::write(doc.committed()), before);
    QCOMPARE(doc.undoStack()->count(), 0);
    // Cancelling puts report() back to the committed bytes.
    doc.cancelPreview();
    QCOMPARE(ReportTemplate::write(doc.report()), before);
}

void DesignerDocumentTest::clipboardCarriesObjectsBetweenTemplates()
{
    const Report source = designerFixture();
    // Copies the first two objects of band 1.
    const QList<ReportObject> copied = source.pages[0].bands[1].objects.mid(0, 2);
    // The unique_ptr owns the returned QMimeData and deletes it at the end of the test.
    std::unique_ptr<QMimeData> data(ClipboardFormat::toMimeData(copied));
    QCOMPARE(ClipboardFormat::fromMimeData(data.get()), copied);
    // The mime data also carries a plain-text flavour, which must contain Descrizione from the
    // copied objects.
    QVERIFY(data->text().contains(QStringLiteral("Descrizione")));

    // Into another template: the names stay unique there.
    Report other = designerFixture();
    // Pastes into band 2 of another copy of the same fixture, where the copied names are already
    // in use.
    const ObjectRefs pasted = ReportEdits::insertAll(other, 0, 2, ClipboardFormat::fromMimeData(data.get()));
    QCOMPARE(pasted.size(), 2);
    QCOMPARE(ReportEdits::object(other, pasted[0])->text, copied[0].text);
    QStringList names;
    other.forEachObject([&](const ReportObject& o) { names.append(o.name); });
    // removeDuplicates returns how many entries it dropped, so 0 means every name is unique.
    QCOMPARE(names.removeDuplicates(), 0);

    // A damaged clipboard pastes nothing.
    QMimeData damaged;
    // Truncated XML under the clipboard's own mime type.
    damaged.setData(QLatin1String(ClipboardFormat::mimeType()), "<report format=\"1\"><page><band kind=");
    QVERIFY(ClipboardFormat::fromMimeData(&damaged).isEmpty());
}

void DesignerDocumentTest::textBoxesGrowToTheirText_data()
{
    QTest::addColumn<double>("fontSize");
    QTest::addColumn<QString>("text");
    // The column printed holds the text that the growth is measured against.
    QTest::addColumn<QString>("printed"); // what the text looks like in print; empty: unchanged box
    QTest::newRow("larger font") << 30.0 << "Barolo"
                                 << "Barolo";
    // A smaller font needs less room, but the box and band keep their drawn sizes.
    QTest::newRow("smaller font keeps what was drawn") << 6.0 << "Barolo" << QString();
    // The shown function turns [LONG] into a caption long enough to wrap at the box's width.
    QTest::newRow("a key's words wrap onto lines")
        << 10.0 << "[LONG]"
        << "A very long caption that wraps onto several lines of its box";
    // The expected print is one short line, however long the expression is.
    QTest::newRow("a field's value is one line, whatever its expression")
        << 20.0 << "[MainForm.Schede.\"Descrizione\"] [MainForm.Schede.\"Annata\"]"
        << "0 0";
}

// A text box after a change of its font or text holds the text's whole height, in a band that holds
// the box; it is never made smaller than drawn.
void DesignerDocumentTest::textBoxesGrowToTheirText()
{
    QFETCH(double, fontSize);
    QFETCH(QString, text);
    QFETCH(QString, printed);
    Report r = designerFixture();
    const ObjectRef ref{0, 1, 1};
    ReportObject* o = ReportEdits::object(r, ref);
    const QRect drawn = o->geometry;
    const int bandHeight = r.pages[0].bands[1].height;
    o->fontSize = fontSize;
    o->text = text;
    // Grows object 1 together with object 3, the line, which must stay as it was.
    ReportEdits::growToText(r, {ref, {0, 1, 3}}, [](const QString& t) {
        return t == QLatin1String("[LONG]")
                   ? QStringLiteral("A very long caption that wraps onto several lines of its box")
                   : t;
    });
    o = ReportEdits::object(r, ref);
    // Only the height may change: the position and the width stay as drawn.
    QCOMPARE(o->geometry.topLeft(), drawn.topLeft());
    QCOMPARE(o->geometry.width(), drawn.width());
    const ReportBand& band = r.pages[0].bands[1];
    // With an empty printed value, both the box and the band must be exactly as they were.
    if (printed.isEmpty()) {
        QCOMPARE(o->geometry, drawn);
        QCOMPARE(band.height, bandHeight);
        return;
    }
    QVERIFY(o->geometry.height() > drawn.height());
    // Measures printed in the box's font within the text area of a box of the new size. The
    // vertical alignment bits are removed so the bounding rectangle gives the full text height,
    // starting from the top.
    const QFontMetricsF metrics(ReportFonts::font(*o));
    const QRectF needed = metrics.boundingRect(
        QRectF(QPointF(0, 0), ReportFonts::textRect(QRect(QPoint(0, 0), o->geometry.size())).size()),
        ReportFonts::flags(*o) & ~Qt::AlignVertical_Mask, printed);
    // The text area must be at least as tall as the text; on failure the message shows both
    // heights.
    QVERIFY2(
        ReportFonts::textRect(o->geometry).height() >= needed.height(),
        qPrintable(
            QStringLiteral("%1 < %2").arg(ReportFonts::textRect(o->geometry).height()).arg(needed.height())));
    // Also bounds the growth from above: the box stays under twice the height the text needs.
    QVERIFY(o->geometry.height() < 2 * ReportFonts::neededHeight(*o, printed));
    // Object y is counted from the band's top, so the band must reach the box's bottom edge.
    QVERIFY(band.height >= o->geometry.y() + o->geometry.height());
    // The line beside it is no text: it stays as it was.
    QCOMPARE(ReportEdits::object(r, {0, 1, 3})->geometry,
             designerFixture().pages[0].bands[1].objects[3].geometry);
}

QTEST_MAIN(DesignerDocumentTest)
#include "DesignerDocumentTest.moc"
