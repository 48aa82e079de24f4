#pragma once

#include "report/layout/PreparedReport.h"

namespace velmora::printing {

// "Prova su modulo": the first page of a print with every box drawn as a thin
// outline and every text in light grey, with no fills, pictures or barcodes,
// so that a trial on a real pre-printed form shows whether each value sits
// in its box and spends little ink.
class FormOutline {
public:
    static report::PreparedReport of(const report::PreparedReport &prepared);
};

} // namespace velmora::printing
