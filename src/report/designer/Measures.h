#pragma once

#include "report/model/Band.h"
#include "report/model/Report.h"

#include <QRectF>
#include <QString>

namespace velmora::reportdesigner {

// The editor's texts for lengths and bands, in Italian with a decimal comma.
class Measures {
public:
    // "14,3 mm"
    static QString mm(double value, int decimals = 1);
    // "Sinistra 14,3 mm   Alto 52,3 mm   Larghezza 88,0 mm   Altezza 5,0 mm"
    static QString geometryStatus(const QRectF &box);
    static QString bandStatus(const report::Band &band);
    // The name and kind of a band as its strip shows it: "MasterData1: Dati (frxDBDataset1)".
    static QString bandTitle(const report::Band &band, const report::Report &report);
    static QString bandKindName(report::Band::Kind kind);
};

} // namespace velmora::reportdesigner
