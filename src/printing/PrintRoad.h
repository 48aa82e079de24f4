#pragma once

#include "printing/PrintJob.h"

#include <QString>

class QWidget;

namespace velmora::printing {

class PrintSink;

// The one way a print of the program goes out: the print dialog with the
// printer's calibration, the printer, then the print handed to the sink
// (the history). A failure to print or to keep the print is said through the
// prompts.
class PrintRoad {
public:
    // `currentPage` (0-based, -1 none) is the page on show, for the dialog's
    // "current page" choice. False when cancelled or failed.
    static bool print(QWidget *parent, PrintJob job, PrintSink *sink, int currentPage = -1);

    // The pages were exported to a PDF file (the preview's "Esporta in PDF"):
    // handed to the sink as a print to that file.
    static void exported(QWidget *parent, PrintJob job, const QString &file, PrintSink *sink);

private:
    static void handOver(QWidget *parent, const PrintJob &job, PrintSink *sink);
};

} // namespace velmora::printing
