#pragma once

#include "report/layout/PreparedReport.h"
#include "report/layout/ReportDataSet.h"
#include "report/model/Report.h"

#include <QDateTime>
#include <QList>

namespace velmora::report {

// Runs the bands of a report over the rows of its datasets and produces the
// prepared pages. Report title once, page header and footer on every page,
// data bands once per row, a band that does not fit the rest of the page on
// the next page, a band taller than a whole empty page at the top of its
// page and cut at the paper's edge. Errors (unknown fields, bad expressions)
// are collected in the result, each naming its object; they never stop the
// preparation. A second, counting pass runs first when a text uses
// TotalPages.
class ReportPreparer
{
public:
    explicit ReportPreparer(const Report &report);

    // Datasets are matched to bands and expressions by name; not owned.
    void addDataSet(ReportDataSet *dataSet);
    // The moment [Date] and [Time] show; now when not set.
    void setDateTime(const QDateTime &dateTime) { m_now = dateTime; }

    PreparedReport prepare();

    // How an object of the report looks when painted: its band's font when
    // it follows it, its style's font, fill and frame. What the template
    // carries only for saving is left out.
    static ReportObject lookOf(const Report &report, const ReportObject &object, const Band *band);

private:
    const Report &m_report;
    QList<ReportDataSet *> m_dataSets;
    QDateTime m_now;
};

} // namespace velmora::report
