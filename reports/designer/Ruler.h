#pragma once

#include <QWidget>

// A ruler in millimetres along the top or the left of the page view: a mark every millimetre, a longer
// one every five and a number every ten, following the page's scroll position and zoom.
class Ruler : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kThickness = 22;

    explicit Ruler(Qt::Orientation orientation, QWidget* parent = nullptr);

    // origin: the pixel of the ruler where the paper's 0 mm stands; scale: pixels per tenth of a millimetre.
    void setGeometryOfPage(int origin, double scale);
    int origin() const { return m_origin; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation m_orientation;
    int m_origin = 0;
    double m_scale = 1.0;
};
