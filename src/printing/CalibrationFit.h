#pragma once

#include "report/paint/PaperCorrection.h"

#include <QList>
#include <QPointF>
#include <QString>

namespace velmora::printing {

// Where a printer puts the calibration sheet's crosshairs, worked out from
// where they should be and where the clerk measured them: a scale and an
// offset in each direction, fitted by least squares.
struct CalibrationFit {
    // The printer puts a point p at p × scale + offset.
    double offsetX = 0;
    double offsetY = 0;
    double scaleX = 1;
    double scaleY = 1;
    // What the fit leaves unexplained, mm: root mean square and largest
    // distance between a measured crosshair and where the fit puts it.
    double residual = 0;
    double largestResidual = 0;
    // Why no fit could be made, or why it makes no sense (Italian); empty when fine.
    QString problem;

    bool ok() const { return problem.isEmpty(); }

    // The profile that undoes the printer's error: printed at
    // (p - offset) / scale, a point lands at p.
    report::PaperCorrection correction() const;

    // Needs two points or more that differ in x and in y.
    static CalibrationFit fit(const QList<QPointF> &nominal, const QList<QPointF> &measured);
};

} // namespace velmora::printing
