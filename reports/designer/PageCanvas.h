#pragma once

#include "DesignerTranslate.h"
#include "ObjectRef.h"

#include <PreparedReport.h>
#include <Report.h>

#include <QPoint>
#include <QRect>
#include <QWidget>

class DesignerDocument;

// The page being designed at true size (times the zoom): paper, margins, grid, bands under their caption
// strips and the objects as they print. Objects are chosen by click, Shift+click, a rubber band or Tab;
// dragged or moved with the arrow keys (Shift resizes); bands are made taller or shorter by dragging
// their foot; data fields are dropped into a band. A drag shows as it goes and is one undo step.
class PageCanvas : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kBorder = 24; // pixels of desk around the paper

    PageCanvas(DesignerDocument* document, DesignerTranslate translate, QWidget* parent = nullptr);

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    int gridStep() const { return m_grid; } // tenths of a millimetre
    void setGridStep(int step);
    bool snap() const { return m_snap; }
    void setSnap(bool snap) { m_snap = snap; }
    bool showGrid() const { return m_showGrid; }
    void setShowGrid(bool show);

    // Pixels per tenth of a millimetre.
    double scale() const;
    QPoint toPixels(const QPoint& tenths) const;
    QPoint toTenths(const QPoint& pixels) const;

    QSize sizeHint() const override;

    // The objects of page as the canvas draws them, placed on the page under their bands, their texts
    // translated as a print translates them.
    static PreparedReport asPrinted(const ReportPage& page, const DesignerTranslate& translate);

    // A drawing tool: the next click or drag in a band asks for an object of that kind there, then the
    // canvas goes back to choosing. Escape puts the tool down.
    void setTool(ReportObject::Kind kind);
    void clearTool();
    bool hasTool() const { return m_hasTool; }
    ReportObject::Kind tool() const { return m_tool; }

Q_SIGNALS:
    void zoomChanged(double zoom);
    // Double click or Enter on an object: its text should be edited.
    void editRequested();
    // The tool was used or put down.
    void toolCleared();
    // Place an object of kind in band of the current page: at rect's corner in the default size when
    // sized is false, else filling rect (tenths from the band's corner).
    void placeRequested(ReportObject::Kind kind, int band, const QRect& rect, bool sized);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    enum class Drag { None, Move, Resize, Rubber, BandHeight, Place };

    QString t(const char* key) const { return m_translate(QString::fromLatin1(key)); }
    const ReportPage* page() const;
    void paintBands(QPainter& painter) const;
    void paintSelection(QPainter& painter) const;
    // Handle index 0..7 (clockwise from top left) of a selected object under pixel point, -1 when none.
    int handleAt(const QPoint& pixels, ObjectRef* ref) const;
    QRect handleRect(const QRect& objectPixels, int handle) const;
    QRect pixelRect(const QRect& tenths) const;
    int snapped(int value) const;
    // The edit a drag makes when the pointer has gone from m_pressTenths to now.
    void applyDrag(Report& report, ObjectRefs& selection, const QPoint& now) const;
    void moveSelectionByKey(int dx, int dy, bool resize);
    void updateSizeAndRepaint();
    // The rectangle a placing drag has drawn, in tenths from the band's corner.
    QRect placedRect(const QPoint& nowTenths) const;

    DesignerDocument* m_document;
    DesignerTranslate m_translate;
    double m_zoom = 1.0;
    int m_grid = 50;
    bool m_snap = true;
    bool m_showGrid = true;

    Drag m_drag = Drag::None;
    QPoint m_pressTenths;
    QPoint m_nowPixels;
    QRect m_startRect; // the grabbed object (move, resize) or band (band height), in tenths
    int m_handle = -1;
    int m_dragBand = -1;
    ObjectRefs m_rubberBase; // selection kept by a Shift rubber band
    bool m_moved = false;
    bool m_hasTool = false;
    ReportObject::Kind m_tool = ReportObject::Kind::Text;
};
