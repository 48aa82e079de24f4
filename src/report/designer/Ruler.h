#pragma once

#include <QWidget>

namespace velmora::reportdesigner {

class DesignCanvas;

// A ruler in mm along the top or the left of the canvas, counted from the
// paper's edge, following the canvas's zoom and scrolling.
class Ruler : public QWidget {
    Q_OBJECT
public:
    Ruler(Qt::Orientation orientation, DesignCanvas *canvas, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Orientation m_orientation;
    DesignCanvas *m_canvas;
};

} // namespace velmora::reportdesigner
