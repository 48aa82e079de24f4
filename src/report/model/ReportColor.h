#pragma once

#include <QColor>

namespace velmora::report {

// Template colours are Delphi TColor integers: 0x00BBGGRR, negative values are
// Windows system colours (0xFF000000 + index), 0x1FFFFFFF means no colour.
class ReportColor {
public:
    static constexpr qint64 none = 0x1FFFFFFF;
    static constexpr qint64 black = 0;
    static constexpr qint64 white = 0xFFFFFF;
    static constexpr qint64 windowText = -16777208; // clWindowText

    static bool isNone(qint64 tcolor) { return tcolor == none; }
    // Invalid QColor for "no colour".
    static QColor toQColor(qint64 tcolor);
    static qint64 fromQColor(const QColor &color);
};

} // namespace velmora::report
