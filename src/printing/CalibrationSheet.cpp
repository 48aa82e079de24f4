#include "printing/CalibrationSheet.h"

#include <QLocale>

namespace velmora::printing {

using report::PreparedItem;
using report::PreparedPage;
using report::PreparedReport;
using report::ReportObject;

namespace {

constexpr double kRulerAt = 10.0; // the rulers' base lines, mm from the top and the left edge
constexpr double kArm = 5.0; // half the length of a crosshair's arms
constexpr double kRing = 2.5; // radius of the ring round a crosshair's centre

// Builds the page: one look per kind of mark, items placed in mm.
class SheetBuilder {
public:
    SheetBuilder()
    {
        m_page.width = CalibrationSheet::kWidth;
        m_page.height = CalibrationSheet::kHeight;
    }

    int lineLook(double width)
    {
        ReportObject o;
        o.type = ReportObject::Type::Line;
        o.className = QStringLiteral("TfrxLineView");
        o.frame.width = width;
        return add(o);
    }
    int ringLook()
    {
        ReportObject o;
        o.type = ReportObject::Type::Shape;
        o.className = QStringLiteral("TfrxShapeView");
        o.shape = QStringLiteral("skEllipse");
        o.frame.width = 0.15;
        return add(o);
    }
    int textLook(double points, bool bold, ReportObject::HAlign align = ReportObject::HAlign::Left)
    {
        ReportObject o;
        o.font.setPointSize(points);
        o.font.style = bold ? 1 : 0;
        o.parentFont = false;
        o.hAlign = align;
        o.gapX = 0;
        o.gapY = 0;
        o.wordWrap = true;
        return add(o);
    }

    void line(int look, QPointF from, QPointF to) { m_page.items.append({QRectF(from, to), look, {}}); }
    void box(int look, const QRectF &r, const QString &text = {}) { m_page.items.append({r, look, text}); }

    PreparedReport finish()
    {
        m_report.pages.append(m_page);
        return m_report;
    }

private:
    int add(const ReportObject &o)
    {
        m_report.objects.append(o);
        return int(m_report.objects.size() - 1);
    }

    PreparedReport m_report;
    PreparedPage m_page;
};

} // namespace

QList<CalibrationSheet::Crosshair> CalibrationSheet::crosshairs()
{
    return {{QStringLiteral("A"), {20, 20}},
            {QStringLiteral("B"), {190, 20}},
            {QStringLiteral("C"), {20, 277}},
            {QStringLiteral("D"), {190, 277}},
            {QStringLiteral("E"), {kWidth / 2, kHeight / 2}}};
}

PreparedReport CalibrationSheet::prepare()
{
    SheetBuilder b;
    const int rule = b.lineLook(0.15);
    const int hair = b.lineLook(0.1);
    const int ring = b.ringLook();
    const int figure = b.textLook(6, false);
    const int title = b.textLook(15, true, ReportObject::HAlign::Center);
    const int body = b.textLook(10, false);
    const int letter = b.textLook(13, true);
    const int place = b.textLook(8, false);
    const QLocale italian(QLocale::Italian, QLocale::Italy);

    // The rulers: a tick every millimetre, longer every 5 and 10, the
    // centimetres numbered; the numbers count from the paper's edge.
    b.line(rule, {kRulerAt, kRulerAt}, {kWidth, kRulerAt});
    b.line(rule, {kRulerAt, kRulerAt}, {kRulerAt, kHeight});
    auto tick = [](int mm) { return mm % 10 == 0 ? 4.0 : mm % 5 == 0 ? 2.5 : 1.5; };
    for (int x = int(kRulerAt); x <= int(kWidth); ++x) {
        b.line(rule, {double(x), kRulerAt}, {double(x), kRulerAt + tick(x)});
        if (x % 10 == 0 && x > kRulerAt && x < kWidth)
            b.box(figure, QRectF(x + 0.5, kRulerAt + 0.6, 8, 3), QString::number(x));
    }
    for (int y = int(kRulerAt); y <= int(kHeight); ++y) {
        b.line(rule, {kRulerAt, double(y)}, {kRulerAt + tick(y), double(y)});
        if (y % 10 == 0 && y > kRulerAt && y < kHeight)
            b.box(figure, QRectF(kRulerAt + 0.6, y + 0.4, 8, 3), QString::number(y));
    }

    // The crosshairs, each with its letter and where it should be.
    for (const Crosshair &c : crosshairs()) {
        const QPointF p = c.at;
        b.line(hair, {p.x() - kArm, p.y()}, {p.x() + kArm, p.y()});
        b.line(hair, {p.x(), p.y() - kArm}, {p.x(), p.y() + kArm});
        b.box(ring, QRectF(p.x() - kRing, p.y() - kRing, 2 * kRing, 2 * kRing));
        // Labels go toward the middle of the sheet, clear of the rulers.
        const bool right = p.x() > kWidth / 2 + 1;
        const bool below = p.y() > kHeight / 2 + 1;
        const double labelX = right ? p.x() - kArm - 30 : p.x() + 3;
        const double labelY = below ? p.y() - kArm - 9 : p.y() + 3;
        b.box(letter, QRectF(labelX, labelY, 8, 6), c.letter);
        b.box(place, QRectF(labelX + 6, labelY + 1.2, 26, 4),
              QStringLiteral("%1 / %2 mm").arg(italian.toString(p.x(), 'f', 1), italian.toString(p.y(), 'f', 1)));
    }

    b.box(title, QRectF(25, 45, 160, 9), QStringLiteral("Foglio di calibrazione della stampante"));
    b.box(
        body, QRectF(35, 60, 140, 70),
        QStringLiteral("1. Stampare questo foglio su carta A4 comune, dal cassetto che si usa per i moduli, "
                       "senza adattarlo alla pagina.\n\n"
                       "2. Con un righello misurare dove cade il centro di ogni croce (A, B, C, D, E): la distanza dal "
                       "bordo sinistro del foglio (X) e dal bordo superiore (Y), al decimo di millimetro.\n\n"
                       "3. In Velmora aprire \"Calibra stampante…\", scrivere le misure, dare un nome al profilo e "
                       "salvarlo. Le stampe su questa stampante verranno corrette da quel momento.\n\n"
                       "I righelli lungo i bordi mostrano a colpo d'occhio lo spostamento: la tacca 100 dovrebbe "
                       "cadere a 100 mm dal bordo del foglio."));
    b.box(body, QRectF(35, 112, 140, 6), QStringLiteral("Stampante: ______________________   Data: ______________"));
    return b.finish();
}

} // namespace velmora::printing
