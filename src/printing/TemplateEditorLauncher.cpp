#include "printing/TemplateEditorLauncher.h"

#include "printing/LetterDataSet.h"
#include "printing/PrintOperation.h"
#include "report/designer/DesignerWindow.h"
#include "ui/Prompts.h"

#include <QDir>

namespace velmora::printing {

void TemplateEditorLauncher::run(QWidget *parent, HeldReport &held, const QString &templateFolder,
                                 TemplateEditing::Item item, letters::LetterKind kind, letters::WorkingSet &letters)
{
    const QString name = TemplateEditing::fileName(item, kind);
    if (!name.isEmpty())
        held.load(QDir(templateFolder).filePath(name));
    // A template read only in part stays out of the editor, as it does when the editor
    // opens it: also one held since a print that read it, for an item that loads nothing.
    const QString refusal = reportdesigner::DesignerWindow::refusalToEdit(held.fileName(), held.readErrors());
    if (!refusal.isEmpty()) {
        ui::Prompts::current().error(parent, refusal);
        return;
    }
    auto withLetters = [&letters](const report::Report &layout, report::PreparedReport *out) {
        if (letters.recordCount() == 0)
            return false;
        *out = PrintOperation::prepare(layout, letters);
        return true;
    };
    reportdesigner::DesignerWindow::edit(held.report(), parent, LetterDataSet::catalog(), withLetters);
}

} // namespace velmora::printing
