/*
 * Draws one page of a prepared report at a chosen zoom inside a widget whose size follows that
 * page. Each setter stores its value, resizes the widget to sizeHint (the page's pixel size plus a
 * 12-pixel margin all round) and schedules a repaint. Painting lays a dark background and a
 * shadowed white sheet, then has ReportPainter draw the page in page units through a scaled
 * transform.
 */
#include "ReportPageView.h"

#include "ReportPainter.h"

#include <QPainter>

namespace {
constexpr int kMargin = 12;
}

ReportPageView::ReportPageView(QWidget* parent) : QWidget(parent)
{
    // paintEvent fills every pixel of the widget, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ReportPageView::setReport(const PreparedReport* report)
{
    m_report = report;
    m_page = 0;
    // The hint changes with the report, so layouts are told before the widget resizes itself to
    // it.
    updateGeometry();
    resize(sizeHint());
    update();
}

void ReportPageView::setPage(int page)
{
    // No range check here: a page outside the report gives a hint of the margins only and paints
    // just the dark background.
    m_page = page;
    resize(sizeHint());
    update();
}

void ReportPageView::setZoom(double zoom)
{
    m_zoom = zoom;
    resize(sizeHint());
    update();
}

QSize ReportPageView::pageSizeInPixels(double zoom) const
{
    if (!m_report || m_page < 0 || m_page >= m_report->pages.size())
        return QSize(0, 0);
    const double dpi = logicalDpiX() * zoom;
    const QSize s = m_report->pages[m_page].size;
    // Page units go 254 to the inch: a width of 2100 at 96 dpi and zoom 1.0 gives qRound(2100 /
    // 254 * 96) = 794 pixels.
    return QSize(qRound(s.width() / 254.0 * dpi), qRound(s.height() / 254.0 * dpi));
}

QSize ReportPageView::sizeHint() const
{
    return pageSizeInPixels(m_zoom) + QSize(2 * kMargin, 2 * kMargin);
}

void ReportPageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    if (!m_report || m_page < 0 || m_page >= m_report->pages.size())
        return;
    const QSize size = pageSizeInPixels(m_zoom);
    const QRect sheet(kMargin, kMargin, size.width(), size.height());
    // The shadow is the sheet shifted 3 pixels right and down in translucent black, mostly covered
    // by the white sheet drawn next.
    painter.fillRect(sheet.translated(3, 3), QColor(0, 0, 0, 80));
    painter.fillRect(sheet, Qt::white);
    painter.translate(sheet.topLeft());
    painter.setClipRect(QRect(QPoint(0, 0), size));
    QTransform t = painter.transform();
    const double scale = logicalDpiX() * m_zoom / 254.0;
    // The scale goes before the existing translation, so page units map to pixels from the sheet's
    // corner, and the clip keeps drawing on the sheet.
    painter.setTransform(QTransform::fromScale(scale, scale) * t);
    ReportPainter::paintPage(painter, *m_report, m_page);
}
