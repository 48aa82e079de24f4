#pragma once

#include "spreadsheet/ReadResult.h"

#include <QByteArray>

namespace velmora::spreadsheet {

// Reads .xlsx and .ods workbooks through liborcus. The zip container is checked first:
// its directory must be sound and what it unpacks to must stay within a sane size,
// so that a small file cannot make the reader unpack gigabytes.
class OrcusReader {
public:
    // In a child process where the platform allows it (see ContainedReader).
    static ReadResult read(const QByteArray &data);
    // In this process: for the fuzz target, which must see what liborcus does.
    static ReadResult readInProcess(const QByteArray &data);

    // Sum of the uncompressed sizes that a zip file declares.
    static constexpr quint64 maxUnpackedBytes = 128ull * 1024 * 1024;
};

} // namespace velmora::spreadsheet
