#pragma once

#include <QByteArray>

namespace velmora::recovery::journal {

// The journal file: a signature line, then records. A record is its payload's
// length and CRC-32 (both 32-bit little-endian) followed by the payload, whose
// first byte says what it is; the rest is a QDataStream (Qt 6.0 format).
inline const QByteArray &signature()
{
    static const QByteArray s("VELMORA-RECUPERO 1\n");
    return s;
}

constexpr int kFrameBytes = 8;
// A record longer than this is damage, not a letter.
constexpr quint32 kMaxPayload = 16 * 1024 * 1024;

enum Kind : char {
    Fields = 'H', // the field names, in the order the letters' values follow
    Store = 'S',  // the last number given, then every value of one letter (RecId among them)
    Remove = 'D', // the number of the letter removed, then the last number given
};

} // namespace velmora::recovery::journal
