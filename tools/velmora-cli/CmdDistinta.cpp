// velmora-cli distinta: the deposit list of a batch file to PDF, through the same
// template and preparation as the main window's "Stampa distinta".
#include "CliCommand.h"

#include "history/PrintHistory.h"
#include "letters/WorkingSet.h"
#include "printing/DepositList.h"
#include "printing/HeldReport.h"
#include "printing/PdfPrint.h"
#include "printing/PrintJob.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <optional>

using namespace velmora;

namespace {

// Loads the batch, lets DepositList prepare the list on a HeldReport, writes the PDF and, with
// --registra, records the print. It returns WrongUsage for bad arguments, Failed for any problem,
// and Ok otherwise.
int runDistinta(const QStringList &args, QTextStream &out, QTextStream &err)
{
    cli::Arguments arguments(
        QStringLiteral("distinta"),
        {{QStringLiteral("pdf"), QStringLiteral("il PDF da scrivere"), QStringLiteral("USCITA.pdf")},
         {QStringLiteral("modello"), QStringLiteral("il modello della distinta (quello del programma se manca)"),
          QStringLiteral("Distinta.fr3")},
         {QStringLiteral("registra"), QStringLiteral("registra la distinta nello storico delle stampe")}});
    // parse returning false ends the command: with Ok after --help, with WrongUsage after a wrong
    // argument.
    if (!arguments.parse(args, out, err))
        return arguments.exitCode();
    const QString batchPath = arguments.file();
    const QString pdfPath = arguments.value(QStringLiteral("pdf"));
    QString templatePath = arguments.value(QStringLiteral("modello"));
    const bool record = arguments.isSet(QStringLiteral("registra"));
    if (batchPath.isEmpty() || pdfPath.isEmpty()) {
        err << "Uso: velmora-cli distinta LETTERE.bck --pdf USCITA.pdf [--modello Distinta.fr3] [--registra]\n";
        return cli::WrongUsage;
    }
    // The shipped template in the program folder, unless another is given.
    if (templatePath.isEmpty())
        templatePath = QDir(QCoreApplication::applicationDirPath()).filePath(printing::DepositList::templateName());

    // The check runs after the default template path is filled in, so the shipped template is
    // protected as an input too.
    const QString pdfProblem = cli::pdfTargetProblem(pdfPath, {batchPath, templatePath});
    if (!pdfProblem.isEmpty()) {
        err << "Impossibile scrivere il PDF " << pdfPath << ": " << pdfProblem << "\n";
        return cli::Failed;
    }

    letters::WorkingSet letters;
    if (!cli::loadLetters(letters, batchPath, err))
        return cli::Failed;

    printing::HeldReport held;
    int lists = 0;
    // lists receives how many deposit lists were made. More than one is reported below as one per
    // sender and post office.
    printing::PrintOutcome outcome =
        printing::DepositList::run(held, letters, templatePath, printing::PrintMode::Print, &lists);
    // A stopped outcome prints any collected errors first, then the stop message.
    if (outcome.stopped()) {
        if (!outcome.errors.isEmpty())
            err << outcome.errorMessage() << "\n";
        err << outcome.stopMessage << "\n";
        return cli::Failed;
    }
    // Any next step other than Print ends the command with its notice and Failed, and no PDF is
    // written.
    if (outcome.next != printing::PrintOutcome::Next::Print) {
        err << outcome.notice << "\n";
        return cli::Failed;
    }
    // --registra: into the program's print history, as "stampa --registra" does.
    std::optional<history::PrintHistory> printHistory;
    if (record) {
        printHistory.emplace(QDir(history::PrintHistory::userDataFolder()).filePath(history::PrintHistory::fileName()));
        printHistory->open();
        printHistory->setRecordsFilePrints(true);
    }
    QString writeError;
    QString notRecorded;
    // The history is passed to the writer only with --registra, otherwise nullptr. If the record
    // could not be made, notRecorded explains why, and the PDF still stands.
    if (!printing::PdfPrint::write(
            printing::PrintJob::of(printing::PrintDocument::DepositList, held, letters, outcome.prepared), pdfPath,
            printHistory ? &*printHistory : nullptr, &writeError, &notRecorded)) {
        err << writeError << "\n";
        return cli::Failed;
    }
    if (!notRecorded.isEmpty())
        err << notRecorded << "\n";
    // The summary uses the number of records in the batch and the number of prepared pages.
    if (lists > 1)
        out << lists << " distinte, una per mittente e ufficio postale: ";
    else
        out << "Distinta di ";
    out << letters.recordCount() << " raccomandate su " << outcome.prepared.pages.size() << " pagine in "
        << QFileInfo(pdfPath).fileName() << "\n";
    // Errors collected during preparation do not stop the PDF: it is written and reported first,
    // and then the command returns Failed.
    if (!outcome.errors.isEmpty()) {
        err << outcome.errorMessage() << "\n";
        return cli::Failed;
    }
    return cli::Ok;
}

const bool registered = cli::registerCommand(
    {QStringLiteral("distinta"),
     QStringLiteral("distinta LETTERE.bck --pdf USCITA.pdf [--modello Distinta.fr3] [--registra]"), &runDistinta});

} // namespace
