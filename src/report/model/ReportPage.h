#pragma once

#include "report/model/AttributeList.h"
#include "report/model/Band.h"
#include "report/model/PageBackground.h"
#include "report/model/RawElement.h"
#include "report/model/ReportObject.h"

#include <QList>
#include <QString>

namespace velmora::report {

// A report page: paper and margins in mm (margins signed), its bands in
// design order and the few objects placed on the page itself. Bands and
// objects are placed relative to the top-left corner inside the margins.
struct ReportPage {
    enum class Orientation { Portrait, Landscape };

    QString name;
    double paperWidth = 210;
    double paperHeight = 297;
    int paperSize = 9;
    Orientation orientation = Orientation::Portrait;
    double leftMargin = 10;
    double rightMargin = 10;
    double topMargin = 10;
    double bottomMargin = 10;
    PageBackground background;

    QList<Band> bands;
    QList<ReportObject> objects;
    QList<RawElement> unknownChildren;
    AttributeList attributes;
    int sourceIndex = -1;
    quint32 id = 0; // the document's handle

    const Band *findBand(const QString &bandName) const;
    int objectCount() const;
};

} // namespace velmora::report
