#include "table/Cp1252.h"

namespace velmora::table::Cp1252 {

// Unicode of bytes 0x80..0x9F; 0 marks the five bytes the code page leaves undefined.
static const char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                   0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int code(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == u && u != 0)
            return 0x80 + i;
    }
    // The undefined bytes read back as the C1 controls of the same value.
    if (u >= 0x80 && u <= 0x9F && kHigh[u - 0x80] == 0)
        return u;
    return -1;
}

char16_t character(uchar byte)
{
    if (byte >= 0x80 && byte <= 0x9F && kHigh[byte - 0x80] != 0)
        return kHigh[byte - 0x80];
    return byte;
}

bool canEncode(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80 && code(c) < 0)
            return false;
    }
    return true;
}

QByteArray encode(const QString &text)
{
    QByteArray out;
    out.resize(text.size());
    char *p = out.data();
    const QChar *s = text.constData();
    const qsizetype n = text.size();
    qsizetype j = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = s[i].unicode();
        if (u < 0x80) {
            p[j++] = char(u);
            continue;
        }
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(s[i + 1].unicode()))
            ++i; // one character outside the code page
        const int c = code(QChar(u));
        p[j++] = c < 0 ? '?' : char(c);
    }
    out.resize(j);
    return out;
}

QString decode(const QByteArray &bytes)
{
    QString out;
    out.resize(bytes.size());
    QChar *d = out.data();
    const uchar *s = reinterpret_cast<const uchar *>(bytes.constData());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        d[i] = QChar(character(s[i]));
    }
    return out;
}

qsizetype cutLength(QStringView text, int size)
{
    if (size <= 0 || text.size() <= size)
        return text.size();
    qsizetype n = size;
    if (QChar::isHighSurrogate(text.at(n - 1).unicode()))
        --n;
    return n;
}

QString cut(const QString &text, int size)
{
    const qsizetype n = cutLength(text, size);
    return n == text.size() ? text : text.left(n);
}

} // namespace velmora::table::Cp1252
