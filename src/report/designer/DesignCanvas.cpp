/*
 * Draws one page of a report document for editing and turns mouse, key and drop input into calls
 * on the DesignSession. rebuild turns the page's objects into a one-page PreparedReport painted by
 * PagePainter in millimetres, with toMm and toWidget converting through paperOrigin and the zoom.
 * Objects of an unknown kind are kept apart and drawn as named placeholders. Presses pick a
 * gesture (resize, pending move, band height or rubber band); moves carry it out as total offsets
 * from the press point, and release always ends it with endDrag. Document signals trigger a
 * rebuild or a refresh of the changed objects, and during a move two cached pixmap layers stand in
 * for full repaints.
 */
#include "report/designer/DesignCanvas.h"

#include "report/designer/DataPanel.h"
#include "report/designer/Measures.h"
#include "report/layout/ReportPreparer.h"
#include "report/paint/Barcode.h"
#include "report/paint/PagePainter.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace velmora::reportdesigner {

using report::Band;
using report::DesignSession;
using report::ReportDocument;
using report::ReportObject;
using report::ReportPage;

namespace {

// Side in pixels of each square handle, which is centred on a corner or on the middle of an edge
// of the selected box.
constexpr int handleSize = 7;
constexpr int edgeGrip = 3; // pixels either side of a band's lower edge
constexpr int titleHeight = 15; // the strip above a band with its name
constexpr int manyObjects = 60; // more selected than this: no handles each
const QColor bandColor(90, 120, 170);
const QColor selectionColor(0, 90, 200);

} // namespace

// Holds the document the session works on; the signals below keep the drawn page in step with it.
DesignCanvas::DesignCanvas(DesignSession *session, QScrollArea *scrollArea, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_document(session->document())
    , m_scrollArea(scrollArea)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAcceptDrops(true);
    // After a reset the first page is shown, or page id 0 when the document has none.
    connect(m_document, &ReportDocument::reset, this, [this] {
        const QList<quint32> pages = m_document->pageIds();
        setPage(pages.isEmpty() ? 0 : pages.first());
    });
    connect(m_document, &ReportDocument::objectsChanged, this, &DesignCanvas::refreshObjects);
    connect(m_document, &ReportDocument::bandChanged, this, &DesignCanvas::rebuild);
    connect(m_document, &ReportDocument::structureChanged, this, &DesignCanvas::rebuild);
    // Changes to other pages are ignored; the resize follows a possible change of paper size.
    connect(m_document, &ReportDocument::pageChanged, this, [this](quint32 id) {
        if (id == m_pageId) {
            rebuild();
            resize(sizeHint());
        }
    });
    // A selection change only repaints and refreshes the status text; the object looks stay as
    // they are.
    connect(m_session, &DesignSession::selectionChanged, this, [this] {
        update();
        showGeometry();
    });
}

const ReportPage *DesignCanvas::page() const
{
    return m_document->page(m_pageId);
}

void DesignCanvas::setPage(quint32 pageId)
{
    m_pageId = pageId;
    rebuild();
    resize(sizeHint());
}

// With zoom 1 at 96 logical dpi this gives 96 / 25.4, about 3.78 pixels per millimetre.
double DesignCanvas::pixelsPerMm() const
{
    return m_zoom * logicalDpiX() / 25.4;
}

// Inverse of toWidget: subtracts the paper's offset inside the widget, then divides by the scale.
QPointF DesignCanvas::toMm(QPointF widgetPoint) const
{
    return (widgetPoint - paperOrigin()) / pixelsPerMm();
}

QPointF DesignCanvas::toWidget(QPointF mm) const
{
    return paperOrigin() + mm * pixelsPerMm();
}

QRectF DesignCanvas::toWidget(const QRectF &mm) const
{
    const double s = pixelsPerMm();
    return QRectF(paperOrigin() + mm.topLeft() * s, mm.size() * s);
}

// The paper in pixels, rounded up, plus a border on each side; with no page an A4-sized 210 by 297
// mm sheet is assumed. At 3.78 px/mm a 210 mm width gives 793.7, rounded up to 794.
QSize DesignCanvas::sizeHint() const
{
    const ReportPage *p = page();
    const double s = pixelsPerMm();
    const QSizeF mm = p ? QSizeF(p->paperWidth, p->paperHeight) : QSizeF(210, 297);
    return QSize(int(std::ceil(mm.width() * s)) + 2 * border, int(std::ceil(mm.height() * s)) + 2 * border);
}

void DesignCanvas::setZoom(double zoom, QPoint anchor)
{
    // The zoom is kept within minZoom and maxZoom whatever the caller asks for.
    zoom = std::clamp(zoom, minZoom, maxZoom);
    QScrollBar *h = m_scrollArea ? m_scrollArea->horizontalScrollBar() : nullptr;
    QScrollBar *v = m_scrollArea ? m_scrollArea->verticalScrollBar() : nullptr;
    // A negative x means no anchor was given: the centre of the visible viewport is used, mapped
    // into canvas coordinates.
    if (anchor.x() < 0 && m_scrollArea) {
        const QRect visible = m_scrollArea->viewport()->rect();
        anchor = mapFrom(m_scrollArea->viewport(), visible.center());
    }
    // The point of paper under the anchor, and where the anchor is in the
    // viewport: after zooming, scroll so that the same paper is there again.
    const QPointF paperPoint = toMm(anchor);
    const QPoint inViewport = m_scrollArea ? mapTo(m_scrollArea->viewport(), anchor) : anchor;
    m_zoom = zoom;
    resize(sizeHint());
    // Without scroll bars the canvas is only resized; with them, each bar is set so the saved
    // paper point lands again on the same viewport pixel.
    if (h && v) {
        const QPointF now = toWidget(paperPoint);
        h->setValue(int(std::lround(now.x() - inViewport.x())));
        v->setValue(int(std::lround(now.y() - inViewport.y())));
    }
    update();
    emit zoomChanged(m_zoom);
}

// The viewport width less both borders, divided by the paper width in pixels at zoom 1; falls back
// to the current zoom without a page, a scroll area or a positive width. With 794 pixels free and
// a 210 mm page at 96 dpi (793.7 px) the result is about 1.0.
double DesignCanvas::zoomForWidth() const
{
    const ReportPage *p = page();
    if (!p || !m_scrollArea || p->paperWidth <= 0)
        return m_zoom;
    const int width = m_scrollArea->viewport()->width() - 2 * border;
    return std::clamp(width / (p->paperWidth * logicalDpiX() / 25.4), minZoom, maxZoom);
}

// Takes the smaller of the width and height ratios, so the whole sheet fits in both directions.
double DesignCanvas::zoomForPage() const
{
    const ReportPage *p = page();
    if (!p || !m_scrollArea || p->paperWidth <= 0 || p->paperHeight <= 0)
        return m_zoom;
    const QSize size = m_scrollArea->viewport()->size() - QSize(2 * border, 2 * border);
    const double perMm = logicalDpiX() / 25.4;
    return std::clamp(std::min(size.width() / (p->paperWidth * perMm), size.height() / (p->paperHeight * perMm)),
                      minZoom, maxZoom);
}

void DesignCanvas::setGridVisible(bool visible)
{
    m_gridVisible = visible;
    update();
}

// Rebuilds everything shown from the document. m_itemIds, m_view.objects and the page's items stay
// the same length and order, and m_itemOf maps an object id to that shared index.
void DesignCanvas::rebuild()
{
    m_view = report::PreparedReport();
    m_itemIds.clear();
    m_itemOf.clear();
    m_unknownIds.clear();
    m_barcodeProblems.clear();
    const ReportPage *p = page();
    if (!p) {
        update();
        return;
    }
    m_view.pages.append({p->paperWidth, p->paperHeight, {}});
    const QByteArray &source = p->background.image;
    // The background is decoded only when its bytes change; emptying the scaled pixmap makes
    // paintBackground scale it again.
    if (source != m_backgroundSource) {
        m_backgroundSource = source;
        m_background = QImage::fromData(source);
        m_backgroundScaled = QPixmap();
    }
    // An object of type Other that is not a barcode gets no slot in the view: it is listed in
    // m_unknownIds and painted as a placeholder instead.
    auto add = [this](const ReportObject &o) {
        if (o.type == ReportObject::Type::Other && !report::Barcode::isBarcode(o)) {
            m_unknownIds << o.id;
            return;
        }
        m_itemOf.insert(o.id, int(m_itemIds.size()));
        m_itemIds << o.id;
        m_view.objects.append(ReportObject());
        m_view.pages[0].items.append(report::PreparedItem());
        setItem(int(m_itemIds.size()) - 1, o.id);
    };
    // Band objects come first and page objects last; this order is the paint order, and objectAt
    // walks it backwards to find the topmost.
    for (const Band &band : p->bands) {
        for (const ReportObject &o : band.objects)
            add(o);
    }
    for (const ReportObject &o : p->objects)
        add(o);
    update();
}

// Fills the slot at index from the document; an id the document no longer has leaves the slot's
// default values.
void DesignCanvas::setItem(int index, quint32 id)
{
    const ReportObject *o = m_document->object(id);
    if (!o)
        return;
    // lookOf is given the object's band as well, so the look is worked out in the band's context.
    m_view.objects[index] = report::ReportPreparer::lookOf(m_document->report(), *o, m_document->bandOf(id));
    // Hidden objects are still designed: they are shown, only not printed.
    m_view.objects[index].visible = true;
    report::PreparedItem &item = m_view.pages[0].items[index];
    item.rect = m_document->paperRect(id);
    item.object = index;
    item.text = o->text;
    // A barcode shows its design-time data in place of its text.
    if (report::Barcode::isBarcode(*o)) {
        item.text = report::Barcode::designData(*o);
        // Judged once here, when the barcode changes, not at every repaint.
        if (report::Barcode::problem(*o).isEmpty())
            m_barcodeProblems.remove(id);
        else
            m_barcodeProblems.insert(id);
    }
    if (o->type == ReportObject::Type::Picture && !o->pictureData.isEmpty())
        m_view.pictures.insert(index, QImage::fromData(o->pictureData));
}

// Ids without a slot are skipped; unknown objects need no refresh because they are drawn from the
// document at each paint.
void DesignCanvas::refreshObjects(const QList<quint32> &ids)
{
    // During a layered move, m_viewStale makes the release rebuild the whole view once.
    if (m_gesture == Gesture::Move && !m_movingLayer.isNull()) {
        // The layers show the drag; the looks are brought up to date once,
        // when it ends.
        m_viewStale = true;
        update();
        showGeometry();
        return;
    }
    for (quint32 id : ids) {
        const auto it = m_itemOf.constFind(id);
        if (it != m_itemOf.constEnd())
            setItem(it.value(), id);
    }
    update();
    // Also after undo, redo and the panel: the status bar follows the document.
    showGeometry();
}

// Dots start at the top-left corner of the area inside the margins and are laid out in
// millimetres.
void DesignCanvas::paintGrid(QPainter &p, const ReportPage &page)
{
    const double step = m_session->gridStep();
    const double s = pixelsPerMm();
    if (!m_gridVisible || step <= 0)
        return;
    // Dots no closer than 6 pixels: every nth grid step is shown.
    int every = 1;
    // Example: a 1 mm step at 3.78 px/mm is 3.78 px, under 6, so every becomes 2 and the dots
    // stand 7.56 px apart.
    while (step * every * s < 6)
        every *= 2;
    const QRectF inner(page.leftMargin, page.topMargin, page.paperWidth - page.leftMargin - page.rightMargin,
                       page.paperHeight - page.topMargin - page.bottomMargin);
    QList<QPointF> dots;
    // The 1e-9 allowance keeps a row or column that falls exactly on the far edge from being lost
    // to rounding.
    for (double y = 0; y <= inner.height() + 1e-9; y += step * every) {
        for (double x = 0; x <= inner.width() + 1e-9; x += step * every)
            dots << toWidget(QPointF(inner.left() + x, inner.top() + y));
    }
    p.setPen(QPen(QColor(180, 188, 200), 1));
    p.drawPoints(dots.constData(), int(dots.size()));
}

// Each band is filled, gets a title strip titleHeight pixels above its top, and a dashed lower
// edge, the line bandEdgeAt lets the user drag.
void DesignCanvas::paintBands(QPainter &p, const ReportPage &page)
{
    QFont small = font();
    small.setPixelSize(11);
    p.setFont(small);
    for (const Band &band : page.bands) {
        const QRectF r = toWidget(m_document->paperRect(band.id));
        const bool chosen = m_session->current() == band.id;
        // Light enough for a scanned form behind the page to show through.
        if (m_background.isNull() || m_backgroundOpacity <= 0)
            p.fillRect(r, chosen ? QColor(232, 240, 252) : QColor(246, 248, 252));
        else
            p.fillRect(r, chosen ? QColor(0, 90, 200, 24) : QColor(0, 40, 120, 6));
        const QRectF title(r.left(), r.top() - titleHeight, r.width(), titleHeight);
        p.fillRect(title, chosen ? QColor(196, 214, 240) : QColor(222, 229, 240));
        p.setPen(QColor(40, 50, 70));
        p.drawText(title.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   Measures::bandTitle(band, m_document->report()));
        p.setPen(QPen(bandColor, 1, Qt::DashLine));
        p.drawLine(r.bottomLeft(), r.bottomRight());
    }
}

// Antialiasing is off so the one-pixel frames and handles stay sharp.
void DesignCanvas::paintSelection(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    if (m_session->selection().size() > manyObjects) {
        // Handles on hundreds of boxes would hide them: one frame around all.
        p.setPen(QPen(selectionColor, 1, Qt::DashLine));
        p.setBrush(QColor(0, 90, 200, 20));
        p.drawRect(toWidget(m_session->selectionRect()));
        return;
    }
    for (quint32 id : m_session->selection()) {
        const QRectF box = toWidget(m_document->paperRect(id));
        p.setPen(QPen(selectionColor, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
        const bool current = id == m_session->current();
        for (const QRectF &h : handleRects(box)) {
            // The current object's handles are filled with the selection colour; the others are
            // white.
            p.fillRect(h, current ? selectionColor : QColor(Qt::white));
            p.setPen(QPen(selectionColor, 1));
            p.drawRect(h);
        }
    }
}

// Order matters: shadow offset 3 pixels, white paper, background scan, band fills, grid, then the
// dotted margin frame, each over the last.
void DesignCanvas::paintPaper(QPainter &p, const ReportPage &pg)
{
    const QRectF paper = toWidget(QRectF(0, 0, pg.paperWidth, pg.paperHeight));
    p.fillRect(paper.translated(3, 3), QColor(70, 70, 70));
    p.fillRect(paper, Qt::white);
    paintBackground(p, paper);
    paintBands(p, pg);
    paintGrid(p, pg);
    const QRectF inner = toWidget(QRectF(pg.leftMargin, pg.topMargin, pg.paperWidth - pg.leftMargin - pg.rightMargin,
                                         pg.paperHeight - pg.topMargin - pg.bottomMargin));
    p.setPen(QPen(QColor(150, 160, 175), 1, Qt::DotLine));
    p.drawRect(inner);
}

// The part of the canvas shown in the scroll area's viewport, clipped to the widget, in
// millimetres; the whole widget when nothing is visible.
QRectF DesignCanvas::visibleMm() const
{
    QRect shown = visibleRegion().boundingRect();
    if (m_scrollArea && m_scrollArea->viewport())
        shown = QRect(mapFrom(m_scrollArea->viewport(), QPoint(0, 0)), m_scrollArea->viewport()->size()) & rect();
    if (shown.isEmpty())
        shown = rect();
    return QRectF(toMm(shown.topLeft()), toMm(shown.bottomRight()));
}

void DesignCanvas::setBackgroundOpacity(double opacity)
{
    // At 0 the background is not drawn and paintBands uses its opaque fills.
    m_backgroundOpacity = std::clamp(opacity, 0.0, 1.0);
    update();
}

void DesignCanvas::paintBackground(QPainter &p, const QRectF &paper)
{
    if (m_background.isNull() || m_backgroundOpacity <= 0)
        return;
    // Stretched to the paper, as it prints; scaled once for each zoom so
    // that dragging over a large scan stays smooth.
    const qreal ratio = devicePixelRatioF();
    const QSize size = (paper.size() * ratio).toSize();
    if (m_backgroundScaled.size() != size) {
        m_backgroundScaled =
            QPixmap::fromImage(m_background.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_backgroundScaled.setDevicePixelRatio(ratio);
    }
    p.save();
    p.setOpacity(m_backgroundOpacity);
    p.drawPixmap(paper.topLeft(), m_backgroundScaled);
    p.restore();
}

void DesignCanvas::paintObjects(QPainter &p, Layer layer)
{
    // The objects, exactly as they print: all of them, or those that stay
    // or those that move during a drag.
    auto wanted = [&](quint32 id) {
        // All takes everything, Moving takes the selected objects, Still takes the unselected
        // ones.
        return layer == Layer::All || (layer == Layer::Moving) == m_session->isSelected(id);
    };
    report::PreparedReport subset;
    const report::PreparedReport *view = &m_view;
    // For a layer, objects and pictures are kept whole and only the items are filtered; each item
    // keeps its object index, so its look is still found.
    if (layer != Layer::All) {
        subset.pages.append({m_view.pages.at(0).width, m_view.pages.at(0).height, {}});
        subset.objects = m_view.objects;
        subset.pictures = m_view.pictures;
        for (int i = 0; i < m_itemIds.size(); ++i) {
            if (wanted(m_itemIds.at(i)))
                subset.pages[0].items.append(m_view.pages.at(0).items.at(i));
        }
        view = &subset;
    }
    p.save();
    // Translated to the paper's origin and scaled, so PagePainter works in millimetres.
    p.translate(paperOrigin());
    const double s = pixelsPerMm();
    p.scale(s, s);
    report::PagePainter::paintPageMm(p, *view, 0);
    p.restore();

    // Outlines of boxes that have no frame of their own, and of the objects
    // we keep without drawing them.
    p.setPen(QPen(QColor(170, 175, 185), 1, Qt::DotLine));
    // An empty text box, which would otherwise show nothing at all, gets a darker dashed one.
    const QPen emptyText(QColor(110, 115, 130), 1, Qt::DashLine);
    const QPen frameless = p.pen();
    for (int i = 0; i < m_itemIds.size(); ++i) {
        const ReportObject &look = m_view.objects.at(i);
        const report::PreparedItem &item = m_view.pages.at(0).items.at(i);
        if (look.isText() && look.frame.sides != 15 && wanted(m_itemIds.at(i))) {
            // Whitespace-only text counts as empty and gets the darker dashed outline.
            p.setPen(item.text.trimmed().isEmpty() ? emptyText : frameless);
            p.drawRect(toWidget(item.rect));
        }
    }
    // A barcode that would not print as it should (no data its symbology takes, bars too thin
    // for a reader) is marked, in the editor only.
    for (int i = 0; i < m_itemIds.size(); ++i) {
        const report::PreparedItem &item = m_view.pages.at(0).items.at(i);
        if (!report::Barcode::isBarcode(m_view.objects.at(i)) || !wanted(m_itemIds.at(i)))
            continue;
        // m_barcodeProblems is filled by setItem, so nothing is judged here; a barcode without
        // data is also tinted.
        if (!m_barcodeProblems.contains(m_itemIds.at(i)))
            continue;
        const QRectF r = toWidget(item.rect);
        if (item.text.isEmpty())
            p.fillRect(r, QColor(250, 225, 220));
        p.save();
        p.setPen(QPen(QColor(190, 40, 30), 1, Qt::DashLine));
        p.drawRect(r);
        p.restore();
    }
    QFont small = font();
    small.setPixelSize(10);
    p.setFont(small);
    // Unknown objects never reach PagePainter, so they are drawn here as shaded boxes with their
    // name.
    for (quint32 id : std::as_const(m_unknownIds)) {
        if (!wanted(id))
            continue;
        const QRectF r = toWidget(m_document->paperRect(id));
        p.fillRect(r, QColor(240, 236, 225));
        p.setPen(QPen(QColor(150, 130, 90), 1, Qt::DashLine));
        p.drawRect(r);
        p.setPen(QColor(110, 90, 50));
        p.drawText(r.adjusted(2, 1, -2, -1), Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere,
                   m_document->object(id)->name);
    }
}

// Must run after the move has begun. The still layer is opaque, with the canvas colour, paper and
// unselected objects; the moving layer is transparent with the selected ones. Both are as large as
// the widget, and m_layersFrom records where the selection stood when they were painted.
void DesignCanvas::prepareDragLayers()
{
    // A drag moves the same pictures each step: what stays and what moves
    // are painted once, then only put together, so that even thousands of
    // objects follow the pointer smoothly.
    const qreal ratio = devicePixelRatioF();
    auto layer = [&](bool opaque) {
        QPixmap pixmap(size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(opaque ? QColor(128, 132, 140) : QColor(Qt::transparent));
        return pixmap;
    };
    m_stillLayer = layer(true);
    m_movingLayer = layer(false);
    const ReportPage *pg = page();
    // Without a page the layers stay blank apart from their fill.
    if (!pg)
        return;
    {
        QPainter p(&m_stillLayer);
        paintPaper(p, *pg);
        paintObjects(p, Layer::Still);
    }
    {
        QPainter p(&m_movingLayer);
        paintObjects(p, Layer::Moving);
    }
    m_layersFrom = m_session->selectionRect().topLeft();
}

void DesignCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const ReportPage *pg = page();
    // During a layered move only the two pixmaps are drawn; otherwise the whole page is painted.
    // When there is no page, the full paint stops before the selection.
    if (!m_movingLayer.isNull() && m_gesture == Gesture::Move) {
        p.drawPixmap(0, 0, m_stillLayer);
        // The moving layer is shifted by how far the selection has moved since the layers were
        // made: 5 mm at 3.78 px/mm is 18.9 pixels.
        const QPointF shift = (m_session->selectionRect().topLeft() - m_layersFrom) * pixelsPerMm();
        p.drawPixmap(shift, m_movingLayer);
    } else {
        p.fillRect(rect(), QColor(128, 132, 140));
        if (!pg)
            return;
        paintPaper(p, *pg);
        paintObjects(p, Layer::All);
    }
    paintSelection(p);
    if (m_gesture == Gesture::Rubber) {
        p.setPen(QPen(selectionColor, 1, Qt::DashLine));
        p.setBrush(QColor(0, 90, 200, 30));
        // normalized() keeps the rectangle's size positive when the drag runs up or to the left.
        p.drawRect(QRect(m_pressPoint, m_lastPoint).normalized());
    }
}

QList<QRectF> DesignCanvas::handleRects(const QRectF &box) const
{
    const double h = handleSize;
    // Each handle is a handleSize square centred on the given point.
    auto at = [h](double x, double y) { return QRectF(x - h / 2, y - h / 2, h, h); };
    const double cx = box.center().x();
    const double cy = box.center().y();
    // In the order of DesignSession::Handle, from TopLeft.
    return {at(box.left(), box.top()),     at(cx, box.top()),    at(box.right(), box.top()),   at(box.right(), cy),
            at(box.right(), box.bottom()), at(cx, box.bottom()), at(box.left(), box.bottom()), at(box.left(), cy)};
}

DesignSession::Handle DesignCanvas::handleAt(QPoint point, quint32 *objectId) const
{
    // Past manyObjects no handles are drawn, so none can be hit.
    if (m_session->selection().size() > manyObjects)
        return DesignSession::Handle::None;
    // The current object first: its handles are on top.
    QList<quint32> order = m_session->selection();
    std::reverse(order.begin(), order.end());
    for (quint32 id : std::as_const(order)) {
        const QList<QRectF> rects = handleRects(toWidget(m_document->paperRect(id)));
        for (int i = 0; i < rects.size(); ++i) {
            // Each handle is hit one pixel beyond its drawn square; Handle(i + 1) relies on the
            // enum following this list's order, one above each index.
            if (rects.at(i).adjusted(-1, -1, 1, 1).contains(point)) {
                *objectId = id;
                return DesignSession::Handle(i + 1);
            }
        }
    }
    return DesignSession::Handle::None;
}

// Returns 0 when nothing is under the point.
quint32 DesignCanvas::objectAt(QPointF mm) const
{
    // Topmost first: page objects are painted last, then the bands' in order.
    const double slack = 2.0 / pixelsPerMm(); // lines have no height
    for (int i = int(m_itemIds.size()) - 1; i >= 0; --i) {
        const QRectF r =
            m_view.pages.at(0).items.at(i).rect.toRectF().normalized().adjusted(-slack, -slack, slack, slack);
        if (r.contains(mm))
            return m_itemIds.at(i);
    }
    // Unknown objects are tried last and without slack.
    for (quint32 id : m_unknownIds) {
        if (m_document->paperRect(id).contains(mm))
            return id;
    }
    return 0;
}

// The first band whose paper rectangle holds the point; 0 when none does.
quint32 DesignCanvas::bandAt(QPointF mm) const
{
    const ReportPage *p = page();
    if (!p)
        return 0;
    for (const Band &band : p->bands) {
        if (m_document->paperRect(band.id).contains(mm))
            return band.id;
    }
    return 0;
}

quint32 DesignCanvas::bandEdgeAt(QPoint point) const
{
    const ReportPage *p = page();
    if (!p)
        return 0;
    for (const Band &band : p->bands) {
        const QRectF r = toWidget(m_document->paperRect(band.id));
        // A hit lies within the band's width and within edgeGrip pixels above or below its lower
        // edge.
        if (point.x() >= r.left() && point.x() <= r.right() && std::abs(point.y() - r.bottom()) <= edgeGrip)
            return band.id;
    }
    return 0;
}

// Precedence: a handle (skipped with Shift or Ctrl), then an object, then a band's lower edge, and
// finally a rubber band over empty space.
void DesignCanvas::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    m_pressPoint = m_lastPoint = point;
    m_lastClickMm = toMm(event->position());
    const bool adding = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    quint32 handleObject = 0;
    const DesignSession::Handle handle = adding ? DesignSession::Handle::None : handleAt(point, &handleObject);
    if (handle != DesignSession::Handle::None) {
        m_session->beginResize(handleObject, handle);
        m_gesture = Gesture::Resize;
        return;
    }
    const QPointF mm = toMm(point);
    const quint32 hit = objectAt(mm);
    if (hit) {
        if (adding) {
            m_session->toggle(hit);
            m_gesture = Gesture::None;
            return;
        }
        // Pressing an object that is already selected keeps the whole selection, so several
        // objects can be dragged together.
        if (!m_session->isSelected(hit))
            m_session->select({hit});
        m_pressObject = hit;
        // Pending defers the move until the pointer passes the drag distance, so a plain click
        // moves nothing.
        m_gesture = Gesture::Pending;
        return;
    }
    if (const quint32 band = bandEdgeAt(point)) {
        m_session->choose(band);
        m_session->beginBandHeight(band);
        m_gesture = Gesture::BandHeight;
        return;
    }
    // Kept for the release, which decides whether the rubber band adds to the selection or
    // replaces it.
    m_pressAdds = adding;
    if (!adding) {
        const quint32 band = bandAt(mm);
        m_session->choose(band ? band : m_pageId);
    }
    m_gesture = Gesture::Rubber;
}

void DesignCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    m_lastPoint = point;
    // The total offset from the press point in millimetres, not the step since the last event: 38
    // pixels at 3.78 px/mm is about 10 mm.
    const QPointF delta = QPointF(point - m_pressPoint) / pixelsPerMm();
    switch (m_gesture) {
    // With no gesture, only the cursor follows what lies under the pointer; top and bottom handles
    // share the vertical cursor with band edges.
    case Gesture::None: {
        quint32 id = 0;
        const DesignSession::Handle h = handleAt(point, &id);
        if (h == DesignSession::Handle::TopLeft || h == DesignSession::Handle::BottomRight)
            setCursor(Qt::SizeFDiagCursor);
        else if (h == DesignSession::Handle::TopRight || h == DesignSession::Handle::BottomLeft)
            setCursor(Qt::SizeBDiagCursor);
        else if (h == DesignSession::Handle::Left || h == DesignSession::Handle::Right)
            setCursor(Qt::SizeHorCursor);
        else if (h != DesignSession::Handle::None || bandEdgeAt(point))
            setCursor(Qt::SizeVerCursor);
        else if (objectAt(toMm(point)))
            setCursor(Qt::SizeAllCursor);
        else
            unsetCursor();
        return;
    }
    case Gesture::Pending:
        if ((point - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
            return;
        // Once past the threshold the move begins, the layers are painted, and the first offset is
        // applied through the fallthrough.
        m_session->beginMove();
        m_gesture = Gesture::Move;
        prepareDragLayers();
        [[fallthrough]];
    case Gesture::Move:
        m_session->moveTo(delta.x(), delta.y());
        return;
    case Gesture::Resize:
        m_session->resizeTo(delta.x(), delta.y());
        return;
    case Gesture::BandHeight:
        m_session->bandHeightTo(delta.y());
        showGeometry();
        return;
    case Gesture::Rubber:
        update();
        return;
    }
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Where the button comes up is where the drag ends.
    if (m_gesture == Gesture::Move || m_gesture == Gesture::Resize || m_gesture == Gesture::BandHeight)
        mouseMoveEvent(event);
    if (m_gesture == Gesture::Rubber) {
        const QRectF area = QRectF(toMm(m_pressPoint), toMm(event->position().toPoint())).normalized();
        // The area counts when it has width or height; a click in one spot leaves the selection as
        // it is.
        if (area.width() > 0 || area.height() > 0) {
            // With Shift or Ctrl the objects found are added after the earlier selection.
            QList<quint32> picked = m_pressAdds ? m_session->selection() : QList<quint32>();
            for (int i = 0; i < m_itemIds.size(); ++i) {
                if (area.intersects(
                        m_view.pages.at(0).items.at(i).rect.toRectF().normalized().adjusted(0, 0, 0.01, 0.01)))
                    picked << m_itemIds.at(i);
            }
            for (quint32 id : std::as_const(m_unknownIds)) {
                if (area.intersects(m_document->paperRect(id)))
                    picked << id;
            }
            if (!picked.isEmpty() || !m_pressAdds)
                m_session->select(picked);
            // A rubber band that catches nothing clears the selection and chooses the band under
            // the press point, or the page.
            if (picked.isEmpty() && !m_pressAdds)
                m_session->choose(bandAt(toMm(m_pressPoint)) ? bandAt(toMm(m_pressPoint)) : m_pageId);
        }
    }
    // Always ends the gesture and drops the layers; a view left stale by the move is rebuilt once.
    m_session->endDrag();
    m_gesture = Gesture::None;
    m_stillLayer = m_movingLayer = QPixmap();
    if (m_viewStale) {
        m_viewStale = false;
        rebuild();
    }
    update();
    showGeometry();
}

void DesignCanvas::keyPressEvent(QKeyEvent *event)
{
    int dx = 0;
    int dy = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    case Qt::Key_Up:
        dy = -1;
        break;
    case Qt::Key_Down:
        dy = 1;
        break;
    case Qt::Key_Delete:
        m_session->removeSelection();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_session->selection().size() == 1)
            emit editTextRequested(m_session->selection().first());
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // With nothing selected the arrows go on to QWidget's handling.
    if (m_session->selection().isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Ctrl asks for the fine step; Shift resizes instead of moving.
    const bool fine = event->modifiers() & Qt::ControlModifier;
    if (event->modifiers() & Qt::ShiftModifier)
        m_session->resizeBy(dx, dy, fine);
    else
        m_session->nudge(dx, dy, fine);
    showGeometry();
    // Keep what moved in sight.
    if (m_scrollArea) {
        const QRect box = toWidget(m_session->selectionRect()).toAlignedRect();
        // The margin of half the box plus 20 pixels keeps the whole selection with some room
        // around it in view.
        m_scrollArea->ensureVisible(box.center().x(), box.center().y(), box.width() / 2 + 20, box.height() / 2 + 20);
    }
}

void DesignCanvas::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore(); // the scroll area scrolls
        return;
    }
    // One wheel notch is 120 units and multiplies the zoom by 1.25 around the pointer: from 1.0,
    // one notch up gives 1.25 and one down gives 0.8.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0)
        setZoom(m_zoom * std::pow(1.25, steps), event->position().toPoint());
    event->accept();
}

void DesignCanvas::showGeometry()
{
    // While a band's height is dragged, that band's status is shown instead of the selection's.
    if (m_gesture == Gesture::BandHeight) {
        if (const Band *band = m_document->band(m_session->current()))
            emit geometryShown(Measures::bandStatus(*band));
        return;
    }
    const QRectF box = m_session->selectionRect();
    if (box.isNull()) {
        emit geometryShown(QString());
        return;
    }
    // Positions as in the panel: the current object's, relative to its band (or to the area
    // inside the margins), with the count when there are several.
    const qsizetype count = m_session->selection().size();
    // The current object is preferred; otherwise the first selected one.
    const ReportObject *o = m_document->object(m_session->current());
    if (!o)
        o = m_document->object(m_session->selection().first());
    if (!o) {
        emit geometryShown(QString());
        return;
    }
    QString shown = Measures::geometryStatus(QRectF(o->left, o->top, o->width, o->height));
    if (count > 1)
        shown += QStringLiteral("   (%1: %2 oggetti selezionati)").arg(o->name).arg(count);
    emit geometryShown(shown);
}

} // namespace velmora::reportdesigner

namespace velmora::reportdesigner {

bool DesignCanvas::event(QEvent *event)
{
    // Tab walks through the page's objects instead of leaving the canvas.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            m_session->selectNext(m_pageId, key->key() == Qt::Key_Tab);
            showGeometry();
            if (m_scrollArea && !m_session->selection().isEmpty()) {
                const QRect box = toWidget(m_session->selectionRect()).toAlignedRect();
                m_scrollArea->ensureVisible(box.center().x(), box.center().y(), box.width() / 2 + 20,
                                            box.height() / 2 + 20);
            }
            return true;
        }
    }
    return QWidget::event(event);
}

void DesignCanvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    const quint32 hit = objectAt(toMm(event->position()));
    // The gesture is reset because the press before the double-click may have left it pending.
    if (hit && event->button() == Qt::LeftButton) {
        m_gesture = Gesture::None;
        m_session->select({hit});
        emit editTextRequested(hit);
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void DesignCanvas::dragEnterEvent(QDragEnterEvent *event)
{
    DataPanel::Item item;
    // Only payloads DataPanel can decode are accepted.
    if (DataPanel::decode(event->mimeData(), &item))
        event->acceptProposedAction();
}

void DesignCanvas::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
}

void DesignCanvas::dropEvent(QDropEvent *event)
{
    DataPanel::Item item;
    const ReportPage *p = page();
    if (!p || !DataPanel::decode(event->mimeData(), &item))
        return;
    const QPointF mm = toMm(event->position());
    // A field or a value dropped onto a barcode is what the barcode encodes from then on.
    if (const ReportObject *under = m_document->object(objectAt(mm)); under && report::Barcode::isBarcode(*under)) {
        ReportObject changed = *under;
        DesignSession::setBarcodeSource(
            changed, item.field.isEmpty() ? item.text : QStringLiteral("[%1.\"%2\"]").arg(item.dataSet, item.field));
        m_document->setObject(changed, QStringLiteral("Dati del codice a barre"));
        m_session->select({changed.id});
        event->acceptProposedAction();
        setFocus();
        return;
    }
    // The drop point is made relative to the band's top-left corner, or to the inner margin corner
    // when no band is hit. Dropping at (50, 80) mm into a band starting at (10, 60) gives (40,
    // 20).
    const quint32 band = bandAt(mm);
    const QPointF origin = band ? m_document->paperRect(band).topLeft() : QPointF(p->leftMargin, p->topMargin);
    const quint32 parent = band ? band : m_pageId;
    // A field becomes a field box with its length; anything else becomes a text box holding the
    // item's text.
    if (!item.field.isEmpty())
        m_session->dropField(parent, mm - origin, item.dataSet, item.field, item.length);
    else
        m_session->insert(parent, DesignSession::Insert::Text, mm - origin, item.text);
    event->acceptProposedAction();
    setFocus();
}

} // namespace velmora::reportdesigner
