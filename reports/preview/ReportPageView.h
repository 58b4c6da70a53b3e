#pragma once

#include "PreparedReport.h"

#include <QWidget>

// One prepared page drawn as vectors at the chosen zoom, on a white sheet with a thin shadow.
class ReportPageView : public QWidget
{
    Q_OBJECT
public:
    explicit ReportPageView(QWidget* parent = nullptr);

    void setReport(const PreparedReport* report);
    void setPage(int page);
    int page() const { return m_page; }
    // 1.0 shows the page at its real size on the screen.
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    QSize pageSizeInPixels(double zoom) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const PreparedReport* m_report = nullptr;
    int m_page = 0;
    double m_zoom = 1.0;
};
