#pragma once

#include "report/model/ReportColor.h"
#include "report/model/Units.h"

#include <QString>

namespace velmora::report {

// The frame of a box: which sides (bits 1 left, 2 right, 4 top, 8 bottom),
// line width in mm, colour and line style ("fsSolid", "fsDot"...).
struct ReportFrame {
    enum Side { Left = 1, Right = 2, Top = 4, Bottom = 8 };

    int sides = 0;
    double width = Units::toMm(1.0);
    qint64 color = ReportColor::black;
    QString style = QStringLiteral("fsSolid");

    bool operator==(const ReportFrame &o) const
    {
        return sides == o.sides && width == o.width && color == o.color && style == o.style;
    }
};

} // namespace velmora::report
