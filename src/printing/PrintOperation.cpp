/*
 * Runs a print or preview up to the point where pages are ready, and leaves showing or printing
 * them to the caller. run looks the template up in TemplateTable and loads it into the held
 * report, then hands over to runOnHeld. runOnHeld writes orientation and clamped margins on the
 * first report page and, for a preview or a print, calls prepare. prepare walks the working set
 * through a LetterDataSet. Template read errors, preparation errors, stop messages and notices are
 * gathered in one PrintOutcome.
 */
#include "printing/PrintOperation.h"

#include "printing/LetterDataSet.h"
#include "printing/TemplateTable.h"
#include "report/layout/PageSetup.h"
#include "report/layout/ReportPreparer.h"
#include "report/model/ReportErrors.h"

#include <QDir>
#include <QFileInfo>

namespace velmora::printing {

using report::PageSetup;
using report::ReportPage;

// The gathered template and preparation errors are turned into one text by the report engine's
// error formatter.
QString PrintOutcome::errorMessage() const
{
    return report::ReportErrors::message(errors);
}

QString PrintOperation::noPageMessage(const HeldReport &held)
{
    // A template that could not be found is named by its missing path first; a held template with
    // no report page is named by its file; a layout held without any file name gets the plain
    // message.
    if (!held.missingFile().isEmpty()) {
        return QStringLiteral("Il modello di stampa \"%1\" non è stato trovato nella cartella del programma:\n%2")
            .arg(QFileInfo(held.missingFile()).fileName(), QDir::toNativeSeparators(held.missingFile()));
    }
    if (!held.fileName().isEmpty()) {
        return QStringLiteral("Il modello di stampa \"%1\" non contiene una pagina di stampa:\n%2")
            .arg(QFileInfo(held.fileName()).fileName(), QDir::toNativeSeparators(held.fileName()));
    }
    return QStringLiteral("Il modello di stampa non contiene una pagina di stampa.");
}

report::PreparedReport PrintOperation::prepare(const report::Report &layout, letters::WorkingSet &letters,
                                               const report::ReportPreparer::Progress &progress,
                                               const report::ReportPreparer::PagesSoFar &pagesSoFar)
{
    // The data set is local and given to the preparer by pointer, so it lives exactly as long as
    // this preparation.
    LetterDataSet dataSet(letters);
    report::ReportPreparer preparer(layout);
    preparer.addDataSet(&dataSet);
    preparer.setProgress(progress);
    preparer.setPagesSoFar(pagesSoFar);
    // Bound controls are switched off for the walk so that stepping through every letter does not
    // refresh them each time; switching them back on afterwards refreshes them once.
    letters.disableControls();
    report::PreparedReport prepared = preparer.prepare();
    letters.enableControls();
    return prepared;
}

PrintOutcome PrintOperation::run(HeldReport &held, letters::WorkingSet &letters, const PrintRequest &request,
                                 const report::ReportPreparer::PagesSoFar &pagesSoFar)
{
    // 1-2: the template of the document and kind, when the table lists one.
    QStringList readErrors;
    QString templatePath;
    // An empty name leaves the held report as it is. For example, a deposit list, or TNT on the
    // letter form, has no entry in the table.
    const QString name = TemplateTable::fileName(request.document, request.kind);
    if (!name.isEmpty()) {
        templatePath = QDir(request.programFolder).filePath(name);
        held.load(templatePath, &readErrors);
    }
    PrintOutcome outcome = runOnHeld(held, letters, request, pagesSoFar);
    // These fields are set here because runOnHeld does not read the document or the template.
    outcome.templatePath = templatePath;
    outcome.document = request.document;
    // Read errors go in front, so the message lists template problems before preparation problems.
    outcome.errors = readErrors + outcome.errors;
    return outcome;
}

PrintOutcome PrintOperation::runOnHeld(HeldReport &held, letters::WorkingSet &letters, const PrintRequest &request,
                                       const report::ReportPreparer::PagesSoFar &pagesSoFar)
{
    PrintOutcome outcome;

    // 3: the first report page.
    ReportPage *page = held.report().page(1);
    // Without a first report page nothing is touched, not even in SetupOnly mode.
    if (!page) {
        outcome.stopMessage = noPageMessage(held);
        return outcome;
    }

    // 4-5: orientation from the document's group, then top and left margins.
    PageSetup::applyPrintSetup(*page, request.orientationItem, PrintRequest::clampMargin(request.topMm),
                               PrintRequest::clampMargin(request.leftMm));

    // 6: a preview is always portrait.
    switch (request.mode) {
    case PrintMode::Preview:
        // Portrait is written after the print set-up, so it overrides the orientation taken from
        // the document's group.
        PageSetup::applyOrientation(*page, ReportPage::Orientation::Portrait);
        // Only the preview passes pagesSoFar, so an open preview can show pages as they come; a
        // print waits for the whole preparation.
        outcome.prepared = prepare(held.report(), letters, request.progress, pagesSoFar);
        outcome.next = PrintOutcome::Next::Preview;
        break;
    case PrintMode::Print:
        // Preparing settles a pending letter first, so the set is counted afterwards.
        outcome.prepared = prepare(held.report(), letters, request.progress);
        outcome.walksLetters = LetterDataSet::walkedBy(held.report());
        // When the layout walks the letters, an empty set gets the "no letters" notice even if the
        // layout still produced pages, because those would be blank forms.
        if (outcome.walksLetters && letters.recordCount() == 0)
            outcome.notice = QStringLiteral("Non ci sono raccomandate da stampare.");
        else if (outcome.prepared.pages.isEmpty())
            outcome.notice = QStringLiteral("Non ci sono pagine da stampare.");
        else
            outcome.next = PrintOutcome::Next::Print;
        break;
    // SetupOnly stops with the clamped set-up already written on the page: a top of 600 mm is
    // written as 500 and a left of -250 as -200. No pages are prepared and next stays Nothing.
    case PrintMode::SetupOnly:
        return outcome;
    }
    if (outcome.prepared.stopped()) {
        // Stopped at a limit or cancelled: nothing of it is shown or printed,
        // and a cancel asked for by the user needs no message.
        if (!outcome.prepared.cancelled)
            outcome.stopMessage = outcome.prepared.stopReason;
        outcome.next = PrintOutcome::Next::Nothing;
        // The notice is cleared too, so a stopped print does not also tell the user there was
        // nothing to print.
        outcome.notice.clear();
    }
    // Preparation errors are kept even when the preparation stopped; run then puts the read errors
    // in front of them.
    outcome.errors.append(outcome.prepared.errors);
    return outcome;
}

} // namespace velmora::printing
