#include "printing/TemplateEditorLauncher.h"

#include "printing/LetterDataSet.h"
#include "printing/PrintOperation.h"
#include "report/designer/DesignerWindow.h"
#include "report/model/ReportErrors.h"
#include "ui/Prompts.h"

#include <QDir>

namespace velmora::printing {

void TemplateEditorLauncher::run(QWidget *parent, HeldReport &held, const QString &templateFolder,
                                 TemplateEditing::Item item, letters::LetterKind kind, letters::Raccomanda &letters)
{
    const QString name = TemplateEditing::fileName(item, kind);
    if (!name.isEmpty()) {
        QStringList errors;
        held.load(QDir(templateFolder).filePath(name), &errors);
        if (!errors.isEmpty())
            ui::Prompts::current().error(parent, report::ReportErrors::message(errors));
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
