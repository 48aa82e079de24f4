/*
 * Builds a print job from the held report and the working set, taking the held layout, its file
 * name and the letters' encoded rows; the target and calibration stay unset until a print fills
 * them.
 */
#include "printing/PrintJob.h"

#include "letters/WorkingSet.h"
#include "printing/HeldReport.h"

namespace velmora::printing {

PrintJob PrintJob::of(PrintDocument document, const HeldReport &held, const letters::WorkingSet &letters,
                      report::PreparedReport pages)
{
    PrintJob job;
    job.document = document;
    job.pages = std::move(pages);
    job.layout = held.report();
    job.templatePath = held.fileName();
    job.letterRows = letters.rows();
    return job;
}

} // namespace velmora::printing
