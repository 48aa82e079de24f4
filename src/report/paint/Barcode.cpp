/*
 * Encodes a report object's barcode with libzint and draws the result as filled rectangles with
 * QPainter. encode looks up the symbology from BarType, sets per-symbology zint options, and
 * unpacks zint's bit rows into a BarcodeSymbol grid. barRects turns that grid into one rectangle
 * per run of dark modules inside a box, leaving a strip for the human-readable text under one-row
 * linear codes. paint turns the painter by quarter turns, fills the bars and draws that text.
 * designData and problem reuse encode and barRects to check a design-time symbol against
 * minimumModuleMm.
 */
#include "report/paint/Barcode.h"

#include <QLocale>

#include "report/fr3/Fr3Values.h"
#include "report/model/ReportColor.h"
#include "report/model/Units.h"
#include "report/paint/FontResolver.h"
#include "report/paint/TextLayout.h"

#include <QPainter>

#include <zint.h>

#include <memory>

namespace velmora::report {

namespace {

// square marks matrix codes whose modules are laid out equal in both directions; rowRatio caps a
// stacked code's row height in module widths, so PDF417 rows are at most three modules high.
struct Symbology {
    const char *barType;
    int zint;
    bool square;
    double rowRatio;
};

// The format's symbology names and what zint calls them. Code 128 A and C
// are left to zint's own choice of subsets, which gives the same bars for
// the data those subsets take.
constexpr Symbology symbologies[] = {
    {"bcCode128", BARCODE_CODE128, false, 1},
    {"bcCode128A", BARCODE_CODE128, false, 1},
    {"bcCode128B", BARCODE_CODE128B, false, 1},
    {"bcCode128C", BARCODE_CODE128, false, 1},
    {"bcCodeEAN128", BARCODE_GS1_128, false, 1},
    {"bcCodeEAN128A", BARCODE_GS1_128, false, 1},
    {"bcCodeEAN128B", BARCODE_GS1_128, false, 1},
    {"bcCodeEAN128C", BARCODE_GS1_128, false, 1},
    {"bcCode_2_5_interleaved", BARCODE_C25INTER, false, 1},
    {"bcCode_2_5_industrial", BARCODE_C25IND, false, 1},
    {"bcCode_2_5_matrix", BARCODE_C25STANDARD, false, 1},
    {"bcCode39", BARCODE_CODE39, false, 1},
    {"bcCode39Extended", BARCODE_EXCODE39, false, 1},
    {"bcCode93", BARCODE_CODE93, false, 1},
    {"bcCode93Extended", BARCODE_CODE93, false, 1},
    {"bcCodeMSI", BARCODE_MSI_PLESSEY, false, 1},
    {"bcCodePostNet", BARCODE_POSTNET, false, 1},
    {"bcCodeCodabar", BARCODE_CODABAR, false, 1},
    {"bcCodeEAN8", BARCODE_EANX, false, 1},
    {"bcCodeEAN13", BARCODE_EANX, false, 1},
    {"bcCodeUPC_A", BARCODE_UPCA, false, 1},
    {"bcCodeUPC_E0", BARCODE_UPCE, false, 1},
    {"bcCodeUPC_E1", BARCODE_UPCE, false, 1},
    {"bcCodeQR", BARCODE_QRCODE, true, 1},
    {"bcCodeDataMatrix", BARCODE_DATAMATRIX, true, 1},
    {"bcCodePDF417", BARCODE_PDF417, false, 3},
    {"bcCodeAztec", BARCODE_AZTEC, true, 1},
};

// Case-insensitive linear search where the first match wins; an unknown name gives nullptr, which
// encode reports as an unhandled type.
const Symbology *symbologyFor(const QString &barType)
{
    for (const Symbology &s : symbologies) {
        if (barType.compare(QLatin1String(s.barType), Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

// An absent, empty or unparseable attribute yields the fallback; only a successful parse returns
// the parsed value. numberAttribute below follows the same rule.
bool boolAttribute(const ReportObject &o, const char *name, bool fallback)
{
    const QString text = o.attributes.value(QLatin1String(name));
    bool value = fallback;
    if (!text.isEmpty() && Fr3Values::parseBool(text, &value))
        return value;
    return fallback;
}

double numberAttribute(const ReportObject &o, const char *name, double fallback)
{
    const QString text = o.attributes.value(QLatin1String(name));
    double value = fallback;
    if (!text.isEmpty() && Fr3Values::parseDouble(text, &value))
        return value;
    return fallback;
}

// The text under the bars: the barcode's font, centred, without gaps.
ReportObject textLook(const ReportObject &o)
{
    // A default ReportObject that takes only the barcode's font, so TextLayout measures the text
    // under the bars with no padding and no wrapping.
    ReportObject look;
    look.font = o.font;
    look.gapX = 0;
    look.gapY = 0;
    look.wordWrap = false;
    look.hAlign = ReportObject::HAlign::Center;
    return look;
}

// Lets unique_ptr free the zint symbol with ZBarcode_Delete on every return path out of encode,
// including the early return after a failed encode.
struct SymbolDeleter {
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};

} // namespace

bool Barcode::isBarcode(const ReportObject &o)
{
    return o.className == QLatin1String("TfrxBarCodeView") || o.className == QLatin1String("TfrxBarcode2DView");
}

// Expression wins, then DataField with DataSetName, then Text. For example, DataSetName Orders
// with DataField Code gives [Orders."Code"]. If only one of the field or the dataset is set, the
// object's Text is used.
QString Barcode::dataSource(const ReportObject &o)
{
    const QString expression = o.attributes.value(QStringLiteral("Expression")).trimmed();
    if (!expression.isEmpty())
        return QLatin1Char('[') + expression + QLatin1Char(']');
    const QString field = o.attributes.value(QStringLiteral("DataField"));
    const QString dataSet = o.attributes.value(QStringLiteral("DataSetName"));
    if (!field.isEmpty() && !dataSet.isEmpty())
        return QStringLiteral("[%1.\"%2\"]").arg(dataSet, field);
    return o.attributes.value(QStringLiteral("Text"));
}

BarcodeSymbol Barcode::encode(const ReportObject &o, const QString &data, QString *error)
{
    BarcodeSymbol result;
    // With no BarType, the class decides the default: QR for the 2D view, Code 39 otherwise.
    const QString barType = o.attributes.value(
        QStringLiteral("BarType"),
        o.className == QLatin1String("TfrxBarcode2DView") ? QStringLiteral("bcCodeQR") : QStringLiteral("bcCode39"));
    const Symbology *symbology = symbologyFor(barType);
    if (!symbology) {
        if (error)
            *error = QStringLiteral("tipo di codice a barre non gestito: %1").arg(barType);
        return result;
    }
    // The symbology is checked before the data, so an unknown type is still reported when there is
    // nothing to encode.
    if (data.isEmpty())
        return result; // nothing to encode prints nothing, as an empty text does

    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    symbol->symbology = symbology->zint;
    // UNICODE_MODE tells zint the input is UTF-8, which matches the toUtf8 conversion below.
    symbol->input_mode = UNICODE_MODE;
    const bool checkDigit = boolAttribute(o, "CalcCheckSum", false);
    QByteArray bytes = data.toUtf8();
    switch (symbology->zint) {
    case BARCODE_C25INTER:
    case BARCODE_CODE39:
    case BARCODE_EXCODE39:
        // CalcCheckSum maps to option_2, 1 when set and 0 otherwise, for these three symbologies
        // only.
        symbol->option_2 = checkDigit ? 1 : 0;
        break;
    case BARCODE_EANX:
    case BARCODE_UPCA:
    case BARCODE_UPCE: {
        // With the check digit already in the data, zint verifies it.
        const int full = barType.contains(QLatin1String("EAN8")) ? 8
            : barType.contains(QLatin1String("EAN13"))           ? 13
            : symbology->zint == BARCODE_UPCA                    ? 12
                                                                 : 8;
        // The length is compared in bytes, which equals the digit count for numeric data. For
        // EAN-13, 13 digits switch to BARCODE_EANX_CHK so zint verifies the last digit, while 12
        // digits stay on BARCODE_EANX so zint adds the check digit.
        if (bytes.size() == full)
            symbol->symbology = symbology->zint == BARCODE_EANX ? BARCODE_EANX_CHK
                : symbology->zint == BARCODE_UPCA               ? BARCODE_UPCA_CHK
                                                                : BARCODE_UPCE_CHK;
        break;
    }
    case BARCODE_GS1_128:
        // GS1PARENS_MODE lets application identifiers be written in round brackets, as in
        // "(01)...", instead of square ones.
        symbol->input_mode = GS1_MODE | GS1PARENS_MODE;
        break;
    case BARCODE_QRCODE: {
        const QString level = o.attributes.value(QStringLiteral("BarProperties.ErrorLevels"));
        // The ErrorLevels value's last letter picks zint's QR error-correction level: H gives 4, Q
        // gives 3, M gives 2, and anything else, including an empty value, gives 1.
        symbol->option_1 = level.endsWith(QLatin1String("H")) ? 4
            : level.endsWith(QLatin1String("Q"))              ? 3
            : level.endsWith(QLatin1String("M"))              ? 2
                                                              : 1;
        break;
    }
    default:
        break;
    }
    const int status =
        ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()));
    // Statuses below ZINT_ERROR are warnings, and the symbol is still used.
    if (status >= ZINT_ERROR) {
        if (error)
            *error = QStringLiteral("il codice a barre (%1) non accetta \"%2\": %3")
                         .arg(barType, data, QString::fromLatin1(symbol->errtxt));
        return result;
    }
    result.rows = symbol->rows;
    result.columns = symbol->width;
    result.square = symbology->square;
    result.rowRatio = symbology->rowRatio;
    // The grid is row-major, rows × columns bytes, one byte per module.
    result.modules.resize(qsizetype(result.rows) * result.columns);
    for (int r = 0; r < result.rows; ++r) {
        for (int c = 0; c < result.columns; ++c)
            result.modules[r * result.columns + c] = char((symbol->encoded_data[r][c >> 3] >> (c & 7)) & 1);
    }
    // zint's own text can include a check digit it added; when zint leaves it empty, the raw data
    // is shown instead.
    result.humanText = QString::fromUtf8(reinterpret_cast<const char *>(symbol->text));
    if (result.humanText.isEmpty())
        result.humanText = data;
    return result;
}

// Tries the object's Text first, then a fixed 12-digit sample, and keeps the first one that
// encodes to a non-empty symbol. Errors are discarded because encode gets a null error pointer.
QString Barcode::designData(const ReportObject &o)
{
    const QString own = o.attributes.value(QStringLiteral("Text"));
    for (const QString &data : {own, QStringLiteral("123456789012")}) {
        if (!data.isEmpty() && !encode(o, data, nullptr).isEmpty())
            return data;
    }
    return {};
}

QString Barcode::problem(const ReportObject &o)
{
    const QString data = designData(o);
    if (data.isEmpty())
        return QStringLiteral("il tipo di codice non accetta dati con queste impostazioni");
    // This encodes the same data that designData just accepted, so the symbol is not empty here.
    const BarcodeSymbol symbol = encode(o, data, nullptr);
    // The box as the bars lie in it: a quarter turn swaps its sides.
    const int turn = ((int(numberAttribute(o, "Rotation", 0)) % 360) + 360) % 360;
    const QSizeF box = turn == 90 || turn == 270 ? QSizeF(o.height, o.width) : QSizeF(o.width, o.height);
    const QList<QRectF> bars = barRects(box, o, symbol);
    if (bars.isEmpty())
        return QStringLiteral("il riquadro è troppo piccolo per le barre");
    // Only widths are checked, not row heights. For square codes the module width is already
    // limited by the box's height.
    double thinnest = box.width();
    for (const QRectF &bar : bars)
        thinnest = std::min(thinnest, bar.width());
    // For example, 100 columns in a 15 mm box gives 0.15 mm modules, which is under 0.19, so the
    // message asks for a wider box.
    if (thinnest < minimumModuleMm)
        return QStringLiteral(
                   "le barre più sottili misurerebbero %1 mm, sotto il minimo di %2 mm che un lettore legge con "
                   "sicurezza: allargare il riquadro")
            .arg(QLocale(QLocale::Italian).toString(thinnest, 'f', 2),
                 QLocale(QLocale::Italian).toString(minimumModuleMm, 'f', 2));
    return {};
}

QList<QRectF> Barcode::barRects(const QSizeF &box, const ReportObject &o, const BarcodeSymbol &symbol)
{
    QList<QRectF> rects;
    if (symbol.isEmpty() || box.width() <= 0 || box.height() <= 0)
        return rects;
    double textHeight = 0;
    // Room for text is kept only for non-square one-row codes with ShowText, which defaults to
    // true. paint tests the same condition and must stay in step with this one.
    if (!symbol.square && symbol.rows == 1 && boolAttribute(o, "ShowText", true)) {
        const ReportObject look = textLook(o);
        textHeight = TextLayout::ascentMm(look) + TextLayout::descentMm(look);
    }
    // Clamped so that text taller than the box leaves zero height for the bars rather than a
    // negative height.
    const double barsHeight = std::max(0.0, box.height() - textHeight);
    double moduleWidth = box.width() / symbol.columns;
    double rowHeight = barsHeight / symbol.rows;
    if (symbol.square) {
        // The module side is the smaller fit, so the matrix stays square and is anchored at the
        // box's top-left, not centred. A 21×21 code in a 30×20 mm box gets 20/21 ≈ 0.95 mm modules
        // and a 20×20 mm symbol.
        moduleWidth = std::min(box.width() / symbol.columns, box.height() / symbol.rows);
        rowHeight = moduleWidth;
    } else if (symbol.rows > 1) {
        // Stacked rows are capped at rowRatio module widths: 100 columns across 60 mm gives 0.6 mm
        // modules and PDF417 rows of at most 1.8 mm. A one-row linear code keeps the full bar
        // height.
        rowHeight = std::min(barsHeight / symbol.rows, moduleWidth * symbol.rowRatio);
    }
    for (int r = 0; r < symbol.rows; ++r) {
        int c = 0;
        // Adjacent dark modules in a row merge into one rectangle, so a bar three modules wide is
        // drawn once rather than as three touching rectangles.
        while (c < symbol.columns) {
            if (!symbol.dark(r, c)) {
                ++c;
                continue;
            }
            const int start = c;
            while (c < symbol.columns && symbol.dark(r, c))
                ++c;
            rects.append(QRectF(start * moduleWidth, r * rowHeight, (c - start) * moduleWidth, rowHeight));
        }
    }
    return rects;
}

void Barcode::paint(QPainter &p, const QRectF &box, const ReportObject &o, const BarcodeSymbol &symbol)
{
    if (symbol.isEmpty())
        return;
    // Same folding as in problem; angles other than quarter turns draw the bars unrotated.
    const int turn = ((int(numberAttribute(o, "Rotation", 0)) % 360) + 360) % 360;
    double w = box.width();
    double h = box.height();
    p.save();
    p.translate(box.topLeft());
    // For 90 the origin moves to the bottom-left and the painter turns counter-clockwise on the
    // page. w and h are swapped so the bars are laid out in the turned box.
    if (turn == 90) {
        p.translate(0, h);
        p.rotate(-90);
        std::swap(w, h);
    } else if (turn == 180) {
        p.translate(w, h);
        p.rotate(180);
    } else if (turn == 270) {
        p.translate(w, 0);
        p.rotate(90);
        std::swap(w, h);
    }
    // A colour that converts to an invalid QColor falls back to black.
    QColor color = ReportColor::toQColor(qint64(numberAttribute(o, "ColorBar", 0)));
    if (!color.isValid())
        color = Qt::black;
    // One call with every bar: the PDF gets a rectangle operator per bar.
    const QList<QRectF> bars = barRects(QSizeF(w, h), o, symbol);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRects(bars.constData(), int(bars.size()));
    p.setBrush(Qt::NoBrush);
    if (!symbol.square && symbol.rows == 1 && boolAttribute(o, "ShowText", true)) {
        const ReportObject look = textLook(o);
        const double textHeight = TextLayout::ascentMm(look) + TextLayout::descentMm(look);
        // The layout height is 0.01 mm over the text height, giving the one line a small margin
        // within the height TextLayout receives.
        const QList<TextLayout::Line> lines = TextLayout::layout(symbol.humanText, look, w, textHeight + 0.01);
        // This moves to the strip that barRects left free below the bars.
        p.translate(0, std::max(0.0, h - textHeight));
        // Fonts from FontResolver are sized in hundredths of a millimetre, so layout positions
        // given in mm are multiplied by unitsPerMm when drawn.
        p.scale(1.0 / FontResolver::unitsPerMm, 1.0 / FontResolver::unitsPerMm);
        p.setFont(FontResolver::fontFor(look.font));
        const QColor textColor = ReportColor::toQColor(look.font.color);
        p.setPen(textColor.isValid() ? textColor : QColor(Qt::black));
        for (const TextLayout::Line &line : lines)
            p.drawText(QPointF(line.x * FontResolver::unitsPerMm, line.baseline * FontResolver::unitsPerMm), line.text);
    }
    // This restores the transform, pen, brush and font that were changed above, so the next item
    // starts from the caller's state.
    p.restore();
}

} // namespace velmora::report
