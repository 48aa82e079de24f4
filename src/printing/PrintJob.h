#pragma once

#include "printing/PrintDocument.h"
#include "report/layout/PreparedReport.h"
#include "report/model/Report.h"

#include <QByteArray>
#include <QString>
#include <QTransform>
#include <QVector>

namespace velmora::letters {
class WorkingSet;
}

namespace velmora::printing {

class HeldReport;

// One print, described once for whoever prints it and whoever keeps it: the
// prepared pages, the layout they came from (its first page carries the page
// set-up as printed), the document, the letters, and, once printed, where
// they went and the printer's calibration they went with. Every member is
// shared on copy, so a job passes by value.
struct PrintJob {
    PrintDocument document = PrintDocument::LetterForm;
    report::PreparedReport pages;
    report::Report layout;
    // The template the layout was read from; empty for the built-in letter layout.
    QString templatePath;
    // The template's bytes when the layout was read from them rather than from
    // the file (a reprint from the history); empty otherwise.
    QByteArray templateContent;
    // The letters printed, as the working set encodes them (WorkingSet::letterFields()).
    QVector<QByteArray> letterRows;

    // Filled by the print: the printer's name, or the file's path for a print to a file.
    QString target;
    bool toFile = false;
    // The printer's calibration the pages were printed with (the identity when none).
    QTransform calibration;

    // A job over the held layout and the letters of a set.
    static PrintJob of(PrintDocument document, const HeldReport &held, const letters::WorkingSet &letters,
                       report::PreparedReport pages = {});
    // The page set-up as printed; null for a layout without a report page.
    const report::ReportPage *pageSetup() const { return layout.page(1); }
};

} // namespace velmora::printing
