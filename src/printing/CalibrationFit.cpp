#include "printing/CalibrationFit.h"

#include <cmath>

namespace velmora::printing {

namespace {

// measured = scale × nominal + offset on one axis; false when the nominal
// values do not spread.
bool fitAxis(const QList<double> &nominal, const QList<double> &measured, double *scale, double *offset)
{
    const double n = double(nominal.size());
    double meanN = 0;
    double meanM = 0;
    for (int i = 0; i < nominal.size(); ++i) {
        meanN += nominal.at(i);
        meanM += measured.at(i);
    }
    meanN /= n;
    meanM /= n;
    double spread = 0;
    double together = 0;
    for (int i = 0; i < nominal.size(); ++i) {
        spread += (nominal.at(i) - meanN) * (nominal.at(i) - meanN);
        together += (nominal.at(i) - meanN) * (measured.at(i) - meanM);
    }
    if (spread < 1.0) // mm²: the points stand on one line
        return false;
    *scale = together / spread;
    *offset = meanM - *scale * meanN;
    return true;
}

} // namespace

report::PaperCorrection CalibrationFit::correction() const
{
    report::PaperCorrection c;
    c.scaleX = 1.0 / scaleX;
    c.scaleY = 1.0 / scaleY;
    c.offsetX = -offsetX / scaleX;
    c.offsetY = -offsetY / scaleY;
    return c;
}

CalibrationFit CalibrationFit::fit(const QList<QPointF> &nominal, const QList<QPointF> &measured)
{
    CalibrationFit result;
    if (nominal.size() != measured.size() || nominal.size() < 2) {
        result.problem = QStringLiteral("Servono le misure di almeno due croci.");
        return result;
    }
    QList<double> nx, ny, mx, my;
    for (int i = 0; i < nominal.size(); ++i) {
        nx.append(nominal.at(i).x());
        ny.append(nominal.at(i).y());
        mx.append(measured.at(i).x());
        my.append(measured.at(i).y());
    }
    if (!fitAxis(nx, mx, &result.scaleX, &result.offsetX) || !fitAxis(ny, my, &result.scaleY, &result.offsetY)) {
        result.problem = QStringLiteral("Le croci misurate devono stare in punti diversi del foglio.");
        return result;
    }
    double sum = 0;
    for (int i = 0; i < nominal.size(); ++i) {
        const double dx = nominal.at(i).x() * result.scaleX + result.offsetX - measured.at(i).x();
        const double dy = nominal.at(i).y() * result.scaleY + result.offsetY - measured.at(i).y();
        const double d2 = dx * dx + dy * dy;
        sum += d2;
        result.largestResidual = std::max(result.largestResidual, std::sqrt(d2));
    }
    result.residual = std::sqrt(sum / double(nominal.size()));

    const QString why = result.correction().problem();
    if (!why.isEmpty())
        result.problem = QStringLiteral("Le misure non sembrano corrette: %1. Controllare i valori inseriti.").arg(why);
    return result;
}

} // namespace velmora::printing
