#include "printing/PrintPresenter.h"

#include "report/ui/PreviewWindow.h"
#include "report/ui/PrintDialogs.h"
#include "report/ui/ReportPrinter.h"
#include "ui/Prompts.h"

#include <QPrinter>

namespace velmora::printing {

void PrintPresenter::present(QWidget *parent, HeldReport &held, letters::Raccomanda &letters, PrintOutcome outcome)
{
    ui::Prompts &prompts = ui::Prompts::current();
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
        reportui::PreviewWindow preview(parent);
        preview.setPrepared(std::move(outcome.prepared));
        preview.setPageSetup(held.report().page(1), [&held, &letters] {
            return PrintOperation::prepare(held.report(), letters);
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
        if (reportui::ReportPrinter::print(outcome.prepared, printer, -1, &error, correction) < 0)
            prompts.error(parent, error);
        break;
    }
    case PrintOutcome::Next::Nothing:
        break;
    }
}

} // namespace velmora::printing
