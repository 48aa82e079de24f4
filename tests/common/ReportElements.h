#pragma once

#include "report/model/ReportDocument.h"

#include <QString>

// The handle of the page, band or object of a document with that name; 0
// when there is none.
inline quint32 elementNamed(const velmora::report::ReportDocument &doc, const QString &name)
{
    using namespace velmora::report;
    for (const ReportPage &page : doc.report().pages) {
        if (page.name == name)
            return page.id;
        for (const Band &band : page.bands) {
            if (band.name == name)
                return band.id;
            for (const ReportObject &o : band.objects) {
                if (o.name == name)
                    return o.id;
            }
        }
        for (const ReportObject &o : page.objects) {
            if (o.name == name)
                return o.id;
        }
    }
    return 0;
}
