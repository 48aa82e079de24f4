// velmora-cli modello: reads a template, tells what it holds and what could
// not be read, and with --salva writes it back.
#include "CliCommand.h"

#include "report/fr3/Fr3Reader.h"
#include "report/fr3/Fr3Writer.h"
#include "report/layout/LeftOut.h"
#include "report/model/ReportErrors.h"
#include "report/paint/Barcode.h"

#include <QMap>

using namespace velmora;

namespace {

// Every orientation other than Landscape is shown as portrait.
QString orientationText(report::ReportPage::Orientation o)
{
    return o == report::ReportPage::Orientation::Landscape ? QStringLiteral("paesaggio") : QStringLiteral("ritratto");
}

// Reads a template and prints its pages, counts, unread elements, doubtful barcodes and parts left
// out, then writes a copy with --salva. It returns Failed when any read or write error was
// collected.
int runModello(const QStringList &args, QTextStream &out, QTextStream &err)
{
    cli::Arguments arguments(
        QStringLiteral("modello"),
        {{QStringLiteral("salva"), QStringLiteral("scrive una copia del modello riletto"), QStringLiteral("COPIA.fr3")},
         {QStringLiteral("forza"), QStringLiteral("scrive la copia anche se il modello ha errori")}});
    if (!arguments.parse(args, out, err))
        return arguments.exitCode();
    const QString path = arguments.file();
    const QString savePath = arguments.value(QStringLiteral("salva"));
    const bool force = arguments.isSet(QStringLiteral("forza"));
    if (path.isEmpty()) {
        err << "Uso: velmora-cli modello MODELLO.fr3 [--salva COPIA.fr3 [--forza]]\n";
        return cli::WrongUsage;
    }

    const report::Fr3ReadResult read = report::Fr3Reader::readFile(path);
    // Only a missing file stops here. Other read problems are gathered by errorMessages and
    // reported at the end, after the summary.
    if (!read.fileFound) {
        err << "Il modello " << path << " non esiste.\n";
        return cli::Failed;
    }
    const report::Report &r = read.report;
    out << "Modello: " << path << "\n";
    if (!r.version.isEmpty())
        out << "Versione: " << r.version << "\n";
    out << "Pagine di stampa: " << r.pages.size() << "\n";
    // A QMap lists the unread names sorted, each with its count.
    QMap<QString, int> unread;
    int bands = 0;
    int objects = 0;
    for (const report::ReportPage &p : r.pages) {
        out << "  " << p.name << ": " << p.paperWidth << " x " << p.paperHeight << " mm, "
            << orientationText(p.orientation) << ", margini " << p.leftMargin << " / " << p.topMargin << " / "
            << p.rightMargin << " / " << p.bottomMargin << " mm (sinistro / alto / destro / basso), " << p.bands.size()
            << " bande, " << p.objectCount() << " oggetti\n";
        bands += int(p.bands.size());
        objects += p.objectCount();
        // Counts objects of type Other except barcodes and TfrxSubreport objects, which are left
        // out of this list.
        auto countOther = [&](const report::ReportObject &o) {
            if (o.type == report::ReportObject::Type::Other && !report::Barcode::isBarcode(o)
                && o.className != QLatin1String("TfrxSubreport"))
                ++unread[o.className];
        };
        for (const report::Band &b : p.bands)
            for (const report::ReportObject &o : b.objects)
                countOther(o);
        for (const report::ReportObject &o : p.objects)
            countOther(o);
        // Raw elements that the reader kept on a page, and at report level below, are counted
        // under their element name.
        for (const report::RawElement &e : p.unknownChildren)
            ++unread[e.name];
    }
    for (const report::RawElement &e : r.unknownChildren)
        ++unread[e.name];
    out << "Bande: " << bands << ", oggetti: " << objects << "\n";
    out << "Archivi dati: " << r.datasets.size() << ", variabili: " << r.variables.size()
        << ", stili: " << r.styles.size() << "\n";
    // simplified collapses whitespace, so a script such as "begin\n  end." compares equal to
    // "begin end." and is not reported.
    const QString script = r.scriptText.simplified();
    if (!script.isEmpty() && script != QLatin1String("begin end."))
        out << "Script: presente (conservato, non eseguito)\n";
    if (unread.isEmpty()) {
        out << "Elementi conservati senza interpretarli: nessuno\n";
    } else {
        out << "Elementi conservati senza interpretarli:";
        for (auto it = unread.cbegin(); it != unread.cend(); ++it)
            out << " " << it.key() << " (" << it.value() << ")";
        out << "\n";
    }

    // Barcodes that would not print as they should: said, not refused.
    QStringList barcodes;
    // Barcodes get a second pass. A problem is listed for checking but does not change the exit
    // code.
    for (const report::ReportPage &p : r.pages) {
        auto check = [&](const report::ReportObject &o) {
            if (!report::Barcode::isBarcode(o))
                return;
            if (const QString why = report::Barcode::problem(o); !why.isEmpty())
                barcodes << QStringLiteral("  %1: %2").arg(o.name, why);
        };
        for (const report::Band &b : p.bands)
            for (const report::ReportObject &o : b.objects)
                check(o);
        for (const report::ReportObject &o : p.objects)
            check(o);
    }
    if (!barcodes.isEmpty())
        out << "Codici a barre da controllare:\n" << barcodes.join(QLatin1Char('\n')) << "\n";

    // LeftOut::find returns a map that is printed one "key: value" line per entry.
    const QMap<QString, int> leftOut = report::LeftOut::find(r);
    if (leftOut.isEmpty()) {
        out << "Non stampato o non applicato: nulla\n";
    } else {
        out << "Non stampato o non applicato:\n";
        for (auto it = leftOut.cbegin(); it != leftOut.cend(); ++it)
            out << "  " << it.key() << ": " << it.value() << "\n";
    }

    QStringList errors = read.errorMessages();
    // With read errors and no --forza, the copy is refused and the refusal itself joins the
    // errors, so the exit is Failed even though nothing is written.
    if (!savePath.isEmpty() && !errors.isEmpty() && !force) {
        // What could not be read would be missing from the copy, and the copy
        // would then read as a valid template.
        errors << QStringLiteral(
                      "Il modello non viene salvato in %1 perché è stato letto con errori: la copia "
                      "perderebbe ciò che non si è potuto leggere. Per salvarlo comunque aggiungere --forza.")
                      .arg(savePath);
    } else if (!savePath.isEmpty()) {
        report::Fr3Error writeError;
        // A writer failure adds its text to the same error list.
        if (report::Fr3Writer::writeFile(r, savePath, &writeError))
            out << "Salvato in " << savePath << "\n";
        else
            errors << writeError.toString();
    }
    // All errors are printed as one message on err; the summary has already gone to out.
    if (!errors.isEmpty()) {
        err << report::ReportErrors::message(errors) << "\n";
        return cli::Failed;
    }
    return cli::Ok;
}

const bool registered = cli::registerCommand(
    {QStringLiteral("modello"), QStringLiteral("modello MODELLO.fr3 [--salva COPIA.fr3 [--forza]]"), &runModello});

} // namespace
