#pragma once

#include <QWidget>

class PageCanvas;
class QScrollArea;
class Ruler;

// The page canvas in a scroll area, with rulers in millimetres along the top and the left.
class PageView : public QWidget
{
    Q_OBJECT
public:
    PageView(PageCanvas* canvas, QWidget* parent = nullptr);

    PageCanvas* canvas() const { return m_canvas; }
    QScrollArea* scrollArea() const { return m_scroll; }
    Ruler* horizontalRuler() const { return m_top; }
    Ruler* verticalRuler() const { return m_left; }

    void zoomIn();
    void zoomOut();
    void zoomActualSize();

private:
    void updateRulers();

    PageCanvas* m_canvas;
    QScrollArea* m_scroll;
    Ruler* m_top;
    Ruler* m_left;
};
