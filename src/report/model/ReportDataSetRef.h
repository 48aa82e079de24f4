#pragma once

#include "report/model/AttributeList.h"

#include <QString>

namespace velmora::report {

// A dataset the report uses: the component name and the name expressions use.
struct ReportDataSetRef {
    QString dataSet;
    QString dataSetName;
    AttributeList attributes;
};

} // namespace velmora::report
