#pragma once

#include "report/layout/PreparedReport.h"

#include <QList>
#include <QRectF>
#include <QWidget>

namespace velmora::reportui {

// One prepared page on screen at a zoom (1.0 = real size), with the hits of
// a text search marked over it. The page itself is painted by the engine's
// one paint function.
class PageView : public QWidget {
    Q_OBJECT
public:
    explicit PageView(QWidget *parent = nullptr);

    void setReport(const report::PreparedReport *report);
    void setPage(int index);
    int page() const { return m_page; }
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    // Screen pixels per millimetre at the current zoom.
    double pixelsPerMm() const;
    // Boxes to mark, in mm on the current page; `current` is drawn stronger.
    void setHighlights(const QList<QRectF> &boxes, int current);
    // The zoom at which the current page fits the given size, by width or whole.
    double zoomForWidth(int width) const;
    double zoomForPage(const QSize &size) const;
    // Where a box in mm of the page is on this widget.
    QRect toWidget(const QRectF &mm) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSizeF pageSizeMm() const;
    QPointF origin() const;

    const report::PreparedReport *m_report = nullptr;
    int m_page = 0;
    double m_zoom = 1.0;
    QList<QRectF> m_highlights;
    int m_currentHighlight = -1;
};

} // namespace velmora::reportui
