#pragma once

#include "report/model/ReportPage.h"

namespace velmora::report {

// The page set-up a print applies on top of a template: orientation and the
// top and left margins, on the first report page.
class PageSetup {
public:
    static constexpr double minMargin = -200.0;
    static constexpr double maxMargin = 500.0;

    // Item 0 of an orientation group ("Orizzontale") is portrait, item 1
    // ("Verticale") landscape.
    static ReportPage::Orientation orientationForItem(int item);

    // Changing the orientation swaps the paper's width and height and turns
    // the four margins; setting the orientation the page has changes nothing.
    static void applyOrientation(ReportPage &page, ReportPage::Orientation orientation);

    // Top and left margins in mm, brought within the margin edits' bounds.
    // Right and bottom margins stay as they are.
    static void applyMargins(ReportPage &page, double topMm, double leftMm);
    static double clampMargin(double mm);

    // Steps 4 and 5 of a print: orientation from the group item, then margins.
    static void applyPrintSetup(ReportPage &page, int orientationItem, double topMm, double leftMm);
};

} // namespace velmora::report
