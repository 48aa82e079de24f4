#pragma once

#include <QByteArrayView>

#include <cstdint>

namespace velmora::files {

// The IEEE CRC-32, as zip and PNG use it: the recovery journal tells a whole record from a
// torn one with it, and a rewritten zip entry carries it.
std::uint32_t crc32(QByteArrayView data);

} // namespace velmora::files
