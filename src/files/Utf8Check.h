#pragma once

#include <QByteArrayView>

namespace velmora::files {

// Checks that text given piece by piece is well-formed UTF-8: no stray
// continuation byte, no overlong form, no surrogate, nothing above U+10FFFF.
// A character may be cut between two pieces. Text in Windows-1252 with
// accented letters practically never passes, which is how files saved
// without a byte-order mark are told apart.
class Utf8Check {
public:
    // Takes the next piece; false once a byte so far broke the form (the
    // rest is then not looked at).
    bool feed(QByteArrayView bytes);
    // Every byte so far well-formed, and no character left cut off at the end.
    bool valid() const { return m_valid && m_needed == 0; }

private:
    int m_needed = 0;
    unsigned char m_low = 0x80;
    unsigned char m_high = 0xBF;
    bool m_valid = true;
};

} // namespace velmora::files
