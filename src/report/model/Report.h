#pragma once

#include "report/model/AttributeList.h"
#include "report/model/RawElement.h"
#include "report/model/ReportDataSetRef.h"
#include "report/model/ReportPage.h"
#include "report/model/ReportStyle.h"
#include "report/model/ReportVariable.h"

#include <QList>
#include <QString>

namespace velmora::report {

// A whole report layout: datasets, variables, styles, script, engine options,
// the data page and the report pages, and the file it was read from.
// Page index 0 is the data page, 1 the first report page (see page()).
class Report {
public:
    QString fileName;
    QString version;
    QString scriptText; // kept and written back, never run
    bool doublePass = false; // EngineOptions.DoublePass
    // Numbers are written with the separator the file came with (templates
    // saved on Italian machines use a comma).
    QChar decimalSeparator = QLatin1Char(',');

    QList<ReportDataSetRef> datasets;
    QList<ReportVariable> variables;
    QList<ReportStyle> styles;
    QList<ReportPage> pages;

    // The collection elements as read (their own attributes and place); an
    // empty name means the collection was not in the file.
    RawElement datasetsElement;
    RawElement variablesElement;
    RawElement stylesElement;
    RawElement dataPage;
    QList<RawElement> unknownChildren;
    AttributeList attributes;

    // Empties the report: no pages, datasets, variables, styles, script, file.
    void clear();

    // 0 is the data page (not a report page: returns nullptr), 1 the first
    // report page. nullptr for an index beyond the pages held.
    ReportPage *page(int index);
    const ReportPage *page(int index) const;
    int pageCount() const { return int(pages.size()) + (dataPage.name.isEmpty() ? 0 : 1); }

    const ReportStyle *findStyle(const QString &name) const;
    // The expression name of a dataset component (or the name itself).
    QString dataSetNameOf(const QString &componentName) const;
};

} // namespace velmora::report
