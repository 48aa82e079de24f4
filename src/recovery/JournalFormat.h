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
    Store = 'S', // the last number given, then every value of one letter (RecId among them)
    Remove = 'D', // the number of the letter removed, then the last number given
    Saved = 'K', // the letters as they stand were saved to a file: the number and the
                 // CRC-32 of the values (as streamed in a Store) of each letter saved
    Pending = 'P', // the letter being typed, not yet confirmed: PendingKind, then (unless
                   // None) every value of the letter (RecId of the letter edited, or the
                   // number a new letter would get)
};

enum PendingKind : qint8 {
    None = 0, // no letter is being typed any more
    New = 1,
    Edit = 2,
};

} // namespace velmora::recovery::journal
