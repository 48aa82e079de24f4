/*
 * Paints one prepared page in millimetre coordinates. paintPage scales the painter from the
 * device's dots per inch to mm and applies the paper correction. paintPageMm then walks the page's
 * items and dispatches each by object type to the fill, text, frame, shape, picture and barcode
 * helpers. Memos, pictures and barcodes are painted fill first, then content, then frame, so the
 * frame lies over the content. Text is drawn at 1/100 mm scale from TextLayout lines. Unrotated
 * text that fits its box skips clipping and the painter's save and restore.
 */
#include "report/paint/PagePainter.h"

#include "report/model/ReportColor.h"
#include "report/model/Units.h"
#include "report/paint/Barcode.h"
#include "report/paint/FontResolver.h"
#include "report/paint/RichText.h"
#include "report/paint/TextLayout.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>

namespace velmora::report {

namespace {

// An invalid colour gives no pen. The width is at least 0.05 mm, square caps extend each line by
// half its width so the sides meet at the corners, and unknown styles stay solid.
QPen framePen(const ReportFrame &frame)
{
    QColor color = ReportColor::toQColor(frame.color);
    if (!color.isValid())
        return QPen(Qt::NoPen);
    QPen pen(color);
    pen.setWidthF(std::max(0.05, frame.width));
    pen.setCapStyle(Qt::SquareCap);
    if (frame.style == QLatin1String("fsDash"))
        pen.setStyle(Qt::DashLine);
    else if (frame.style == QLatin1String("fsDot"))
        pen.setStyle(Qt::DotLine);
    else if (frame.style == QLatin1String("fsDashDot"))
        pen.setStyle(Qt::DashDotLine);
    else if (frame.style == QLatin1String("fsDashDotDot"))
        pen.setStyle(Qt::DashDotDotLine);
    return pen;
}

void paintFill(QPainter &p, const QRectF &r, qint64 fill)
{
    const QColor color = ReportColor::toQColor(fill);
    if (color.isValid())
        p.fillRect(r, color);
}

void paintFrame(QPainter &p, const QRectF &r, const ReportFrame &frame)
{
    // With no sides set, nothing is drawn and the painter's pen is left unchanged.
    if (frame.sides == 0)
        return;
    if (frame.style == QLatin1String("fsDouble")) {
        // Two thin lines, one each side of where the single line would run.
        QPen pen = framePen(frame);
        // A frame 0.6 mm wide gives two 0.3 mm lines, one 0.3 mm inside and one 0.3 mm outside the
        // box's edges.
        const double w = std::max(0.1, pen.widthF());
        pen.setWidthF(w / 2);
        p.setPen(pen);
        for (const double d : {-w / 2, w / 2}) {
            const QRectF q = r.adjusted(-d, -d, d, d);
            if (frame.sides & ReportFrame::Left)
                p.drawLine(q.topLeft(), q.bottomLeft());
            if (frame.sides & ReportFrame::Right)
                p.drawLine(q.topRight(), q.bottomRight());
            if (frame.sides & ReportFrame::Top)
                p.drawLine(q.topLeft(), q.topRight());
            if (frame.sides & ReportFrame::Bottom)
                p.drawLine(q.bottomLeft(), q.bottomRight());
        }
        return;
    }
    p.setPen(framePen(frame));
    if (frame.sides & ReportFrame::Left)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (frame.sides & ReportFrame::Right)
        p.drawLine(r.topRight(), r.bottomRight());
    if (frame.sides & ReportFrame::Top)
        p.drawLine(r.topLeft(), r.topRight());
    if (frame.sides & ReportFrame::Bottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
}

// Expects a painter already scaled to 1/100 mm with its origin at the box's top-left. Line
// positions, in mm, are multiplied by unitsPerMm.
void drawLines(QPainter &p, const ReportObject &o, const QList<TextLayout::Line> &lines, double boxWidth)
{
    p.setFont(FontResolver::fontFor(o.font));
    const QColor color = ReportColor::toQColor(o.font.color);
    p.setPen(color.isValid() ? color : QColor(Qt::black));
    // Blanks leave no ink unless the font underlines or strikes them out
    // (a false yes/no field prints one blank on every page).
    const bool blanksShow = o.font.underline() || o.font.strikeOut();
    for (const TextLayout::Line &line : lines) {
        // An empty line also passes all_of and is skipped as well.
        if (!blanksShow && std::all_of(line.text.cbegin(), line.text.cend(), [](QChar c) { return c.isSpace(); }))
            continue;
        if (!line.justified) {
            p.drawText(QPointF(line.x * FontResolver::unitsPerMm, line.baseline * FontResolver::unitsPerMm), line.text);
            continue;
        }
        // Justified: the room left over goes into the spaces between the words.
        const QStringList words = line.text.split(QLatin1Char(' '));
        // The right gap is subtracted as well. For example, 3 mm of room across 4 words adds 1 mm
        // to each of the 3 spaces.
        const double room = boxWidth - o.gapX - line.x - line.width;
        const double extra = words.size() > 1 ? std::max(0.0, room) / double(words.size() - 1) : 0;
        const double space = TextLayout::textWidthMm(QStringLiteral(" "), o);
        double x = line.x;
        for (const QString &word : words) {
            p.drawText(QPointF(x * FontResolver::unitsPerMm, line.baseline * FontResolver::unitsPerMm), word);
            x += TextLayout::textWidthMm(word, o) + space + extra;
        }
    }
}

void paintText(QPainter &p, const QRectF &r, const ReportObject &o, const QString &text)
{
    if (text.isEmpty())
        return;
    // Rich text is handed off entirely, with its own layout and rotation.
    if (RichText::applies(o)) {
        RichText::paint(p, r, o, text);
        return;
    }
    // Folds negative angles into 0–359, so -90 becomes 270.
    const int turn = ((o.rotation % 360) + 360) % 360;
    if (turn == 0) {
        // The usual case: text that stays inside its box needs no clipping,
        // and skipping the painter's save and restore keeps large PDFs fast.
        const QList<TextLayout::Line> lines = TextLayout::layout(text, o, r.width(), r.height());
        bool inside = true;
        for (const TextLayout::Line &line : lines) {
            // A 0.01 mm tolerance stops rounding in the layout from sending text that fits down
            // the clipped path.
            if (line.x < -0.01 || line.x + line.width > r.width() + 0.01)
                inside = false;
        }
        if (!lines.isEmpty()) {
            const TextLayout::Line &last = lines.last();
            const double descent = TextLayout::descentMm(o);
            if (lines.first().baseline - TextLayout::ascentMm(o) < -0.01 || last.baseline + descent > r.height() + 0.01)
                inside = false;
        }
        if (inside) {
            const QTransform base = p.worldTransform();
            // The box offset and the 1/100 mm scale are composed onto the current transform. The
            // transform is restored directly, so the pen and font set by drawLines stay on the
            // painter afterwards.
            p.setWorldTransform(QTransform::fromScale(1.0 / FontResolver::unitsPerMm, 1.0 / FontResolver::unitsPerMm)
                                * QTransform::fromTranslate(r.x(), r.y()) * base);
            drawLines(p, o, lines, r.width());
            p.setWorldTransform(base);
            return;
        }
    }
    p.save();
    p.translate(r.topLeft());
    double w = r.width();
    double h = r.height();
    const int rotation = turn;
    // Quarter turns use the same mapping as Barcode::paint and swap w and h so lines wrap to the
    // turned box.
    if (rotation == 90) {
        p.translate(0, h);
        p.rotate(-90);
        std::swap(w, h);
    } else if (rotation == 270) {
        p.translate(w, 0);
        p.rotate(90);
        std::swap(w, h);
    } else if (rotation == 180) {
        p.translate(w, h);
        p.rotate(180);
    } else if (rotation != 0) {
        // Any other angle: the text turns about the box's centre, counter-clockwise,
        // laid out in the box's own size; it is not cut by the box.
        p.translate(w / 2, h / 2);
        p.rotate(-rotation);
        p.translate(-w / 2, -h / 2);
        const QList<TextLayout::Line> lines = TextLayout::layout(text, o, w, h);
        p.scale(1.0 / FontResolver::unitsPerMm, 1.0 / FontResolver::unitsPerMm);
        drawLines(p, o, lines, w);
        p.restore();
        return;
    }
    // Quarter turns, and unrotated text that spills out of its box, are clipped to the box in its
    // own turned coordinates.
    p.setClipRect(QRectF(0, 0, w, h), Qt::IntersectClip);
    const QList<TextLayout::Line> lines = TextLayout::layout(text, o, w, h);
    p.scale(1.0 / FontResolver::unitsPerMm, 1.0 / FontResolver::unitsPerMm);
    drawLines(p, o, lines, w);
    p.restore();
}

void paintShape(QPainter &p, const QRectF &r, const ReportObject &o)
{
    const QColor fill = ReportColor::toQColor(o.fillColor);
    p.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    p.setPen(framePen(o.frame));
    if (o.shape == QLatin1String("skEllipse")) {
        p.drawEllipse(r);
    } else if (o.shape == QLatin1String("skRoundRectangle")) {
        // The radius comes from curve, at least 1, times 8 converted to mm, and is capped at half
        // the shorter side.
        const double radius = std::min({r.width() / 2, r.height() / 2, Units::toMm(std::max(1, o.curve) * 8.0)});
        p.drawRoundedRect(r, radius, radius);
    } else if (o.shape == QLatin1String("skTriangle")) {
        p.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), r.bottomRight(), r.bottomLeft()}));
    } else if (o.shape == QLatin1String("skDiamond")) {
        p.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                                 QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y())}));
    } else if (o.shape == QLatin1String("skDiagonal1")) {
        p.drawLine(r.bottomLeft(), r.topRight());
    } else if (o.shape == QLatin1String("skDiagonal2")) {
        p.drawLine(r.topLeft(), r.bottomRight());
    } else {
        p.drawRect(r);
    }
    // Clears the brush so later lines and frames are not filled.
    p.setBrush(Qt::NoBrush);
}

// An unstretched picture is drawn at its pixel size converted to mm from the box's top-left or
// centre. Anything outside the box is clipped.
void paintPicture(QPainter &p, const QRectF &r, const ReportObject &o, const QImage &image)
{
    if (image.isNull() || r.width() <= 0 || r.height() <= 0)
        return;
    QSizeF size = QSizeF(Units::toMm(image.width()), Units::toMm(image.height()));
    if (o.pictureStretched) {
        size = r.size();
        if (o.pictureKeepAspectRatio)
            size = QSizeF(image.size()).scaled(r.size(), Qt::KeepAspectRatio);
    }
    QRectF target(r.topLeft(), size);
    if (o.pictureCenter)
        target.moveCenter(r.center());
    p.save();
    p.setClipRect(r, Qt::IntersectClip);
    p.drawImage(target, image);
    p.restore();
}

} // namespace

void PagePainter::paintPage(QPainter &painter, const PreparedReport &report, int pageIndex, const QTransform &paperMm)
{
    QPaintDevice *device = painter.device();
    // Without a device, 96 dots per inch is assumed.
    const double dpiX = device ? device->logicalDpiX() : 96.0;
    const double dpiY = device ? device->logicalDpiY() : 96.0;
    painter.save();
    // One mm becomes dpi/25.4 device units, about 11.81 at 300 dpi. The paper correction is
    // combined after this scaling, so its offsets are in mm.
    painter.scale(dpiX / 25.4, dpiY / 25.4);
    if (!paperMm.isIdentity())
        painter.setWorldTransform(paperMm, true);
    paintPageMm(painter, report, pageIndex);
    painter.restore();
}

void PagePainter::paintPageMm(QPainter &painter, const PreparedReport &report, int pageIndex)
{
    // An index out of range paints nothing.
    if (pageIndex < 0 || pageIndex >= report.pages.size())
        return;
    const PreparedPage &page = report.pages.at(pageIndex);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const PreparedItem &item : page.items) {
        const ReportObject &o = report.objectOf(item);
        const QRectF &r = item.rect;
        switch (o.type) {
        case ReportObject::Type::Memo:
        case ReportObject::Type::SysMemo:
            paintFill(painter, r, o.fillColor);
            paintText(painter, r, o, item.text);
            paintFrame(painter, r, o.frame);
            break;
        case ReportObject::Type::Line: {
            ReportFrame pen = o.frame;
            painter.setPen(framePen(pen));
            // The line runs along the item rectangle's diagonal, from its top-left by its width
            // and height.
            painter.drawLine(r.topLeft(), QPointF(r.left() + r.width(), r.top() + r.height()));
            break;
        }
        case ReportObject::Type::Shape:
            paintShape(painter, r, o);
            break;
        case ReportObject::Type::Picture:
            paintFill(painter, r, o.fillColor);
            paintPicture(painter, r, o, report.pictures.value(item.object));
            paintFrame(painter, r, o.frame);
            break;
        case ReportObject::Type::Other:
            // Among Other objects, only barcodes are drawn.
            if (Barcode::isBarcode(o)) {
                paintFill(painter, r, o.fillColor);
                // The barcode is encoded again on every paint, and encode's errors are dropped; a
                // symbol that does not encode leaves only the fill and the frame.
                if (!item.text.isEmpty())
                    Barcode::paint(painter, r, o, Barcode::encode(o, item.text, nullptr));
                paintFrame(painter, r, o.frame);
            }
            break;
        }
    }
    painter.restore();
}

} // namespace velmora::report
