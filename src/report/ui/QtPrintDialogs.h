#pragma once

#include "report/ui/PrintDialogs.h"

namespace velmora::reportui {

// Qt's own print dialog, with a "Calibrazione" tab that names the profile of
// the chosen printer and offers to print without it.
class QtPrintDialogs : public PrintDialogs {
public:
    bool askPrint(QWidget *parent, QPrinter &printer, int pageCount, int currentPage) override;
    bool askPrintWithProfile(QWidget *parent, QPrinter &printer, int pageCount, int currentPage,
                             ProfileChoice &choice) override;
};

} // namespace velmora::reportui
