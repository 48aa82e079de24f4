#pragma once

#include "letters/LetterKind.h"
#include "letters/WorkingSet.h"
#include "printing/HeldReport.h"
#include "printing/PrintDocument.h"
#include "report/layout/PreparedReport.h"
#include "report/layout/ReportPreparer.h"

#include <QString>
#include <QStringList>

namespace velmora::printing {

// What one print or preview button asks for: the document, the letter kind
// chosen on the letter tab, the document's orientation item and margins, and
// the mode.
struct PrintRequest {
    // A margin takes -200.0 to 500.0 mm; a value outside is read as the nearer bound.
    static constexpr double kMarginMinMm = -200.0;
    static constexpr double kMarginMaxMm = 500.0;
    static double clampMargin(double mm) { return qBound(kMarginMinMm, mm, kMarginMaxMm); }

    PrintDocument document = PrintDocument::LetterForm;
    letters::LetterKind kind = letters::LetterKind::StampaGrafica;
    int orientationItem = 0;
    double topMm = 0;
    double leftMm = 0;
    PrintMode mode = PrintMode::SetupOnly;
    QString programFolder;
    // Told how far the preparation is; false cancels it. Optional.
    report::ReportPreparer::Progress progress;
};

// What the window does next with the outcome of an operation.
struct PrintOutcome {
    enum class Next { Nothing, Preview, Print };

    Next next = Next::Nothing;
    // Set when the operation stopped before anything was prepared.
    QString stopMessage;
    // Said to the user instead of printing (nothing to print).
    QString notice;
    // True when the layout walks the letters (see LetterDataSet::walkedBy): the
    // pages then follow the working set and an empty set prints nothing.
    bool walksLetters = false;
    // Template read and page preparation errors; the operation went on.
    QStringList errors;
    report::PreparedReport prepared;
    QString templatePath; // empty when the combination loads nothing
    PrintDocument document = PrintDocument::LetterForm; // what was asked for (the history records it)

    bool stopped() const { return !stopMessage.isEmpty(); }
    // The report engine's error message, empty when there were none.
    QString errorMessage() const;
};

// Print or preview of one document from the main window: load the template
// the table gives (if any) into the held report, set orientation and margins
// on its first report page, then prepare the pages over the working set for
// the preview (always portrait) or the printer. An empty working set is not
// sent to the printer: it would only spend a blank form. The same goes for a
// layout that prepares no page.
class PrintOperation {
public:
    // A preview may be shown the pages prepared so far (`pagesSoFar`, optional),
    // so that it opens before the end of a long preparation.
    static PrintOutcome run(HeldReport &held, letters::WorkingSet &letters, const PrintRequest &request,
                            const report::ReportPreparer::PagesSoFar &pagesSoFar = {});

    // The same on whatever the held report holds, without loading a template
    // (the request's document, kind and folder are not read). The command line
    // comes in here with the template it was given.
    static PrintOutcome runOnHeld(HeldReport &held, letters::WorkingSet &letters, const PrintRequest &request,
                                  const report::ReportPreparer::PagesSoFar &pagesSoFar = {});

    // Prepares the held layout over every letter. The walk settles a pending
    // letter first and leaves the last letter current; the bound controls
    // are refreshed once, at the end.
    static report::PreparedReport prepare(const report::Report &layout, letters::WorkingSet &letters,
                                          const report::ReportPreparer::Progress &progress = {},
                                          const report::ReportPreparer::PagesSoFar &pagesSoFar = {});

    // Message for a held report without a report page.
    static QString noPageMessage(const HeldReport &held);
};

} // namespace velmora::printing
