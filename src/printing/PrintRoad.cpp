/*
 * Sends a job to the printer or records an export, and hands a finished job to the sink. print
 * names the queue entry, asks for printer and calibration through the dialog, prints, and then
 * fills the target from the printer. exported fills the target with the file instead.
 */
#include "printing/PrintRoad.h"

#include "printing/PrintSink.h"
#include "report/ui/PrintDialogs.h"
#include "report/ui/ReportPrinter.h"
#include "ui/Prompts.h"

#include <QDateTime>
#include <QPrinter>

namespace velmora::printing {

bool PrintRoad::print(QWidget *parent, PrintJob job, PrintSink *sink, int currentPage)
{
    QPrinter printer(QPrinter::HighResolution);
    // The job as the printer's queue lists it: what it is and when.
    printer.setDocName(QStringLiteral("Velmora - %1 - %2")
                           .arg(documentName(job.document),
                                QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"))));
    // The dialog may change job.calibration, and the printing below uses that value. A cancel
    // returns false with no message.
    if (!reportui::PrintDialogs::askPrintCorrected(parent, printer, int(job.pages.pages.size()), currentPage,
                                                   &job.calibration))
        return false;
    QString error;
    // A negative result means failure: the printer's error is said, and the job never reaches the
    // sink.
    if (reportui::ReportPrinter::print(job.pages, printer, currentPage, &error, job.calibration) < 0) {
        ui::Prompts::current().error(parent, error);
        return false;
    }
    // Output set to PDF in the dialog counts as a print to a file, and the file path becomes the
    // target instead of the printer name.
    job.toFile = printer.outputFormat() == QPrinter::PdfFormat;
    job.target = job.toFile ? printer.outputFileName() : printer.printerName();
    handOver(parent, job, sink);
    return true;
}

void PrintRoad::exported(QWidget *parent, PrintJob job, const QString &file, PrintSink *sink)
{
    job.target = file;
    job.toFile = true;
    job.calibration = QTransform(); // an export shows the pages as laid out
    handOver(parent, job, sink);
}

void PrintRoad::handOver(QWidget *parent, const PrintJob &job, PrintSink *sink)
{
    // With no sink the job is simply dropped, without any message.
    if (!sink)
        return;
    if (const QString notKept = sink->printed(job); !notKept.isEmpty())
        ui::Prompts::current().error(parent, notKept);
}

} // namespace velmora::printing
