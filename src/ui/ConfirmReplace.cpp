/*
 * Asks before a save writes over a file: a path with no file passes at once, and an existing file
 * needs an explicit Yes.
 */
#include "ui/ConfirmReplace.h"

#include "ui/Prompts.h"

#include <QFileInfo>

namespace velmora::ui {

bool confirmReplace(QWidget *parent, const QString &path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return true;
    return Prompts::current().confirmLoss(
        parent, QStringLiteral("Il file \"%1\" esiste già.\nSostituirlo?").arg(file.fileName()));
}

} // namespace velmora::ui
