/*
 * Draws the current page of the report being designed and turns mouse, key, wheel and drop input
 * on it into document changes. Positions are kept in tenths of a millimetre; toPixels, toTenths
 * and pixelRect convert them using the screen's dpi and the zoom, with a border of kBorder pixels
 * around the page. A press picks one drag mode: place, resize, band height, move or rubber band.
 * Each move shows its result through the document's preview, applied afresh to the committed
 * report, and the release turns it into one undo step through change. The selection lives in the
 * document, and the canvas repaints when it changes.
 */
#include "PageCanvas.h"

#include "DesignLayout.h"
#include "DesignerDocument.h"
#include "FieldMime.h"
#include "ReportEdits.h"

#include <PreparedReport.h>
#include <ReportPainter.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kHandle = 3; // half the side of a handle, in pixels

// Maps a band kind to the translation key of its caption; a kind outside the switch gives an empty
// key.
const char* bandKindKey(ReportBand::Kind kind)
{
    switch (kind) {
    case ReportBand::Kind::ReportTitle:
        return "[DES_BAND_TITLE]";
    case ReportBand::Kind::PageHeader:
        return "[DES_BAND_PAGEHEADER]";
    case ReportBand::Kind::ColumnHeader:
        return "[DES_BAND_COLUMNHEADER]";
    case ReportBand::Kind::GroupHeader:
        return "[DES_BAND_GROUPHEADER]";
    case ReportBand::Kind::MasterData:
        return "[DES_BAND_MASTERDATA]";
    case ReportBand::Kind::GroupFooter:
        return "[DES_BAND_GROUPFOOTER]";
    case ReportBand::Kind::MasterFooter:
        return "[DES_BAND_MASTERFOOTER]";
    case ReportBand::Kind::PageFooter:
        return "[DES_BAND_PAGEFOOTER]";
    case ReportBand::Kind::ReportSummary:
        return "[DES_BAND_SUMMARY]";
    }
    return "";
}

} // namespace

PageCanvas::PageCanvas(DesignerDocument* document, DesignerTranslate translate, QWidget* parent)
    : QWidget(parent), m_document(document), m_translate(std::move(translate))
{
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(t("[DES_PAGE]"));
    setToolTip(t("[DES_PAGE_HINT]"));
    connect(m_document, &DesignerDocument::reportChanged, this, &PageCanvas::updateSizeAndRepaint);
    connect(m_document, &DesignerDocument::selectionChanged, this, qOverload<>(&QWidget::update));
    updateSizeAndRepaint();
}

// Null when the report has no pages; otherwise the page at the document's current page index.
const ReportPage* PageCanvas::page() const
{
    const Report& r = m_document->report();
    return r.pages.isEmpty() ? nullptr : &r.pages[m_document->currentPage()];
}

void PageCanvas::setZoom(double zoom)
{
    // Clamped to between 25% and 400%. A zoom equal to the present one returns without resizing or
    // emitting zoomChanged.
    zoom = std::clamp(zoom, 0.25, 4.0);
    if (qFuzzyCompare(zoom, m_zoom))
        return;
    m_zoom = zoom;
    updateSizeAndRepaint();
    Q_EMIT zoomChanged(m_zoom);
}

void PageCanvas::setGridStep(int step)
{
    // The grid step is in tenths and kept between 1 and 200, that is 0.1 mm to 20 mm.
    m_grid = std::clamp(step, 1, 200);
    update();
}

void PageCanvas::setShowGrid(bool show)
{
    m_showGrid = show;
    update();
}

double PageCanvas::scale() const
{
    // Pixels per tenth of a millimetre: the dpi divided by 254 tenths per inch, times the zoom. At
    // 96 dpi and zoom 1 this is about 0.378, so a 10 mm object (100 tenths) is about 38 pixels
    // wide.
    return logicalDpiX() / 254.0 * m_zoom;
}

QPoint PageCanvas::toPixels(const QPoint& tenths) const
{
    // Rounds to the nearest pixel rather than truncating; toTenths is the inverse up to this
    // rounding.
    return QPoint(kBorder + int(std::lround(tenths.x() * scale())),
                  kBorder + int(std::lround(tenths.y() * scale())));
}

QPoint PageCanvas::toTenths(const QPoint& pixels) const
{
    return QPoint(int(std::lround((pixels.x() - kBorder) / scale())),
                  int(std::lround((pixels.y() - kBorder) / scale())));
}

// The far corner is converted from the exclusive edge and then one pixel is taken off, so
// rectangles that meet in tenths meet in pixels without overlapping.
QRect PageCanvas::pixelRect(const QRect& tenths) const
{
    const QPoint a = toPixels(tenths.topLeft());
    const QPoint b = toPixels(QPoint(tenths.x() + tenths.width(), tenths.y() + tenths.height()));
    return QRect(a, b - QPoint(1, 1)).normalized();
}

QSize PageCanvas::sizeHint() const
{
    const ReportPage* p = page();
    // With no page, room for 2100 by 2970 tenths (210 by 297 mm) is kept.
    const QSize extent = p ? DesignLayout(*p).extent() : QSize(2100, 2970);
    return QSize(int(extent.width() * scale()) + 2 * kBorder, int(extent.height() * scale()) + 2 * kBorder);
}

void PageCanvas::updateSizeAndRepaint()
{
    // The minimum size keeps a layout from shrinking the canvas below the page at the current
    // zoom.
    resize(sizeHint());
    setMinimumSize(sizeHint());
    update();
}

void PageCanvas::setTool(ReportObject::Kind kind)
{
    // Only records the tool. The object itself is placed by the next press and release.
    m_hasTool = true;
    m_tool = kind;
    setCursor(Qt::CrossCursor);
}

void PageCanvas::clearTool()
{
    // toolCleared is emitted only when a tool was in hand, so clearing twice signals once. An
    // unfinished placement drag is dropped.
    const bool had = m_hasTool;
    m_hasTool = false;
    if (m_drag == Drag::Place) {
        m_drag = Drag::None;
        update();
    }
    unsetCursor();
    if (had)
        Q_EMIT toolCleared();
}

// Gives the new object's rectangle relative to its band's top-left corner, snapped, with
// coordinates left of or above the band clamped to 0. Before the mouse moves it is a zero-size
// rectangle at the press point. Dragging up or to the left works because the corners are sorted.
QRect PageCanvas::placedRect(const QPoint& nowTenths) const
{
    const ReportPage* p = page();
    if (!p)
        return QRect();
    const QPoint origin = DesignLayout(*p).bandRect(m_dragBand).topLeft();
    const auto inBand = [this, &origin](const QPoint& at) {
        return QPoint(snapped(std::max(0, at.x() - origin.x())), snapped(std::max(0, at.y() - origin.y())));
    };
    const QPoint a = inBand(m_pressTenths);
    if (!m_moved)
        return QRect(a, QSize(0, 0));
    // Example with a band 300 tenths high: pressed at y 100 and dragged to 450, b.y becomes
    // min(450, max(100, 300)) = 300, so the object ends at the band's foot. The max keeps the
    // limit from falling above a press that lies below the foot.
    QPoint b = inBand(nowTenths);
    // Dragged past the band's foot, the object still ends in its band.
    if (m_dragBand >= 0)
        b.setY(std::min(b.y(), std::max(a.y(), p->bands[m_dragBand].height)));
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QSize(std::abs(b.x() - a.x()), std::abs(b.y() - a.y())));
}

// Rounds to the nearest multiple of the grid: with a grid of 50, 74 becomes 50 and 76 becomes 100.
// With snapping off or a step of 1, the value is returned unchanged.
int PageCanvas::snapped(int value) const
{
    if (!m_snap || m_grid <= 1)
        return value;
    return int(std::lround(double(value) / m_grid)) * m_grid;
}

void PageCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Paints back to front: grey surroundings, the light layout extent, the white page, the dashed
    // printable area and the bands. Then come the objects as printed, their outlines, the
    // selection and any drag feedback.
    painter.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    const ReportPage* p = page();
    if (!p)
        return;
    const DesignLayout layout(*p);
    painter.fillRect(pixelRect(QRect(QPoint(0, 0), layout.extent())), QColor(0xf4, 0xf4, 0xf4));
    painter.fillRect(pixelRect(QRect(QPoint(0, 0), p->size())), Qt::white);
    painter.setPen(QPen(QColor(0xb0, 0xb0, 0xff), 1, Qt::DashLine));
    painter.drawRect(pixelRect(p->printableArea()));
    paintBands(painter);
    if (p->bands.isEmpty()) {
        // An empty page says how to start, in the words of the user's language.
        painter.setPen(QColor(0x70, 0x70, 0x70));
        // Narrow and at the left, so that it is read whole without scrolling.
        QRect area = pixelRect(p->printableArea()).adjusted(12, 12, -12, -12);
        area.setWidth(std::min(area.width(), 360));
        painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, t("[DES_EMPTY_PAGE]"));
    }

    // Objects are drawn by the same painter a print uses, on a report prepared from this page
    // alone. The painter is scaled so ReportPainter works in tenths, and the clip keeps anything
    // spilling past the layout extent off the grey border.
    const PreparedReport prepared = asPrinted(*p, m_translate);
    const PreparedPage& shown = prepared.pages.first();
    painter.save();
    painter.translate(kBorder, kBorder);
    painter.scale(scale(), scale());
    painter.setClipRect(QRect(QPoint(0, 0), layout.extent()));
    ReportPainter::paintPage(painter, prepared, 0);
    painter.restore();

    // Objects that print nothing visible of their outline still show where they are.
    painter.setPen(QPen(QColor(0xa0, 0xa0, 0xa0), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // Lines, and objects framed on all four sides, already show their bounds; every other object
    // gets a dotted outline.
    for (const PreparedItem& item : shown.items) {
        const ReportObject& o = prepared.objects[item.object];
        if (o.kind != ReportObject::Kind::Line && o.frameSides != ReportObject::FrameAll)
            painter.drawRect(pixelRect(item.rect));
    }
    paintSelection(painter);
    if (m_drag == Drag::Rubber) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DashLine));
        painter.drawRect(QRect(toPixels(m_pressTenths), m_nowPixels).normalized());
    }
    // The placement preview comes from placedRect in band coordinates and is moved onto the page
    // by the band's origin. A line is drawn along its longer side only: wider than tall gives a
    // horizontal line along the top, otherwise a vertical line down the left.
    if (m_drag == Drag::Place && m_moved) {
        const QRect placed =
            placedRect(toTenths(m_nowPixels)).translated(layout.bandRect(m_dragBand).topLeft());
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::SolidLine));
        if (m_tool == ReportObject::Kind::Line) {
            const bool flat = placed.width() >= placed.height();
            const QPoint from = toPixels(placed.topLeft());
            painter.drawLine(from, flat ? toPixels(QPoint(placed.x() + placed.width(), placed.y()))
                                        : toPixels(QPoint(placed.x(), placed.y() + placed.height())));
        } else {
            painter.drawRect(pixelRect(placed));
        }
    }
}

// Each object becomes one prepared item holding its index in prepared.objects, its geometry moved
// from band to page coordinates, and its text as it stands, so nothing is evaluated here.
PreparedReport PageCanvas::asPrinted(const ReportPage& page, const DesignerTranslate& translate)
{
    // Translated as a print translates its template, so the page shows the words it will print; the
    // template itself keeps its keys.
    Report translated;
    translated.pages.append(page);
    // An empty translate function leaves the keys as they are.
    if (translate)
        translated.translate(translate);
    const ReportPage& p = translated.pages.first();
    const DesignLayout layout(p);
    PreparedReport prepared;
    PreparedPage shown;
    for (int b = 0; b < p.bands.size(); ++b) {
        const QPoint origin = layout.bandRect(b).topLeft();
        for (const ReportObject& o : p.bands[b].objects) {
            shown.items.append(
                PreparedItem{int(prepared.objects.size()), o.geometry.translated(origin), o.text});
            prepared.objects.append(o);
        }
    }
    prepared.pages.append(shown);
    return prepared;
}

void PageCanvas::paintBands(QPainter& painter) const
{
    const ReportPage* p = page();
    const DesignLayout layout(*p);
    const double step = m_grid * scale();
    for (int b = 0; b < p->bands.size(); ++b) {
        const ReportBand& band = p->bands[b];
        const QRect caption = pixelRect(layout.captionRect(b));
        const QRect body = pixelRect(layout.bandRect(b));
        const bool current = b == m_document->currentBand();
        painter.fillRect(caption, current ? QColor(0xc8, 0xd8, 0xf0) : QColor(0xe4, 0xe4, 0xe4));
        // The caption is the translated kind, then ": " and the data set, then the condition, then
        // the band's name in brackets. For example, a band with data set Orders, no condition and
        // the name Band1 reads "<kind>: Orders  (Band1)".
        QString label = m_translate(QString::fromLatin1(bandKindKey(band.kind)));
        if (!band.dataSet.isEmpty())
            label += QStringLiteral(": ") + band.dataSet;
        if (!band.condition.isEmpty())
            label += QStringLiteral("  ") + band.condition;
        label += QStringLiteral("  (") + band.name + QLatin1Char(')');
        painter.setPen(QColor(0x30, 0x30, 0x30));
        QFont f = font();
        // The caption font follows the caption's height, between 8 and 12 pixels: a 10-pixel
        // caption gets 8 and a 20-pixel caption gets 12.
        f.setPixelSize(std::max(8, std::min(caption.height() - 2, 12)));
        painter.setFont(f);
        painter.drawText(caption.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, label);
        // Grid dots are left out when they would be less than 4 pixels apart.
        if (m_showGrid && step >= 4) {
            painter.setPen(QColor(0xc0, 0xc0, 0xc0));
            for (double y = body.top(); y <= body.bottom(); y += step)
                for (double x = body.left(); x <= body.right(); x += step)
                    painter.drawPoint(QPointF(x, y));
        }
        painter.setPen(QPen(QColor(0x90, 0x90, 0x90), 1, Qt::DotLine));
        // The dotted line just below the body marks the band's foot, which a drag can move to
        // change the band's height.
        painter.drawLine(body.left(), body.bottom() + 1, body.right(), body.bottom() + 1);
    }
}

// Handles are numbered clockwise from the top-left: 0 top-left, 1 top-middle, 2 top-right, 3
// right-middle, 4 bottom-right, 5 bottom-middle, 6 bottom-left, 7 left-middle. applyDrag relies on
// this numbering. Each handle is a square of 2*kHandle+1 pixels centred on its point.
QRect PageCanvas::handleRect(const QRect& r, int handle) const
{
    const int xs[3] = {r.left(), r.center().x(), r.right()};
    const int ys[3] = {r.top(), r.center().y(), r.bottom()};
    static const int hx[8] = {0, 1, 2, 2, 2, 1, 0, 0};
    static const int hy[8] = {0, 0, 0, 1, 2, 2, 2, 1};
    return QRect(xs[hx[handle]] - kHandle, ys[hy[handle]] - kHandle, 2 * kHandle + 1, 2 * kHandle + 1);
}

void PageCanvas::paintSelection(QPainter& painter) const
{
    const ReportPage* p = page();
    const DesignLayout layout(*p);
    const ObjectRefs& selection = m_document->selection();
    for (int i = 0; i < selection.size(); ++i) {
        const QRect r = pixelRect(layout.objectRect(selection[i]));
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
        painter.setPen(Qt::black);
        // The first chosen object, which align and same size follow, has filled handles.
        painter.setBrush(i == 0 ? palette().color(QPalette::Highlight) : QColor(Qt::white));
        for (int h = 0; h < 8; ++h)
            painter.drawRect(handleRect(r, h));
    }
}

// Returns the number of the first handle of any chosen object within one pixel of the point and
// stores that object in ref; returns -1 when there is none.
int PageCanvas::handleAt(const QPoint& pixels, ObjectRef* ref) const
{
    const ReportPage* p = page();
    const DesignLayout layout(*p);
    for (const ObjectRef& r : m_document->selection()) {
        const QRect rect = pixelRect(layout.objectRect(r));
        for (int h = 0; h < 8; ++h)
            if (handleRect(rect, h).adjusted(-1, -1, 1, 1).contains(pixels)) {
                *ref = r;
                return h;
            }
    }
    return -1;
}

void PageCanvas::mousePressEvent(QMouseEvent* event)
{
    // Takes focus first, so arrow keys and Escape reach the canvas after any click.
    setFocus(Qt::MouseFocusReason);
    const ReportPage* p = page();
    if (!p || event->button() != Qt::LeftButton)
        return;
    const DesignLayout layout(*p);
    const QPoint pixels = event->position().toPoint();
    m_pressTenths = toTenths(pixels);
    m_nowPixels = pixels;
    m_moved = false;
    // With a tool in hand, the press starts a placement; band -1 is kept only for a page without
    // bands.
    if (m_hasTool) {
        // Outside every band there is nowhere to put the object: the tool stays in hand.
        // A page without bands gets one for the object, where the first band would stand.
        const int band = p->bands.isEmpty() ? -1 : layout.bandAt(m_pressTenths);
        if (band < 0 && !p->bands.isEmpty())
            return;
        m_drag = Drag::Place;
        m_dragBand = band;
        m_document->setCurrentBand(band);
        return;
    }
    // Hit tests run in this order: handles (skipped with Shift), then a band's foot where no
    // object lies exactly, then objects within a tolerance, and otherwise a rubber band on empty
    // space.
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    ObjectRef ref;
    const int handle = shift ? -1 : handleAt(pixels, &ref);
    // The tolerance is the handle's half-size converted to tenths, at least 1. At a scale of
    // 0.378, 3 / 0.378 rounds to 8 tenths.
    const int tolerance = std::max(1, int(std::lround(kHandle / scale())));
    if (handle >= 0) {
        m_drag = Drag::Resize;
        m_handle = handle;
        // Resizing works on one object, so the selection is narrowed to the object whose handle
        // was grabbed.
        m_document->setSelection(ObjectRefs{ref});
        m_startRect = layout.objectRect(ref);
        return;
    }
    const int foot = layout.bandFootAt(m_pressTenths);
    // The foot test uses tolerance 0, so an object lying on the foot line takes the press instead.
    if (foot >= 0 && !layout.objectAt(m_pressTenths, m_document->currentPage(), 0, &ref)) {
        m_drag = Drag::BandHeight;
        m_dragBand = foot;
        m_startRect = layout.bandRect(foot);
        m_document->setCurrentBand(foot);
        return;
    }
    if (layout.objectAt(m_pressTenths, m_document->currentPage(), tolerance, &ref)) {
        ObjectRefs selection = m_document->selection();
        // Shift toggles the clicked object in or out of the selection and starts no drag.
        if (shift) {
            if (selection.contains(ref))
                selection.removeAll(ref);
            else
                selection.append(ref);
            m_document->setSelection(selection);
            m_drag = Drag::None;
            return;
        }
        // A click on an object that is already chosen keeps the whole selection, so all chosen
        // objects move together.
        if (!selection.contains(ref))
            m_document->setSelection(ObjectRefs{ref});
        m_drag = Drag::Move;
        m_startRect = layout.objectRect(ref);
        m_dragBand = ref.band;
        return;
    }
    const int band = layout.bandAt(m_pressTenths);
    if (band >= 0)
        m_document->setCurrentBand(band);
    // With Shift the rubber band adds to the current selection; otherwise it starts from nothing.
    m_rubberBase = shift ? m_document->selection() : ObjectRefs();
    if (!shift)
        m_document->setSelection(ObjectRefs());
    m_drag = Drag::Rubber;
}

// Works on copies supplied by the caller and lays out the committed report, so band positions do
// not shift with the preview during a drag. delta is measured from the press, so each call starts
// from the press rather than from the last move.
void PageCanvas::applyDrag(Report& report, ObjectRefs& selection, const QPoint& now) const
{
    const QPoint delta = now - m_pressTenths;
    const int pageIndex = m_document->currentPage();
    const DesignLayout layout(m_document->committed().pages[pageIndex]);
    switch (m_drag) {
    case Drag::Move: {
        // The grabbed object's corner lands on the grid; the others keep their distance to it.
        const int band = layout.bandAt(now);
        const QPoint bandOrigin = layout.bandRect(m_dragBand).topLeft();
        const QPoint startInBand = m_startRect.topLeft() - bandOrigin;
        const QPoint target(snapped(startInBand.x() + delta.x()), snapped(startInBand.y() + delta.y()));
        // A single object dragged over another band is moved into that band, placed at the dragged
        // position in the new band's coordinates and clamped at its top-left; the selection then
        // refers to the object in its new band. Several objects, or a drag within the same band,
        // are only shifted.
        if (selection.size() == 1 && band >= 0 && band != selection.first().band) {
            const QPoint inNew = bandOrigin + target - layout.bandRect(band).topLeft();
            const QPoint place(snapped(std::max(0, inNew.x())), snapped(std::max(0, inNew.y())));
            selection = ObjectRefs{ReportEdits::moveToBand(report, selection.first(), band, place)};
        } else {
            // Shifts by the snapped offset of the grabbed object. Example: grabbed at x 120 with a
            // grid of 50 and dragged 40 to the right, 160 snaps to a target of 150, so every
            // chosen object moves 30.
            ReportEdits::moveBy(report, selection, target.x() - startInBand.x(),
                                target.y() - startInBand.y());
        }
        break;
    }
    case Drag::Resize: {
        if (selection.isEmpty())
            break;
        const QPoint bandOrigin = layout.bandRect(selection.first().band).topLeft();
        QRect r = m_startRect.translated(-bandOrigin);
        // right and bottom are exclusive edges, and each handle moves only the edges it touches,
        // following the numbering in handleRect.
        int left = r.left(), top = r.top(), right = r.left() + r.width(), bottom = r.top() + r.height();
        if (m_handle == 0 || m_handle == 6 || m_handle == 7)
            left = snapped(left + delta.x());
        if (m_handle == 2 || m_handle == 3 || m_handle == 4)
            right = snapped(right + delta.x());
        if (m_handle == 0 || m_handle == 1 || m_handle == 2)
            top = snapped(top + delta.y());
        if (m_handle == 4 || m_handle == 5 || m_handle == 6)
            bottom = snapped(bottom + delta.y());
        const ReportObject* o = ReportEdits::object(report, selection.first());
        // A line keeps its direction: it may be flat, never turned inside out.
        const int least = o && o->kind == ReportObject::Kind::Line ? 0 : ReportEdits::kMinSize;
        // If a dragged edge passes the opposite edge, the right or bottom edge is pushed out to
        // keep at least the minimum size, so the rectangle never turns over.
        right = std::max(right, left + least);
        bottom = std::max(bottom, top + least);
        ReportEdits::setGeometry(report, selection.first(), QRect(left, top, right - left, bottom - top));
        break;
    }
    case Drag::BandHeight:
        // The band's height is its starting height plus the vertical drag, snapped and never below
        // 0.
        ReportEdits::setBandHeight(report, pageIndex, m_dragBand,
                                   std::max(0, snapped(m_startRect.height() + delta.y())));
        break;
    case Drag::Rubber:
    case Drag::Place:
    case Drag::None:
        break;
    }
}

void PageCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pixels = event->position().toPoint();
    const ReportPage* p = page();
    // Without a drag, only the cursor changes, to show what a press here would do.
    if (m_drag == Drag::None) {
        ObjectRef ref;
        if (m_hasTool)
            setCursor(Qt::CrossCursor);
        else if (p && handleAt(pixels, &ref) >= 0)
            setCursor(Qt::SizeAllCursor);
        else if (p && DesignLayout(*p).bandFootAt(toTenths(pixels)) >= 0)
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
        return;
    }
    // A movement of less than 3 pixels does not count as a drag, so a click does not nudge an
    // object; a rubber band reacts at once.
    if (!m_moved && (pixels - m_nowPixels).manhattanLength() < 3 && m_drag != Drag::Rubber)
        return;
    m_moved = true;
    m_nowPixels = pixels;
    if (m_drag == Drag::Place) {
        update();
        return;
    }
    if (m_drag == Drag::Rubber) {
        // The rubber-band selection is the base selection plus every object objectsIn returns for
        // the area, without duplicates.
        const QRect area = QRect(m_pressTenths, toTenths(pixels)).normalized();
        ObjectRefs selection = m_rubberBase;
        for (const ObjectRef& r : DesignLayout(*p).objectsIn(area, m_document->currentPage()))
            if (!selection.contains(r))
                selection.append(r);
        m_document->setSelection(selection);
        update();
        return;
    }
    // Each move is recomputed from the committed report, so moving back to the press point shows
    // the original.
    Report report = m_document->committed();
    ObjectRefs selection = m_document->selection();
    applyDrag(report, selection, toTenths(pixels));
    m_document->preview(report);
}

void PageCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    // For placement the tool is cleared before placeRequested is emitted, so the handler sees no
    // tool in hand. sized tells it whether a size was dragged or only a point was clicked.
    const Drag drag = m_drag;
    if (drag == Drag::Place) {
        const QRect rect = placedRect(toTenths(event->position().toPoint()));
        const bool sized = m_moved;
        const int band = m_dragBand;
        const ReportObject::Kind kind = m_tool;
        m_drag = Drag::None;
        clearTool();
        update();
        Q_EMIT placeRequested(kind, band, rect, sized);
        return;
    }
    m_drag = Drag::None;
    if (drag == Drag::Rubber) {
        update();
        return;
    }
    // With no drag, or a click that did not move, any preview is dropped and nothing is changed.
    if (drag == Drag::None || !m_moved) {
        m_document->cancelPreview();
        return;
    }
    // applyDrag switches on m_drag, so the mode is set back for the duration of the change and
    // reset afterwards.
    m_drag = drag;
    const QPoint now = toTenths(event->position().toPoint());
    const char* key = drag == Drag::Move     ? "[DES_UNDO_MOVE]"
                      : drag == Drag::Resize ? "[DES_UNDO_RESIZE]"
                                             : "[DES_UNDO_BAND_HEIGHT]";
    // The final position is applied once more to the committed report, as one undo step, rather
    // than kept from the preview.
    m_document->change(t(key),
                       [&](Report& report, ObjectRefs& selection) { applyDrag(report, selection, now); });
    m_drag = Drag::None;
}

void PageCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    const ReportPage* p = page();
    ObjectRef ref;
    // A double-click needs an exact hit (tolerance 0); it chooses just that object and asks for it
    // to be edited.
    if (p && event->button() == Qt::LeftButton &&
        DesignLayout(*p).objectAt(toTenths(event->position().toPoint()), m_document->currentPage(), 0,
                                  &ref)) {
        m_document->setSelection(ObjectRefs{ref});
        Q_EMIT editRequested();
    }
}

// Each key press makes one undo step; Shift in keyPressEvent turns the step into a resize.
void PageCanvas::moveSelectionByKey(int dx, int dy, bool resize)
{
    if (m_document->selection().isEmpty())
        return;
    m_document->change(t(resize ? "[DES_UNDO_RESIZE]" : "[DES_UNDO_MOVE]"),
                       [&](Report& report, ObjectRefs& sel) {
                           if (resize)
                               ReportEdits::resizeBy(report, sel, dx, dy);
                           else
                               ReportEdits::moveBy(report, sel, dx, dy);
                       });
}

void PageCanvas::keyPressEvent(QKeyEvent* event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Steps of the grid when snapping, else of a millimetre; Ctrl makes the smallest step.
    const int step = (event->modifiers() & Qt::ControlModifier) ? 1 : (m_snap ? m_grid : 10);
    switch (event->key()) {
    case Qt::Key_Left:
        moveSelectionByKey(-step, 0, shift);
        break;
    case Qt::Key_Right:
        moveSelectionByKey(step, 0, shift);
        break;
    case Qt::Key_Up:
        moveSelectionByKey(0, -step, shift);
        break;
    case Qt::Key_Down:
        moveSelectionByKey(0, step, shift);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!m_document->selection().isEmpty())
            Q_EMIT editRequested();
        break;
    case Qt::Key_Escape:
        // Escape drops the most immediate thing first: the tool in hand, then a drag under way
        // together with its preview, and otherwise the selection.
        if (m_hasTool) {
            clearTool();
        } else if (m_drag != Drag::None) {
            m_drag = Drag::None;
            m_document->cancelPreview();
        } else {
            m_document->setSelection(ObjectRefs());
        }
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

bool PageCanvas::focusNextPrevChild(bool next)
{
    // Tab walks through the objects of the page; past the last one it leaves the page.
    const ReportPage* p = page();
    ObjectRefs all;
    if (p)
        for (int b = 0; b < p->bands.size(); ++b)
            for (int i = 0; i < p->bands[b].objects.size(); ++i)
                all.append(ObjectRef{m_document->currentPage(), b, i});
    const ObjectRefs& selection = m_document->selection();
    // Only a single chosen object counts as a position in the walk; with none or several, the walk
    // starts at the first object (forward) or the last (backward). With three objects and the last
    // one chosen, going forward gives 3, which is out of range, so the selection is cleared and
    // focus moves on. A page without objects passes focus on at once.
    int at = selection.size() == 1 ? int(all.indexOf(selection.first())) : -1;
    at = at < 0 ? (next ? 0 : int(all.size()) - 1) : at + (next ? 1 : -1);
    if (at < 0 || at >= all.size()) {
        m_document->setSelection(ObjectRefs());
        return QWidget::focusNextPrevChild(next);
    }
    m_document->setSelection(ObjectRefs{all[at]});
    return true;
}

void PageCanvas::dragEnterEvent(QDragEnterEvent* event)
{
    // Only field drags are taken; where they may land is decided in dragMoveEvent.
    if (event->mimeData()->hasFormat(QLatin1String(FieldMime::mimeType())))
        event->acceptProposedAction();
}

void PageCanvas::dragMoveEvent(QDragMoveEvent* event)
{
    const ReportPage* p = page();
    // A drop is accepted only over a band, so the cursor shows that a drop elsewhere is refused.
    if (p && DesignLayout(*p).bandAt(toTenths(event->position().toPoint())) >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void PageCanvas::dropEvent(QDropEvent* event)
{
    FieldMime field;
    const ReportPage* p = page();
    if (!p || !FieldMime::fromMimeData(event->mimeData(), &field))
        return;
    const DesignLayout layout(*p);
    const QPoint at = toTenths(event->position().toPoint());
    const int band = layout.bandAt(at);
    // A drop outside every band does nothing.
    if (band < 0)
        return;
    const QPoint inBand = at - layout.bandRect(band).topLeft();
    const int pageIndex = m_document->currentPage();
    m_document->change(t("[DES_UNDO_INSERT_FIELD]"), [&](Report& report, ObjectRefs& selection) {
        ReportObject o;
        o.kind = ReportObject::Kind::Text;
        o.name = ReportEdits::freeName(report, QStringLiteral("Memo"));
        o.text = field.expression();
        // The new text box is 400 by 50 tenths (40 by 5 mm), with its top-left corner snapped at
        // the drop point and clamped into the band.
        o.geometry = QRect(snapped(std::max(0, inBand.x())), snapped(std::max(0, inBand.y())), 400, 50);
        ReportBand& target = report.pages[pageIndex].bands[band];
        // A data band that prints no data set yet takes the one of its first field.
        if (target.kind == ReportBand::Kind::MasterData && target.dataSet.isEmpty())
            target.dataSet = field.dataSet;
        // The selection becomes the inserted object, so it can be edited next.
        selection = ObjectRefs{ReportEdits::insert(report, pageIndex, band, o)};
    });
    event->acceptProposedAction();
    // Focus moves to the canvas, so keys act on the dropped object.
    setFocus(Qt::OtherFocusReason);
}

void PageCanvas::wheelEvent(QWheelEvent* event)
{
    // Without Ctrl the wheel event is ignored and passes on to the parent widget.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    // Each notch zooms by 1.25 or 0.8, which are inverses: 1.0 goes to 1.25 and back to 1.0.
    // setZoom clamps the result.
    setZoom(m_zoom * (event->angleDelta().y() > 0 ? 1.25 : 0.8));
    event->accept();
}
