/*
 * Turns a PrintOutcome into what the user sees. Errors, a stop message and a notice are said
 * first, in that order. Then either a modal preview opens or the print road runs. A preview's
 * print and export buttons build a fresh PrintJob from the held layout and the preview's pages,
 * and send it by the print road to the same sink.
 */
#include "printing/PrintPresenter.h"

#include "printing/DepositList.h"
#include "printing/PrintJob.h"
#include "printing/PrintRoad.h"

#include "report/ui/PreviewWindow.h"
#include "ui/Prompts.h"

#include <optional>

namespace velmora::printing {

// Both receipt halves share one plural name; the fallback "Stampa" covers only a value outside the
// enum.
QString PrintPresenter::documentName(PrintDocument document)
{
    switch (document) {
    case PrintDocument::LetterForm:
        return QStringLiteral("Raccomandate");
    case PrintDocument::SenderReceipt:
    case PrintDocument::RecipientReceipt:
        return QStringLiteral("Avvisi di ricevimento");
    case PrintDocument::DepositList:
        return QStringLiteral("Distinta");
    }
    return QStringLiteral("Stampa");
}

void PrintPresenter::present(QWidget *parent, HeldReport &held, letters::WorkingSet &letters, PrintOutcome outcome,
                             PrintSink *sink, reportui::PreviewWindow *shown)
{
    ui::Prompts &prompts = ui::Prompts::current();
    if (shown) {
        // The pages so far leave the open preview before any message is said.
        if (shown->cancelled() || outcome.next != PrintOutcome::Next::Preview) {
            shown->setPrepared({});
            shown->hide();
            if (shown->cancelled())
                return;
        } else {
            shown->setPrepared(outcome.prepared);
        }
    }
    if (!outcome.errors.isEmpty())
        prompts.error(parent, outcome.errorMessage());
    if (outcome.stopped()) {
        prompts.error(parent, outcome.stopMessage);
        return;
    }
    if (!outcome.notice.isEmpty())
        prompts.information(parent, outcome.notice);

    switch (outcome.next) {
    case PrintOutcome::Next::Preview: {
        std::optional<reportui::PreviewWindow> own;
        // Without a preview already shown, a local one is created; the optional keeps it alive
        // until the end of this case, past exec().
        reportui::PreviewWindow &preview = shown ? *shown : own.emplace(parent);
        if (!shown)
            preview.setPrepared(std::move(outcome.prepared));
        preview.setDocumentName(documentName(outcome.document));
        // Changing the page set-up in the preview prepares again with the routine of the document:
        // the deposit list's own routine, or the letter walk.
        preview.setPageSetup(held.report().page(1), [&held, &letters, document = outcome.document] {
            return document == PrintDocument::DepositList ? DepositList::prepare(held.report(), letters)
                                                          : PrintOperation::prepare(held.report(), letters);
        });
        // Printed or exported from the preview: the print road, with the pages on
        // show and the layout as the preview's page set-up left it.
        const auto job = [&held, &letters, &preview, document = outcome.document] {
            // The job is built when a button is pressed, so it carries the pages then on show and
            // the layout as the page set-up left it.
            return PrintJob::of(document, held, letters, preview.prepared());
        };
        preview.setPrintPages(
            [job, sink, &preview](int currentPage) { return PrintRoad::print(&preview, job(), sink, currentPage); });
        preview.setAfterExport(
            [job, sink, &preview](const QString &file) { PrintRoad::exported(&preview, job(), file, sink); });
        preview.exec();
        break;
    }
    case PrintOutcome::Next::Print:
        // A direct print moves the prepared pages into the job, since the outcome is not used
        // again.
        PrintRoad::print(parent, PrintJob::of(outcome.document, held, letters, std::move(outcome.prepared)), sink);
        break;
    case PrintOutcome::Next::Nothing:
        break;
    }
}

} // namespace velmora::printing
