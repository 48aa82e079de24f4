/*
 * Paints a millimetre ruler for the design canvas, with zero at the paper's edge. paintEvent maps
 * the canvas's paper origin and the ruler's own corner into window coordinates, so the scale
 * follows zoom and scrolling without any state of its own. It then walks every whole millimetre in
 * view plus one on each side. Long labelled ticks go at labelStep, medium ones every 5 mm and
 * short ones at each millimetre when the zoom leaves room. Both orientations share this code with
 * the axes swapped.
 */
#include "report/designer/Ruler.h"

#include "report/designer/DesignCanvas.h"

#include <QPainter>

#include <cmath>

namespace velmora::reportdesigner {

Ruler::Ruler(Qt::Orientation orientation, DesignCanvas *canvas, QWidget *parent)
    : QWidget(parent)
    , m_orientation(orientation)
    , m_canvas(canvas)
{
    // The ruler stretches along its length and stays fixed across it, so its thickness comes from
    // sizeHint.
    setSizePolicy(orientation == Qt::Horizontal ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                  orientation == Qt::Horizontal ? QSizePolicy::Fixed : QSizePolicy::Expanding);
}

QSize Ruler::sizeHint() const
{
    // The thickness is one text line plus 10 px. The vertical ruler gets 6 px more.
    const int thickness = fontMetrics().height() + 10;
    return m_orientation == Qt::Horizontal ? QSize(100, thickness) : QSize(thickness + 6, 100);
}

void Ruler::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(236, 238, 242));
    const bool horizontal = m_orientation == Qt::Horizontal;
    // Where the paper's edge is on this ruler.
    const QPoint paperEdge = m_canvas->mapTo(window(), m_canvas->paperOrigin().toPoint());
    const QPoint mine = mapTo(window(), QPoint(0, 0));
    // Both points are in window coordinates, so their difference is the paper edge on this ruler.
    // For example, paper at window x 240 and ruler at x 40 give zero = 200.
    const double zero = horizontal ? paperEdge.x() - mine.x() : paperEdge.y() - mine.y();
    const double s = m_canvas->pixelsPerMm();
    const int length = horizontal ? width() : height();
    const int thickness = horizontal ? height() : width();

    // Labels every 10 mm, or further apart when they would crowd.
    int labelStep = 10;
    // The label spacing doubles until a four-digit label fits. At s = 2 px/mm with "0000" 30 px
    // wide, 20 < 36 gives 20 mm, then 40 ≥ 36, so labels fall every 20 mm.
    while (labelStep * s < fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 6)
        labelStep *= 2;
    // Single-millimetre ticks are drawn only at 3 px/mm or more.
    const bool millimetres = s >= 3;
    // With zero = 200, s = 4 and length 800, the loop runs from -51 to 151. Millimetres before the
    // paper edge are drawn as negatives.
    const int first = int(std::floor(-zero / s)) - 1;
    const int last = int(std::ceil((length - zero) / s)) + 1;
    p.setPen(QColor(90, 96, 108));
    for (int mm = first; mm <= last; ++mm) {
        int tick = 0;
        if (mm % labelStep == 0)
            tick = thickness / 2;
        else if (mm % 5 == 0 && 5 * s >= 4)
            tick = thickness / 3;
        else if (millimetres)
            tick = thickness / 5;
        if (tick == 0)
            continue;
        const double at = zero + mm * s;
        // Ticks rise from the outer edge (bottom or right) inward by tick pixels.
        if (horizontal)
            p.drawLine(QPointF(at, thickness - tick), QPointF(at, thickness));
        else
            p.drawLine(QPointF(thickness - tick, at), QPointF(thickness, at));
        if (mm % labelStep == 0) {
            const QString label = QString::number(mm);
            if (horizontal) {
                p.drawText(QPointF(at + 2, fontMetrics().ascent() + 1), label);
            } else {
                // save/restore keeps the rotation from skewing the ticks and labels drawn after
                // this one.
                p.save();
                p.translate(2, at + 2);
                p.rotate(90);
                p.drawText(QPointF(0, 0), label);
                p.restore();
            }
        }
    }
    // A closing line along the edge the ticks start from.
    p.setPen(QColor(170, 175, 185));
    if (horizontal)
        p.drawLine(0, thickness - 1, length, thickness - 1);
    else
        p.drawLine(thickness - 1, 0, thickness - 1, length);
}

} // namespace velmora::reportdesigner
