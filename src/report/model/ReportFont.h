#pragma once

#include "report/model/ReportColor.h"

#include <QString>

namespace velmora::report {

// A template font: name, height in pixels at 96 dpi (negative: the character
// height without internal leading, as Windows stores it), style bits
// (1 bold, 2 italic, 4 underline, 8 strike-out), colour, character set.
struct ReportFont {
    QString name = QStringLiteral("Arial");
    int height = -13;
    int style = 0;
    qint64 color = ReportColor::black;
    int charset = 1;

    // Windows keeps a whole number of points: 13 px at 96 dpi is 10 pt.
    double pointSize() const;
    void setPointSize(double points);
    bool bold() const { return style & 1; }
    bool italic() const { return style & 2; }
    bool underline() const { return style & 4; }
    bool strikeOut() const { return style & 8; }

    bool operator==(const ReportFont &o) const
    {
        return name == o.name && height == o.height && style == o.style && color == o.color && charset == o.charset;
    }
};

} // namespace velmora::report
