#pragma once

#include "report/model/ReportObject.h"

#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

namespace velmora::report {

// Text boxes that allow HTML tags: <b>, <i>, <u>, <s>, <sub>, <sup>, <br>
// and <font color size face>, with &lt; &gt; &amp; &quot; &nbsp;. The text is
// cut into runs of one look, wrapped at the box's width like plain text and
// drawn run by run. Other tags are left out of the text.
class RichText {
public:
    struct Fragment {
        QString text;
        ReportFont font;
        double x = 0; // mm from the box's left edge
        double rise = 0; // mm above the line's baseline (negative: below)
        double width = 0;
    };
    struct Line {
        QList<Fragment> fragments;
        double width = 0;
        double baseline = 0; // mm from the box's top
    };

    static bool applies(const ReportObject &o);
    // The lines that print, placed as TextLayout places plain lines.
    static QList<Line> layout(const QString &html, const ReportObject &look, double boxWidth, double boxHeight);
    // The height that shows every line, gaps included.
    static double heightFor(const QString &html, const ReportObject &look, double boxWidth);
    static void paint(QPainter &painter, const QRectF &boxMm, const ReportObject &look, const QString &html);
    // The text without its tags.
    static QString plainText(const QString &html, const ReportFont &base);
};

} // namespace velmora::report
