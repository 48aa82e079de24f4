#include "report/model/ReportColor.h"

namespace velmora::report {

namespace {

// Windows' classic defaults; printing onto paper needs fixed values, not the
// desktop theme of the moment.
QColor systemColor(int index)
{
    switch (index) {
    case 0:
        return QColor(200, 200, 200); // scrollbar
    case 1:
        return QColor(0, 0, 0); // background
    case 2:
        return QColor(153, 180, 209); // active caption
    case 3:
        return QColor(191, 205, 219); // inactive caption
    case 4:
        return QColor(240, 240, 240); // menu
    case 5:
        return QColor(255, 255, 255); // window
    case 6:
        return QColor(100, 100, 100); // window frame
    case 7:
        return QColor(0, 0, 0); // menu text
    case 8:
        return QColor(0, 0, 0); // window text
    case 9:
        return QColor(0, 0, 0); // caption text
    case 10:
        return QColor(180, 180, 180); // active border
    case 11:
        return QColor(244, 247, 252); // inactive border
    case 12:
        return QColor(171, 171, 171); // app workspace
    case 13:
        return QColor(0, 120, 215); // highlight
    case 14:
        return QColor(255, 255, 255); // highlight text
    case 15:
        return QColor(240, 240, 240); // button face
    case 16:
        return QColor(160, 160, 160); // button shadow
    case 17:
        return QColor(109, 109, 109); // grey text
    case 18:
        return QColor(0, 0, 0); // button text
    case 19:
        return QColor(0, 0, 0); // inactive caption text
    case 20:
        return QColor(255, 255, 255); // button highlight
    case 21:
        return QColor(105, 105, 105); // 3D dark shadow
    case 22:
        return QColor(227, 227, 227); // 3D light
    case 23:
        return QColor(0, 0, 0); // info text
    case 24:
        return QColor(255, 255, 225); // info background
    default:
        return QColor(0, 0, 0);
    }
}

} // namespace

QColor ReportColor::toQColor(qint64 tcolor)
{
    if (tcolor == none)
        return {};
    const quint32 bits = quint32(tcolor);
    const quint32 high = bits >> 24;
    if (high == 0xFF)
        return systemColor(int(bits & 0xFF));
    // Any other high byte is not a colour Delphi defines; keep the RGB part.
    return QColor(int(bits & 0xFF), int((bits >> 8) & 0xFF), int((bits >> 16) & 0xFF));
}

qint64 ReportColor::fromQColor(const QColor &color)
{
    if (!color.isValid())
        return none;
    return qint64(color.red()) | (qint64(color.green()) << 8) | (qint64(color.blue()) << 16);
}

} // namespace velmora::report
