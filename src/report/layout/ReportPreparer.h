#pragma once

#include "report/layout/PreparedReport.h"
#include "report/layout/ReportDataSet.h"
#include "report/model/Report.h"

#include <QDateTime>
#include <QList>

#include <functional>

namespace velmora::report {

// Runs the bands of a report over the rows of its datasets and produces the
// prepared pages. Report title once, page header and footer on every page,
// data bands once per row, a band that does not fit the rest of the page on
// the next page, a band taller than a whole empty page at the top of its
// page and cut at the paper's edge. Errors (unknown fields, bad expressions)
// are collected in the result, each naming its object; they never stop the
// preparation. A second, counting pass runs first when a text uses
// TotalPages.
class ReportPreparer {
public:
    // No real print comes near these; a template that would go past them
    // (a RowCount of billions, a band that never ends) is stopped with a
    // message instead of filling the memory.
    static constexpr int maxPages = 200000;
    static constexpr int maxRows = 1000000;

    // Told the number of pages prepared so far, now and then; returning
    // false stops the preparation (the preview's "Annulla").
    using Progress = std::function<bool(int pages)>;
    // Told, now and then, the report as prepared so far, every page of it
    // finished, so that a window can show them while the rest is prepared.
    // The report is only valid during the call; false stops as above.
    using PagesSoFar = std::function<bool(const PreparedReport &soFar)>;

    explicit ReportPreparer(const Report &report);

    // Datasets are matched to bands and expressions by name; not owned.
    void addDataSet(ReportDataSet *dataSet);
    // The moment [Date] and [Time] show; now when not set.
    void setDateTime(const QDateTime &dateTime) { m_now = dateTime; }
    void setProgress(Progress progress) { m_progress = std::move(progress); }
    void setPagesSoFar(PagesSoFar pagesSoFar) { m_pagesSoFar = std::move(pagesSoFar); }

    PreparedReport prepare();

    // How an object of the report looks when painted: its band's font when
    // it follows it, its style's font, fill and frame. What the template
    // carries only for saving is left out.
    static ReportObject lookOf(const Report &report, const ReportObject &object, const Band *band);

private:
    const Report &m_report;
    QList<ReportDataSet *> m_dataSets;
    QDateTime m_now;
    Progress m_progress;
    PagesSoFar m_pagesSoFar;
};

} // namespace velmora::report
