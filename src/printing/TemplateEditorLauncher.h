#pragma once

#include "letters/WorkingSet.h"
#include "printing/HeldReport.h"
#include "printing/TemplateEditing.h"

class QWidget;

namespace velmora::printing {

// An editing command of the main window: loads the item's template into the
// held layout (a missing file leaves it empty, without a file name), then opens
// the template editor on the held layout and returns when it closes. No
// orientation or margins are applied. A layout read only in part is not opened:
// the reader's errors are said instead (the editor's own rule, so that a save
// cannot write what little was read over the template).
class TemplateEditorLauncher {
public:
    // The editor's preview shows the letters of the working set, or three
    // sample letters when it is empty.
    static void run(QWidget *parent, HeldReport &held, const QString &templateFolder, TemplateEditing::Item item,
                    letters::LetterKind kind, letters::WorkingSet &letters);
};

} // namespace velmora::printing
