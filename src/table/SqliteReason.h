#pragma once

#include <QString>

namespace velmora::table {

// The reason of a failed SQLite call in Italian, from its result code (primary or
// extended) and, for disk faults, the system's error number taken at the failure.
// The engine's own words are English and name its internals: they never reach
// the clerk.
QString sqliteReason(int code, int systemErrno = 0);

} // namespace velmora::table
