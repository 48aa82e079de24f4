/*
 * Sends a prepared report's pages to a QPrinter at their exact size in millimetres. pagesToPrint
 * turns the printer's range into 0-based indices. print expands them into the sequence actually
 * output, repeating pages for copies the driver cannot make. It then either gives that sequence to
 * PdfExporter when the printer writes a PDF file, or paints each page with PagePainter under that
 * page's own layout.
 */
#include "report/ui/ReportPrinter.h"

#include "report/paint/PagePainter.h"
#include "report/paint/PdfExporter.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

namespace velmora::reportui {

namespace {

// The size is always given in portrait and the orientation carries the turn: a 297 × 210 mm page
// becomes 210 × 297 with Landscape, and a square page counts as portrait.
QPageLayout layoutFor(const report::PreparedPage &page)
{
    const bool landscape = page.width > page.height;
    const QSizeF portrait = landscape ? QSizeF(page.height, page.width) : QSizeF(page.width, page.height);
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

} // namespace

QList<int> ReportPrinter::pagesToPrint(const QPrinter &printer, int pageCount, int currentPage)
{
    int from = 0;
    int to = pageCount - 1;
    switch (printer.printRange()) {
    case QPrinter::PageRange:
        // fromPage and toPage are 1-based and 0 when unset. With 5 pages, a range 2–9 gives from 1
        // and to min(4, 8) = 4. A start past the last page leaves from above to, which gives an
        // empty list.
        if (printer.fromPage() > 0)
            from = printer.fromPage() - 1;
        if (printer.toPage() > 0)
            to = qMin(to, printer.toPage() - 1);
        break;
    case QPrinter::CurrentPage:
        // A current page outside the report falls back to every page.
        if (currentPage >= 0 && currentPage < pageCount)
            from = to = currentPage;
        break;
    default:
        break;
    }
    QList<int> pages;
    for (int i = from; i <= to; ++i)
        pages.append(i);
    return pages;
}

int ReportPrinter::print(const report::PreparedReport &report, QPrinter &printer, int currentPage, QString *error,
                         const QTransform &paperMm)
{
    const QList<int> pages = pagesToPrint(printer, int(report.pages.size()), currentPage);
    if (pages.isEmpty())
        return 0;

    // Copies the driver cannot make are printed one after the other.
    const int copies = printer.supportsMultipleCopies() ? 1 : qMax(1, printer.copyCount());
    // Collated copies repeat the whole run and uncollated ones repeat each page: pages 0 and 1 in
    // two copies give 0, 1, 0, 1 or 0, 0, 1, 1.
    const bool collate = printer.collateCopies();
    QList<int> sequence;
    if (collate) {
        for (int c = 0; c < copies; ++c)
            sequence.append(pages);
    } else {
        for (int p : pages) {
            for (int c = 0; c < copies; ++c)
                sequence.append(p);
        }
    }

    // A PDF chosen in the print dialog is written like an export: whole or not at
    // all, and a full disk is told rather than leaving a cut-off file behind.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        report::PreparedReport chosen = report;
        chosen.pages.clear();
        for (int p : std::as_const(sequence))
            chosen.pages.append(report.pages.at(p));
        if (!report::PdfExporter::write(chosen, printer.outputFileName(), error, paperMm))
            return -1;
        return int(sequence.size());
    }

    printer.setFullPage(true);
    // The first layout must be set before painter.begin starts the job.
    printer.setPageLayout(layoutFor(report.pages.at(sequence.first())));
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = QStringLiteral("Impossibile avviare la stampa sulla stampante \"%1\".").arg(printer.printerName());
        return -1;
    }
    for (int i = 0; i < sequence.size(); ++i) {
        if (i > 0) {
            // Each later page gets its own layout before newPage, so size and orientation can
            // change from page to page.
            printer.setPageLayout(layoutFor(report.pages.at(sequence.at(i))));
            if (!printer.newPage()) {
                painter.end();
                if (error)
                    *error = QStringLiteral("La stampa si è interrotta alla pagina %1.").arg(sequence.at(i) + 1);
                return -1;
            }
        }
        report::PagePainter::paintPage(painter, report, sequence.at(i), paperMm);
    }
    if (!painter.end()) {
        if (error)
            *error = QStringLiteral("La stampa non è stata completata.");
        return -1;
    }
    return int(sequence.size());
}

} // namespace velmora::reportui
