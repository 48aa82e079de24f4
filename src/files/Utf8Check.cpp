/*
 * Validates UTF-8 piece by piece. m_needed counts the continuation bytes still due, m_low and
 * m_high bound the next one, and m_valid latches false at the first bad byte. The state carries
 * across calls, so a character split between pieces is finished by the next feed.
 */
#include "files/Utf8Check.h"

#include <QtGlobal>

#include <cstring>

namespace velmora::files {

bool Utf8Check::feed(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n && m_valid) {
        if (m_needed == 0) {
            // Runs of ASCII, eight bytes at a time.
            while (i + 8 <= n) {
                quint64 word;
                std::memcpy(&word, p + i, 8);
                if (word & 0x8080808080808080ull)
                    break;
                i += 8;
            }
            if (i >= n)
                break;
            const uchar c = p[i++];
            if (c < 0x80)
                continue;
            // Continuation bytes normally lie in 0x80 to 0xBF; only the first one after certain
            // lead bytes is narrowed.
            m_low = 0x80;
            m_high = 0xBF;
            if (c >= 0xC2 && c <= 0xDF) {
                m_needed = 1;
            } else if (c >= 0xE0 && c <= 0xEF) {
                m_needed = 2;
                if (c == 0xE0)
                    m_low = 0xA0; // no overlong forms
                else if (c == 0xED)
                    m_high = 0x9F; // no surrogates
            } else if (c >= 0xF0 && c <= 0xF4) {
                m_needed = 3;
                if (c == 0xF0)
                    m_low = 0x90;
                else if (c == 0xF4)
                    m_high = 0x8F; // nothing beyond U+10FFFF
            } else {
                // Stray continuation bytes, 0xC0, 0xC1 and 0xF5 upward cannot start a character.
                m_valid = false;
            }
        } else {
            const uchar c = p[i++];
            if (c < m_low || c > m_high)
                m_valid = false;
            // After the first continuation byte the normal range applies again. Example: E0 A0 80
            // passes, while E0 80 80 fails at its second byte.
            m_low = 0x80;
            m_high = 0xBF;
            --m_needed;
        }
    }
    return m_valid;
}

} // namespace velmora::files
