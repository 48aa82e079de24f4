// velmora-cli stampa: the letters of a batch file through a template to PDF,
// by the same print operation as the main window's "Stampa" buttons.
#include "CliCommand.h"

#include "history/PrintHistory.h"
#include "letters/WorkingSet.h"
#include "printing/HeldReport.h"
#include "printing/PdfPrint.h"
#include "printing/PrintJob.h"
#include "printing/PrintOperation.h"
#include "report/layout/LeftOut.h"
#include "report/paint/PaperCorrection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

using namespace velmora;

namespace {

// Accepts a comma as the decimal sign, so " 2,5" becomes 2.5. *value is written even when parsing
// fails.
bool parseMillimetres(const QString &text, double *value)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    *value = t.toDouble(&ok);
    return ok;
}

// Validates the options, loads the batch and the template, prepares the letters as the window
// does, writes the PDF with the calibration, and records the print with --registra. A wrong option
// gives WrongUsage; out-of-range margins and any load, prepare or write problem give Failed.
int runStampa(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // Defaults match the option texts: horizontal as item 0, 1 mm margins, and an identity
    // transform that applies no correction.
    int orientationItem = 0;
    double top = 1.0;
    double left = 1.0;
    QTransform correction;

    cli::Arguments arguments(
        QStringLiteral("stampa"),
        {{QStringLiteral("pdf"), QStringLiteral("il PDF da scrivere"), QStringLiteral("USCITA.pdf")},
         {QStringLiteral("modello"), QStringLiteral("il modello di stampa (quello incorporato se manca)"),
          QStringLiteral("MODELLO.fr3")},
         {QStringLiteral("orientamento"), QStringLiteral("orizzontale (se manca) o verticale"),
          QStringLiteral("VERSO")},
         {QStringLiteral("margine-alto"), QStringLiteral("margine alto in mm (1 se manca)"), QStringLiteral("MM")},
         {QStringLiteral("margine-sinistro"), QStringLiteral("margine sinistro in mm (1 se manca)"),
          QStringLiteral("MM")},
         {QStringLiteral("registra"), QStringLiteral("registra le lettere nello storico delle stampe")},
         {QStringLiteral("calibrazione"),
          QStringLiteral("correzione della stampante come la mostra la finestra di calibrazione, ad esempio "
                         "\"-0,5;1,2;100,5%;99,8%\" (spostamenti in mm, scale), oppure dx,dy,sx,sy con il punto "
                         "decimale e le scale come fattori"),
          QStringLiteral("DX;DY;SX;SY")}});
    if (!arguments.parse(args, out, err))
        return arguments.exitCode();
    const QString batchPath = arguments.file();
    const QString pdfPath = arguments.value(QStringLiteral("pdf"));
    const QString templatePath = arguments.value(QStringLiteral("modello"));
    const bool record = arguments.isSet(QStringLiteral("registra"));
    if (arguments.isSet(QStringLiteral("orientamento"))) {
        const QString given = arguments.value(QStringLiteral("orientamento"));
        // Case is ignored, so "Verticale" selects item 1.
        const QString v = given.toLower();
        if (v == QLatin1String("orizzontale")) {
            orientationItem = 0;
        } else if (v == QLatin1String("verticale")) {
            orientationItem = 1;
        } else {
            err << "Orientamento non valido: " << given << " (orizzontale o verticale)\n";
            return cli::WrongUsage;
        }
    }
    // An unreadable margin gives WrongUsage, while a margin outside the window's limits gives
    // Failed.
    for (const QString &name : {QStringLiteral("margine-alto"), QStringLiteral("margine-sinistro")}) {
        if (!arguments.isSet(name))
            continue;
        const QString given = arguments.value(name);
        double mm = 0;
        if (!parseMillimetres(given, &mm)) {
            err << "Margine non valido: " << given << "\n";
            return cli::WrongUsage;
        }
        // The bounds of the main window's margin boxes.
        if (!(mm >= printing::PrintRequest::kMarginMinMm && mm <= printing::PrintRequest::kMarginMaxMm)) {
            err << "Margine fuori dai limiti: " << given << " mm (da " << printing::PrintRequest::kMarginMinMm << " a "
                << printing::PrintRequest::kMarginMaxMm << " mm)\n";
            return cli::Failed;
        }
        (name == QLatin1String("margine-alto") ? top : left) = mm;
    }
    if (arguments.isSet(QStringLiteral("calibrazione"))) {
        QString error;
        // parse returns an empty optional and fills error on failure. On success only the
        // transform is kept.
        const auto parsed = report::PaperCorrection::parse(arguments.value(QStringLiteral("calibrazione")), &error);
        if (!parsed) {
            err << error << "\n";
            return cli::WrongUsage;
        }
        correction = parsed->transform();
    }
    // Options are checked before the file names, so a bad option is reported even when the batch
    // or --pdf is missing.
    if (batchPath.isEmpty() || pdfPath.isEmpty()) {
        err << "Uso: velmora-cli stampa LETTERE.bck --pdf USCITA.pdf [--modello MODELLO.fr3] "
               "[--orientamento orizzontale|verticale] [--margine-alto MM] [--margine-sinistro MM] [--registra]\n"
               "       [--calibrazione DX;DY;SX;SY]\n";
        return cli::WrongUsage;
    }

    // templatePath may be empty here. pdfTargetProblem skips empty inputs, so then only the batch
    // is protected.
    const QString pdfProblem = cli::pdfTargetProblem(pdfPath, {batchPath, templatePath});
    if (!pdfProblem.isEmpty()) {
        err << "Impossibile scrivere il PDF " << pdfPath << ": " << pdfProblem << "\n";
        return cli::Failed;
    }

    letters::WorkingSet letters;
    if (!cli::loadLetters(letters, batchPath, err))
        return cli::Failed;

    // The window's print road: the held report (the built-in letter layout
    // unless a template is given), the same page set-up, the same preparation
    // and the same rule for an empty set; only the printer is a PDF file.
    printing::HeldReport held;
    QStringList readErrors;
    // A load failure is reported as a missing template. Read errors from a successful load are
    // kept in readErrors.
    if (!templatePath.isEmpty() && !held.load(templatePath, &readErrors)) {
        err << "Il modello " << templatePath << " non esiste.\n";
        return cli::Failed;
    }
    printing::PrintRequest request;
    request.orientationItem = orientationItem;
    request.topMm = top;
    request.leftMm = left;
    request.mode = printing::PrintMode::Print;
    printing::PrintOutcome outcome = printing::PrintOperation::runOnHeld(held, letters, request);
    // Template read errors are put before the preparation's errors, so they are printed first.
    outcome.errors = readErrors + outcome.errors;
    // The same reporter serves every failure path and the final check.
    auto reportErrors = [&] {
        if (!outcome.errors.isEmpty())
            err << outcome.errorMessage() << "\n";
    };
    if (outcome.stopped()) {
        reportErrors();
        err << outcome.stopMessage << "\n";
        return cli::Failed;
    }
    // Any next step other than Print prints the notice and fails without writing the PDF.
    if (outcome.next != printing::PrintOutcome::Next::Print) {
        reportErrors();
        err << outcome.notice << "\n";
        return cli::Failed;
    }

    // --registra: the print goes into the program's print history too; a history
    // that cannot be written is said, and the print stands.
    std::optional<history::PrintHistory> printHistory;
    if (record) {
        printHistory.emplace(QDir(history::PrintHistory::userDataFolder()).filePath(history::PrintHistory::fileName()));
        printHistory->open();
        printHistory->setRecordsFilePrints(true);
    }
    printing::PrintJob job =
        printing::PrintJob::of(printing::PrintDocument::LetterForm, held, letters, outcome.prepared);
    // The calibration goes only on the job, not on the preparation. Without --calibrazione it
    // stays the identity.
    job.calibration = correction;
    QString writeError;
    QString notRecorded;
    if (!printing::PdfPrint::write(std::move(job), pdfPath, printHistory ? &*printHistory : nullptr, &writeError,
                                   &notRecorded)) {
        // A write error joins the collected errors, so it is printed together with any from
        // preparation.
        outcome.errors << writeError;
        reportErrors();
        return cli::Failed;
    }
    if (!notRecorded.isEmpty())
        err << notRecorded << "\n";
    const QString pdfName = QFileInfo(pdfPath).fileName();
    const auto pages = outcome.prepared.pages.size();
    // When the preparation walks the letters, the number of letters is reported; otherwise only
    // the page count.
    if (outcome.walksLetters)
        out << "Stampate " << letters.recordCount() << " raccomandate su " << pages << " pagine in " << pdfName << "\n";
    else
        out << "Stampate " << pages << " pagine in " << pdfName << "\n";
    // Left-out parts are looked up in the held report, the one that was actually printed.
    const QString leftOut = report::LeftOut::summary(report::LeftOut::find(held.report()));
    if (!leftOut.isEmpty())
        out << "Parti del modello non stampate: " << leftOut << "\n";
    // Errors do not stop the PDF: it is written and reported first, and then the command returns
    // Failed.
    if (!outcome.errors.isEmpty()) {
        reportErrors();
        return cli::Failed;
    }
    return cli::Ok;
}

const bool registered = cli::registerCommand(
    {QStringLiteral("stampa"),
     QStringLiteral(
         "stampa LETTERE.bck --pdf USCITA.pdf [--modello MODELLO.fr3] [--orientamento orizzontale|verticale] "
         "[--margine-alto MM] [--margine-sinistro MM] [--registra] [--calibrazione DX,DY,SX,SY]"),
     &runStampa});

} // namespace
