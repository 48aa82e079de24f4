// The print preview of a large working set: 100,000 letters through the
// graphic letter template (the one with the most objects), the way the main
// window's "Anteprima" does it: the letters sit in the working set, are
// walked through the letter dataset and the preview window opens on the
// first pages prepared. "open" is from the press of the button to the
// preview window on screen with its first pages; "all_pages_in" until the
// last page can be shown. Runs offscreen; the peak memory is the process's
// own, letters included.
//
//   bench_preview [COUNT]          default 100000
//   bench_preview --list [COUNT]   the same letters held as a list of values
//                                  (figures named preview_list_COUNT_...)
#include "letters/WorkingSet.h"
#include "printing/HeldReport.h"
#include "printing/LetterDataSet.h"
#include "printing/PrintOperation.h"
#include "report/fr3/Fr3Reader.h"
#include "report/layout/ListDataSet.h"
#include "report/layout/PageSetup.h"
#include "report/layout/ReportPreparer.h"
#include "report/ui/PageView.h"
#include "report/ui/PreviewWindow.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTextStream>

#include <sys/resource.h>

using namespace velmora;

namespace {

// One letter's values, by field name, varied with the letter's number the
// way a real list of addresses varies.
QVariantList letterValues(int i)
{
    return {QStringLiteral("RR%1IT").arg(i, 9, 10, QLatin1Char('0')),
            QStringLiteral("Destinatario numero %1 S.r.l.").arg(i),
            QStringLiteral("Via Giuseppe Garibaldi"),
            QString::number(i % 200),
            QStringLiteral("%1").arg(10000 + i % 89999),
            QStringLiteral("SAN GIOVANNI IN PERSICETO"),
            QStringLiteral("BO"),
            QStringLiteral("Studio Associato Bianchi e Rossi"),
            QStringLiteral("Corso Vittorio Emanuele II"),
            QStringLiteral("104"),
            QStringLiteral("20122"),
            QStringLiteral("MILANO"),
            QStringLiteral("MI"),
            i % 2 == 0,
            i % 3 == 0,
            i % 5 == 0,
            (i % 5 == 0) ? 1234.5 + i : 0.0,
            true,
            false,
            false,
            0.0,
            QStringLiteral("Gentile Sig."),
            QString(),
            QDate(2024, 3, 15),
            QStringLiteral("Milano 1"),
            QString(),
            QString()};
}

// As batch creation or a loaded letter file fills the working set.
void fill(letters::WorkingSet &set, int count)
{
    const QStringList &names = letters::WorkingSet::storedFieldNames();
    QList<int> fieldIndex;
    for (const QString &name : names)
        fieldIndex.append(set.fieldIndex(name));
    set.disableControls();
    for (int i = 1; i <= count; ++i) {
        set.newLetter();
        const QVariantList values = letterValues(i);
        for (int f = 0; f < fieldIndex.size(); ++f)
            set.setValue(fieldIndex[f], values[f]);
        set.confirm();
    }
    set.enableControls();
}

void fill(report::ListDataSet &ds, int count)
{
    for (int i = 1; i <= count; ++i)
        ds.appendRow(QVariantList{i} + letterValues(i));
    ds.first();
}

// Processor time of this process so far, in s: unlike the elapsed time it
// does not depend on what else the machine is doing.
double cpuS()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double peakMb()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The machine's load over the last minute: the elapsed times mean little
// without it on a shared machine.
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("0");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 0);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    QTextStream out(stdout);
    QStringList args = app.arguments().mid(1);
    const bool asList = args.removeAll(QStringLiteral("--list")) > 0;
    const int count = args.isEmpty() ? 100000 : args.first().toInt();
    const QString name = QString::fromLatin1(asList ? "preview_list_%1" : "preview_%1").arg(count);
    const QString loadBefore = loadAverage();

    letters::WorkingSet letters;
    letters.open();
    report::ListDataSet listed(printing::LetterDataSet::dataSetName(), printing::LetterDataSet(letters).fieldNames());
    if (asList)
        fill(listed, count);
    else
        fill(letters, count);
    const double before = peakMb();

    // What the preview button does: the window opens on the first pages
    // prepared and takes the rest as they come.
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = cpuS();
    reportui::PreviewWindow preview;
    qint64 openMs = -1;
    double openCpu = 0;
    const report::ReportPreparer::PagesSoFar pagesSoFar = [&](const report::PreparedReport &soFar) {
        const bool goOn = preview.showPagesSoFar(soFar);
        if (openMs < 0 && preview.isVisible() && QTest::qWaitForWindowExposed(&preview)) {
            openMs = timer.elapsed();
            openCpu = cpuS() - cpuStart;
        }
        return goOn;
    };
    report::PreparedReport prepared;
    if (asList) {
        report::Fr3ReadResult read =
            report::Fr3Reader::readFile(QStringLiteral(VELMORA_TEMPLATES_DIR "/StampaRaccomandata-Grafica.fr3"));
        if (!read.ok()) {
            QTextStream(stderr) << read.errorMessages().join(QLatin1Char('\n')) << "\n";
            return 1;
        }
        report::Report layout = std::move(read.report);
        report::PageSetup::applyPrintSetup(*layout.page(1), 0, 1.0, 1.0);
        report::ReportPreparer preparer(layout);
        preparer.addDataSet(&listed);
        preparer.setPagesSoFar(pagesSoFar);
        prepared = preparer.prepare();
    } else {
        printing::HeldReport held;
        printing::PrintRequest request;
        request.document = printing::PrintDocument::LetterForm;
        request.kind = letters::LetterKind::StampaGrafica;
        request.mode = printing::PrintMode::Preview;
        request.programFolder = QStringLiteral(VELMORA_TEMPLATES_DIR);
        printing::PrintOutcome outcome = printing::PrintOperation::run(held, letters, request, pagesSoFar);
        if (outcome.stopped() || !outcome.errors.isEmpty()) {
            QTextStream(stderr) << outcome.stopMessage << outcome.errors.join(QLatin1Char('\n')) << "\n";
            return 1;
        }
        prepared = std::move(outcome.prepared);
    }
    preview.setPrepared(std::move(prepared));
    preview.show();
    if (!QTest::qWaitForWindowExposed(&preview))
        return 1;
    QCoreApplication::processEvents();
    const qint64 completeMs = timer.elapsed();
    const double completeCpu = cpuS() - cpuStart;
    if (openMs < 0) {
        openMs = completeMs;
        openCpu = completeCpu;
    }
    if (preview.pageCount() != count) {
        QTextStream(stderr) << "pages: " << preview.pageCount() << "\n";
        return 1;
    }

    // A clerk jumps about: the memory must not grow with the pages seen.
    timer.restart();
    for (int i = 0; i < 200; ++i) {
        preview.goToPage((i * 7919) % count);
        preview.pageView()->repaint();
    }
    const qint64 jumpMs = timer.elapsed();

    out << name << "_letters_peak_rss: " << QString::number(before, 'f', 1) << " MB\n";
    out << name << "_open: " << QString::number(openMs / 1000.0, 'f', 3) << " s\n";
    out << name << "_open_cpu: " << QString::number(openCpu, 'f', 3) << " s\n";
    out << name << "_all_pages_in: " << QString::number(completeMs / 1000.0, 'f', 3) << " s\n";
    out << name << "_all_pages_in_cpu: " << QString::number(completeCpu, 'f', 3) << " s\n";
    out << name << "_200_jumps: " << QString::number(jumpMs / 1000.0, 'f', 3) << " s\n";
    out << name << "_peak_rss: " << QString::number(peakMb(), 'f', 1) << " MB\n";
    out << "load_average_1min_before: " << loadBefore << " tasks\n";
    out << "load_average_1min_after: " << loadAverage() << " tasks\n";
    return 0;
}
