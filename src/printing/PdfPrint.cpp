#include "printing/PdfPrint.h"

#include "printing/PrintSink.h"
#include "report/paint/PdfExporter.h"

#include <QFileInfo>

namespace velmora::printing {

bool PdfPrint::write(PrintJob job, const QString &path, PrintSink *sink, QString *error, QString *notKept)
{
    if (!report::PdfExporter::write(job.pages, path, error, job.calibration))
        return false;
    job.target = QFileInfo(path).absoluteFilePath();
    job.toFile = true;
    const QString said = sink ? sink->printed(job) : QString();
    if (notKept)
        *notKept = said;
    return true;
}

} // namespace velmora::printing
