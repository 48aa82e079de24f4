#pragma once

#include "report/model/ReportObject.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace velmora::report {

// A box on the paper in mm, kept in single precision: a page holds tens of
// boxes and a long report hundreds of thousands of pages, and a float is
// exact to well under 0.001 mm on any paper size. Reads and edits as a QRectF.
class MmRect {
public:
    MmRect() = default;
    MmRect(const QRectF &r) // NOLINT: stands in for a QRectF wherever one is given
        : m_left(float(r.left()))
        , m_top(float(r.top()))
        , m_right(float(r.right()))
        , m_bottom(float(r.bottom()))
    {
    }
    operator QRectF() const { return toRectF(); } // NOLINT: reads as a QRectF
    QRectF toRectF() const { return QRectF(QPointF(m_left, m_top), QPointF(m_right, m_bottom)); }

    // The edges are kept, not the size, so that a box ending on a margin
    // ends on it exactly.
    double left() const { return m_left; }
    double top() const { return m_top; }
    double right() const { return m_right; }
    double bottom() const { return m_bottom; }
    double width() const { return double(m_right) - double(m_left); }
    double height() const { return double(m_bottom) - double(m_top); }
    QPointF topLeft() const { return QPointF(m_left, m_top); }
    QPointF bottomRight() const { return QPointF(m_right, m_bottom); }

    void translate(double dx, double dy) { *this = toRectF().translated(dx, dy); }
    void translate(const QPointF &by) { translate(by.x(), by.y()); }
    void moveTop(double y) { *this = toRectF().translated(0, y - top()); }
    void setTop(double y) { m_top = float(y); }
    void setBottom(double y) { m_bottom = float(y); }
    void setWidth(double w) { m_right = float(double(m_left) + w); }
    void setHeight(double h) { m_bottom = float(double(m_top) + h); }

    bool operator==(const MmRect &other) const = default;

private:
    float m_left = 0;
    float m_top = 0;
    float m_right = 0;
    float m_bottom = 0;
};

// One thing to paint: a box in mm from the paper's top-left corner, the
// object whose look it takes (index into PreparedReport::objects) and, for
// text boxes, the text with every expression already replaced. 48 bytes.
struct PreparedItem {
    MmRect rect;
    int object = -1;
    QString text;
};

struct PreparedPage {
    double width = 0; // paper, mm
    double height = 0;
    QList<PreparedItem> items;
};

// The outcome of preparing a report: its pages, kept compact (the look of
// each object is stored once, not per page) and the errors found.
struct PreparedReport {
    QList<PreparedPage> pages;
    QList<ReportObject> objects;
    QHash<int, QImage> pictures; // decoded once, by object index
    QStringList errors;
    // Why the preparation stopped before the end (a limit reached, or cancelled);
    // the pages are then left empty, as nothing of it should print.
    QString stopReason;
    bool cancelled = false; // stopped because the user asked

    bool stopped() const { return !stopReason.isEmpty(); }
    const ReportObject &objectOf(const PreparedItem &item) const { return objects.at(item.object); }
};

} // namespace velmora::report
