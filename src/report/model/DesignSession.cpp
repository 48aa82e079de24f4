#include "report/model/DesignSession.h"

#include <algorithm>
#include <cmath>

namespace velmora::report {

namespace {

const QString moveText = QStringLiteral("Sposta");
const QString resizeText = QStringLiteral("Ridimensiona");

} // namespace

DesignSession::DesignSession(ReportDocument *document, QObject *parent) : QObject(parent), m_document(document)
{
    connect(m_document, &ReportDocument::structureChanged, this, &DesignSession::pruneSelection);
    connect(m_document, &ReportDocument::reset, this, [this] {
        m_current = 0;
        select({});
    });
}

void DesignSession::setGridStep(double mm)
{
    if (mm > 0)
        m_gridStep = mm;
}

double DesignSession::snapped(double mm) const
{
    if (!m_snap || m_gridStep <= 0)
        return mm;
    return std::round(mm / m_gridStep) * m_gridStep;
}

void DesignSession::select(const QList<quint32> &objectIds)
{
    QList<quint32> kept;
    for (quint32 id : objectIds) {
        if (m_document->kindOf(id) == ReportDocument::Kind::Object && !kept.contains(id))
            kept << id;
    }
    m_runKey = 0;
    if (kept == m_selection && (kept.isEmpty() ? true : m_current == kept.last()))
        return;
    m_selection = kept;
    if (!kept.isEmpty())
        m_current = kept.last();
    else if (m_document->kindOf(m_current) == ReportDocument::Kind::Object)
        m_current = 0;
    emit selectionChanged();
}

void DesignSession::toggle(quint32 objectId)
{
    QList<quint32> ids = m_selection;
    if (ids.contains(objectId))
        ids.removeAll(objectId);
    else
        ids << objectId;
    select(ids);
}

void DesignSession::choose(quint32 bandOrPageId)
{
    m_selection.clear();
    m_current = bandOrPageId;
    m_runKey = 0;
    emit selectionChanged();
}

void DesignSession::pruneSelection()
{
    QList<quint32> kept;
    for (quint32 id : std::as_const(m_selection)) {
        if (m_document->kindOf(id) == ReportDocument::Kind::Object)
            kept << id;
    }
    const bool currentGone = m_current != 0 && m_document->kindOf(m_current) == ReportDocument::Kind::None;
    if (kept.size() == m_selection.size() && !currentGone)
        return;
    m_selection = kept;
    if (currentGone)
        m_current = kept.isEmpty() ? 0 : kept.last();
    emit selectionChanged();
}

QRectF DesignSession::selectionRect() const
{
    QRectF box;
    for (quint32 id : m_selection) {
        const QRectF r = m_document->paperRect(id);
        box = box.isNull() ? r : box.united(r);
    }
    return box;
}

int DesignSession::runKey()
{
    QUndoStack *stack = m_document->undoStack();
    if (m_runKey == 0 || stack->index() != m_runIndex || stack->isClean())
        m_runKey = m_document->newMergeKey();
    return m_runKey;
}

void DesignSession::nudge(int dx, int dy, bool fine)
{
    if (m_selection.isEmpty())
        return;
    const double step = fine ? 0.1 : m_gridStep;
    m_document->moveObjects(m_selection, dx * step, dy * step, moveText, runKey());
    m_runIndex = m_document->undoStack()->index();
}

void DesignSession::resizeBy(int dw, int dh, bool fine)
{
    if (m_selection.isEmpty())
        return;
    const double step = fine ? 0.1 : m_gridStep;
    QList<ReportObject> changed;
    for (quint32 id : std::as_const(m_selection)) {
        ReportObject o = *m_document->object(id);
        o.width = std::max(minimumSize, o.width + dw * step);
        // Lines keep their height of nothing.
        if (o.height > 0 || dh > 0)
            o.height = std::max(o.type == ReportObject::Type::Line ? 0.0 : minimumSize, o.height + dh * step);
        changed << o;
    }
    m_document->setObjects(changed, resizeText, runKey());
    m_runIndex = m_document->undoStack()->index();
}

void DesignSession::removeSelection()
{
    if (m_selection.isEmpty())
        return;
    const QList<quint32> ids = m_selection;
    select({});
    m_document->removeObjects(ids, QStringLiteral("Elimina"));
}

void DesignSession::beginMove()
{
    m_drag = Drag::Move;
    m_dragKey = m_document->newMergeKey();
    m_runKey = 0;
    m_dragStart.clear();
    for (quint32 id : std::as_const(m_selection))
        m_dragStart << *m_document->object(id);
}

void DesignSession::moveTo(double dxMm, double dyMm)
{
    if (m_drag != Drag::Move || m_dragStart.isEmpty())
        return;
    // The first object's corner goes onto the grid; the others keep their
    // distance to it.
    const ReportObject &anchor = m_dragStart.first();
    const double dx = snapped(anchor.left + dxMm) - anchor.left;
    const double dy = snapped(anchor.top + dyMm) - anchor.top;
    // Positions are set from the start, not added up, so that a drag ends
    // exactly where the pointer is.
    QList<ReportObject> placed;
    bool changed = false;
    for (const ReportObject &start : std::as_const(m_dragStart)) {
        const ReportObject *now = m_document->object(start.id);
        if (!now)
            continue;
        ReportObject p = *now;
        p.left = start.left + dx;
        p.top = start.top + dy;
        changed = changed || std::abs(p.left - now->left) > 1e-9 || std::abs(p.top - now->top) > 1e-9;
        placed << p;
    }
    if (!changed)
        return;
    m_document->setObjects(placed, moveText, m_dragKey);
}

void DesignSession::beginResize(quint32 objectId, Handle handle)
{
    const ReportObject *o = m_document->object(objectId);
    if (!o)
        return;
    m_drag = Drag::Resize;
    m_handle = handle;
    m_dragKey = m_document->newMergeKey();
    m_runKey = 0;
    m_dragStart = {*o};
}

void DesignSession::resizeTo(double dxMm, double dyMm)
{
    if (m_drag != Drag::Resize || m_dragStart.isEmpty())
        return;
    const ReportObject &start = m_dragStart.first();
    const ReportObject *now = m_document->object(start.id);
    if (!now)
        return;
    double left = start.left;
    double top = start.top;
    double right = start.left + start.width;
    double bottom = start.top + start.height;
    const bool moveLeft = m_handle == Handle::TopLeft || m_handle == Handle::Left || m_handle == Handle::BottomLeft;
    const bool moveRight = m_handle == Handle::TopRight || m_handle == Handle::Right || m_handle == Handle::BottomRight;
    const bool moveTop = m_handle == Handle::TopLeft || m_handle == Handle::Top || m_handle == Handle::TopRight;
    const bool moveBottom = m_handle == Handle::BottomLeft || m_handle == Handle::Bottom || m_handle == Handle::BottomRight;
    const double minHeight = start.type == ReportObject::Type::Line ? 0.0 : minimumSize;
    if (moveLeft)
        left = std::min(snapped(left + dxMm), right - minimumSize);
    if (moveRight)
        right = std::max(snapped(right + dxMm), left + minimumSize);
    if (moveTop)
        top = std::min(snapped(top + dyMm), bottom - minHeight);
    if (moveBottom)
        bottom = std::max(snapped(bottom + dyMm), top + minHeight);
    ReportObject o = *now;
    o.left = left;
    o.top = top;
    o.width = right - left;
    o.height = bottom - top;
    if (std::abs(o.left - now->left) < 1e-9 && std::abs(o.top - now->top) < 1e-9
        && std::abs(o.width - now->width) < 1e-9 && std::abs(o.height - now->height) < 1e-9)
        return;
    m_document->setObject(o, resizeText, m_dragKey);
}

void DesignSession::beginBandHeight(quint32 bandId)
{
    const Band *band = m_document->band(bandId);
    if (!band)
        return;
    m_drag = Drag::BandHeight;
    m_dragKey = m_document->newMergeKey();
    m_runKey = 0;
    m_bandStart = *band;
    m_bandStart.objects.clear();
}

void DesignSession::bandHeightTo(double dyMm)
{
    if (m_drag != Drag::BandHeight)
        return;
    const Band *now = m_document->band(m_bandStart.id);
    if (!now)
        return;
    const double height = std::max(0.0, snapped(m_bandStart.height + dyMm));
    if (std::abs(height - now->height) < 1e-9)
        return;
    Band b = *now;
    b.height = height;
    m_document->setBand(b, QStringLiteral("Altezza della banda"), m_dragKey);
}

void DesignSession::endDrag()
{
    m_drag = Drag::None;
    m_dragStart.clear();
    m_handle = Handle::None;
}

} // namespace velmora::report
