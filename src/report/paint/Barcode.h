#pragma once

#include "report/model/ReportObject.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

class QPainter;

namespace velmora::report {

// The bars or modules of one barcode, encoded by libzint from the object's
// symbology and options and drawn as filled rectangles (vectors, never a
// bitmap) fitted to the object's box.
struct BarcodeSymbol {
    int rows = 0;
    int columns = 0;
    QByteArray modules; // rows * columns, 1 = dark
    bool square = false; // 2D matrix codes: square modules
    double rowRatio = 1; // stacked codes: row height in module widths
    QString humanText; // the text under the bars

    bool isEmpty() const { return rows == 0 || columns == 0; }
    bool dark(int row, int column) const { return modules.at(row * columns + column) != 0; }
};

class Barcode {
public:
    // TfrxBarCodeView and TfrxBarcode2DView.
    static bool isBarcode(const ReportObject &o);
    // What to encode when the object takes it from a dataset field or an
    // expression, in the template's own bracket form; empty: the object's Text.
    static QString dataSource(const ReportObject &o);
    // An empty symbol and an Italian message when the symbology refuses the data.
    static BarcodeSymbol encode(const ReportObject &o, const QString &data, QString *error);
    // What the barcode shows while designed: its own text when the symbology takes it (a field
    // or an expression is only known when printing), otherwise digits every offered symbology
    // takes; empty when not even those make a symbol.
    static QString designData(const ReportObject &o);
    // Why the barcode would not print as it should (in Italian): its symbology takes no data
    // at these settings, or its bars or modules come out too thin for a reader in its box.
    // Empty when it prints well.
    static QString problem(const ReportObject &o);
    // The thinnest bar or module a reader takes reliably, in mm.
    static constexpr double minimumModuleMm = 0.19;
    // Bars (and text) inside the box, turned by the object's rotation.
    static void paint(QPainter &painter, const QRectF &boxMm, const ReportObject &o, const BarcodeSymbol &symbol);
    // Where the dark modules of an unrotated symbol go inside a box of that
    // size (mm, from the box's top-left): one rectangle per run of dark modules.
    static QList<QRectF> barRects(const QSizeF &boxMm, const ReportObject &o, const BarcodeSymbol &symbol);
};

} // namespace velmora::report
