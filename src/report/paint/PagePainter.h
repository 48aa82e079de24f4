#pragma once

#include "report/layout/PreparedReport.h"

#include <QTransform>

class QPainter;

namespace velmora::report {

// The one way prepared pages reach paper, screen or PDF. The painter's origin
// is the paper's top-left corner; the device's resolution gives the scale,
// so any extra scaling the caller sets (a preview zoom) is kept.
class PagePainter {
public:
    // paperMm moves the page on the paper (a printer's correction, in mm);
    // the identity paints it where the layout put it.
    static void paintPage(QPainter &painter, const PreparedReport &report, int pageIndex,
                          const QTransform &paperMm = QTransform());
    // The same, with the painter already in millimetres.
    static void paintPageMm(QPainter &painter, const PreparedReport &report, int pageIndex);
};

} // namespace velmora::report
