#pragma once

#include "report/model/Report.h"

namespace velmora::report {

// The two layouts that are part of the program: the letter form the main
// window holds at start-up, and the address-book list. Neither has a file
// name, so saving one from the designer asks for a file.
class BuiltinLayouts {
public:
    static Report letterLayout();
    static Report addressListLayout();

    // The template editor's new layout: PascalScript, one A4 portrait page
    // "Page1" with 10 mm margins.
    static Report newLayout();
    // What the editor shows for an empty report (its template was missing):
    // a data page and one blank "Page1" with 10 mm margins on the given paper.
    static Report blankLayout(double paperWidthMm, double paperHeightMm, int paperSize,
                              ReportPage::Orientation orientation);
};

} // namespace velmora::report
