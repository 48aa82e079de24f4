#pragma once

#include <QByteArrayView>

#include <cstdint>

namespace velmora::recovery {

// The IEEE CRC-32 (as zip and PNG use), to tell a whole journal record from a torn one.
std::uint32_t crc32(QByteArrayView data);

} // namespace velmora::recovery
