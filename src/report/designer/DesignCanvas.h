#pragma once

#include "report/layout/PreparedReport.h"
#include "report/model/DesignSession.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSet>
#include <QWidget>

class QScrollArea;

namespace velmora::reportdesigner {

// The page being designed, at its real size: paper, margins, bands as titled
// strips, every object painted by the report's one paint function, the
// grid, and the selection with its handles on top. Mouse and keys go to the
// design session.
class DesignCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr double minZoom = 0.25;
    static constexpr double maxZoom = 8.0;
    static constexpr int border = 24; // pixels of grey around the paper

    DesignCanvas(report::DesignSession *session, QScrollArea *scrollArea, QWidget *parent = nullptr);

    void setPage(quint32 pageId);
    quint32 pageId() const { return m_pageId; }

    double zoom() const { return m_zoom; }
    // anchor: a point of this widget that stays still (the pointer); the
    // middle of the visible part when not given.
    void setZoom(double zoom, QPoint anchor = QPoint(-1, -1));
    double zoomForWidth() const;
    double zoomForPage() const;

    // The scanned form behind the page, 0 (hidden) to 1 (as scanned).
    double backgroundOpacity() const { return m_backgroundOpacity; }
    void setBackgroundOpacity(double opacity);
    bool hasBackground() const { return !m_background.isNull(); }

    bool gridVisible() const { return m_gridVisible; }
    void setGridVisible(bool visible);

    double pixelsPerMm() const;
    QPointF paperOrigin() const { return QPointF(border, border); }
    QPointF toMm(QPointF widgetPoint) const;
    QPointF toWidget(QPointF mm) const;
    QRectF toWidget(const QRectF &mm) const;

    QSize sizeHint() const override;

    // Where the last click landed on the paper, in mm (null before any).
    QPointF lastClickMm() const { return m_lastClickMm; }
    // The part of the paper in view, in mm.
    QRectF visibleMm() const;

signals:
    void zoomChanged(double zoom);
    // Position and size of what is being moved, for the status bar.
    void geometryShown(const QString &text);
    // Double-click or Enter on a text box.
    void editTextRequested(quint32 objectId);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool event(QEvent *event) override;

private:
    enum class Gesture { None, Pending, Move, Resize, BandHeight, Rubber };
    enum class Layer { All, Still, Moving };

    const report::ReportPage *page() const;
    void rebuild();
    void refreshObjects(const QList<quint32> &ids);
    void setItem(int index, quint32 id);
    quint32 objectAt(QPointF mm) const;
    quint32 bandAt(QPointF mm) const;
    quint32 bandEdgeAt(QPoint widgetPoint) const;
    report::DesignSession::Handle handleAt(QPoint widgetPoint, quint32 *objectId) const;
    QList<QRectF> handleRects(const QRectF &box) const;
    void showGeometry();
    void paintPaper(QPainter &p, const report::ReportPage &page);
    void paintBackground(QPainter &p, const QRectF &paper);
    void paintObjects(QPainter &p, Layer layer);
    void prepareDragLayers();
    void paintGrid(QPainter &p, const report::ReportPage &page);
    void paintBands(QPainter &p, const report::ReportPage &page);
    void paintSelection(QPainter &p);

    report::DesignSession *m_session;
    report::ReportDocument *m_document;
    QScrollArea *m_scrollArea;
    quint32 m_pageId = 0;
    double m_zoom = 1.0;
    bool m_gridVisible = true;

    // The page's background picture, decoded once, and scaled once per zoom.
    QByteArray m_backgroundSource;
    QImage m_background;
    QPixmap m_backgroundScaled;
    double m_backgroundOpacity = 0.5;

    // The page as painted: one item and one look per object, in order.
    report::PreparedReport m_view;
    QList<quint32> m_itemIds;
    QHash<quint32, int> m_itemOf;
    QList<quint32> m_unknownIds; // objects we do not draw: shown as boxes
    QSet<quint32> m_barcodeProblems; // barcodes that would not print as they should: marked

    // While dragging: what stays and what moves, painted once.
    QPixmap m_stillLayer;
    QPixmap m_movingLayer;
    QPointF m_layersFrom;
    bool m_viewStale = false;

    Gesture m_gesture = Gesture::None;
    QPoint m_pressPoint;
    QPoint m_lastPoint;
    quint32 m_pressObject = 0;
    bool m_pressAdds = false;
    QPointF m_lastClickMm;
};

} // namespace velmora::reportdesigner
