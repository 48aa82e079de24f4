#pragma once

#include <QFileDevice>
#include <QString>

namespace velmora::files {

// The reason for a failed file or disk operation in Italian, from the system's
// error number: what happened and, where the clerk can do something, what to do
// ("il disco è pieno: liberare spazio e riprovare"). Never an English text or an
// empty "unknown error". A fragment to follow "Impossibile salvare il file "X": ".
QString systemReason(int errorNumber);

// The same for a Qt file whose operation just failed: `errorNumber` is errno
// taken right after the failing call; when it is 0 the device's error kind is
// named instead.
QString systemReason(const QFileDevice &file, int errorNumber);

} // namespace velmora::files
