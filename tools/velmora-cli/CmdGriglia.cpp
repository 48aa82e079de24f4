// velmora-cli griglia --pdf OUT.pdf: the printer calibration sheet, as
// "Calibra stampante…" prints it.
#include "CliCommand.h"

#include "printing/CalibrationSheet.h"
#include "report/paint/PdfExporter.h"

#include <QFileInfo>

using namespace velmora;

namespace {

// Takes no file name (maxFiles is 0), only --pdf. The calibration sheet is prepared in memory and
// written by the PDF exporter.
int runGriglia(const QStringList &args, QTextStream &out, QTextStream &err)
{
    cli::Arguments arguments(
        QStringLiteral("griglia"),
        {{QStringLiteral("pdf"), QStringLiteral("il PDF da scrivere"), QStringLiteral("USCITA.pdf")}}, 0);
    if (!arguments.parse(args, out, err))
        return arguments.exitCode();
    const QString pdfPath = arguments.value(QStringLiteral("pdf"));
    if (pdfPath.isEmpty()) {
        err << "Uso: velmora-cli griglia --pdf USCITA.pdf\n";
        return cli::WrongUsage;
    }
    // There are no inputs to protect here, so only a folder or a non-regular file is refused.
    const QString problem = cli::pdfTargetProblem(pdfPath, {});
    if (!problem.isEmpty()) {
        err << "Impossibile scrivere il PDF " << pdfPath << ": " << problem << "\n";
        return cli::Failed;
    }
    QString error;
    // An exporter failure fills error, which is printed as it is, and the command returns Failed.
    if (!report::PdfExporter::write(printing::CalibrationSheet::prepare(), pdfPath, &error)) {
        err << error << "\n";
        return cli::Failed;
    }
    out << "Foglio di calibrazione in " << QFileInfo(pdfPath).fileName() << "\n";
    return cli::Ok;
}

const bool registered =
    cli::registerCommand({QStringLiteral("griglia"), QStringLiteral("griglia --pdf USCITA.pdf"), &runGriglia});

} // namespace
