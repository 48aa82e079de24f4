#pragma once

#include "report/model/AttributeList.h"
#include "report/model/ReportColor.h"
#include "report/model/ReportFont.h"
#include "report/model/ReportFrame.h"

#include <QString>

namespace velmora::report {

// A named style of the report: text boxes that name it take its font, fill
// and frame.
struct ReportStyle {
    QString name;
    ReportFont font;
    ReportFrame frame;
    qint64 fillColor = ReportColor::none;
    bool hasFont = false;
    bool hasFrame = false;
    bool hasFill = false;
    AttributeList attributes;
};

} // namespace velmora::report
