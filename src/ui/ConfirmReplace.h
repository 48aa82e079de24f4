#pragma once

#include <QString>

class QWidget;

namespace velmora::ui {

// Before a file chosen in a save dialog is written over: true when there is no such
// file, or when the clerk answers Sì to "Il file ... esiste già. Sostituirlo?". No, or a
// box closed without an answer, keeps the file.
bool confirmReplace(QWidget *parent, const QString &path);

} // namespace velmora::ui
