#pragma once

#include "report/model/AttributeList.h"
#include "report/model/RawElement.h"
#include "report/model/ReportColor.h"
#include "report/model/ReportFont.h"
#include "report/model/ReportFrame.h"
#include "report/model/ReportObject.h"

#include <QList>
#include <QString>

namespace velmora::report {

// A band of a report page. Geometry in mm; top is only the band's place in
// the designer, not where it prints.
struct Band {
    enum class Kind {
        ReportTitle,
        ReportSummary,
        PageHeader,
        PageFooter,
        Header,
        Footer,
        MasterData,
        DetailData,
        GroupHeader,
        GroupFooter,
        Child,
        Overlay,
        ColumnHeader,
        ColumnFooter
    };

    Kind kind = Kind::MasterData;
    QString className = QStringLiteral("TfrxMasterData");
    QString name;
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool visible = true;

    // Data bands
    QString dataSet; // component name
    QString dataSetName; // name used in expressions
    int rowCount = 0; // > 0: print that many times without a dataset
    bool startNewPage = false;
    int columns = 0; // > 1: rows go across before going down (labels)
    double columnWidth = 0; // mm
    double columnGap = 0; // mm
    // Group headers
    QString condition;
    // The child band printed right after this one
    QString childName;
    bool printChildIfInvisible = false;

    ReportFont font; // what objects without a font of their own take
    ReportFrame frame;
    qint64 fillColor = ReportColor::none;

    QList<ReportObject> objects;
    AttributeList attributes;
    int sourceIndex = -1;
    quint32 id = 0; // the document's handle

    bool isDataBand() const { return kind == Kind::MasterData || kind == Kind::DetailData; }
    // The band kind of a template class name; false for anything else.
    static bool kindForClass(const QString &className, Kind *kind);
    static QString classForKind(Kind kind);
};

} // namespace velmora::report
