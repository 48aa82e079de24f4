#pragma once

#include "report/model/ReportObject.h"

#include <QList>
#include <QPair>
#include <QPointF>
#include <QString>

#include <functional>

namespace velmora::report {

// Where the lines of a text box go, in mm from the box's top-left corner:
// wrapped at the box's width less its gaps, aligned, and only the lines that
// wholly fit the box's height. Painting and tests use the same layout.
class TextLayout {
public:
    struct Line {
        QString text;
        double x = 0; // left end of the line
        double baseline = 0; // from the box's top
        double width = 0;
        bool justified = false; // spread to the box's width (not a paragraph's last line)
    };

    // How much wider than the room inside its box's gaps a line may be and
    // still be kept whole: a one-line text, or a single word, that much wider
    // is not wrapped or cut. The template's designer saw it fit with the
    // metrics of another system; labels of real templates come out up to
    // 0.95 mm wider here, while texts that really wrap are several mm wider.
    static constexpr double wrapToleranceMm = 1.0;

    // Every line the text breaks into (before cutting to the box's height).
    static QStringList breakLines(const QString &text, const ReportObject &look, double widthMm);
    // The lines that print, placed. boxWidth/boxHeight in mm (for rotated
    // text, the box as the text sees it).
    // The same, telling for each line whether it ends its paragraph.
    static QStringList breakLines(const QString &text, const ReportObject &look, double widthMm,
                                  QList<bool> *paragraphEnds);
    static QList<Line> layout(const QString &text, const ReportObject &look, double boxWidth, double boxHeight);
    // The height a box of that width needs to show every line of the text,
    // its gaps included: what a box that stretches to its text grows to.
    static double heightFor(const QString &text, const ReportObject &look, double boxWidth);
    // The text cut where the box (w x h mm) is full: what it shows and what
    // is left for the box it flows on into.
    static QPair<QString, QString> splitToFit(const QString &text, const ReportObject &look, double boxWidth,
                                              double boxHeight);
    // Where a word may be split at the end of a line (the length of the
    // first part), by the syllables of Italian and of the languages close
    // to it. Words holding anything but letters have none.
    static QList<int> syllableBreaks(const QString &word);
    // The longest first part for which fits() holds, 0 when none does.
    static int hyphenationPoint(const QString &word, const std::function<bool(const QString &)> &fits);
    static double textWidthMm(const QString &text, const ReportObject &look);
    static double ascentMm(const ReportObject &look);
    static double descentMm(const ReportObject &look);
};

} // namespace velmora::report
