#pragma once

#include "report/model/AttributeList.h"

#include <QString>

namespace velmora::report {

// A report variable; a name beginning with a blank is a category heading.
struct ReportVariable {
    QString name;
    QString value;
    AttributeList attributes;

    bool isCategory() const { return name.startsWith(QLatin1Char(' ')); }
};

} // namespace velmora::report
