#pragma once

#include "letters/WorkingSet.h"
#include "printing/TableDataSet.h"
#include "report/model/DataCatalog.h"
#include "report/model/Report.h"

namespace velmora::printing {

// The working set as templates see it: the table's dataset over the letters, and what the
// template editor and the print road need to know of it.
class LetterDataSet : public TableDataSet {
public:
    explicit LetterDataSet(letters::WorkingSet &letters);

    // The letters as the template editor's data panel lists them: the
    // dataset with the letter's fields by their names, in table order.
    static report::DataCatalog catalog();
    // True when a data band of the layout walks the letters, so that the pages
    // follow the working set; false for a layout that prints the same pages
    // whatever the letters are.
    static bool walkedBy(const report::Report &layout);
};

} // namespace velmora::printing
