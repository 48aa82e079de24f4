#pragma once

#include <QString>

namespace velmora::files {

// Makes `folder` and any missing parents. On failure `reason` (if given) gets the
// system's reason in Italian, as systemReason() words it.
bool makeFolder(const QString &folder, QString *reason = nullptr);

// Gives `from` the name `to` in one step, replacing `to` if it exists; both are
// on the same disk. On failure `reason` gets the system's reason in Italian.
bool renameFile(const QString &from, const QString &to, QString *reason = nullptr);

} // namespace velmora::files
