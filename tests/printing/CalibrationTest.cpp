/*
 * Tests printer calibration: a fit of an offset and a scale per axis from crosshairs read off a
 * printed sheet, and the paper correction it yields. It also covers that correction's text form, a
 * light-grey outline of a report's first letter, and the calibration sheet's drawn crosshairs. A
 * simulated printer that puts p at p × scale + offset drives the fit tests, first with exact
 * readings, then with noise, then with readings that cannot be fitted. nominalCrosshairs provides
 * the sheet's own crosshair places as the nominal side, and measured lists are built from it in
 * the same order.
 */
#include "printing/CalibrationFit.h"
#include "printing/CalibrationSheet.h"
#include "printing/FormOutline.h"
#include "printing/HeldReport.h"
#include "printing/PrintOperation.h"
#include "printing/SampleLetters.h"
#include "report/model/ReportColor.h"
#include "report/paint/PagePainter.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

using namespace velmora;
using printing::CalibrationFit;
using printing::CalibrationSheet;
using report::PaperCorrection;

namespace {

QList<QPointF> nominalCrosshairs()
{
    QList<QPointF> points;
    // Keeps the order of CalibrationSheet::crosshairs(), so the i-th measured point pairs with the
    // i-th nominal one.
    for (const CalibrationSheet::Crosshair &c : CalibrationSheet::crosshairs())
        points.append(c.at);
    return points;
}

} // namespace

class TestCalibration : public QObject {
    Q_OBJECT

private slots:
    // A printer that puts p at p × scale + offset. Read exactly, the fit
    // finds its offset and scale, and the correction undoes them.
    void fitRecoversOffsetAndScale_data()
    {
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::addColumn<double>("sx");
        QTest::addColumn<double>("sy");
        QTest::newRow("right and up, wider") << 1.5 << -0.5 << 1.01 << 1.0;
        QTest::newRow("left and down, smaller") << -2.3 << 3.1 << 0.992 << 0.985;
        // No offset and unit scale: the fit must give back the identity, not drift.
        QTest::newRow("true printer") << 0.0 << 0.0 << 1.0 << 1.0;
    }

    void fitRecoversOffsetAndScale()
    {
        QFETCH(double, dx);
        QFETCH(double, dy);
        QFETCH(double, sx);
        QFETCH(double, sy);
        const QList<QPointF> nominal = nominalCrosshairs();
        QList<QPointF> measured;
        for (const QPointF &p : nominal)
            measured.append({p.x() * sx + dx, p.y() * sy + dy});
        const CalibrationFit fit = CalibrationFit::fit(nominal, measured);
        QVERIFY2(fit.ok(), qPrintable(fit.problem));
        QVERIFY(qAbs(fit.offsetX - dx) < 1e-9 && qAbs(fit.offsetY - dy) < 1e-9);
        // Scale is held to a tighter bound than offset, as the exact readings leave only rounding
        // error.
        QVERIFY(qAbs(fit.scaleX - sx) < 1e-12 && qAbs(fit.scaleY - sy) < 1e-12);
        QVERIFY(fit.residual < 1e-9);
        // The correction gives the point to send so the printer lands on the intended one: sent =
        // (p − offset) / scale. With dx 1.5 and sx 1.01, x 0 is sent as −1.5 / 1.01 ≈ −1.4851,
        // which prints at 0.
        const PaperCorrection correction = fit.correction();
        // Two A4 corners and a point inside, so the check covers both ends of the page.
        for (const QPointF p : {QPointF(0, 0), QPointF(15.29, 53.32), QPointF(210, 297)}) {
            const QPointF sent = correction.map(p);
            QVERIFY(QLineF(QPointF(sent.x() * sx + dx, sent.y() * sy + dy), p).length() < 1e-9);
        }
    }

    // Every reading off by up to 0.2 mm: over many sheets, the fit puts the
    // crosshairs within 0.1 mm (root mean square, across and down) of where
    // the printer really puts them, and a print through its correction lands
    // as close to its place.
    void fitWithNoisyReadings()
    {
        // A fixed seed makes the 400 noisy sheets the same on every run.
        QRandomGenerator random(20261213);
        const QList<QPointF> nominal = nominalCrosshairs();
        const double dx = 0.8, dy = -1.2, sx = 1.006, sy = 0.988;
        const int sheets = 400;
        double fitted[2] = {0, 0};
        double landed[2] = {0, 0};
        double worstResidual = 0;
        for (int sheet = 0; sheet < sheets; ++sheet) {
            QList<QPointF> measured;
            for (const QPointF &p : nominal)
                measured.append({p.x() * sx + dx + (random.generateDouble() * 2 - 1) * 0.2,
                                 p.y() * sy + dy + (random.generateDouble() * 2 - 1) * 0.2});
            const CalibrationFit fit = CalibrationFit::fit(nominal, measured);
            QVERIFY(fit.ok());
            // The reported residual is never above the largest single residual of the same fit.
            QVERIFY(fit.residual <= fit.largestResidual);
            worstResidual = std::max(worstResidual, fit.largestResidual);
            const PaperCorrection correction = fit.correction();
            for (const QPointF &p : nominal) {
                const QPointF truth(p.x() * sx + dx, p.y() * sy + dy);
                // Where the fitted model says the printer puts p, compared with where the
                // simulated printer really does.
                const QPointF estimate(p.x() * fit.scaleX + fit.offsetX, p.y() * fit.scaleY + fit.offsetY);
                const QPointF sent = correction.map(p);
                // Where a print sent through the correction actually lands, minus where it was
                // meant to land.
                const QPointF miss = QPointF(sent.x() * sx + dx, sent.y() * sy + dy) - p;
                fitted[0] += (estimate - truth).x() * (estimate - truth).x();
                fitted[1] += (estimate - truth).y() * (estimate - truth).y();
                landed[0] += miss.x() * miss.x();
                landed[1] += miss.y() * miss.y();
            }
        }
        // Squares are summed over every crosshair of every sheet, so dividing by this count gives
        // a mean square per axis.
        const double n = double(sheets * nominal.size());
        for (int axis = 0; axis < 2; ++axis) {
            QVERIFY2(std::sqrt(fitted[axis] / n) < 0.1, qPrintable(QString::number(std::sqrt(fitted[axis] / n))));
            QVERIFY2(std::sqrt(landed[axis] / n) < 0.1, qPrintable(QString::number(std::sqrt(landed[axis] / n))));
        }
        // The residual shown tells a careless reading from a careful one.
        QVERIFY(worstResidual > 0.05 && worstResidual < 0.6);
    }

    void fitRefusesMeasuresThatCannotBe_data()
    {
        QTest::addColumn<QList<QPointF>>("nominal");
        QTest::addColumn<QList<QPointF>>("measured");
        QTest::addColumn<QString>("problem");
        const QList<QPointF> all = nominalCrosshairs();
        QList<QPointF> typo = all;
        typo[1].setX(1900.0); // 190,0 typed without its comma
        // A single point can fix an offset but not a scale.
        QTest::newRow("one crosshair") << all.mid(0, 1) << all.mid(0, 1) << "almeno due croci";
        // Both points share x = 20, so nothing tells the x scale apart from the x offset.
        QTest::newRow("one column") << QList<QPointF>{{20, 20}, {20, 277}} << QList<QPointF>{{20, 20}, {20, 277}}
                                    << "punti diversi";
        QTest::newRow("typing error") << all << typo << "non sembrano corrette";
        // Four readings against the full nominal list are refused with the same message as too few
        // crosshairs.
        QTest::newRow("counts differ") << all << all.mid(0, 4) << "almeno due croci";
    }

    void fitRefusesMeasuresThatCannotBe()
    {
        QFETCH(QList<QPointF>, nominal);
        QFETCH(QList<QPointF>, measured);
        QFETCH(QString, problem);
        const CalibrationFit fit = CalibrationFit::fit(nominal, measured);
        QVERIFY(!fit.ok());
        QVERIFY2(fit.problem.contains(problem), qPrintable(fit.problem));
    }

    void correctionText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("message");
        QTest::newRow("usual") << "1.5,-0.5,1.01,1.0" << true << "";
        QTest::newRow("spaces") << " 0 , 2.25 ,0.995, 1 " << true << "";
        QTest::newRow("three numbers") << "1,2,1" << false << "quattro numeri";
        QTest::newRow("word") << "1,due,1,1" << false << "\"due\" non è un numero";
        // A negative scale mirrors the page and is refused.
        QTest::newRow("mirror") << "0,0,-1,1" << false << "la scala";
        QTest::newRow("far off") << "80,0,1,1" << false << "spostamento";
        // inf parses as a number but is refused as not finite, under a message about numbers.
        QTest::newRow("endless") << "inf,0,1,1" << false << "numeri";
        // Semicolons separate the values, commas are decimals, and scales may be percentages, so
        // 100,5% reads as 1.005.
        QTest::newRow("as the window shows it") << "-0,5;1,2;100,5%;99,8%" << true << "";
        QTest::newRow("window, with mm and factors") << "-0,5 mm; 1,20mm; 1,005; 0,998" << true << "";
        // A percent sign is accepted only on the two scales, not on a shift in millimetres.
        QTest::newRow("percentage for a shift") << "5%;0;100%;100%" << false << "millimetri";
        // Commas both separate and mark decimals, so the text splits into seven pieces, not four.
        QTest::newRow("comma in the old spelling") << "1,5,-0,5,1,01,1" << false << "quattro numeri";
    }

    void correctionText()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, message);
        QString error;
        const auto parsed = PaperCorrection::parse(text, &error);
        QCOMPARE(parsed.has_value(), valid);
        if (!valid) {
            QVERIFY2(error.contains(message), qPrintable(error));
            return;
        }
        // toText must read back to exactly the same transform.
        const auto again = PaperCorrection::parse(parsed->toText());
        QVERIFY(again);
        QCOMPARE(again->transform(), parsed->transform());
        // As the window shows it, read back to the same correction (to its shown decimals).
        const auto shown = PaperCorrection::parse(parsed->toShownText());
        QVERIFY2(shown, qPrintable(parsed->toShownText()));
        QVERIFY(std::abs(shown->offsetX - parsed->offsetX) < 0.005 && std::abs(shown->scaleY - parsed->scaleY) < 1e-5);
        if (QByteArray(QTest::currentDataTag()) == "as the window shows it") {
            QCOMPARE(parsed->offsetX, -0.5);
            QCOMPARE(parsed->scaleX, 1.005);
        }
        const QPointF p(100, 200);
        // The correction's QTransform and its own map must agree on the same point.
        QCOMPARE(parsed->transform().map(p), parsed->map(p));
    }

    // "Prova su modulo": only the first letter, every mark thin and light
    // grey on white, the boxes outlined.
    void outlineIsTheFirstLetterInLightGrey()
    {
        letters::WorkingSet set;
        set.open();
        addSampleLetters(set);
        printing::HeldReport held;
        printing::PrintRequest request;
        request.mode = printing::PrintMode::Print;
        // Printing the sample letters on a HeldReport gives at least two pages, so limiting the
        // outline to one page is actually tested.
        const printing::PrintOutcome outcome = printing::PrintOperation::runOnHeld(held, set, request);
        QVERIFY(outcome.prepared.pages.size() >= 2);
        const report::PreparedReport outline = printing::FormOutline::of(outcome.prepared);
        QCOMPARE(outline.pages.size(), 1);

        QStringList texts;
        for (const report::PreparedItem &item : outline.pages.first().items)
            texts << item.text;
        QVERIFY(texts.join(QLatin1Char(' ')).contains(QLatin1String("Mario Rossi")));
        // The first letter is addressed to Mario Rossi and the second to Jean Dupont; only the
        // first is in the outline.
        QVERIFY(!texts.join(QLatin1Char(' ')).contains(QLatin1String("Jean Dupont")));

        // Painted at 200 dpi: no dark or coloured pixel, yet the outlines show.
        const report::PreparedPage &page = outline.pages.first();
        // Millimetres to pixels at 200 dpi: an A4 page of 210 × 297 mm gives about 1653 × 2338
        // pixels.
        QImage image(int(page.width / 25.4 * 200), int(page.height / 25.4 * 200), QImage::Format_RGB32);
        image.fill(Qt::white);
        // 200 dots per inch is 200 / 0.0254 ≈ 7874 dots per metre, so the image's resolution
        // matches its pixel size.
        image.setDotsPerMeterX(int(200 / 0.0254));
        image.setDotsPerMeterY(int(200 / 0.0254));
        {
            QPainter painter(&image);
            report::PagePainter::paintPage(painter, outline, 0);
        }
        int marked = 0;
        int darkest = 255;
        int colour = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QColor c(line[x]);
                // The background is white, so only painted pixels are counted.
                if (c == Qt::white)
                    continue;
                ++marked;
                darkest = std::min(darkest, c.value());
                colour = std::max(colour, c.hsvSaturation());
            }
        }
        QVERIFY(marked > 1000);
        // QColor value runs from 0 to 255; every mark must be at least 0x90 bright, so no mark is
        // dark.
        QVERIFY2(darkest >= 0x90, qPrintable(QString::number(darkest)));
        // Zero saturation on every marked pixel means every mark is grey, with no colour.
        QCOMPARE(colour, 0);
    }

    // The sheet's crosshairs are where they say, each the crossing of two hairs.
    void sheetCrosshairsCrossAtTheirPlaces()
    {
        const report::PreparedReport sheet = CalibrationSheet::prepare();
        QCOMPARE(sheet.pages.size(), 1);
        const report::PreparedPage &page = sheet.pages.first();
        // The sheet is a single A4 page in millimetres.
        QCOMPARE(page.width, 210.0);
        QCOMPARE(page.height, 297.0);
        for (const CalibrationSheet::Crosshair &c : CalibrationSheet::crosshairs()) {
            int across = 0;
            int down = 0;
            for (const report::PreparedItem &item : page.items) {
                if (sheet.objectOf(item).type != report::ReportObject::Type::Line)
                    continue;
                // A line item is read as the segment from its rect's top-left to its bottom-right
                // corner, so a horizontal hair has dy 0 and a vertical one dx 0.
                const QLineF hair(item.rect.topLeft(), item.rect.bottomRight());
                if (hair.dy() == 0 && hair.p1().y() == c.at.y() && QLineF(hair.center(), c.at).length() < 1e-9)
                    ++across;
                if (hair.dx() == 0 && hair.p1().x() == c.at.x() && QLineF(hair.center(), c.at).length() < 1e-9)
                    ++down;
            }
            // Exactly one horizontal and one vertical hair must be centred on each crosshair. A
            // duplicate or missing hair fails, naming the crosshair's letter.
            QVERIFY2(across == 1 && down == 1, qPrintable(c.letter));
        }
    }
};

QTEST_MAIN(TestCalibration)
#include "CalibrationTest.moc"
