#pragma once

#include "report/layout/PreparedReport.h"

#include <QList>
#include <QString>
#include <QTransform>

class QPrinter;

namespace velmora::reportui {

// Prepared pages to a printer, each at its exact size in mm from the paper's
// corner: full page, no scaling, no printer margins added, so a box the
// template places at 15.29 mm lands at 15.29 mm on the form.
class ReportPrinter {
public:
    // The 0-based pages the printer's range asks for (all, a page range or
    // the current page).
    static QList<int> pagesToPrint(const QPrinter &printer, int pageCount, int currentPage);

    // Prints the chosen pages (copies by hand when the printer cannot make
    // them), each moved on the paper by paperMm (the printer's correction).
    // Returns the number of pages sent; -1 and *error on failure.
    static int print(const report::PreparedReport &report, QPrinter &printer, int currentPage = -1,
                     QString *error = nullptr, const QTransform &paperMm = QTransform());
};

} // namespace velmora::reportui
