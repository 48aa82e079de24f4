#pragma once

#include <QString>

namespace velmora::settings {

// The folder each file dialog last took a file from, kept beside the window's other
// settings under "<dialog>_InitialDir", so that the dialog opens there also after a restart.
namespace RememberedFolder {

// The remembered folder; the user's home folder when none is kept or it is gone.
QString folder(const QString &section, const QString &dialog);
void remember(const QString &section, const QString &dialog, const QString &chosenFile);

} // namespace RememberedFolder

} // namespace velmora::settings
