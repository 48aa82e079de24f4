#pragma once

#include "letters/WorkingSet.h"
#include "printing/HeldReport.h"
#include "printing/PrintOperation.h"

class QWidget;

namespace velmora::reportui {
class PreviewWindow;
}

namespace velmora::printing {

class PrintSink;

// Shows the outcome of a print operation: its errors through the prompts,
// then the preview window or the print dialog and the printer.
class PrintPresenter {
public:
    // A print goes by the print road and is handed to `sink` (none: kept nowhere).
    // `preview`, when given, is the preview that was shown the pages while they
    // were prepared: the outcome goes into it (and none when it was closed).
    static void present(QWidget *parent, HeldReport &held, letters::WorkingSet &letters, PrintOutcome outcome,
                        PrintSink *sink, reportui::PreviewWindow *preview = nullptr);

    // What a document's pages are called in the name of a file they are exported to.
    static QString documentName(PrintDocument document);
};

} // namespace velmora::printing
