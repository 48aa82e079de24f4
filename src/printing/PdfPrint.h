#pragma once

#include "printing/PrintJob.h"

#include <QString>

namespace velmora::printing {

class PrintSink;

// A print to a PDF file without a dialog (the command line): the pages moved
// on the paper by the job's calibration, the file written whole, then the
// print handed to the sink (none: kept nowhere).
class PdfPrint {
public:
    // False with *error when the file could not be written; nothing is handed
    // over then. *notKept gets what the sink had to say.
    static bool write(PrintJob job, const QString &path, PrintSink *sink, QString *error, QString *notKept = nullptr);
};

} // namespace velmora::printing
