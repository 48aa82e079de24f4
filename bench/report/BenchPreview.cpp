// The print preview of a large working set: 100,000 letters through the
// graphic letter template (the one with the most objects). "open" is from
// the press of the button to the preview window on screen with its first
// pages; "all_pages_in" until the last page can be shown. Runs offscreen;
// the peak memory is the process's own, letters included.
//
//   bench_preview [COUNT]     default 100000
#include "report/fr3/Fr3Reader.h"
#include "report/layout/ListDataSet.h"
#include "report/layout/PageSetup.h"
#include "report/layout/ReportPreparer.h"
#include "report/ui/PageView.h"
#include "report/ui/PreviewWindow.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTest>
#include <QTextStream>

#include <sys/resource.h>

using namespace velmora;

namespace {

const QStringList fields = {
    QStringLiteral("RecId"), QStringLiteral("NumRaccomandata"), QStringLiteral("Destinatario"),
    QStringLiteral("Des_Indirizzo"), QStringLiteral("Des_Numero"), QStringLiteral("Des_Cap"),
    QStringLiteral("Des_Comune"), QStringLiteral("Des_Provincia"), QStringLiteral("Mittente"),
    QStringLiteral("Mit_Indirizzo"), QStringLiteral("Mit_Numero"), QStringLiteral("Mit_Cap"),
    QStringLiteral("Mit_Comune"), QStringLiteral("Mit_Provincia"), QStringLiteral("ViaAerea"), QStringLiteral("AR"),
    QStringLiteral("Assegno"), QStringLiteral("AssegnoEuro"), QStringLiteral("Raccomandata"), QStringLiteral("Pacco"),
    QStringLiteral("Assicurata"), QStringLiteral("AssicurataEuro"), QStringLiteral("GentileSig"), QStringLiteral("Note"),
    QStringLiteral("DataSpedizione"), QStringLiteral("UfficioPostale"), QStringLiteral("Des_Nazione"),
    QStringLiteral("Mit_Nazione")};

void fill(report::ListDataSet &ds, int count)
{
    for (int i = 1; i <= count; ++i) {
        ds.appendRow({i, QStringLiteral("RR%1IT").arg(i, 9, 10, QLatin1Char('0')),
                      QStringLiteral("Destinatario numero %1 S.r.l.").arg(i), QStringLiteral("Via Giuseppe Garibaldi"),
                      QString::number(i % 200), QStringLiteral("%1").arg(10000 + i % 89999),
                      QStringLiteral("SAN GIOVANNI IN PERSICETO"), QStringLiteral("BO"),
                      QStringLiteral("Studio Associato Bianchi e Rossi"), QStringLiteral("Corso Vittorio Emanuele II"),
                      QStringLiteral("104"), QStringLiteral("20122"), QStringLiteral("MILANO"), QStringLiteral("MI"),
                      i % 2 == 0, i % 3 == 0, i % 5 == 0, (i % 5 == 0) ? 1234.5 + i : 0.0, true, false, false, 0.0,
                      QStringLiteral("Gentile Sig."), QString(), QDate(2024, 3, 15), QStringLiteral("Milano 1"),
                      QString(), QString()});
    }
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

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    QTextStream out(stdout);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const QString name = QStringLiteral("preview_%1").arg(count);

    report::Fr3ReadResult read =
        report::Fr3Reader::readFile(QStringLiteral(VELMORA_TEMPLATES_DIR "/StampaRaccomandata-Grafica.fr3"));
    if (!read.ok()) {
        QTextStream(stderr) << read.errorMessages().join(QLatin1Char('\n')) << "\n";
        return 1;
    }
    report::Report layout = std::move(read.report);
    report::PageSetup::applyPrintSetup(*layout.page(1), 0, 1.0, 1.0);
    report::ListDataSet letters(QStringLiteral("frxDBDataset1"), fields);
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
    report::ReportPreparer preparer(layout);
    preparer.addDataSet(&letters);
    preparer.setPagesSoFar([&](const report::PreparedReport &soFar) {
        const bool goOn = preview.showPagesSoFar(soFar);
        if (openMs < 0 && preview.isVisible() && QTest::qWaitForWindowExposed(&preview)) {
            openMs = timer.elapsed();
            openCpu = cpuS() - cpuStart;
        }
        return goOn;
    });
    report::PreparedReport prepared = preparer.prepare();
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

    out << "letters_in_dataset_peak_rss: " << QString::number(before, 'f', 1) << " MB\n";
    out << name << "_open: " << QString::number(openMs / 1000.0, 'f', 3) << " s\n";
    out << name << "_open_cpu: " << QString::number(openCpu, 'f', 3) << " s\n";
    out << name << "_all_pages_in: " << QString::number(completeMs / 1000.0, 'f', 3) << " s\n";
    out << name << "_all_pages_in_cpu: " << QString::number(completeCpu, 'f', 3) << " s\n";
    out << name << "_200_jumps: " << QString::number(jumpMs / 1000.0, 'f', 3) << " s\n";
    out << name << "_peak_rss: " << QString::number(peakMb(), 'f', 1) << " MB\n";
    return 0;
}
