/*
 * Computes the standard reflected CRC-32 one byte at a time, from a 256-entry table built at
 * compile time.
 */
#include "files/Crc32.h"

#include <array>

namespace velmora::files {

namespace {

constexpr std::array<std::uint32_t, 256> makeTable()
{
    std::array<std::uint32_t, 256> table{};
    // Each entry is its byte value after eight shift steps, with the constant xored in whenever a
    // one is shifted out.
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kTable = makeTable();

} // namespace

std::uint32_t crc32(QByteArrayView data)
{
    // Starts from all ones and inverts at the end, so empty input gives 0.
    std::uint32_t c = 0xFFFFFFFFu;
    for (char ch : data)
        c = kTable[(c ^ std::uint8_t(ch)) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

} // namespace velmora::files
