/*
 * Lays out the canvas in a scroll area that does not resize it, with a ruler above, a ruler to the
 * left and an empty square in the corner. Scrolling either way and every zoom change call
 * updateRulers, which keeps each ruler's zero on the paper's corner.
 */
#include "PageView.h"

#include "PageCanvas.h"
#include "Ruler.h"

#include <QGridLayout>
#include <QScrollArea>
#include <QScrollBar>

PageView::PageView(PageCanvas* canvas, QWidget* parent)
    : QWidget(parent), m_canvas(canvas), m_scroll(new QScrollArea(this)),
      m_top(new Ruler(Qt::Horizontal, this)), m_left(new Ruler(Qt::Vertical, this))
{
    m_scroll->setWidget(m_canvas);
    m_scroll->setWidgetResizable(false);
    m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The scroll area itself is not a focus stop.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    auto* corner = new QWidget(this);
    corner->setFixedSize(Ruler::kThickness, Ruler::kThickness);
    grid->addWidget(corner, 0, 0);
    grid->addWidget(m_top, 0, 1);
    grid->addWidget(m_left, 1, 0);
    grid->addWidget(m_scroll, 1, 1);
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, &PageView::updateRulers);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &PageView::updateRulers);
    connect(m_canvas, &PageCanvas::zoomChanged, this, &PageView::updateRulers);
    updateRulers();
}

void PageView::updateRulers()
{
    // The paper's corner in canvas pixels, less the scroll offset, plus where the viewport sits
    // inside the scroll area's frame, gives the corner in ruler pixels: corner 24, scroll 10 and
    // frame 1 put the ruler's zero at 15.
    const QPoint origin = m_canvas->toPixels(QPoint(0, 0));
    const QPoint frame = m_scroll->viewport()->mapTo(m_scroll, QPoint(0, 0));
    m_top->setGeometryOfPage(origin.x() - m_scroll->horizontalScrollBar()->value() + frame.x(),
                             m_canvas->scale());
    m_left->setGeometryOfPage(origin.y() - m_scroll->verticalScrollBar()->value() + frame.y(),
                              m_canvas->scale());
}

void PageView::zoomIn()
{
    // Each step zooms by a quarter; zoomOut divides by the same factor, so in then out comes back
    // to about the same zoom.
    m_canvas->setZoom(m_canvas->zoom() * 1.25);
}

void PageView::zoomOut()
{
    m_canvas->setZoom(m_canvas->zoom() / 1.25);
}

void PageView::zoomActualSize()
{
    m_canvas->setZoom(1.0);
}
