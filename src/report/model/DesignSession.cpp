/*
 * Sits between the template editor and a ReportDocument. It keeps the selected object ids and a
 * current item (an object, band or page), snaps positions to the grid, and turns editor actions
 * into document edits, each with its undo text: keyboard nudges, mouse drags, inserts, band
 * changes, arranging, clipboard and page backgrounds. A drag runs as a begin call, any number of
 * …To calls with offsets measured from the drag's start, then endDrag. Each drag takes its own
 * merge key, so all its steps make one undo step. Repeated nudges and keyboard resizes share a run
 * key until some other change reaches the undo stack. Edits made of several changes are wrapped in
 * undo macros.
 */
#include "report/model/DesignSession.h"

#include "report/model/DataCatalog.h"
#include "report/model/DesignClipboard.h"

#include <QSet>

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace velmora::report {

namespace {

// Undo text shared by keyboard nudges and mouse moves.
const QString moveText = QStringLiteral("Sposta");
// Undo text shared by keyboard resizes and handle drags.
const QString resizeText = QStringLiteral("Ridimensiona");

} // namespace

DesignSession::DesignSession(ReportDocument *document, QObject *parent)
    : QObject(parent)
    , m_document(document)
{
    // Structure changes can delete selected objects or the current band, so the selection is
    // checked after each one.
    connect(m_document, &ReportDocument::structureChanged, this, &DesignSession::pruneSelection);
    // After a reset every id may be stale, so the current item is cleared outright. select then
    // emits only if there was a selection to drop.
    connect(m_document, &ReportDocument::reset, this, [this] {
        m_current = 0;
        select({});
    });
}

// Non-positive steps are ignored, so the step stays usable as a divisor in snapped.
void DesignSession::setGridStep(double mm)
{
    if (mm > 0)
        m_gridStep = mm;
}

// Rounds to the nearest multiple of the step. With a step of 2.5, 6.3 gives 6.3 / 2.5 = 2.52,
// which rounds to 3, giving 7.5.
double DesignSession::snapped(double mm) const
{
    if (!m_snap || m_gridStep <= 0)
        return mm;
    // Values halfway between two multiples round away from zero.
    return std::round(mm / m_gridStep) * m_gridStep;
}

// Keeps only ids that are objects, each once, in the order given. The last one kept becomes
// current.
void DesignSession::select(const QList<quint32> &objectIds)
{
    QList<quint32> kept;
    for (quint32 id : objectIds) {
        if (m_document->kindOf(id) == ReportDocument::Kind::Object && !kept.contains(id))
            kept << id;
    }
    // Cleared even when nothing changes, so any select call, even a repeated one, ends a run of
    // nudges.
    m_runKey = 0;
    // Nothing to emit when the same ids are already selected and the current item is their last.
    // With an empty list, only the selection is compared.
    if (kept == m_selection && (kept.isEmpty() ? true : m_current == kept.last()))
        return;
    m_selection = kept;
    // When the selection is emptied, a current band or page stays current and a current object is
    // dropped.
    if (!kept.isEmpty())
        m_current = kept.last();
    else if (m_document->kindOf(m_current) == ReportDocument::Kind::Object)
        m_current = 0;
    emit selectionChanged();
}

// Goes through select, so removing an id makes the last remaining one current, and adding one
// makes it current.
void DesignSession::toggle(quint32 objectId)
{
    QList<quint32> ids = m_selection;
    if (ids.contains(objectId))
        ids.removeAll(objectId);
    else
        ids << objectId;
    select(ids);
}

// Makes a band or page current with no object selected. Its kind is not checked, and the signal is
// always emitted.
void DesignSession::choose(quint32 bandOrPageId)
{
    m_selection.clear();
    m_current = bandOrPageId;
    m_runKey = 0;
    emit selectionChanged();
}

// Drops selected ids that are no longer objects. The current item is replaced only when it no
// longer exists at all, so a current band or page that still exists stays current.
void DesignSession::pruneSelection()
{
    QList<quint32> kept;
    for (quint32 id : std::as_const(m_selection)) {
        if (m_document->kindOf(id) == ReportDocument::Kind::Object)
            kept << id;
    }
    // An id of 0 means nothing is current, so it never counts as gone.
    const bool currentGone = m_current != 0 && m_document->kindOf(m_current) == ReportDocument::Kind::None;
    if (kept.size() == m_selection.size() && !currentGone)
        return;
    m_selection = kept;
    if (currentGone)
        m_current = kept.isEmpty() ? 0 : kept.last();
    emit selectionChanged();
}

// Starts from a null rectangle, so the first object's rectangle is taken as it is. An empty
// selection gives a null rectangle.
QRectF DesignSession::selectionRect() const
{
    QRectF box;
    for (quint32 id : m_selection) {
        const QRectF r = m_document->paperRect(id);
        box = box.isNull() ? r : box.united(r);
    }
    return box;
}

// The key is reused only while the undo stack's index is where the last nudge or resize left it
// and the stack is not at its clean state. Any other edit, an undo, or reaching the clean state
// starts a new key, so no merge ever spans them.
int DesignSession::runKey()
{
    QUndoStack *stack = m_document->undoStack();
    if (m_runKey == 0 || stack->index() != m_runIndex || stack->isClean())
        m_runKey = m_document->newMergeKey();
    return m_runKey;
}

// Moves by whole steps from where the objects are, without snapping. A fine step is 0.1; otherwise
// the step is the grid step.
void DesignSession::nudge(int dx, int dy, bool fine)
{
    if (m_selection.isEmpty())
        return;
    const double step = fine ? 0.1 : m_gridStep;
    m_document->moveObjects(m_selection, dx * step, dy * step, moveText, runKey());
    // Recorded after the edit, so that the next nudge finds the same index and merges into this
    // step.
    m_runIndex = m_document->undoStack()->index();
}

// Widths never go below minimumSize, and each object is changed independently.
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
    // The ids are copied because select({}) clears m_selection. The selection is emptied before
    // removal, so the prune that follows has nothing left to drop.
    const QList<quint32> ids = m_selection;
    select({});
    m_document->removeObjects(ids, QStringLiteral("Elimina"));
}

// Snapshots every selected object so moveTo can place them from their starting positions. A fresh
// merge key makes the whole drag one undo step. Clearing the run key keeps a later nudge from
// merging into the drag.
void DesignSession::beginMove()
{
    m_drag = Drag::Move;
    m_dragKey = m_document->newMergeKey();
    m_runKey = 0;
    m_dragStart.clear();
    for (quint32 id : std::as_const(m_selection))
        m_dragStart << *m_document->object(id);
}

// dxMm and dyMm are the pointer's total offset since beginMove. With anchor.left 12, a grid of 5
// and dxMm 7.4, snapped(19.4) is 20, so dx is 8 and every object moves 8.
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
        // Objects deleted during the drag are skipped.
        if (!now)
            continue;
        ReportObject p = *now;
        p.left = start.left + dx;
        p.top = start.top + dy;
        changed = changed || std::abs(p.left - now->left) > 1e-9 || std::abs(p.top - now->top) > 1e-9;
        placed << p;
    }
    // No edit when nothing moved by more than 1e-9, so an idle pointer adds nothing to the undo
    // stack.
    if (!changed)
        return;
    m_document->setObjects(placed, moveText, m_dragKey);
}

// A resize acts on one object only, whatever else is selected.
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

// The handle picks which edges move. Corner handles move two edges. Each moved edge is snapped and
// kept at least the minimum away from the opposite edge. With left 10, right 40 and a grid of 5,
// the right handle moved by -28 snaps to 10, so right becomes 10 + minimumSize.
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
    const bool moveBottom =
        m_handle == Handle::BottomLeft || m_handle == Handle::Bottom || m_handle == Handle::BottomRight;
    // Lines may collapse to zero height, but never to zero width.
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
    // An unchanged result adds no step to the undo stack.
    if (std::abs(o.left - now->left) < 1e-9 && std::abs(o.top - now->top) < 1e-9
        && std::abs(o.width - now->width) < 1e-9 && std::abs(o.height - now->height) < 1e-9)
        return;
    m_document->setObject(o, resizeText, m_dragKey);
}

// Copies the band without its objects, since only its id and starting height are used later.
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

// The new height is the starting height plus the offset, snapped, and never below zero. Objects
// inside the band are not moved.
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

// Leaves the merge key alone. The next begin call takes a new one.
void DesignSession::endDrag()
{
    m_drag = Drag::None;
    m_dragStart.clear();
    m_handle = Handle::None;
}

} // namespace velmora::report

namespace velmora::report {

namespace {

// Sets the object's type from its class name. The font is set on the object itself, and parentFont
// false keeps it from following the band's font.
ReportObject newObject(const QString &className)
{
    ReportObject o;
    o.className = className;
    o.type = ReportObject::typeForClass(className);
    // The editor's font, written with the object (not taken from the band).
    o.font = ReportFont();
    o.parentFont = false;
    return o;
}

} // namespace

// Lower-cased names of every page, band and object, so name clashes are found regardless of case.
QSet<QString> DesignSession::takenNames() const
{
    QSet<QString> taken;
    for (const ReportPage &page : m_document->report().pages) {
        taken.insert(page.name.toLower());
        for (const Band &band : page.bands) {
            taken.insert(band.name.toLower());
            for (const ReportObject &o : band.objects)
                taken.insert(o.name.toLower());
        }
        for (const ReportObject &o : page.objects)
            taken.insert(o.name.toLower());
    }
    return taken;
}

// Tries prefix1, prefix2 and so on. With Memo1 and memo2 taken, it returns Memo3. The new name is
// added to taken, so later calls with the same set never repeat it.
QString DesignSession::nextFreeName(const QString &prefix, QSet<QString> *taken)
{
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!taken->contains(name.toLower())) {
            taken->insert(name.toLower());
            return name;
        }
    }
}

// Collects the taken names afresh on each call.
QString DesignSession::uniqueName(const QString &prefix) const
{
    QSet<QString> taken = takenNames();
    return nextFreeName(prefix, &taken);
}

// Returns 0, adding nothing, when parentId is neither a band nor a page. Otherwise it snaps the
// position, fits the object into its room, adds it, and selects it on success.
quint32 DesignSession::add(quint32 parentId, ReportObject object, const QString &text)
{
    const ReportDocument::Kind kind = m_document->kindOf(parentId);
    if (kind != ReportDocument::Kind::Band && kind != ReportDocument::Kind::Page)
        return 0;
    object.left = snapped(object.left);
    object.top = snapped(object.top);
    // A new object lies on the page: within its band's width (or the area inside the
    // margins), narrowed if it is wider, and starting inside its band (it may reach below
    // it, as objects taller than their band do).
    const ReportPage *page = m_document->pageOf(parentId);
    const Band *band = m_document->band(parentId);
    // A band with no width, or no band at all, uses the page's width inside its margins.
    const double roomWidth =
        band && band->width > 0 ? band->width : page->paperWidth - page->leftMargin - page->rightMargin;
    const double roomHeight = band ? band->height : page->paperHeight - page->topMargin - page->bottomMargin;
    if (roomWidth > 0) {
        // Too wide an object is narrowed to the room. In a room 190 wide, an object 200 wide
        // becomes 190 wide, with left clamped to 0.
        object.width = std::min(object.width, roomWidth);
        object.left = std::clamp(object.left, 0.0, roomWidth - object.width);
    }
    object.top = std::max(0.0, object.top);
    // Only an object starting at or below the bottom is pulled up. In a band 20 high, an object 5
    // high at top 30 moves to top 15. A room with no height leaves the top as it is.
    if (roomHeight > 0 && object.top >= roomHeight)
        object.top = std::max(0.0, roomHeight - object.height);
    const quint32 id = m_document->addObject(parentId, object, text);
    if (id)
        select({id});
    return id;
}

// Builds an object of the kind asked for, with a fresh name and a default size of 40 by 5 unless
// the kind sets its own, then places it through add.
quint32 DesignSession::insert(quint32 parentId, Insert kind, QPointF at, const QString &text, const QByteArray &picture)
{
    ReportObject o;
    QString prefix;
    double width = 40;
    double height = 5;
    switch (kind) {
    case Insert::Text:
    case Insert::SystemText:
        o = newObject(QLatin1String(kind == Insert::Text ? "TfrxMemoView" : "TfrxSysMemoView"));
        o.text = text;
        prefix = QLatin1String(kind == Insert::Text ? "Memo" : "SysMemo");
        break;
    case Insert::HorizontalLine:
    case Insert::VerticalLine:
    case Insert::DiagonalLine:
        o = newObject(QStringLiteral("TfrxLineView"));
        prefix = QStringLiteral("Line");
        width = kind == Insert::VerticalLine ? 0 : 40;
        height = kind == Insert::HorizontalLine ? 0 : 20;
        if (kind == Insert::DiagonalLine)
            o.attributes.set(QStringLiteral("Diagonal"), QStringLiteral("True"));
        o.frame.sides = kind == Insert::VerticalLine ? ReportFrame::Left : ReportFrame::Top;
        break;
    case Insert::Rectangle:
    case Insert::RoundRectangle:
    case Insert::Ellipse:
    case Insert::Triangle:
    case Insert::Diamond: {
        // Indexed by the kind's distance from Rectangle, so these five Insert values must stay
        // consecutive and in this order.
        static const char *shapes[] = {"skRectangle", "skRoundRectangle", "skEllipse", "skTriangle", "skDiamond"};
        o = newObject(QStringLiteral("TfrxShapeView"));
        o.shape = QLatin1String(shapes[int(kind) - int(Insert::Rectangle)]);
        prefix = QStringLiteral("Shape");
        height = 20;
        break;
    }
    case Insert::Picture:
        o = newObject(QStringLiteral("TfrxPictureView"));
        o.pictureData = picture;
        prefix = QStringLiteral("Picture");
        height = 30;
        break;
    }
    o.name = uniqueName(prefix);
    o.left = at.x();
    o.top = at.y();
    o.width = width;
    o.height = height;
    return add(parentId, o, QStringLiteral("Inserisci %1").arg(o.name));
}

// Built once. Each entry holds the bar type written to the template, a display name, and whether
// the code is two-dimensional.
const QList<DesignSession::BarcodeKind> &DesignSession::barcodeKinds()
{
    static const QList<BarcodeKind> kinds = {
        {"bcCode128", "Code 128", false}, {"bcCode_2_5_interleaved", "Interleaved 2 of 5", false},
        {"bcCodeEAN13", "EAN-13", false}, {"bcCode39", "Code 39", false},
        {"bcCodeQR", "QR Code", true},    {"bcCodeDataMatrix", "DataMatrix", true},
    };
    return kinds;
}

quint32 DesignSession::insertBarcode(quint32 parentId, const QString &barType, QPointF at)
{
    // A bar type not in the list is treated as one-dimensional.
    const auto kind = std::find_if(barcodeKinds().cbegin(), barcodeKinds().cend(),
                                   [&](const BarcodeKind &k) { return barType == QLatin1String(k.barType); });
    const bool twoD = kind != barcodeKinds().cend() && kind->twoD;
    ReportObject o = newObject(QLatin1String(twoD ? "TfrxBarcode2DView" : "TfrxBarCodeView"));
    o.name = uniqueName(QStringLiteral("BarCode"));
    o.attributes.set(QStringLiteral("BarType"), barType);
    o.attributes.set(QStringLiteral("Rotation"), QStringLiteral("0"));
    // Two-dimensional codes show no text and take no wide-bar ratio. They are 20 by 20, while the
    // others are 50 by 15.
    o.attributes.set(QStringLiteral("ShowText"), twoD ? QStringLiteral("False") : QStringLiteral("True"));
    // Digits every offered symbology takes (EAN-13 adds its check digit).
    o.attributes.set(QStringLiteral("Text"), QStringLiteral("123456789012"));
    o.attributes.set(QStringLiteral("Zoom"), QStringLiteral("1"));
    if (!twoD)
        o.attributes.set(QStringLiteral("WideBarRatio"), QStringLiteral("2"));
    o.left = at.x();
    o.top = at.y();
    o.width = twoD ? 20 : 50;
    o.height = twoD ? 20 : 15;
    return add(parentId, o, QStringLiteral("Inserisci %1").arg(o.name));
}

// Removes any earlier source first. Text that is not a single bracketed expression becomes the
// barcode's text. [Orders."Code"] sets DataSetName Orders and DataField Code. [Date] becomes the
// expression Date. Both "Order [A] x" and "[a][b]" are kept as plain text.
void DesignSession::setBarcodeSource(ReportObject &o, const QString &source)
{
    const QString text = source.trimmed();
    for (const char *name : {"Expression", "DataField", "DataSetName"})
        o.attributes.remove(QLatin1String(name));
    if (!(text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')) && text.count(QLatin1Char('[')) == 1)) {
        o.attributes.set(QStringLiteral("Text"), text);
        return;
    }
    const QString inner = text.mid(1, text.size() - 2).trimmed();
    static const QRegularExpression field(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)\\.\"([^\"]+)\"$"));
    if (const QRegularExpressionMatch m = field.match(inner); m.hasMatch()) {
        o.attributes.set(QStringLiteral("DataSetName"), m.captured(1));
        o.attributes.set(QStringLiteral("DataField"), m.captured(2));
    } else {
        o.attributes.set(QStringLiteral("Expression"), inner);
    }
}

// The data set and field go both on the object's own members and into its attributes. Any other
// non-empty text becomes a file link. Empty text leaves the picture with no source.
void DesignSession::setPictureSource(ReportObject &o, const QString &source)
{
    const QString text = source.trimmed();
    for (const char *name : {"FileLink", "DataField", "DataSetName"})
        o.attributes.remove(QLatin1String(name));
    o.dataField.clear();
    o.dataSetName.clear();
    // The whole text must be the bracketed field, so a field with text around it is read as a file
    // link.
    static const QRegularExpression field(QStringLiteral("^\\[([A-Za-z_][A-Za-z0-9_]*)\\.\"([^\"]+)\"\\]$"));
    if (const QRegularExpressionMatch m = field.match(text); m.hasMatch()) {
        o.dataSetName = m.captured(1);
        o.dataField = m.captured(2);
        o.attributes.set(QStringLiteral("DataSetName"), o.dataSetName);
        o.attributes.set(QStringLiteral("DataField"), o.dataField);
    } else if (!text.isEmpty()) {
        o.attributes.set(QStringLiteral("FileLink"), text);
    }
}

// The inverse of setPictureSource. A field is shown only when both the data set and the field are
// known; otherwise the file link is shown, if any.
QString DesignSession::pictureSource(const ReportObject &o)
{
    if (!o.dataField.isEmpty() && !o.dataSetName.isEmpty())
        return QStringLiteral("[%1.\"%2\"]").arg(o.dataSetName, o.dataField);
    return o.attributes.value(QStringLiteral("FileLink"));
}

// The width comes from the field's length, snapped, and is at least one grid step when snapping
// (minimumSize otherwise). The undo text names the field, not the new object.
quint32 DesignSession::dropField(quint32 parentId, QPointF at, const QString &dataSet, const QString &field, int length)
{
    ReportObject o = newObject(QStringLiteral("TfrxMemoView"));
    o.name = uniqueName(QStringLiteral("Memo"));
    o.text = DataCatalog::fieldExpression(dataSet, field);
    o.dataSetName = dataSet;
    o.dataField = field;
    o.left = at.x();
    o.top = at.y();
    o.width = std::max(m_snap ? m_gridStep : minimumSize, snapped(DataCatalog::widthForLength(length)));
    o.height = 5;
    return add(parentId, o, QStringLiteral("Inserisci %1").arg(field));
}

} // namespace velmora::report

namespace velmora::report {

// Rank used to find where a new band goes. DetailData and Child share a rank, and any kind not
// listed gets that rank too.
int DesignSession::bandRank(Band::Kind kind)
{
    using K = Band::Kind;
    switch (kind) {
    case K::PageHeader:
        return 0;
    case K::ReportTitle:
        return 1;
    case K::ColumnHeader:
        return 2;
    case K::Header:
        return 3;
    case K::GroupHeader:
        return 4;
    case K::MasterData:
        return 5;
    case K::DetailData:
        return 6;
    case K::Child:
        return 6;
    case K::GroupFooter:
        return 7;
    case K::Footer:
        return 8;
    case K::ColumnFooter:
        return 9;
    case K::ReportSummary:
        return 10;
    case K::PageFooter:
        return 11;
    case K::Overlay:
        return 12;
    }
    return 6;
}

namespace {

// Vertical space the editor leaves between stacked bands. addBand and removeBand keep it when
// moving bands.
const double bandGap = 5.0; // mm between bands in the editor

} // namespace

// Returns 0 when pageId is not a page. Data bands start 20 high and the others 10, all as wide as
// the page inside its margins. The name prefix is the class name without its first four
// characters.
quint32 DesignSession::addBand(quint32 pageId, Band::Kind kind, const QString &dataSetName, const QString &condition,
                               quint32 parentBandId)
{
    const ReportPage *page = m_document->page(pageId);
    if (!page)
        return 0;
    Band band;
    band.kind = kind;
    band.className = Band::classForKind(kind);
    band.name = uniqueName(band.className.mid(4));
    band.width = page->paperWidth - page->leftMargin - page->rightMargin;
    band.height = band.isDataBand() ? 20 : 10;
    if (band.isDataBand()) {
        // dataSet is taken from a listed data set of that name, or else is the name itself.
        band.dataSetName = dataSetName;
        band.dataSet = dataSetName;
        for (const ReportDataSetRef &ref : m_document->report().datasets) {
            if (ref.dataSetName == dataSetName)
                band.dataSet = ref.dataSet;
        }
    }
    if (kind == Band::Kind::GroupHeader)
        band.condition = condition;

    // The place: after the parent for a child, else after every band that
    // the engine prepares before or with this kind.
    int index = 0;
    // The parent is looked up only for a Child. If parentBandId is not a band, the child is placed
    // by rank instead.
    const Band *parent = kind == Band::Kind::Child ? m_document->band(parentBandId) : nullptr;
    for (int i = 0; i < page->bands.size(); ++i) {
        const Band &b = page->bands.at(i);
        // The band goes after the last band whose rank is no higher than its own. With PageHeader,
        // MasterData and PageFooter, a GroupHeader of rank 4 lands at index 1, just after
        // PageHeader.
        if (parent ? b.id == parentBandId : bandRank(b.kind) <= bandRank(kind))
            index = i + 1;
    }
    band.top = index == 0 ? 0 : page->bands.at(index - 1).top + page->bands.at(index - 1).height + bandGap;

    QUndoStack *stack = m_document->undoStack();
    // Shifting, parent link, data set and the new band together make one undo step. The inner
    // edits pass an empty text.
    stack->beginMacro(QStringLiteral("Aggiungi %1").arg(band.name));
    const double shift = band.height + bandGap;
    // Every band from the insertion index on moves down by the new band's height plus the gap,
    // making room for it.
    for (int i = index; i < page->bands.size(); ++i) {
        Band below = page->bands.at(i);
        below.top += shift;
        m_document->setBand(below, QString());
    }
    if (parent) {
        Band named = *parent;
        named.childName = band.name;
        m_document->setBand(named, QString());
    }
    if (band.isDataBand() && !dataSetName.isEmpty()) {
        // The band prints its rows only when the report says it uses them.
        QList<ReportDataSetRef> dataSets = m_document->report().datasets;
        // Matched against either name, ignoring case, so a data set that is already listed is
        // never added twice.
        const bool listed = std::any_of(dataSets.cbegin(), dataSets.cend(), [&](const ReportDataSetRef &ref) {
            return ref.dataSetName.compare(dataSetName, Qt::CaseInsensitive) == 0
                || ref.dataSet.compare(dataSetName, Qt::CaseInsensitive) == 0;
        });
        if (!listed) {
            ReportDataSetRef ref;
            ref.dataSet = dataSetName;
            ref.dataSetName = dataSetName;
            dataSets << ref;
            m_document->setDataSets(dataSets, QString());
        }
    }
    const quint32 id = m_document->addBand(pageId, band, QString(), index);
    stack->endMacro();
    choose(id);
    return id;
}

// Removes the band in one undo step. Bands lying lower move up by its height plus the gap, and a
// band naming it as its child loses that link.
void DesignSession::removeBand(quint32 bandId)
{
    const Band *band = m_document->band(bandId);
    const ReportPage *page = m_document->pageOf(bandId);
    if (!band || !page)
        return;
    const Band removed = *band;
    QUndoStack *stack = m_document->undoStack();
    stack->beginMacro(QStringLiteral("Elimina %1").arg(removed.name));
    m_document->removeBand(bandId, QString());
    // The page's bands are read anew, after the removal.
    const QList<Band> bands = m_document->pageOf(page->id)->bands;
    for (const Band &b : bands) {
        const bool below = b.top > removed.top;
        const bool parent = !removed.name.isEmpty() && b.childName == removed.name;
        if (!below && !parent)
            continue;
        Band changed = b;
        if (below)
            changed.top -= removed.height + bandGap;
        if (parent)
            changed.childName.clear();
        m_document->setBand(changed, QString());
    }
    stack->endMacro();
    // If the removed band was current, its page becomes current.
    if (m_current == bandId)
        choose(page->id);
}

} // namespace velmora::report

namespace velmora::report {

// Walks the page's objects band by band, then the page's own objects, and wraps at both ends. With
// four objects and the first selected, going backward gives (0 + 3) % 4 = 3, the last. With no
// selection, or a last selected id not on this page, it starts at the first or the last.
void DesignSession::selectNext(quint32 pageId, bool forward)
{
    const ReportPage *page = m_document->page(pageId);
    if (!page)
        return;
    QList<quint32> order;
    for (const Band &band : page->bands) {
        for (const ReportObject &o : band.objects)
            order << o.id;
    }
    for (const ReportObject &o : page->objects)
        order << o.id;
    if (order.isEmpty())
        return;
    const int at = m_selection.isEmpty() ? -1 : int(order.indexOf(m_selection.last()));
    int next;
    if (at < 0)
        next = forward ? 0 : int(order.size()) - 1;
    else
        next = int((at + (forward ? 1 : order.size() - 1)) % order.size());
    select({order.at(next)});
}

} // namespace velmora::report

namespace velmora::report {

namespace {

const QString arrangeText = QStringLiteral("Disponi");

} // namespace

// Lines every selected object up with the first one. Offsets are measured on paper rectangles and
// then added to the band-relative left or top, so objects in different bands line up too. No merge
// key is passed.
void DesignSession::align(Align how)
{
    if (m_selection.size() < 2)
        return;
    // Compared on the paper, so that objects of different bands line up.
    const QRectF first = m_document->paperRect(m_selection.first());
    QList<ReportObject> changed;
    for (quint32 id : std::as_const(m_selection)) {
        const QRectF box = m_document->paperRect(id);
        ReportObject o = *m_document->object(id);
        switch (how) {
        case Align::Left:
            o.left += first.left() - box.left();
            break;
        case Align::Right:
            o.left += first.right() - box.right();
            break;
        case Align::Top:
            o.top += first.top() - box.top();
            break;
        case Align::Bottom:
            o.top += first.bottom() - box.bottom();
            break;
        case Align::HorizontalCentre:
            o.left += first.center().x() - box.center().x();
            break;
        case Align::VerticalCentre:
            o.top += first.center().y() - box.center().y();
            break;
        }
        changed << o;
    }
    m_document->setObjects(changed, arrangeText);
}

// Every selected object takes the first one's width.
void DesignSession::sameWidth()
{
    if (m_selection.size() < 2)
        return;
    const double width = m_document->object(m_selection.first())->width;
    QList<ReportObject> changed;
    for (quint32 id : std::as_const(m_selection)) {
        ReportObject o = *m_document->object(id);
        o.width = width;
        changed << o;
    }
    m_document->setObjects(changed, arrangeText);
}

// Every selected object takes the first one's height.
void DesignSession::sameHeight()
{
    if (m_selection.size() < 2)
        return;
    const double height = m_document->object(m_selection.first())->height;
    QList<ReportObject> changed;
    for (quint32 id : std::as_const(m_selection)) {
        ReportObject o = *m_document->object(id);
        o.height = height;
        changed << o;
    }
    m_document->setObjects(changed, arrangeText);
}

// The outermost objects stay where they are, and the others are spread so the gaps between them
// are equal. Starts 0, 10 and 30 with lengths 5, 5 and 10 give total 20 and end 40, so gap = (40 -
// 0 - 20) / 2 = 10 and the starts become 0, 15 and 30. Overlapping objects give a negative gap.
void DesignSession::spaceEvenly(Qt::Orientation direction)
{
    if (m_selection.size() < 3)
        return;
    const bool across = direction == Qt::Horizontal;
    QList<quint32> ids = m_selection;
    auto start = [&](quint32 id) {
        const QRectF r = m_document->paperRect(id);
        return across ? r.left() : r.top();
    };
    auto length = [&](quint32 id) {
        const QRectF r = m_document->paperRect(id);
        return across ? r.width() : r.height();
    };
    std::sort(ids.begin(), ids.end(), [&](quint32 a, quint32 b) { return start(a) < start(b); });
    double total = 0;
    for (quint32 id : ids)
        total += length(id);
    const double from = start(ids.first());
    const double to = start(ids.last()) + length(ids.last());
    const double gap = (to - from - total) / (ids.size() - 1);
    double at = from;
    QList<ReportObject> changed;
    for (quint32 id : ids) {
        ReportObject o = *m_document->object(id);
        const double shift = at - start(id);
        (across ? o.left : o.top) += shift;
        at += length(id) + gap;
        changed << o;
    }
    m_document->setObjects(changed, arrangeText);
}

// The same ids are selected again after restacking, which also ends any nudge run.
void DesignSession::bringToFront()
{
    const QList<quint32> ids = m_selection;
    m_document->restackObjects(ids, true, QStringLiteral("Porta in primo piano"));
    select(ids);
}

void DesignSession::sendToBack()
{
    const QList<quint32> ids = m_selection;
    m_document->restackObjects(ids, false, QStringLiteral("Porta sullo sfondo"));
    select(ids);
}

} // namespace velmora::report

namespace velmora::report {

QString DesignSession::copySelection() const
{
    return DesignClipboard::copy(*m_document, m_selection);
}

// When the copy text is empty, nothing is removed and the empty text is returned.
QString DesignSession::cutSelection()
{
    const QString text = copySelection();
    if (text.isEmpty())
        return text;
    const QList<quint32> ids = m_selection;
    select({});
    m_document->removeObjects(ids, QStringLiteral("Taglia"));
    return text;
}

// Names already used anywhere in the document are avoided. forPaste fills parents with one band or
// page per object, which addObjects receives alongside the objects. The pasted objects become the
// selection.
QList<quint32> DesignSession::paste(quint32 parentId, const QString &text)
{
    QSet<QString> taken = takenNames();
    QList<quint32> parents;
    const QList<ReportObject> objects =
        DesignClipboard::forPaste(*m_document, parentId, text, gridStepOrOne(), &taken, &parents);
    if (objects.isEmpty())
        return {};
    const QList<quint32> ids = m_document->addObjects(parents, objects, QStringLiteral("Incolla"));
    select(ids);
    return ids;
}

// Works like paste, with copies of the selection in place of clipboard text.
QList<quint32> DesignSession::duplicateSelection()
{
    QSet<QString> taken = takenNames();
    QList<quint32> parents;
    const QList<ReportObject> copies =
        DesignClipboard::duplicates(*m_document, m_selection, gridStepOrOne(), &taken, &parents);
    if (copies.isEmpty())
        return {};
    const QList<quint32> ids = m_document->addObjects(parents, copies, QStringLiteral("Duplica"));
    select(ids);
    return ids;
}

} // namespace velmora::report

namespace velmora::report {

// Returns false when pageId is not a page or the background rejects the image. Otherwise the image
// is set and left unprinted.
bool DesignSession::setBackground(quint32 pageId, const QByteArray &image)
{
    const ReportPage *page = m_document->page(pageId);
    if (!page)
        return false;
    ReportPage changed = *page;
    if (!changed.background.setImage(image))
        return false;
    // The paper already carries the form: the scan is a guide on screen.
    changed.background.printed = false;
    m_document->setPage(changed, QStringLiteral("Sfondo"));
    return true;
}

// No edit when there is no page or it has no background, so no empty undo step is added.
void DesignSession::removeBackground(quint32 pageId)
{
    const ReportPage *page = m_document->page(pageId);
    if (!page || page->background.isEmpty())
        return;
    ReportPage changed = *page;
    changed.background = PageBackground();
    m_document->setPage(changed, QStringLiteral("Rimuovi sfondo"));
}

// An unchanged setting adds no undo step.
void DesignSession::setBackgroundPrinted(quint32 pageId, bool printed)
{
    const ReportPage *page = m_document->page(pageId);
    if (!page || page->background.printed == printed)
        return;
    ReportPage changed = *page;
    changed.background.printed = printed;
    m_document->setPage(changed, QStringLiteral("Stampa sfondo"));
}

} // namespace velmora::report
