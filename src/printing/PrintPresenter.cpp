#include "printing/PrintPresenter.h"

#include "history/PrintRecorder.h"
#include "printing/DepositList.h"

#include "report/ui/PreviewWindow.h"
#include "report/ui/PrintDialogs.h"
#include "report/ui/ReportPrinter.h"
#include "ui/Prompts.h"

#include <QPrinter>

#include <optional>

namespace velmora::printing {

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

void PrintPresenter::present(QWidget *parent, HeldReport &held, letters::Raccomanda &letters, PrintOutcome outcome,
                             reportui::PreviewWindow *shown)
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
        reportui::PreviewWindow &preview = shown ? *shown : own.emplace(parent);
        if (!shown)
            preview.setPrepared(std::move(outcome.prepared));
        preview.setDocumentName(documentName(outcome.document));
        preview.setPageSetup(held.report().page(1), [&held, &letters, document = outcome.document] {
            return document == PrintDocument::DepositList ? DepositList::prepare(held.report(), letters)
                                                          : PrintOperation::prepare(held.report(), letters);
        });
        // Printed from the preview: into the history like any print (a file only with "registra").
        preview.setAfterPrint([&, document = outcome.document](const QString &target, bool toFile) {
            const QString notRecorded = history::PrintRecorder::recordPrint(held, document, target, toFile, letters);
            if (!notRecorded.isEmpty())
                prompts.error(&preview, notRecorded);
        });
        preview.exec();
        break;
    }
    case PrintOutcome::Next::Print: {
        QPrinter printer(QPrinter::HighResolution);
        const int pages = int(outcome.prepared.pages.size());
        QTransform correction;
        if (!reportui::PrintDialogs::askPrintCorrected(parent, printer, pages, -1, &correction))
            return;
        QString error;
        if (reportui::ReportPrinter::print(outcome.prepared, printer, -1, &error, correction) < 0) {
            prompts.error(parent, error);
            break;
        }
        // Into the print history; a history that cannot be written is said once and stops nothing.
        const bool toFile = printer.outputFormat() == QPrinter::PdfFormat;
        const QString notRecorded = history::PrintRecorder::recordPrint(
            held, outcome.document, toFile ? printer.outputFileName() : printer.printerName(), toFile, letters);
        if (!notRecorded.isEmpty())
            prompts.error(parent, notRecorded);
        break;
    }
    case PrintOutcome::Next::Nothing:
        break;
    }
}

} // namespace velmora::printing
