#pragma once

#include "report/layout/PreparedReport.h"

#include <QList>
#include <QPointF>
#include <QString>

namespace velmora::printing {

// The sheet a printer is calibrated with: plain A4, a millimetre ruler along
// the top and the left edge, five crosshairs at known places and the
// instructions. It is a prepared page like any other, so it prints, previews
// and exports through the same painter.
class CalibrationSheet {
public:
    static constexpr double kWidth = 210.0;
    static constexpr double kHeight = 297.0;

    struct Crosshair {
        QString letter; // "A" … "E", as printed beside it
        QPointF at; // mm from the paper's top-left corner
    };
    static QList<Crosshair> crosshairs();

    static report::PreparedReport prepare();
};

} // namespace velmora::printing
