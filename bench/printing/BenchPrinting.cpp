// Printing a large working set: preparing the pages through the shipped
// templates, opening the preview (with its thumbnails), the PDF export and a
// print to a PDF printer. Prints one figure per line.
#include "printing/HeldReport.h"
#include "printing/PrintOperation.h"
#include "report/paint/PdfExporter.h"
#include "report/ui/PreviewWindow.h"
#include "report/ui/ReportPrinter.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextStream>

using namespace velmora;

namespace {

// Appends `count` letters, each opened with newLetter, given its values and closed with confirm,
// so the set ends with exactly `count` confirmed letters. The values vary with i. For example, i =
// 6 gives "RA000000006IT", house number "6", AR and Assegno both true and an amount of 1234.5.
void fill(letters::WorkingSet &letters, int count)
{
    for (int i = 0; i < count; ++i) {
        letters.newLetter();
        // Pads i to nine decimal digits with zeros, so i = 42 becomes "RA000000042IT" and every
        // number has the same length.
        letters.setValue(QStringLiteral("NumRaccomandata"), QStringLiteral("RA%1IT").arg(i, 9, 10, QLatin1Char('0')));
        letters.setValue(QStringLiteral("Destinatario"), QStringLiteral("Destinatario numero %1").arg(i));
        letters.setValue(QStringLiteral("Des_Indirizzo"), QStringLiteral("Via Giuseppe Mazzini"));
        letters.setValue(QStringLiteral("Des_Numero"), QString::number(i % 200));
        letters.setValue(QStringLiteral("Des_Cap"), QStringLiteral("40121"));
        letters.setValue(QStringLiteral("Des_Comune"), QStringLiteral("BOLOGNA"));
        letters.setValue(QStringLiteral("Des_Provincia"), QStringLiteral("BO"));
        letters.setValue(QStringLiteral("Mittente"), QStringLiteral("Ufficio Legale Verdi"));
        letters.setValue(QStringLiteral("Mit_Indirizzo"), QStringLiteral("Piazza Garibaldi"));
        letters.setValue(QStringLiteral("Mit_Cap"), QStringLiteral("00184"));
        letters.setValue(QStringLiteral("Mit_Comune"), QStringLiteral("ROMA"));
        // The flags follow i, so the pages mix letters with and without each option: AR is set on
        // even letters and Assegno on every third.
        letters.setValue(QStringLiteral("AR"), i % 2 == 0);
        letters.setValue(QStringLiteral("Assegno"), i % 3 == 0);
        // The amount is non-zero only on the letters where Assegno is true, using the same i % 3
        // test.
        letters.setValue(QStringLiteral("AssegnoEuro"), i % 3 == 0 ? 1234.5 : 0.0);
        letters.setValue(QStringLiteral("DataSpedizione"), QDate(2026, 12, 14));
        letters.setValue(QStringLiteral("UfficioPostale"), QStringLiteral("Bologna Centro"));
        letters.confirm();
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Falls back to the offscreen platform so the benchmark runs without a display, while a
    // platform the caller set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Sets the default locale before any pages are prepared, so any locale-dependent formatting in
    // the templates uses Italian conventions.
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    QTextStream out(stdout);
    // Reads the letter count from the first argument; toInt yields 0 for text that is not a
    // number.
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    // Holds both PDFs of each run; the folder and its files are removed when `dir` is destroyed at
    // the end of main.
    QTemporaryDir dir;

    letters::WorkingSet letters;
    letters.open();
    fill(letters, count);
    out << "letters: " << count << " letters\n";

    const struct {
        const char *name;
        letters::LetterKind kind;
        printing::PrintDocument document;
    } runs[] = {{"modulo", letters::LetterKind::Raccomanda, printing::PrintDocument::LetterForm},
                {"grafica", letters::LetterKind::StampaGrafica, printing::PrintDocument::LetterForm},
                {"avviso", letters::LetterKind::TNT, printing::PrintDocument::RecipientReceipt}};
    for (const auto &run : runs) {
        const QString name = QString::fromLatin1(run.name);
        printing::HeldReport held;
        QElapsedTimer t;
        t.start();
        // Prepares the pages in Preview mode from the templates folder fixed at build time; `held`
        // is created anew for each run.
        const printing::PrintOutcome outcome = printing::PrintOperation::run(held, letters,
                                                                             {run.document,
                                                                              run.kind,
                                                                              0,
                                                                              1.0,
                                                                              1.0,
                                                                              printing::PrintMode::Preview,
                                                                              QStringLiteral(VELMORA_TEMPLATES_DIR),
                                                                              {}});
        out << name << "_prepare: " << t.elapsed() << " ms\n";
        // Expects one page per letter; a stop or any other page count ends the benchmark with exit
        // code 1, so the later runs are skipped.
        if (outcome.stopped() || outcome.prepared.pages.size() != count) {
            out << name << "_error: " << outcome.stopMessage << outcome.errorMessage() << "\n";
            return 1;
        }

        t.restart();
        {
            reportui::PreviewWindow preview;
            preview.setPrepared(outcome.prepared);
            out << name << "_preview_open: " << t.elapsed() << " ms\n";
        }

        t.restart();
        // The export's result is not checked; the figure covers writing the whole file.
        report::PdfExporter::write(outcome.prepared, dir.filePath(name + QStringLiteral("-export.pdf")));
        out << name << "_pdf_export: " << t.elapsed() << " ms\n";

        t.restart();
        // A high-resolution printer set to PDF output writes to a file in the temporary folder, so
        // the print path can be timed without a real device.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(name + QStringLiteral("-printer.pdf")));
        reportui::ReportPrinter::print(outcome.prepared, printer);
        out << name << "_print_pdf_printer: " << t.elapsed() << " ms\n";
    }
    return 0;
}
