#pragma once

#include "report/model/ReportDocument.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSet>

namespace velmora::report {

// What the template editor does with the mouse and the keys, without the
// widgets: the selection, the grid and snapping, moving and resizing by
// dragging or by arrow presses, a band's height. Every change goes to the
// document as a command; a drag, and a run of arrow presses on the same
// selection, are one undo step each. Lengths in mm.
class DesignSession : public QObject {
    Q_OBJECT
public:
    // The eight handles around a selected object, clockwise from top-left.
    enum class Handle { None, TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };

    explicit DesignSession(ReportDocument *document, QObject *parent = nullptr);

    ReportDocument *document() const { return m_document; }

    double gridStep() const { return m_gridStep; }
    void setGridStep(double mm);
    bool snapToGrid() const { return m_snap; }
    void setSnapToGrid(bool on) { m_snap = on; }
    // A length put on the grid when snapping is on.
    double snapped(double mm) const;

    // The selected objects, in the order they were picked.
    const QList<quint32> &selection() const { return m_selection; }
    bool isSelected(quint32 id) const { return m_selection.contains(id); }
    // The element the property panel shows: the last object picked, or a
    // band or page chosen on its own.
    quint32 current() const { return m_current; }
    void select(const QList<quint32> &objectIds);
    void toggle(quint32 objectId);
    // Tab: the object after (or before) the current one on the page, in the
    // order of the bands and of the objects in them; the first (last) when
    // none is selected.
    void selectNext(quint32 pageId, bool forward);
    // A band or a page: shown in the panel, no object selected.
    void choose(quint32 bandOrPageId);
    void clearSelection() { select({}); }
    // The selected objects' common box on the paper; empty when none.
    QRectF selectionRect() const;

    // Arrows: one grid step, or 0.1 mm when fine.
    void nudge(int dx, int dy, bool fine);
    // Shift+arrows: the size of every selected object, the same steps.
    void resizeBy(int dw, int dh, bool fine);
    void removeSelection();

    // Dragging. Offsets are from where the drag began; with snapping the
    // first selected object's edge lands on the grid.
    void beginMove();
    void moveTo(double dxMm, double dyMm);
    void beginResize(quint32 objectId, Handle handle);
    void resizeTo(double dxMm, double dyMm);
    void beginBandHeight(quint32 bandId);
    void bandHeightTo(double dyMm);
    void endDrag();

    // Inserting. parentId is a band or a page; at is the new object's
    // top-left corner in mm from the parent's, put on the grid. The new
    // object gets a name no other element has, the editor's font (Arial
    // 10) and is selected; its handle is returned (0 for a bad parent).
    enum class Insert {
        Text,
        HorizontalLine,
        VerticalLine,
        DiagonalLine,
        Rectangle,
        RoundRectangle,
        Ellipse,
        Triangle,
        Diamond,
        Picture,
        SystemText
    };
    quint32 insert(quint32 parentId, Insert kind, QPointF at, const QString &text = {}, const QByteArray &picture = {});

    // The barcodes the editor offers, each a symbology of the template format.
    struct BarcodeKind {
        const char *barType; // the format's BarType
        const char *label;
        bool twoD; // a matrix code (square, no text under it)
    };
    static const QList<BarcodeKind> &barcodeKinds();
    // A barcode of that symbology at `at` (in its parent, mm), showing sample data until
    // it is pointed at its own (setBarcodeSource).
    quint32 insertBarcode(quint32 parentId, const QString &barType, QPointF at);
    // Points a barcode at what it encodes: text as it is, a field written [dataset."Field"],
    // or any other expression in brackets.
    static void setBarcodeSource(ReportObject &o, const QString &source);
    // Points a picture at where its image comes from when printing: nothing (the image kept
    // in the template), a field written [dataset."Field"] holding an image or a file name,
    // or a file name (an expression in brackets allowed).
    static void setPictureSource(ReportObject &o, const QString &source);
    // The same as the panel shows it.
    static QString pictureSource(const ReportObject &o);
    // A field dropped from the data panel: a text box holding the field's
    // expression, as wide as the field's length (characters) asks.
    quint32 dropField(quint32 parentId, QPointF at, const QString &dataSet, const QString &field, int length);
    // Bands. A new band goes where the engine prepares it among the page's
    // bands (a child right after the chosen band, which then names it); the
    // bands below it move down to make room. One undo step each.
    quint32 addBand(quint32 pageId, Band::Kind kind, const QString &dataSetName = {}, const QString &condition = {},
                    quint32 parentBandId = 0);
    // Removes a band with its objects; the bands below move up.
    void removeBand(quint32 bandId);
    // Where a band kind comes in the order the engine prepares bands.
    static int bandRank(Band::Kind kind);

    // Arranging the selection. Aligning lines the objects up with the first
    // one picked; the same width/height takes the first one's; spacing
    // evenly leaves equal gaps between the outermost (three or more).
    enum class Align { Left, Right, Top, Bottom, HorizontalCentre, VerticalCentre };
    void align(Align how);
    void sameWidth();
    void sameHeight();
    void spaceEvenly(Qt::Orientation direction);
    // Drawing order within each object's band or page.
    void bringToFront();
    void sendToBack();

    // The clipboard (see DesignClipboard): the selected objects as template
    // text. Empty when nothing is selected.
    QString copySelection() const;
    // The same text; the objects are removed in one step.
    QString cutSelection();
    // Adds the objects of such a text to a band or page in one step and
    // selects them. Names already taken get the next free ones; a copy that
    // would lie exactly on its original moves one grid step down and right.
    // Empty (and nothing changed) when the text holds no objects.
    QList<quint32> paste(quint32 parentId, const QString &text);
    // A copy of each selected object in its own band, one grid step down and
    // right, in one step.
    QList<quint32> duplicateSelection();

    // The scanned paper form behind a page (ReportPage::background), one
    // undo step each. A new one is not printed unless
    // setBackgroundPrinted(true); false when the bytes are not an image.
    bool setBackground(quint32 pageId, const QByteArray &image);
    void removeBackground(quint32 pageId);
    void setBackgroundPrinted(quint32 pageId, bool printed);

    // A name like prefix1, prefix2, ... that no page, band or object has.
    QString uniqueName(const QString &prefix) const;
    // The same among the names in taken (lower case), which gets the new one.
    static QString nextFreeName(const QString &prefix, QSet<QString> *taken);

    // The smallest size a drag or Shift+arrows leaves an object.
    static constexpr double minimumSize = 0.1;

signals:
    void selectionChanged();

private:
    void pruneSelection();
    quint32 add(quint32 parentId, ReportObject object, const QString &text);
    int runKey();
    QSet<QString> takenNames() const;
    double gridStepOrOne() const { return m_gridStep > 0 ? m_gridStep : 1.0; }

    ReportDocument *m_document;
    QList<quint32> m_selection;
    quint32 m_current = 0;
    double m_gridStep = 1.0;
    bool m_snap = true;

    // A run of arrow presses: its merge key, and the stack index after its
    // last step (anything else done in between starts a new run).
    int m_runKey = 0;
    int m_runIndex = -1;

    enum class Drag { None, Move, Resize, BandHeight };
    Drag m_drag = Drag::None;
    int m_dragKey = 0;
    QList<ReportObject> m_dragStart;
    Band m_bandStart;
    Handle m_handle = Handle::None;
};

} // namespace velmora::report
