#include "DesignerFixture.h"
#include "DesignerWindowFixture.h"
#include "ScriptedDialogs.h"
#include "TestHost.h"

#include <DataFieldList.h>
#include <DesignLayout.h>
#include <DesignerActions.h>
#include <DesignerDocument.h>
#include <FieldMime.h>
#include <PageCanvas.h>
#include <PagePanel.h>
#include <PageTabs.h>
#include <ReportDesigner.h>
#include <ReportEdits.h>
#include <ReportFonts.h>
#include <ReportTemplate.h>

#include <ObjectPanel.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

// A designer session as a user has it: a field dragged from the field list into the data band, moved and
// resized with the keys, dragged with the mouse, undone step by step.
class ReportDesignerTest : public DesignerWindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void fieldDraggedMovedAndUndone();
    void mouseDragIsOneStep();
    void clickShiftAndRubberBandChoose();
    void everyCommandIsNamed();
    void emptyReportStartsAsOnePage();
    void closingAsksAboutUnsavedChanges();
    void propertyPanelChangesAreSteps();
    void everyPageIsReachableAndEditable();
    void labelSheetFromThePageSetup();
    void barcodeFromTheInsertMenu();
    void drawToPlace_data();
    void drawToPlace();
    void escapePutsTheToolDown();
    void keyboardReachesEveryBand();
    void fieldListShowsCaptions();
    void canvasShowsWhatPrints();
    void largerFontGrowsTheBox();

private:
    // Presses at from, moves in steps and lets go at to, as a hand on the mouse does.
    void mouseDrag(const QPoint& from, const QPoint& to);
    QPoint inBand(int band, const QPoint& tenths) const;
    QPoint pixelsOf(const ObjectRef& ref, const QPoint& offsetTenths = QPoint(20, 20)) const;
    void drop(const QPoint& pixels, const QMimeData* data);
};

void ReportDesignerTest::init()
{
    openDesigner();
    m_designer->canvas()->setFocus();
}

void ReportDesignerTest::cleanup()
{
    closeDesigner();
}

QPoint ReportDesignerTest::pixelsOf(const ObjectRef& ref, const QPoint& offsetTenths) const
{
    const DesignLayout layout(m_designer->document()->report().pages[0]);
    return m_designer->canvas()->toPixels(layout.objectRect(ref).topLeft() + offsetTenths);
}

void ReportDesignerTest::drop(const QPoint& pixels, const QMimeData* data)
{
    PageCanvas* canvas = m_designer->canvas();
    QDragEnterEvent enter(pixels, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(pixels, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    QVERIFY(move.isAccepted());
    QDropEvent dropEvent(pixels, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &dropEvent);
}

void ReportDesignerTest::mouseDrag(const QPoint& from, const QPoint& to)
{
    PageCanvas* canvas = m_designer->canvas();
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 4; ++i) {
        const QPoint at = from + (to - from) * i / 4;
        QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
    }
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, to);
}

QPoint ReportDesignerTest::inBand(int band, const QPoint& tenths) const
{
    const DesignerDocument* doc = m_designer->document();
    const DesignLayout layout(doc->report().pages[doc->currentPage()]);
    return m_designer->canvas()->toPixels(layout.bandRect(band).topLeft() + tenths);
}

void ReportDesignerTest::fieldDraggedMovedAndUndone()
{
    DesignerDocument* doc = m_designer->document();
    PageCanvas* canvas = m_designer->canvas();
    const QByteArray original = ReportTemplate::write(doc->report());

    // The field list offers the host's data set and fields; a dragged field carries what the list holds.
    QTreeWidget* fields = m_designer->fieldList();
    QCOMPARE(fields->topLevelItemCount(), 1);
    QTreeWidgetItem* annata = fields->topLevelItem(0)->child(1);
    QCOMPARE(annata->text(0), QStringLiteral("Annata"));
    const QModelIndex index = fields->model()->index(1, 0, fields->model()->index(0, 0));
    std::unique_ptr<QMimeData> data(fields->model()->mimeData({index}));
    QVERIFY(data);

    // Dropped 30 mm right of the data band's left edge, half-way down the band.
    const DesignLayout layout(doc->report().pages[0]);
    const QPoint at = canvas->toPixels(layout.bandRect(1).topLeft() + QPoint(300, 10));
    drop(at, data.get());
    QCOMPARE(doc->undoStack()->count(), 1);
    QCOMPARE(doc->selection().size(), 1);
    const ObjectRef field = doc->selection().first();
    QCOMPARE(field.band, 1);
    const ReportObject* o = ReportEdits::object(doc->report(), field);
    QCOMPARE(o->text, QStringLiteral("[MainForm.Schede.\"Annata\"]"));
    QCOMPARE(o->geometry.topLeft(), QPoint(300, 0)); // on the 5 mm grid
    const QByteArray dropped = ReportTemplate::write(doc->report());

    // Arrow keys move by a grid step, Shift+arrow resizes, each key one step.
    QTest::keyClick(canvas, Qt::Key_Right);
    QTest::keyClick(canvas, Qt::Key_Down);
    QTest::keyClick(canvas, Qt::Key_Right, Qt::ShiftModifier);
    o = ReportEdits::object(doc->report(), field);
    QCOMPARE(o->geometry, QRect(350, 50, 450, 50));
    QCOMPARE(doc->undoStack()->count(), 4);

    // Undo with the keyboard, as a user does, back to the very bytes before each step.
    QTest::keyClick(m_designer.get(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(m_designer.get(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(m_designer.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(ReportTemplate::write(doc->report()), dropped);
    m_designer->actions()->undo->trigger();
    QCOMPARE(ReportTemplate::write(doc->report()), original);
    QVERIFY(!doc->isModified());
    m_designer->actions()->redo->trigger();
    QCOMPARE(ReportTemplate::write(doc->report()), dropped);

    // Enter on a field of the list puts it into the current band without a mouse.
    fields->setFocus();
    fields->setCurrentItem(fields->topLevelItem(0)->child(0));
    QTest::keyClick(fields, Qt::Key_Return);
    QCOMPARE(ReportEdits::object(doc->report(), doc->selection().first())->text,
             QStringLiteral("[MainForm.Schede.\"Descrizione\"]"));
}

void ReportDesignerTest::mouseDragIsOneStep()
{
    DesignerDocument* doc = m_designer->document();
    PageCanvas* canvas = m_designer->canvas();
    const QPoint start = pixelsOf({0, 1, 0});
    const QPoint end = start + canvas->toPixels(QPoint(200, 0)) - canvas->toPixels(QPoint(0, 0));
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, start);
    for (int i = 1; i <= 5; ++i) {
        QMouseEvent move(QEvent::MouseMove, start + (end - start) * i / 5,
                         canvas->mapToGlobal(start + (end - start) * i / 5), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
    }
    QCOMPARE(doc->undoStack()->count(), 0); // shown while dragging, not yet a step
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, end);
    QCOMPARE(doc->undoStack()->count(), 1);
    QCOMPARE(ReportEdits::object(doc->report(), {0, 1, 0})->geometry.topLeft(), QPoint(200, 0));

    // Dragging a band's foot changes its height, also one step.
    const DesignLayout layout(doc->report().pages[0]);
    const QRect band = layout.bandRect(1);
    const QPoint foot = canvas->toPixels(QPoint(band.right() - 50, band.top() + band.height()));
    const QPoint lower = foot + canvas->toPixels(QPoint(0, 100)) - canvas->toPixels(QPoint(0, 0));
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, foot);
    QMouseEvent move(QEvent::MouseMove, lower, canvas->mapToGlobal(lower), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, lower);
    QCOMPARE(doc->report().pages[0].bands[1].height, 150);
    QCOMPARE(doc->undoStack()->count(), 2);
}

void ReportDesignerTest::clickShiftAndRubberBandChoose()
{
    DesignerDocument* doc = m_designer->document();
    PageCanvas* canvas = m_designer->canvas();
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, pixelsOf({0, 1, 1}));
    QCOMPARE(doc->selection(), (ObjectRefs{{0, 1, 1}}));
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ShiftModifier, pixelsOf({0, 1, 2}));
    QCOMPARE(doc->selection(), (ObjectRefs{{0, 1, 1}, {0, 1, 2}}));
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ShiftModifier, pixelsOf({0, 1, 1}));
    QCOMPARE(doc->selection(), (ObjectRefs{{0, 1, 2}}));

    // A rubber band from an empty spot of the title band round its heading.
    const DesignLayout layout(doc->report().pages[0]);
    const QPoint from = canvas->toPixels(layout.bandRect(0).topLeft() + QPoint(1100, 100));
    const QPoint to = canvas->toPixels(layout.bandRect(0).topLeft() + QPoint(500, 40));
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, to, canvas->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, to);
    QCOMPARE(doc->selection(), (ObjectRefs{{0, 0, 0}}));

    // Tab walks the objects for the keyboard; Escape lets go.
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Tab);
    QCOMPARE(doc->selection(), (ObjectRefs{{0, 1, 0}}));
    QTest::keyClick(canvas, Qt::Key_Escape);
    QVERIFY(doc->selection().isEmpty());
    QCOMPARE(doc->undoStack()->count(), 0);
}

void ReportDesignerTest::everyCommandIsNamed()
{
    const QList<QAction*> actions = m_designer->findChildren<QAction*>();
    QVERIFY(actions.size() > 30);
    for (QAction* a : actions) {
        if (a->isSeparator() || a->menu() || a->objectName().isEmpty())
            continue;
        QVERIFY2(!a->text().isEmpty(), qPrintable(a->objectName()));
        QVERIFY2(!a->toolTip().isEmpty(), qPrintable(a->objectName()));
    }
    for (const char* name : {"actNew", "actOpen", "actSave", "actUndo", "actRedo", "actCut", "actCopy",
                             "actPaste", "actDelete", "actSelectAll"}) {
        QAction* a = m_designer->findChild<QAction*>(QLatin1String(name));
        QVERIFY2(a && !a->shortcut().isEmpty(), name);
    }
    // Every text went through the host's translation.
    QCOMPARE(m_designer->actions()->save->text(), QStringLiteral("[DES_SAVE]"));
}

void ReportDesignerTest::emptyReportStartsAsOnePage()
{
    m_designer->setReport(Report());
    const Report& r = m_designer->document()->report();
    QCOMPARE(r.pages.size(), 1);
    QVERIFY(r.pages[0].bands.isEmpty());
    // A text inserted on the empty page makes the band it needs.
    m_designer->actions()->insertText->trigger();
    QCOMPARE(m_designer->document()->report().pages[0].bands.size(), 1);
    QCOMPARE(m_designer->document()->selection(), (ObjectRefs{{0, 0, 0}}));
    m_designer->actions()->undo->trigger();
    QCOMPARE(ReportTemplate::write(m_designer->document()->report()), ReportTemplate::write(r));
    m_designer->actions()->preview->trigger();
    QCOMPARE(m_host->previewed.size(), 1);

    // A drawing tool on the empty page makes the band the object needs, tall enough to hold it.
    m_designer->actions()->toolShape->trigger();
    const QPoint printable = r.pages[0].printableArea().topLeft() + QPoint(0, DesignLayout::kCaption);
    QTest::mouseClick(m_designer->canvas(), Qt::LeftButton, Qt::NoModifier,
                      m_designer->canvas()->toPixels(printable + QPoint(505, 290)));
    const ReportPage& page = m_designer->document()->report().pages[0];
    QCOMPARE(page.bands.size(), 1);
    QCOMPARE(page.bands[0].objects[0].geometry, QRect(500, 300, 200, 100));
    QCOMPARE(page.bands[0].height, 400);
    QCOMPARE(m_designer->document()->undoStack()->count(), 1);
}

void ReportDesignerTest::closingAsksAboutUnsavedChanges()
{
    m_designer->actions()->insertLine->trigger();
    m_dialogs->answers = {DesignerDialogs::Answer::Cancel};
    QVERIFY(!m_designer->close());
    QVERIFY(m_designer->isVisible());
    m_dialogs->answers = {DesignerDialogs::Answer::Discard};
    QVERIFY(m_designer->close());
    QCOMPARE(m_dialogs->questions.size(), 2);
}

void ReportDesignerTest::propertyPanelChangesAreSteps()
{
    DesignerDocument* doc = m_designer->document();
    const QByteArray original = ReportTemplate::write(doc->report());
    doc->setSelection({{0, 1, 0}, {0, 1, 1}});
    auto* panel = m_designer->findChild<ObjectPanel*>();
    QVERIFY(panel);
    QCheckBox* bold = nullptr;
    for (QCheckBox* box : panel->findChildren<QCheckBox*>())
        if (box->text() == QStringLiteral("[DES_PROP_BOLD]"))
            bold = box;
    QVERIFY(bold);
    bold->click();
    QVERIFY(ReportEdits::object(doc->report(), {0, 1, 0})->bold);
    QVERIFY(ReportEdits::object(doc->report(), {0, 1, 1})->bold);
    QCOMPARE(doc->undoStack()->count(), 1);

    // Typing a width changes the width of every chosen object, and only the width.
    auto* width = panel->findChildren<QDoubleSpinBox*>().at(2);
    QCOMPARE(width->accessibleName(), QStringLiteral("[DES_PROP_WIDTH]"));
    width->setValue(72.5);
    QCOMPARE(ReportEdits::object(doc->report(), {0, 1, 0})->geometry, QRect(0, 0, 725, 50));
    QCOMPARE(ReportEdits::object(doc->report(), {0, 1, 1})->geometry, QRect(600, 0, 725, 50));
    QCOMPARE(doc->undoStack()->count(), 2);
    // The panel shows what undo brings back, without making a step of its own.
    doc->undoStack()->undo();
    QCOMPARE(width->value(), 50.0);
    doc->undoStack()->undo();
    QVERIFY(!bold->isChecked());
    QCOMPARE(ReportTemplate::write(doc->report()), original);
    QCOMPARE(doc->undoStack()->index(), 0);
}

void ReportDesignerTest::everyPageIsReachableAndEditable()
{
    Report twoPages = designerFixture();
    ReportPage second;
    second.orientation = ReportPage::Orientation::Landscape;
    ReportBand band;
    band.kind = ReportBand::Kind::PageFooter;
    band.name = QStringLiteral("Footer");
    band.height = 100;
    ReportObject note;
    note.name = QStringLiteral("Memo9");
    note.text = QStringLiteral("Second page");
    note.geometry = QRect(100, 0, 600, 50);
    band.objects.append(note);
    second.bands.append(band);
    twoPages.pages.append(second);
    m_designer->setReport(twoPages);
    DesignerDocument* doc = m_designer->document();
    PageCanvas* canvas = m_designer->canvas();
    PageTabs* tabs = m_designer->pageTabs();
    const QByteArray original = ReportTemplate::write(doc->report());
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(1), QStringLiteral("[DES_PAGE_TAB] 2"));
    QCOMPARE(tabs->accessibleName(), QStringLiteral("[DES_PAGES]"));

    // The tab bar is a stop of the Tab key; its arrow keys choose the page.
    tabs->setFocus();
    QTest::keyClick(tabs, Qt::Key_Right);
    QCOMPARE(doc->currentPage(), 1);
    QTest::keyClick(tabs, Qt::Key_Left);
    QCOMPARE(doc->currentPage(), 0);
    QCOMPARE(tabs->focusPolicy(), Qt::StrongFocus);

    // Ctrl+Page Down shows the second page; what is clicked and moved there is of that page.
    QTest::keyClick(canvas, Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(doc->currentPage(), 1);
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(doc->currentBand(), 0);
    QVERIFY(canvas->sizeHint().width() > canvas->sizeHint().height()); // drawn in landscape
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, inBand(0, QPoint(120, 20)));
    QCOMPARE(doc->selection(), (ObjectRefs{{1, 0, 0}}));
    QTest::keyClick(canvas, Qt::Key_Right);
    QCOMPARE(doc->report().pages[1].bands[0].objects[0].geometry.topLeft(), QPoint(150, 0));
    QCOMPARE(doc->report().pages[0], twoPages.pages[0]);
    // Undo returns to the page of the step even when another page is shown.
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(0).center());
    QCOMPARE(doc->currentPage(), 0);
    QVERIFY(doc->selection().isEmpty());
    m_designer->actions()->undo->trigger();
    QCOMPARE(doc->currentPage(), 1);
    QCOMPARE(ReportTemplate::write(doc->report()), original);

    // A page added after the current one is shown at once; removing it is a step too.
    m_designer->actions()->addPage->trigger();
    QCOMPARE(doc->report().pages.size(), 3);
    QCOMPARE(doc->currentPage(), 2);
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(doc->report().pages[2].orientation, ReportPage::Orientation::Landscape);
    QVERIFY(doc->report().pages[2].bands.isEmpty());
    m_designer->actions()->insertText->trigger();
    QCOMPARE(doc->selection(), (ObjectRefs{{2, 0, 0}}));
    m_designer->actions()->previousPage->trigger();
    QCOMPARE(doc->currentPage(), 1);
    m_designer->actions()->removePage->trigger();
    QCOMPARE(doc->report().pages.size(), 2);
    QCOMPARE(doc->report().pages[1].bands[0].objects[0].text, QStringLiteral("[DES_NEW_TEXT]"));
    QCOMPARE(doc->currentPage(), 0);
    for (int i = 0; i < 3; ++i)
        m_designer->actions()->undo->trigger();
    QCOMPARE(ReportTemplate::write(doc->report()), original);
    QCOMPARE(tabs->count(), 2);
    QVERIFY(!doc->isModified());
    // Page setup acts on the page shown.
    m_designer->actions()->nextPage->trigger();
    QCOMPARE(doc->currentPage(), 1);
    auto* orientation = m_designer->findChild<PagePanel*>()->findChildren<QComboBox*>().at(1);
    QCOMPARE(orientation->accessibleName(), QStringLiteral("[DES_ORIENTATION]"));
    QCOMPARE(orientation->currentIndex(), 1); // landscape, as the second page is
    orientation->setCurrentIndex(0);
    Q_EMIT orientation->activated(0);
    QCOMPARE(doc->report().pages[1].orientation, ReportPage::Orientation::Portrait);
    QCOMPARE(doc->report().pages[0], twoPages.pages[0]);
    doc->undoStack()->undo();
    QCOMPARE(ReportTemplate::write(doc->report()), original);

    // The last page stays.
    m_designer->setReport(designerFixture());
    QVERIFY(!m_designer->actions()->removePage->isEnabled());
    m_designer->actions()->removePage->trigger();
    QCOMPARE(doc->report().pages.size(), 1);
}

// A sheet chosen from the page setup's list brings its paper, margins and labels, in one undo step;
// sizes that would not fit the page are not taken, so the file can always be read back.
void ReportDesignerTest::labelSheetFromThePageSetup()
{
    m_designer->setReport(designerFixture());
    DesignerDocument* doc = m_designer->document();
    auto* panel = m_designer->findChild<PagePanel*>();
    auto* sheet = panel->findChildren<QComboBox*>().at(2);
    QCOMPARE(sheet->accessibleName(), QStringLiteral("[DES_LABELS]"));
    QCOMPARE(sheet->currentIndex(), 0);
    sheet->setCurrentIndex(2);
    Q_EMIT sheet->activated(2);
    const ReportPage& page = doc->report().pages[0];
    QCOMPARE(page.labels.columns, 2);
    QCOMPARE(page.labels.rows, 7);
    QCOMPARE(page.labels.label, QSize(991, 381));
    QCOMPARE(page.margins, QMargins(47, 152, 46, 151));
    QCOMPARE(doc->undoStack()->count(), 1);
    const Report chosen = doc->report();
    QCOMPARE(ReportTemplate::read(ReportTemplate::write(chosen), QStringLiteral("sheet.frf")), chosen);

    auto* columns = panel->findChildren<QSpinBox*>().at(0);
    QCOMPARE(columns->accessibleName(), QStringLiteral("[DES_LABELS_COLUMNS]"));
    columns->setValue(3); // three labels of 99.1 mm are wider than the page
    QCOMPARE(doc->report(), chosen);
    QCOMPARE(columns->value(), 2);
    doc->undoStack()->undo();
    QVERIFY(!doc->report().pages[0].labels.isSheet());
}

// A barcode inserted from the menu is chosen at once; its kind and its human-readable line are
// properties of the panel, each change one undo step, and its value is edited as a text is.
void ReportDesignerTest::barcodeFromTheInsertMenu()
{
    m_designer->setReport(designerFixture());
    DesignerDocument* doc = m_designer->document();
    m_designer->actions()->insertBarcode->trigger();
    QCOMPARE(doc->selection().size(), 1);
    const ObjectRef placed = doc->selection().first();
    QCOMPARE(ReportEdits::object(doc->report(), placed)->kind, ReportObject::Kind::Barcode);
    auto* panel = m_designer->findChild<ObjectPanel*>();
    QComboBox* kind = nullptr;
    for (QComboBox* c : panel->findChildren<QComboBox*>())
        if (c->accessibleName() == QLatin1String("[DES_PROP_SYMBOLOGY]"))
            kind = c;
    QVERIFY(kind && kind->isEnabled());
    kind->setCurrentIndex(3);
    Q_EMIT kind->activated(3);
    QCOMPARE(ReportEdits::object(doc->report(), placed)->symbology, ReportObject::Symbology::QrCode);
    QCheckBox* readable = nullptr;
    for (QCheckBox* c : panel->findChildren<QCheckBox*>())
        if (c->text() == QLatin1String("[DES_PROP_HUMAN_READABLE]"))
            readable = c;
    QVERIFY(readable && readable->isChecked());
    readable->setChecked(false);
    QVERIFY(!ReportEdits::object(doc->report(), placed)->humanReadable);
    QCOMPARE(doc->undoStack()->count(), 3);
    QLineEdit* text = nullptr;
    for (QLineEdit* e : panel->findChildren<QLineEdit*>())
        if (e->accessibleName() == QLatin1String("[DES_PROP_TEXT]"))
            text = e;
    QVERIFY(text && text->isEnabled());
    text->setText(QStringLiteral("SRV:[Data.\"ID\"]"));
    Q_EMIT text->editingFinished();
    QCOMPARE(ReportEdits::object(doc->report(), placed)->text, QStringLiteral("SRV:[Data.\"ID\"]"));
    // Saved and read back as it is.
    QCOMPARE(ReportTemplate::read(ReportTemplate::write(doc->report()), QStringLiteral("b.frf")), doc->report());
}

void ReportDesignerTest::drawToPlace_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QPoint>("from"); // tenths from the data band's corner
    QTest::addColumn<QPoint>("to");   // equal to from: a click
    QTest::addColumn<int>("kind");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("text dragged") << "actToolText" << QPoint(310, 10) << QPoint(1000, 45)
                                  << int(ReportObject::Kind::Text) << QRect(300, 0, 700, 50);
    QTest::newRow("text dragged backwards") << "actToolText" << QPoint(1000, 45) << QPoint(310, 10)
                                            << int(ReportObject::Kind::Text) << QRect(300, 0, 700, 50);
    QTest::newRow("text dragged past the band's foot")
        << "actToolText" << QPoint(310, 10) << QPoint(1000, 400) << int(ReportObject::Kind::Text)
        << QRect(300, 0, 700, 60);
    QTest::newRow("shape clicked") << "actToolShape" << QPoint(620, 20) << QPoint(620, 20)
                                   << int(ReportObject::Kind::Shape) << QRect(600, 0, 200, 100);
    QTest::newRow("line across") << "actToolLine" << QPoint(100, 30) << QPoint(900, 45)
                                 << int(ReportObject::Kind::Line) << QRect(100, 50, 800, 0);
    QTest::newRow("line down") << "actToolLine" << QPoint(1800, 0) << QPoint(1810, 55)
                               << int(ReportObject::Kind::Line) << QRect(1800, 0, 0, 50);
    QTest::newRow("picture dragged") << "actToolPicture" << QPoint(0, 0) << QPoint(400, 50)
                                     << int(ReportObject::Kind::Picture) << QRect(0, 0, 400, 50);
    QTest::newRow("picture clicked: its own size")
        << "actToolPicture" << QPoint(200, 0) << QPoint(200, 0) << int(ReportObject::Kind::Picture)
        << QRect(200, 0, 127, 52);
    QTest::newRow("barcode dragged") << "actToolBarcode" << QPoint(100, 0) << QPoint(600, 40)
                                     << int(ReportObject::Kind::Barcode) << QRect(100, 0, 500, 50);
}

void ReportDesignerTest::drawToPlace()
{
    QFETCH(QString, tool);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(int, kind);
    QFETCH(QRect, geometry);
    QTemporaryDir dir;
    QImage image(48, 20, QImage::Format_RGB32);
    image.fill(Qt::darkRed);
    QVERIFY(image.save(dir.filePath(QStringLiteral("logo.png"))));
    m_dialogs->fileNames = {dir.filePath(QStringLiteral("logo.png"))};
    DesignerDocument* doc = m_designer->document();
    const QByteArray original = ReportTemplate::write(doc->report());
    const int before = int(doc->report().pages[0].bands[1].objects.size());

    // The tool is taken from the toolbar as a mouse user does.
    QAction* action = m_designer->findChild<QAction*>(tool);
    QVERIFY(action);
    QToolBar* toolbar = m_designer->findChild<QToolBar*>(QStringLiteral("tbInsert"));
    QVERIFY(toolbar->actions().contains(action));
    QTest::mouseClick(toolbar->widgetForAction(action), Qt::LeftButton);
    QVERIFY(action->isChecked());
    QVERIFY(m_designer->canvas()->hasTool());
    if (from == to)
        QTest::mouseClick(m_designer->canvas(), Qt::LeftButton, Qt::NoModifier, inBand(1, from));
    else
        mouseDrag(inBand(1, from), inBand(1, to));

    QCOMPARE(doc->undoStack()->count(), 1);
    QCOMPARE(doc->report().pages[0].bands[1].objects.size(), before + 1);
    const ObjectRef placed{0, 1, before};
    QCOMPARE(doc->selection(), (ObjectRefs{placed}));
    const ReportObject* o = ReportEdits::object(doc->report(), placed);
    QCOMPARE(int(o->kind), kind);
    QCOMPARE(o->geometry, geometry);
    if (o->kind == ReportObject::Kind::Picture)
        QVERIFY(!QImage::fromData(o->picture).isNull());
    // The tool is used once; the mouse chooses again afterwards.
    QVERIFY(!m_designer->canvas()->hasTool());
    QVERIFY(m_designer->actions()->toolSelect->isChecked());
    QTest::keyClick(m_designer.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(ReportTemplate::write(doc->report()), original);
    m_designer->actions()->redo->trigger();
    QCOMPARE(ReportEdits::object(doc->report(), placed)->geometry, geometry);
}

void ReportDesignerTest::escapePutsTheToolDown()
{
    DesignerDocument* doc = m_designer->document();
    PageCanvas* canvas = m_designer->canvas();
    m_designer->actions()->toolShape->trigger();
    QVERIFY(canvas->hasTool());
    // Half-way through a drag Escape drops both the rectangle and the tool.
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, inBand(1, QPoint(1000, 10)));
    const QPoint at = inBand(1, QPoint(1500, 40));
    QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    QTest::keyClick(canvas, Qt::Key_Escape);
    QVERIFY(!canvas->hasTool());
    QVERIFY(m_designer->actions()->toolSelect->isChecked());
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(doc->undoStack()->count(), 0);
    // Choosing the arrow puts a tool down too; the next click chooses.
    m_designer->actions()->toolText->trigger();
    m_designer->actions()->toolSelect->trigger();
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, pixelsOf({0, 1, 1}));
    QCOMPARE(doc->selection(), (ObjectRefs{{0, 1, 1}}));
    // A click outside every band keeps the tool in hand and places nothing.
    m_designer->actions()->toolText->trigger();
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QVERIFY(canvas->hasTool());
    QCOMPARE(doc->undoStack()->count(), 0);
}

void ReportDesignerTest::keyboardReachesEveryBand()
{
    DesignerDocument* doc = m_designer->document();
    PageCanvas* canvas = m_designer->canvas();
    const QByteArray original = ReportTemplate::write(doc->report());
    QCOMPARE(doc->currentBand(), 0);
    // Down to the empty summary band, past its end nothing moves; a text goes in without the mouse.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(canvas, Qt::Key_PageDown, Qt::AltModifier);
    QCOMPARE(doc->currentBand(), 2);
    QTest::keyClick(canvas, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(doc->selection(), (ObjectRefs{{0, 2, 0}}));
    QTest::keyClick(canvas, Qt::Key_Right);
    QCOMPARE(ReportEdits::object(doc->report(), {0, 2, 0})->geometry, QRect(50, 0, 400, 50));
    QTest::keyClick(canvas, Qt::Key_PageUp, Qt::AltModifier);
    QCOMPARE(doc->currentBand(), 1);
    QVERIFY(doc->selection().isEmpty());
    QCOMPARE(doc->undoStack()->count(), 2);
    doc->undoStack()->undo();
    doc->undoStack()->undo();
    QCOMPARE(ReportTemplate::write(doc->report()), original);
}

// The field list shows the words the user knows a field by; templates get the stored name.
void ReportDesignerTest::fieldListShowsCaptions()
{
    m_host->captions.insert(QStringLiteral("Annata"), QStringLiteral("Vintage"));
    DataFieldList* fields = m_designer->fieldList();
    fields->reload();
    QTreeWidgetItem* wines = fields->topLevelItem(0);
    QCOMPARE(wines->text(0), QStringLiteral("MainForm.Schede"));
    QCOMPARE(wines->child(0)->text(0), QStringLiteral("Descrizione"));
    QCOMPARE(wines->child(1)->text(0), QStringLiteral("Vintage"));
    QCOMPARE(wines->child(1)->toolTip(0), QStringLiteral("[MainForm.Schede.\"Annata\"]"));
    const QModelIndex index = fields->model()->index(1, 0, fields->model()->index(0, 0));
    std::unique_ptr<QMimeData> data(fields->model()->mimeData({index}));
    FieldMime dragged;
    QVERIFY(FieldMime::fromMimeData(data.get(), &dragged));
    QCOMPARE(dragged.field, QStringLiteral("Annata"));
    fields->setFocus();
    fields->setCurrentItem(wines->child(1));
    QTest::keyClick(fields, Qt::Key_Return);
    DesignerDocument* doc = m_designer->document();
    QCOMPARE(ReportEdits::object(doc->report(), doc->selection().first())->text,
             QStringLiteral("[MainForm.Schede.\"Annata\"]"));
}

// The canvas draws the words a print shows, translated as a print translates its template; the
// template keeps its keys.
void ReportDesignerTest::canvasShowsWhatPrints()
{
    Report report = designerFixture();
    ReportObject& heading = report.pages[0].bands[0].objects[0];
    heading.text = QStringLiteral("[REP_LIST]");
    const auto translate = [](const QString& text) {
        return text == QLatin1String("[REP_LIST]") ? QStringLiteral("Wine list of the house") : text;
    };
    const PreparedReport shown = PageCanvas::asPrinted(report.pages[0], translate);
    QCOMPARE(shown.pages.size(), 1);
    QStringList texts;
    for (const PreparedItem& item : shown.pages[0].items)
        texts << item.text;
    QCOMPARE(texts.first(), QStringLiteral("Wine list of the house"));
    QCOMPARE(texts.at(1), QStringLiteral("[MainForm.Schede.\"Descrizione\"]"));
    // In place under its band's caption strip, as the canvas lays the page out.
    QCOMPARE(shown.pages[0].items.first().rect,
             heading.geometry.translated(DesignLayout(report.pages[0]).bandRect(0).topLeft()));

    // What the canvas draws is that translation: the key alone would paint another picture.
    ReportDesigner designer(m_host.get(), m_dialogs.get());
    designer.setReport(report);
    const QImage keys = designer.canvas()->grab().toImage();
    struct Host : TestHost
    {
        QString translate(const QString& text) const override
        {
            return text == QLatin1String("[REP_LIST]") ? QStringLiteral("Wine list of the house") : text;
        }
    } words;
    ReportDesigner translated(&words, m_dialogs.get());
    translated.setReport(report);
    QVERIFY(translated.canvas()->grab().toImage() != keys);
    QCOMPARE(ReportEdits::object(translated.document()->report(), {0, 0, 0})->text,
             QStringLiteral("[REP_LIST]"));
}

// A larger font makes the text box and its band tall enough for the text, in one step; a smaller one
// leaves the box as drawn.
void ReportDesignerTest::largerFontGrowsTheBox()
{
    DesignerDocument* doc = m_designer->document();
    const QByteArray original = ReportTemplate::write(doc->report());
    doc->setSelection({{0, 1, 0}});
    auto* panel = m_designer->findChild<ObjectPanel*>();
    QDoubleSpinBox* size = nullptr;
    for (QDoubleSpinBox* box : panel->findChildren<QDoubleSpinBox*>())
        if (box->accessibleName() == QStringLiteral("[DES_PROP_SIZE]"))
            size = box;
    QVERIFY(size);
    size->setValue(28);
    const ReportObject* o = ReportEdits::object(doc->report(), {0, 1, 0});
    QCOMPARE(o->fontSize, 28.0);
    const QFontMetricsF metrics(ReportFonts::font(*o));
    QVERIFY2(o->geometry.height() * 10.0 >= metrics.height() + 2 * ReportFonts::kPaddingY * 10,
             qPrintable(QString::number(o->geometry.height())));
    QVERIFY(doc->report().pages[0].bands[1].height >= o->geometry.bottom() + 1);
    QCOMPARE(doc->undoStack()->count(), 1);
    const QRect grown = o->geometry;
    size->setValue(6);
    QCOMPARE(ReportEdits::object(doc->report(), {0, 1, 0})->geometry, grown);
    doc->undoStack()->undo();
    doc->undoStack()->undo();
    QCOMPARE(ReportTemplate::write(doc->report()), original);
}

QTEST_MAIN(ReportDesignerTest)
#include "ReportDesignerTest.moc"
