// Letters to PDF through the report engine: 1,000 and 10,000 letters through
// the built-in letter layout, and 10,000 through a layout with page header,
// footer and TotalPages# (two passes), and 10,000 with a stretching recipient
// box and a barcode on every page. Each case runs in a process of its own
// so that its peak memory is its own.
//
//   bench_report            all cases, one figure per line
//   bench_report CASE N     one case (letter | paged | stretchbarcode), used by the above
#include "report/builtin/BuiltinLayouts.h"
#include "report/layout/ListDataSet.h"
#include "report/layout/PageSetup.h"
#include "report/layout/ReportPreparer.h"
#include "report/paint/PdfExporter.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

using namespace velmora::report;

namespace {

// Dataset columns in order; each row built in fill lists its 28 values in this same order, so a
// column added here needs a value at the same place there.
const QStringList fields = {QStringLiteral("RecId"),          QStringLiteral("NumRaccomandata"),
                            QStringLiteral("Destinatario"),   QStringLiteral("Des_Indirizzo"),
                            QStringLiteral("Des_Numero"),     QStringLiteral("Des_Cap"),
                            QStringLiteral("Des_Comune"),     QStringLiteral("Des_Provincia"),
                            QStringLiteral("Mittente"),       QStringLiteral("Mit_Indirizzo"),
                            QStringLiteral("Mit_Numero"),     QStringLiteral("Mit_Cap"),
                            QStringLiteral("Mit_Comune"),     QStringLiteral("Mit_Provincia"),
                            QStringLiteral("ViaAerea"),       QStringLiteral("AR"),
                            QStringLiteral("Assegno"),        QStringLiteral("AssegnoEuro"),
                            QStringLiteral("Raccomandata"),   QStringLiteral("Pacco"),
                            QStringLiteral("Assicurata"),     QStringLiteral("AssicurataEuro"),
                            QStringLiteral("GentileSig"),     QStringLiteral("Note"),
                            QStringLiteral("DataSpedizione"), QStringLiteral("UfficioPostale"),
                            QStringLiteral("Des_Nazione"),    QStringLiteral("Mit_Nazione")};

// Appends `count` rows with RecId 1 to count. longNames gives the recipient a much longer name,
// which is what the stretching recipient box of stretchBarcodeLayout is meant to grow for.
void fill(ListDataSet &ds, int count, bool longNames = false)
{
    for (int i = 1; i <= count; ++i) {
        const QString name = longNames
            ? QStringLiteral("Amministrazione condominiale del complesso residenziale numero %1 di San Giovanni").arg(i)
            : QStringLiteral("Destinatario numero %1 S.r.l.").arg(i);
        ds.appendRow({i,
                      QStringLiteral("RR%1IT").arg(i, 9, 10, QLatin1Char('0')),
                      name,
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
                      QString()});
    }
    // Called once, after all rows are appended and before the set is handed to the preparer.
    ds.first();
}

// The letter layout with a page header and footer that count the pages.
Report pagedLayout()
{
    // Edits the first band of the first page of the built-in letter layout, so that band has to be
    // the data band.
    Report r = BuiltinLayouts::letterLayout();
    ReportPage &page = r.pages[0];
    Band &data = page.bands[0];
    // Shortens the data band and lifts each of its objects by 10 in the layout's units, with the
    // header and footer added around it below.
    data.height = 115;
    for (ReportObject &o : data.objects)
        o.top -= 10;
    Band header;
    header.kind = Band::Kind::PageHeader;
    // The class name is derived from the kind, so it has to be set again whenever the kind
    // changes, as the footer below does.
    header.className = Band::classForKind(header.kind);
    header.name = QStringLiteral("PageHeader1");
    header.height = 8;
    header.width = 140;
    header.top = -1;
    ReportObject pageNo;
    pageNo.name = QStringLiteral("MemoPagina");
    pageNo.left = 90;
    pageNo.width = 48;
    pageNo.height = 6;
    pageNo.hAlign = ReportObject::HAlign::Right;
    // TotalPages# is what makes this layout take two passes.
    pageNo.text = QStringLiteral("Pagina [Page#] di [TotalPages#]");
    header.objects.append(pageNo);
    // The footer starts as a copy of the header, so it inherits the height, the width and the
    // single text object; only its kind, class, name, position and the object's name, left edge,
    // alignment and text are changed.
    Band footer = header;
    footer.kind = Band::Kind::PageFooter;
    footer.className = Band::classForKind(footer.kind);
    footer.name = QStringLiteral("PageFooter1");
    footer.top = 500;
    footer.objects[0].name = QStringLiteral("MemoData");
    footer.objects[0].left = 2;
    footer.objects[0].hAlign = ReportObject::HAlign::Left;
    footer.objects[0].text = QStringLiteral("Stampato il [Date] alle [Time]");
    // Replaces the page's bands with header, data and footer, in that order.
    page.bands = {header, data, footer};
    return r;
}

// The letter layout with a recipient box that stretches to a name of two
// lines (moving the boxes below it) and the registered number as a Code 128
// barcode on every page.
Report stretchBarcodeLayout()
{
    Report r = BuiltinLayouts::letterLayout();
    Band &data = r.pages[0].bands[0];
    // Only an object named Memo1 gets a stretch mode. The name match fails silently, so if the
    // built-in layout has no Memo1, nothing stretches.
    data.attributes.set(QStringLiteral("Stretched"), QStringLiteral("True"));
    // The band is made taller, and the barcode at top 110 with height 12 ends at 122, inside the
    // 128 of the band.
    data.height = 128;
    for (ReportObject &o : data.objects) {
        if (o.name == QLatin1String("Memo1"))
            o.attributes.set(QStringLiteral("StretchMode"), QStringLiteral("smActualHeight"));
    }
    ReportObject code;
    code.type = ReportObject::Type::Other;
    code.className = QStringLiteral("TfrxBarCodeView");
    code.name = QStringLiteral("BarCode1");
    code.left = 14;
    code.top = 110;
    code.width = 60;
    code.height = 12;
    code.attributes.set(QStringLiteral("BarType"), QStringLiteral("bcCode128"));
    // Reads NumRaccomandata from the dataset named frxDBDataset1, the name runCase gives the
    // ListDataSet.
    code.attributes.set(QStringLiteral("Expression"), QStringLiteral("<frxDBDataset1.\"NumRaccomandata\">"));
    code.attributes.set(QStringLiteral("ShowText"), QStringLiteral("True"));
    data.objects.append(code);
    return r;
}

// Returns the peak resident memory of this process; on Linux ru_maxrss is in kilobytes, which
// runChild divides by 1024 to get MB.
long peakKb()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Processor time of this process so far, in ms: unlike the elapsed time it
// does not depend on what else the machine is doing.
qint64 cpuMs()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    // Adds user and system time. For example, 2 s and 500000 µs in total give 2000 + 500 = 2500
    // ms.
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

int runCase(const QString &which, int count)
{
    QTextStream out(stdout);
    // "paged" and "stretchbarcode" choose their layouts; any other name, "letter" included, uses
    // the built-in letter layout, and only the stretch case gets long names.
    const bool stretching = which == QLatin1String("stretchbarcode");
    Report layout = which == QLatin1String("paged") ? pagedLayout()
        : stretching                                ? stretchBarcodeLayout()
                                                    : BuiltinLayouts::letterLayout();
    PageSetup::applyPrintSetup(*layout.page(1), 0, 1.0, 1.0);
    ListDataSet letters(QStringLiteral("frxDBDataset1"), fields);
    fill(letters, count, stretching);
    QTemporaryDir dir;
    QElapsedTimer timer;
    // The timers start after the dataset is filled, so building the rows is not counted; totalMs
    // covers both preparing the pages and writing the PDF.
    timer.start();
    const qint64 cpuStart = cpuMs();
    ReportPreparer preparer(layout);
    preparer.addDataSet(&letters);
    const PreparedReport prepared = preparer.prepare();
    const qint64 prepareMs = timer.elapsed();
    QString error;
    if (!PdfExporter::write(prepared, dir.filePath(QStringLiteral("out.pdf")), &error)) {
        QTextStream(stderr) << error << "\n";
        return 1;
    }
    const qint64 totalMs = timer.elapsed();
    // Writes one line of six space-separated numbers (pages, prepare ms, total ms, peak KB, PDF
    // bytes, CPU ms), which runChild reads in exactly this order.
    out << prepared.pages.size() << ' ' << prepareMs << ' ' << totalMs << ' ' << peakKb() << ' '
        << QFileInfo(dir.filePath(QStringLiteral("out.pdf"))).size() << ' ' << (cpuMs() - cpuStart) << "\n";
    // Report errors give exit code 1 even though the figures are already printed; runChild does
    // not look at the exit code.
    return prepared.errors.isEmpty() ? 0 : 1;
}

struct Figures {
    int pages = 0;
    double prepareS = 0;
    double totalS = 0;
    double peakMb = 0;
    double pdfMb = 0;
    double cpuS = 0;
};

// Runs this executable again with the case and count, which takes the two-argument branch of main,
// and waits for it with no timeout. Output with fewer than six fields leaves every figure at zero.
Figures runChild(const QString &which, int count)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {which, QString::number(count)});
    p.waitForFinished(-1);
    const QStringList parts = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char(' '));
    Figures f;
    if (parts.size() >= 6) {
        f.pages = parts.at(0).toInt();
        f.prepareS = parts.at(1).toDouble() / 1000.0;
        f.totalS = parts.at(2).toDouble() / 1000.0;
        f.peakMb = parts.at(3).toDouble() / 1024.0;
        f.pdfMb = parts.at(4).toDouble() / (1024.0 * 1024.0);
        // trimmed strips the newline that ends the child's line.
        f.cpuS = parts.at(5).trimmed().toDouble() / 1000.0;
    }
    return f;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // Exactly two arguments mean child mode; any other argument list runs all four cases.
    if (args.size() == 2)
        return runCase(args.at(0), args.at(1).toInt());

    QTextStream out(stdout);
    // Each case runs in its own process, so a later case's peak memory does not include an earlier
    // one's.
    const Figures small = runChild(QStringLiteral("letter"), 1000);
    const Figures large = runChild(QStringLiteral("letter"), 10000);
    const Figures paged = runChild(QStringLiteral("paged"), 10000);
    const Figures stretched = runChild(QStringLiteral("stretchbarcode"), 10000);
    auto print = [&](const QString &name, const Figures &f) {
        out << name << "_pages: " << f.pages << " pages\n";
        out << name << "_prepare_time: " << QString::number(f.prepareS, 'f', 3) << " s\n";
        out << name << "_total_time: " << QString::number(f.totalS, 'f', 3) << " s\n";
        out << name << "_cpu_time: " << QString::number(f.cpuS, 'f', 3) << " s\n";
        // The 1e-9 floor keeps the division finite when a failed child left the total time at
        // zero.
        out << name << "_pages_per_second: " << QString::number(f.pages / std::max(f.totalS, 1e-9), 'f', 0)
            << " pages/s\n";
        out << name << "_peak_memory: " << QString::number(f.peakMb, 'f', 1) << " MB\n";
        out << name << "_pdf_size: " << QString::number(f.pdfMb, 'f', 1) << " MB\n";
    };
    print(QStringLiteral("letters_1000"), small);
    print(QStringLiteral("letters_10000"), large);
    print(QStringLiteral("paged_totalpages_10000"), paged);
    print(QStringLiteral("stretch_barcode_10000"), stretched);
    // Compares CPU time rather than elapsed time, so the ratio does not depend on what else the
    // machine is doing.
    out << "stretch_barcode_over_letters_10000: "
        << QString::number(stretched.cpuS / std::max(large.cpuS, 1e-9), 'f', 2) << " x\n";
    out << "growth_10000_over_1000: " << QString::number(large.totalS / std::max(small.totalS, 1e-9), 'f', 2) << " x\n";
    out << "cpu_growth_10000_over_1000: " << QString::number(large.cpuS / std::max(small.cpuS, 1e-9), 'f', 2) << " x\n";
    return 0;
}
