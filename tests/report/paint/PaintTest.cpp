/*
 * Checks that prepared reports land where their boxes say, both on screen images and in exported
 * PDFs, and tests the text-layout, rich-text and barcode helpers directly. render paints one
 * prepared page onto a white image and stamps it with its resolution. inkIn reads that resolution
 * back to turn the dark pixels inside a millimetre rectangle into a millimetre box, so pixel
 * positions can be compared with box geometry. letterPages prepares the built-in letter layout
 * with a single data row. The PDF tests start pdfinfo, pdftoppm and zbarimg and compare their
 * output, so those programs must be on the path.
 */
#include "common/SampleTemplates.h"
#include "report/builtin/BuiltinLayouts.h"
#include "report/fr3/Fr3Reader.h"
#include "report/layout/LeftOut.h"
#include "report/layout/ListDataSet.h"
#include "report/layout/ReportPreparer.h"
#include "report/model/Units.h"
#include "report/paint/Barcode.h"
#include "report/paint/PagePainter.h"
#include "report/paint/PdfExporter.h"
#include "report/paint/RichText.h"
#include "report/paint/TextLayout.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmora::report;

namespace {

// The image's pixel size is the page size in mm times dpi / 25.4, truncated: a 140 mm page at 300
// dpi gives int(1653.5) = 1653 px.
QImage render(const PreparedReport &r, int page, double dpi)
{
    // Dots per metre is dpi / 0.0254, so 300 dpi gives 11811.02, stored rounded as 11811. inkIn
    // relies on this value to convert pixels to mm, and any image passed to it must carry it.
    const double dpm = dpi / 0.0254;
    QImage image(int(r.pages.at(page).width * dpi / 25.4), int(r.pages.at(page).height * dpi / 25.4),
                 QImage::Format_RGB32);
    image.setDotsPerMeterX(int(std::lround(dpm)));
    image.setDotsPerMeterY(int(std::lround(dpm)));
    // The fill sets every pixel white, so only what PagePainter draws can fall below inkIn's grey
    // threshold of 128.
    image.fill(Qt::white);
    QPainter painter(&image);
    PagePainter::paintPage(painter, r, page);
    return image;
}

// The band of ink in a rectangle given in mm: left, right, top, bottom in mm,
// or an empty rect when nothing is painted there.
QRectF inkIn(const QImage &image, const QRectF &mm)
{
    // Pixels per mm come from the image's stored resolution, not from a dpi argument: 11811 dots
    // per metre gives 11.811 px/mm.
    const double pxPerMm = image.dotsPerMeterX() / 1000.0;
    int minX = INT_MAX, maxX = -1, minY = INT_MAX, maxY = -1;
    // Pixel bounds are the truncated mm edges times pxPerMm, clamped to the image size, so a
    // rectangle reaching past the page is simply scanned to its edge.
    for (int y = int(mm.top() * pxPerMm); y < int(mm.bottom() * pxPerMm) && y < image.height(); ++y) {
        for (int x = int(mm.left() * pxPerMm); x < int(mm.right() * pxPerMm) && x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    // maxX stays -1 only when no pixel darker than grey 128 was found, and the null QRectF
    // returned then reports isEmpty().
    if (maxX < 0)
        return {};
    // The +1 makes the right and bottom edges the far side of the last dark pixel: one dark pixel
    // at x = 118 with 11.811 px/mm spans 9.99 to 10.075 mm.
    return QRectF(QPointF(minX / pxPerMm, minY / pxPerMm), QPointF((maxX + 1) / pxPerMm, (maxY + 1) / pxPerMm));
}

// Prepares the built-in letter layout for one recipient, with ViaAerea set to true, on a one-row
// dataset named frxDBDataset1.
PreparedReport letterPages(const QString &recipient)
{
    // The layout is built once and shared by every call; the margin assignments below write the
    // same values each time, so repeated calls see the same layout.
    static Report layout = BuiltinLayouts::letterLayout();
    layout.pages[0].topMargin = 1.0;
    layout.pages[0].leftMargin = 1.0;
    ListDataSet letters(QStringLiteral("frxDBDataset1"), {QStringLiteral("Destinatario"), QStringLiteral("ViaAerea")});
    letters.setRows({{recipient, true}});
    // The preparer gets the local dataset by pointer, so prepare runs here, while letters is still
    // alive.
    ReportPreparer preparer(layout);
    preparer.addDataSet(&letters);
    return preparer.prepare();
}

} // namespace

// A QtTest suite: each private slot is a test, and a slot ending in _data supplies the rows for
// the slot of the same name without that suffix.
class TestPaint : public QObject {
    Q_OBJECT

private slots:
    void textLandsInItsBox();
    void sameLineBreaksAtAnyResolution();
    void framesFillsLinesAndPictures();
    void pdfKeepsPageSizes();
    void pdfTextHasSpacesBetweenWords();
    void barcodeProblems_data();
    void barcodeProblems();
    void barcodesDecodeFromThePdf();
    void htmlBoldAndColour();
    void justifiedLinesReachTheRightGap();
    void labelALittleTooWideStaysWhole_data();
    void labelALittleTooWideStaysWhole();
    void syllableBreaks_data();
    void syllableBreaks();
    void wordBrokenAtASyllable();
    void paragraphsStartIndented();
    void samplesPrepareAndPaint_data();
    void samplesPrepareAndPaint();
};

// The recipient is long enough to need a second line, which the 5 mm box must not show.
void TestPaint::textLandsInItsBox()
{
    const PreparedReport r =
        letterPages(QStringLiteral("Amministrazione condominiale del complesso residenziale Giardini di Sant'Agnese"));
    // 300 dpi gives about 11.8 px/mm, so each pixel is near 0.085 mm, well inside the tolerances
    // checked below.
    const QImage image = render(r, 0, 300);
    // The recipient box: 15.29, 53.32, 87.97 x 5.00 mm.
    const QRectF ink = inkIn(image, QRectF(0, 40, 140, 19));
    QVERIFY(!ink.isEmpty());
    // The first ink must start 0.4 to 1.0 mm inside the box's left edge, that is between 15.69 and
    // 16.29 mm.
    QVERIFY2(ink.left() >= 15.29 + 0.4 && ink.left() < 15.29 + 1.0, qPrintable(QString::number(ink.left())));
    QVERIFY2(ink.top() >= 53.32 + 0.26, qPrintable(QString::number(ink.top())));
    QVERIFY2(ink.right() <= 15.29 + 87.97, qPrintable(QString::number(ink.right())));
    // The second line would fall inside the box's lower part and below: nothing there.
    QVERIFY(ink.bottom() <= 53.32 + 5.0);
    // The "X" of ViaAerea, centred in its 8.59 mm box at 35.74.
    const QRectF x = inkIn(image, QRectF(30, 96, 20, 7));
    QVERIFY(!x.isEmpty());
    // The expected centre is 35.74 + 8.59 / 2 = 40.035 mm, with 0.25 mm either way allowed.
    QVERIFY2(qAbs(x.center().x() - (35.74 + 8.59 / 2)) < 0.25, qPrintable(QString::number(x.center().x())));
}

void TestPaint::sameLineBreaksAtAnyResolution()
{
    // Both renders are searched only in the 50 to 59 mm band, which holds the recipient line.
    const PreparedReport r = letterPages(QStringLiteral("Studio legale associato Bianchi Rossi Verdi e partner"));
    // At 96 dpi one pixel is 25.4 / 96 = 0.26 mm, which is why the tolerance below is 0.3 mm.
    const QRectF low = inkIn(render(r, 0, 96), QRectF(0, 50, 140, 9));
    const QRectF high = inkIn(render(r, 0, 600), QRectF(0, 50, 140, 9));
    QVERIFY(!low.isEmpty() && !high.isEmpty());
    // The same words on the line: its right end agrees within a pixel at 96 dpi.
    QVERIFY2(qAbs(low.right() - high.right()) < 0.3,
             qPrintable(QStringLiteral("%1 / %2").arg(low.right()).arg(high.right())));
}

void TestPaint::framesFillsLinesAndPictures()
{
    const Fr3ReadResult read = Fr3Reader::readFile(QStringLiteral(VELMORA_TEST_DATA "/report/roundtrip.fr3"));
    QVERIFY(read.ok());
    PreparedReport r;
    PreparedPage page;
    page.width = 100;
    page.height = 50;
    auto add = [&](const QString &name, const QRectF &rect, const QString &text = {}) {
        for (const ReportPage &p : read.report.pages)
            for (const Band &b : p.bands)
                for (const ReportObject &o : b.objects)
                    if (o.name == name) {
                        r.objects.append(o);
                        // Each item's object index is the position of the object just appended,
                        // and a picture is stored under that same index. A name found in several
                        // bands is added once per match.
                        page.items.append({rect, int(r.objects.size()) - 1, text});
                        if (o.type == ReportObject::Type::Picture)
                            r.pictures.insert(int(r.objects.size()) - 1, QImage::fromData(o.pictureData));
                    }
    };
    add(QStringLiteral("Shape1"), QRectF(10, 10, 20, 10)); // grey fill, no outline
    add(QStringLiteral("Line1"), QRectF(10, 30, 50, 0)); // horizontal line
    add(QStringLiteral("Picture1"), QRectF(70, 10, 10, 10)); // 2 x 2 red picture
    r.pages.append(page);
    // At 254 dpi there are exactly 10 px per mm, so each pixel coordinate below is a mm position
    // times ten.
    const QImage image = render(r, 0, 254); // 10 px per mm
    // The pixel at (200, 150) is 20, 15 mm, inside Shape1; its fill must match exactly.
    QCOMPARE(QColor(image.pixel(200, 150)), QColor(240, 240, 240));
    // The pixel at (350, 300) lies on Line1 at y = 30 mm, and the one 1 mm lower must stay white.
    QVERIFY(qGray(image.pixel(350, 300)) < 128);
    QCOMPARE(QColor(image.pixel(350, 310)), QColor(Qt::white));
    // The pixel at (750, 150) is 75, 15 mm, the middle of Picture1, scaled up from its 2 x 2
    // source.
    const QColor red = image.pixel(750, 150);
    QVERIFY(red.red() > 200 && red.green() < 60 && red.blue() < 60);
}

void TestPaint::pdfKeepsPageSizes()
{
    // The letter page is 140 mm square, and a landscape A4 page is added after it, so the file has
    // two pages of different sizes.
    PreparedReport r = letterPages(QStringLiteral("Mario Rossi"));
    PreparedPage a4;
    a4.width = 297;
    a4.height = 210;
    r.pages.append(a4);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    QString error;
    QVERIFY2(PdfExporter::write(r, path, &error), qPrintable(error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    QVERIFY(pdf.startsWith("%PDF"));
    // Exact to the hundredth of a millimetre, not rounded to whole points:
    // 140 mm = 396.850 pt, 297 x 210 mm = 841.890 x 595.276 pt. A reader
    // that checks the file's structure takes it without a complaint.
    QProcess info;
    // pdfinfo prints a size line for each page in the range, and the list parsed from those lines
    // must be exactly the two page sizes.
    info.start(QStringLiteral("pdfinfo"),
               {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("3"), path});
    QVERIFY(info.waitForFinished());
    const QString shown = QString::fromUtf8(info.readAllStandardOutput());
    // Empty standard error means pdfinfo found nothing to complain about in the file.
    QCOMPARE(QString::fromUtf8(info.readAllStandardError()), QString());
    QStringList sizes;
    for (const QString &line : shown.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Page ")) && line.contains(QLatin1String(" size: ")))
            sizes << line.section(QLatin1String(" size: "), 1).section(QLatin1String(" pts"), 0, 0).trimmed();
    QCOMPARE(sizes, QStringList({QStringLiteral("396.85 x 396.85"), QStringLiteral("841.89 x 595.276")}));
    // The pages are drawn where they were: the recipient's box is as far from the top edge as prepared.
    const QString png = dir.filePath(QStringLiteral("page"));
    // pdftoppm renders only page 1 at 300 dpi, and the code expects it to write page-1.png.
    QCOMPARE(
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-f"),
                           QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), path, png}),
        0);
    QImage rendered(png + QStringLiteral("-1.png"));
    QVERIFY(!rendered.isNull());
    // The PNG is given the 300 dpi resolution explicitly, so inkIn converts its pixels with the
    // same scale as the in-process render.
    rendered.setDotsPerMeterX(int(std::lround(300 / 0.0254)));
    rendered.setDotsPerMeterY(int(std::lround(300 / 0.0254)));
    const QRectF ink = inkIn(rendered, QRectF(10, 50, 100, 12));
    // The in-process render of the same page sets the expected position, and 0.1 mm is about 1.2
    // px at 300 dpi.
    const QRectF expected = inkIn(render(r, 0, 300), QRectF(10, 50, 100, 12));
    QVERIFY(!ink.isEmpty());
    QVERIFY2(
        qAbs(ink.top() - expected.top()) < 0.1 && qAbs(ink.left() - expected.left()) < 0.1,
        qPrintable(
            QStringLiteral("%1,%2 vs %3,%4").arg(ink.left()).arg(ink.top()).arg(expected.left()).arg(expected.top())));
    // A long document, copied in many blocks: every page keeps its size, and the file its structure.
    PreparedReport many = r;
    // Even i appends the letter page and odd i the A4 page: with the first two pages that makes
    // 402 pages, 201 of each size.
    for (int i = 0; i < 400; ++i)
        many.pages.append(i % 2 ? a4 : r.pages.first());
    const QString longPath = dir.filePath(QStringLiteral("lungo.pdf"));
    QVERIFY2(PdfExporter::write(many, longPath, &error), qPrintable(error));
    QProcess all;
    all.start(QStringLiteral("pdfinfo"),
              {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("402"), longPath});
    QVERIFY(all.waitForFinished());
    QCOMPARE(QString::fromUtf8(all.readAllStandardError()), QString());
    const QString allShown = QString::fromUtf8(all.readAllStandardOutput());
    // The two spellings cannot match the same text, so their sum counts each letter page once,
    // whichever spacing pdfinfo puts after "size:".
    QCOMPARE(allShown.count(QStringLiteral("size:  396.85 x 396.85 pts"))
                 + allShown.count(QStringLiteral("size: 396.85 x 396.85 pts")),
             201);
    QCOMPARE(allShown.count(QStringLiteral("841.89 x 595.276 pts")), 201);
    // A folder that does not exist: an error, no file.
    QVERIFY(!PdfExporter::write(r, dir.filePath(QStringLiteral("manca/out.pdf")), &error));
    QVERIFY(error.startsWith(QStringLiteral("Impossibile")));
}

// The PDF's text layer says a space where the page shows one: copied or searched, "VIA DEI
// MILLE" reads as it prints (the fonts here draw the tab with the space glyph).
void TestPaint::pdfTextHasSpacesBetweenWords()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    QString error;
    QVERIFY2(PdfExporter::write(letterPages(QStringLiteral("VIA DEI MILLE")), path, &error), qPrintable(error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    // Every character table: the characters of the glyphs, listed after the codes.
    int tables = 0;
    bool space = false;
    // Visits each character table from "begincmap" to "endcmap". Searching from at + 1 moves past
    // the match just handled.
    for (qsizetype at = pdf.indexOf("begincmap"); at >= 0; at = pdf.indexOf("begincmap", at + 1)) {
        const QByteArray table = pdf.mid(at, pdf.indexOf("endcmap", at) - at);
        ++tables;
        // The capture is the text inside each bracketed list of the table.
        static const QRegularExpression lists(QStringLiteral("\\[([^\\]]*)\\]"));
        for (const QRegularExpressionMatch &m : lists.globalMatch(QString::fromLatin1(table))) {
            // No listed character may be the tab, U+0009, and at least one must be the space,
            // U+0020.
            QVERIFY2(!m.captured(1).contains(QLatin1String("<0009>")), qPrintable(m.captured(1)));
            space = space || m.captured(1).contains(QLatin1String("<0020>"));
        }
    }
    // Zero tables would mean the PDF carries no character tables at all, so the space check would
    // prove nothing.
    QVERIFY(tables > 0);
    QVERIFY(space);
    // And the file still reads whole.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    QVERIFY(info.waitForFinished());
    QCOMPARE(QString::fromUtf8(info.readAllStandardError()), QString());
    QCOMPARE(info.exitCode(), 0);
}

// A barcode that would not print as it should is told before printing: bars thinner than a
// reader takes, a box too small, data its symbology refuses.
void TestPaint::barcodeProblems_data()
{
    // An empty "said" means Barcode::problem must return nothing; otherwise the problem text must
    // contain it.
    QTest::addColumn<QString>("barType");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QString>("said"); // empty: prints well
    QTest::newRow("Code 128 in 75 mm") << "bcCode128"
                                       << "RR123456789IT" << 75.0 << 20.0 << 0 << "";
    QTest::newRow("Code 128 in 20 mm") << "bcCode128"
                                       << "RR123456789IT" << 20.0 << 20.0 << 0 << "più sottili";
    // With a 90° rotation the 75 mm height is the length the bars run across, so the same data
    // that fails in 20 mm fits.
    QTest::newRow("turned: the height counts") << "bcCode128"
                                               << "RR123456789IT" << 20.0 << 75.0 << 90 << "";
    QTest::newRow("QR in 20 mm") << "bcCodeQR"
                                 << "Mario Rossi, Forlì" << 20.0 << 20.0 << 0 << "";
    QTest::newRow("QR in 3 mm") << "bcCodeQR"
                                << "Mario Rossi, Forlì" << 3.0 << 3.0 << 0 << "più sottili";
    QTest::newRow("bound EAN-13: digits shown") << "bcCodeEAN13"
                                                << "[frxDBDataset1.\"Destinatario\"]" << 40.0 << 20.0 << 0 << "";
}

// Builds a bare object with only a size and attributes, so Barcode::problem judges it without any
// report or data.
void TestPaint::barcodeProblems()
{
    QFETCH(QString, barType);
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(int, rotation);
    QFETCH(QString, said);
    ReportObject o;
    o.className =
        barType == QLatin1String("bcCodeQR") ? QStringLiteral("TfrxBarcode2DView") : QStringLiteral("TfrxBarCodeView");
    o.type = ReportObject::Type::Other;
    o.width = width;
    o.height = height;
    o.attributes.set(QStringLiteral("BarType"), barType);
    o.attributes.set(QStringLiteral("Text"), text);
    o.attributes.set(QStringLiteral("Rotation"), QString::number(rotation));
    const QString problem = Barcode::problem(o);
    if (said.isEmpty())
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    else
        QVERIFY2(problem.contains(said), qPrintable(problem));
}

void TestPaint::barcodesDecodeFromThePdf()
{
    const Fr3ReadResult read = Fr3Reader::readFile(QStringLiteral(VELMORA_TEST_DATA "/report/barcodes.fr3"));
    QVERIFY2(read.ok(), qPrintable(read.errorMessages().join('\n')));
    ListDataSet letters(QStringLiteral("frxDBDataset1"),
                        {QStringLiteral("NumRaccomandata"), QStringLiteral("Codice"), QStringLiteral("Destinatario")});
    letters.setRows(
        {{QStringLiteral("123456789012"), QStringLiteral("RACC-42"), QStringLiteral("Mario Rossi, Forlì")}});
    ReportPreparer preparer(read.report);
    preparer.addDataSet(&letters);
    const PreparedReport r = preparer.prepare();
    // Letters where EAN-13 takes digits only: an empty box and a message naming the object.
    QCOMPARE(r.errors.size(), 1);
    QVERIFY2(r.errors.first().startsWith(QStringLiteral("Wrong: il codice a barre (bcCodeEAN13) non accetta")),
             qPrintable(r.errors.first()));

    // Code 128 fills its box's width, bars above the text line; the box is 75 x 20 mm at (20, 15).
    const ReportObject *code128 = nullptr;
    for (const PreparedItem &item : r.pages.first().items)
        if (r.objectOf(item).name == QLatin1String("Code128"))
            code128 = &r.objectOf(item);
    QVERIFY(code128);
    QString error;
    // Encodes with the same digits the dataset gives NumRaccomandata.
    const BarcodeSymbol symbol = Barcode::encode(*code128, QStringLiteral("123456789012"), &error);
    QVERIFY2(!symbol.isEmpty(), qPrintable(error));
    // In a 75 x 20 mm box the first bar starts at 0 and the last ends at 75 within 1e-9. The bars
    // must also end more than 3 mm above the bottom, to leave room for the digits.
    const QList<QRectF> bars = Barcode::barRects(QSizeF(75, 20), *code128, symbol);
    QVERIFY(!bars.isEmpty());
    QCOMPARE(bars.first().left(), 0.0);
    QVERIFY(qAbs(bars.last().right() - 75) < 1e-9);
    QVERIFY(bars.first().bottom() < 20 - 3); // room for the digits

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("codici.pdf"));
    QVERIFY2(PdfExporter::write(r, pdf, &error), qPrintable(error));
    // Drawn as vectors: no image in the file.
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // No image XObject in the file means the bars were written as vector shapes.
    QVERIFY(!file.readAll().contains("/Subtype /Image"));
    const QString png = dir.filePath(QStringLiteral("codici"));
    QCOMPARE(QProcess::execute(QStringLiteral("pdftoppm"),
                               {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("300"), pdf, png}),
             0);
    QProcess zbar;
    // zbarimg -q prints one "TYPE:data" line for each symbol it decodes, and gets up to 30
    // seconds.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png + QStringLiteral("-1.png")});
    QVERIFY(zbar.waitForFinished(30000));
    QStringList decoded = QString::fromUtf8(zbar.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Sorting removes any dependence on the order zbarimg reports in; the expected list is already
    // in sorted order.
    decoded.sort();
    QCOMPARE(decoded,
             QStringList({QStringLiteral("CODE-128:123456789012"), QStringLiteral("CODE-39:RACC-42"),
                          QStringLiteral("I2/5:123456789012"), QStringLiteral("QR-Code:Mario Rossi, Forlì")}));
}

void TestPaint::htmlBoldAndColour()
{
    ReportObject memo;
    memo.name = QStringLiteral("Avviso");
    memo.font.height = -16;
    memo.attributes.set(QStringLiteral("AllowHTMLTags"), QStringLiteral("True"));
    const QString html =
        QStringLiteral("Raccomandata <b>urgente</b><br>per <font color=\"#FF0000\">Mario &amp; Anna</font>");
    QVERIFY(RichText::applies(memo));
    // The tags are dropped, <br> becomes a newline and &amp; becomes &.
    QCOMPARE(RichText::plainText(html, memo.font), QStringLiteral("Raccomandata urgente\nper Mario & Anna"));
    const QList<RichText::Line> lines = RichText::layout(html, memo, 120, 20);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).fragments.size(), 2);
    QVERIFY(!lines.at(0).fragments.at(0).font.bold());
    QVERIFY(lines.at(0).fragments.at(1).font.bold());
    QCOMPARE(lines.at(1).fragments.last().text, QStringLiteral("Anna"));
    // 0x0000FF holds red in its low byte, the template's colour order.
    QCOMPARE(lines.at(1).fragments.last().font.color, qint64(0x0000FF)); // red as the template writes it

    // Painted: red ink only where the name is, black elsewhere; bold is darker than plain.
    PreparedReport r;
    r.objects.append(memo);
    PreparedPage page;
    page.width = 140;
    page.height = 30;
    // Object index 0 is memo, the only object in r.objects.
    page.items.append({QRectF(10, 5, 120, 20), 0, html});
    r.pages.append(page);
    const QImage image = render(r, 0, 300);
    const double pxPerMm = 300 / 25.4;
    int red = 0, redAbove = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixel(x, y);
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90) {
                ++red;
                // A red pixel counts as "above" when it is more than 4 mm above the second line's
                // baseline, with the item 5 mm from the top of the page. Zero such pixels means
                // red appears only on the second line.
                redAbove += y < (5 + lines.at(1).baseline - 4) * pxPerMm;
            }
        }
    QVERIFY(red > 100);
    QCOMPARE(redAbove, 0);
    // Counts dark pixels in the 3 mm band above the baseline across the fragment, divided by its
    // width in mm. Bold must reach more than 1.2 times the plain density.
    const auto ink = [&](const RichText::Fragment &f, double baseline) {
        int dark = 0;
        for (int y = int((5 + baseline - 3) * pxPerMm); y < int((5 + baseline) * pxPerMm); ++y)
            for (int x = int((10 + f.x) * pxPerMm); x < int((10 + f.x + f.width) * pxPerMm); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        return dark / f.width;
    };
    QVERIFY(ink(lines.at(0).fragments.at(1), lines.at(0).baseline)
            > 1.2 * ink(lines.at(0).fragments.at(0), lines.at(0).baseline));
}

void TestPaint::justifiedLinesReachTheRightGap()
{
    ReportObject memo;
    memo.name = QStringLiteral("Testo");
    // Block alignment justifies every line except the last, as the two flags below check.
    memo.hAlign = ReportObject::HAlign::Block;
    const QString text = QStringLiteral("La presente raccomandata viene spedita con avviso di ricevimento e "
                                        "contrassegno a carico del destinatario.");
    PreparedReport r;
    r.objects.append(memo);
    PreparedPage page;
    page.width = 100;
    page.height = 40;
    page.items.append({QRectF(10, 10, 60, 20), 0, text});
    r.pages.append(page);
    const QList<TextLayout::Line> lines = TextLayout::layout(text, memo, 60, 20);
    QVERIFY(lines.size() >= 2);
    QVERIFY(lines.first().justified);
    QVERIFY(!lines.last().justified);
    const QImage image = render(r, 0, 600);
    const double gap = memo.gapX;
    // The first line ends at the right gap; the last one, left-aligned, short of it.
    const double firstBase = 10 + lines.first().baseline;
    const QRectF first = inkIn(image, QRectF(10, firstBase - 2.5, 60, 2.5));
    // The box's right edge is 10 + 60 = 70 mm, so justified ink must end at 70 - gapX, give or
    // take 0.25 mm.
    QVERIFY2(qAbs(first.right() - (70 - gap)) < 0.25, qPrintable(QString::number(first.right())));
    const double lastBase = 10 + lines.last().baseline;
    const QRectF last = inkIn(image, QRectF(10, lastBase - 2.5, 60, 2.5));
    // The last line must stop more than 2 mm short of that edge.
    QVERIFY(last.right() < 70 - gap - 2);
}

void TestPaint::labelALittleTooWideStaysWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("excess"); // mm beyond the room inside the gaps
    QTest::addColumn<int>("lines");
    QTest::newRow("two words, 0.3 mm") << QStringLiteral("Inscrição Municipal:") << 0.3 << 1;
    QTest::newRow("two words, 0.95 mm") << QStringLiteral("Inscrição Municipal:") << 0.95 << 1;
    QTest::newRow("one word, 0.9 mm") << QStringLiteral("Nominees") << 0.9 << 1;
    QTest::newRow("two words, 3 mm") << QStringLiteral("Inscrição Municipal:") << 3.0 << 2;
    QTest::newRow("one word, 3 mm") << QStringLiteral("Nominees") << 3.0 << 2;
}

void TestPaint::labelALittleTooWideStaysWhole()
{
    QFETCH(QString, text);
    QFETCH(double, excess);
    QFETCH(int, lines);
    ReportObject label;
    label.font.height = -11;
    const double gaps = 2 * label.gapX;
    // The box is the text's natural width minus excess plus both gaps, so the room inside the gaps
    // is excess mm short of the text.
    const double width = TextLayout::textWidthMm(text, label) - excess + gaps;
    const QStringList broken = TextLayout::breakLines(text, label, width - gaps);
    // Up to 0.95 mm over, the text stays on one line. At 3 mm it breaks into two, even the single
    // word.
    QCOMPARE(broken.size(), lines);
    if (lines == 1) {
        // Kept whole, and inside the box: it moves into the gaps instead of past the edge.
        const QList<TextLayout::Line> placed = TextLayout::layout(text, label, width, 5);
        QCOMPARE(placed.size(), 1);
        // The kept line must lie between 0 and the box width, spilling into the gaps rather than
        // past the edge.
        QVERIFY(placed.first().x >= 0);
        QVERIFY(placed.first().x + placed.first().width <= width + 1e-9);
    }
}

void TestPaint::syllableBreaks_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("syllables");
    QTest::newRow("one consonant goes on") << QStringLiteral("casa") << QStringLiteral("ca-sa");
    QTest::newRow("double consonant splits") << QStringLiteral("raccomandata") << QStringLiteral("rac-co-man-da-ta");
    QTest::newRow("stop and r stay together") << QStringLiteral("patria") << QStringLiteral("pa-tria");
    QTest::newRow("s goes with what follows") << QStringLiteral("postale") << QStringLiteral("po-sta-le");
    QTest::newRow("gn and three consonants") << QStringLiteral("ingegnere") << QStringLiteral("in-ge-gne-re");
    QTest::newRow("n before str") << QStringLiteral("amministrazione") << QStringLiteral("am-mi-ni-stra-zio-ne");
    QTest::newRow("capitals and accents") << QStringLiteral("ENDEREÇO") << QStringLiteral("EN-DE-RE-ÇO");
    QTest::newRow("two letters at least each side") << QStringLiteral("abete") << QStringLiteral("abe-te");
    QTest::newRow("short word whole") << QStringLiteral("via") << QStringLiteral("via");
    QTest::newRow("codes whole") << QStringLiteral("RR123456789IT") << QStringLiteral("RR123456789IT");
    QTest::newRow("after an apostrophe") << QStringLiteral("all'amministrazione")
                                         << QStringLiteral("all'am-mi-ni-stra-zio-ne");
    QTest::newRow("compound whole") << QStringLiteral("nord-est") << QStringLiteral("nord-est");
}

void TestPaint::syllableBreaks()
{
    QFETCH(QString, word);
    QFETCH(QString, syllables);
    QString marked = word;
    // Each returned index is a position before which a hyphen goes; "casa" gives the single point
    // 2, which yields "ca-sa".
    const QList<int> points = TextLayout::syllableBreaks(word);
    // Inserting from the last index backwards leaves earlier positions valid, given points in
    // ascending order.
    for (qsizetype i = points.size() - 1; i >= 0; --i)
        marked.insert(points.at(i), QLatin1Char('-'));
    QCOMPARE(marked, syllables);
}

void TestPaint::wordBrokenAtASyllable()
{
    // "raccomandata" does not fit after "Una" in a 30 mm box: without word
    // breaking it goes whole to the next line, with it the line ends in a hyphen.
    const QString text = QStringLiteral("Una raccomandata internazionale");
    ReportObject memo;
    // The room is just 0.3 mm more than "Una raccoman-" needs, so only a break at that syllable
    // fits on the first line.
    const double room = TextLayout::textWidthMm(QStringLiteral("Una raccoman-"), memo) + 0.3;
    const QStringList whole = TextLayout::breakLines(text, memo, room);
    QCOMPARE(whole, QStringList({"Una", "raccomandata", "internazionale"}));
    memo.wordBreak = true;
    const QStringList broken = TextLayout::breakLines(text, memo, room);
    QCOMPARE(broken.first(), QStringLiteral("Una raccoman-"));
    // Joining the lines with spaces and removing "- " restores the text, so the only hyphen added
    // is the one at the break.
    QCOMPARE(broken.join(QLatin1Char(' ')).remove(QStringLiteral("- ")), text);
    for (const QString &line : broken)
        QVERIFY2(TextLayout::textWidthMm(line, memo) <= room + 0.01, qPrintable(line));
    // A box that holds one line passes on the rest as written, without the hyphen.
    const double lineHeight = TextLayout::heightFor(QStringLiteral("Una"), memo, room + 2 * memo.gapX);
    // splitToFit and heightFor take the box width, which is the room plus both gaps.
    const QPair<QString, QString> parts = TextLayout::splitToFit(text, memo, room + 2 * memo.gapX, lineHeight);
    QCOMPARE(parts.first, QStringLiteral("Una raccoman-"));
    QCOMPARE(parts.second, QStringLiteral("data internazionale"));
    // The box stretches to exactly the lines it prints.
    const double height = TextLayout::heightFor(text, memo, room + 2 * memo.gapX);
    // The height heightFor returns must lay out exactly as many lines as breakLines produced.
    QCOMPARE(TextLayout::layout(text, memo, room + 2 * memo.gapX, height).size(), broken.size());
}

void TestPaint::paragraphsStartIndented()
{
    // ParagraphGap of 19 units (5.03 mm): each paragraph's first line starts
    // that far in and has that much less room; the other lines do not.
    ReportObject memo;
    // 19 units convert to about 5.027 mm, the indent checked below.
    memo.paragraphGap = Units::toMm(19);
    const QString text = QStringLiteral("Si comunica che la raccomandata indicata in oggetto\nè in giacenza presso "
                                        "l'ufficio postale di Forlì centro");
    const double width = 60;
    QList<bool> ends;
    // ends gets one flag per line, true where that line closes a paragraph.
    const QStringList lines = TextLayout::breakLines(text, memo, width - 2 * memo.gapX, &ends);
    const QList<TextLayout::Line> placed = TextLayout::layout(text, memo, width, 100);
    QCOMPARE(placed.size(), lines.size());
    QVERIFY(lines.size() >= 4);
    for (int i = 0; i < placed.size(); ++i) {
        // A line opens a paragraph when it is the first line or follows a line that closed one.
        const bool first = i == 0 || ends.at(i - 1);
        QVERIFY(qAbs(placed.at(i).x - (memo.gapX + (first ? 5.027 : 0))) < 0.01);
        // Indented or not, each line must end inside the right gap, within 0.01 mm.
        QVERIFY2(placed.at(i).x + placed.at(i).width <= width - memo.gapX + 0.01, qPrintable(lines.at(i)));
    }
    // Painted: the first line's ink starts 5 mm right of the second's.
    PreparedReport r;
    r.objects.append(memo);
    PreparedPage page;
    page.width = 100;
    page.height = 60;
    page.items.append({QRectF(10, 10, width, 40), 0, text});
    r.pages.append(page);
    const QImage image = render(r, 0, 600);
    const QRectF first = inkIn(image, QRectF(10, 10 + placed.at(0).baseline - 2.5, width, 2.5));
    const QRectF second = inkIn(image, QRectF(10, 10 + placed.at(1).baseline - 2.5, width, 2.5));
    // The painted indent must equal 5.03 mm within 0.3 mm.
    QVERIFY2(qAbs((first.left() - second.left()) - 5.03) < 0.3,
             qPrintable(QString::number(first.left() - second.left())));
}

void TestPaint::samplesPrepareAndPaint_data()
{
    // The rows come from the shared sample helper, each with a "path" column. An empty path marks
    // samples that cannot be found, and that row then fails.
    addSampleTemplateRows();
}

void TestPaint::samplesPrepareAndPaint()
{
    QFETCH(QString, path);
    if (path.isEmpty())
        QFAIL("The shared template samples are not available");
    // Templates made elsewhere, with none of their datasets bound: whatever
    // prints, prints, the rest is reported; nothing crashes or runs away.
    const Fr3ReadResult read = Fr3Reader::readFile(path);
    // What they hold that is not printed is only what is never built: their
    // scripts, which never run, and charts.
    const QMap<QString, int> leftOut = LeftOut::find(read.report);
    for (auto it = leftOut.cbegin(); it != leftOut.cend(); ++it)
        QVERIFY2(it.key().startsWith(QLatin1String("script non eseguito"))
                     || it.key() == QLatin1String("oggetto TfrxChartView"),
                 qPrintable(it.key()));
    ReportPreparer preparer(read.report);
    // No dataset is added, so every band bound to data is prepared without one.
    const PreparedReport r = preparer.prepare();
    QVERIFY(!r.pages.isEmpty());
    // At most 50 pages bounds any preparation that would keep adding pages.
    QVERIFY(r.pages.size() <= 50);
    for (int i = 0; i < r.pages.size(); ++i) {
        QVERIFY(r.pages.at(i).width > 0 && r.pages.at(i).height > 0);
        // 48 dpi keeps painting every page of every sample quick while still running the whole
        // painter.
        const QImage image = render(r, i, 48);
        QVERIFY(!image.isNull());
    }
}

// Runs TestPaint's slots in declaration order, calling each _data slot before its test.
QTEST_MAIN(TestPaint)
#include "PaintTest.moc"
