#include "printing/FormOutline.h"

#include "report/model/ReportColor.h"

#include <QColor>

namespace velmora::printing {

using report::ReportColor;
using report::ReportFrame;
using report::ReportObject;

namespace {

const QColor kOutline(0x9a, 0x9a, 0x9a);
const QColor kText(0xa8, 0xa8, 0xa8);
constexpr double kOutlineWidth = 0.1; // mm

} // namespace

report::PreparedReport FormOutline::of(const report::PreparedReport &prepared)
{
    report::PreparedReport outline;
    if (prepared.pages.isEmpty())
        return outline;
    outline.pages.append(prepared.pages.first());
    outline.objects = prepared.objects;
    for (ReportObject &o : outline.objects) {
        const bool line = o.type == ReportObject::Type::Line;
        // Everything that is not a line or a text becomes an empty box.
        if (!line && !o.isText()) {
            o.type = ReportObject::Type::Memo;
            o.text.clear();
        }
        o.fillColor = ReportColor::none;
        o.frame.sides = ReportFrame::Left | ReportFrame::Right | ReportFrame::Top | ReportFrame::Bottom;
        o.frame.width = kOutlineWidth;
        o.frame.style = QStringLiteral("fsSolid");
        o.frame.color = ReportColor::fromQColor(kOutline);
        o.font.color = ReportColor::fromQColor(kText);
    }
    // The text of pictures and barcodes is no text to print.
    for (report::PreparedItem &item : outline.pages.first().items) {
        const ReportObject &was = prepared.objects.at(item.object);
        if (!was.isText())
            item.text.clear();
    }
    return outline;
}

} // namespace velmora::printing
