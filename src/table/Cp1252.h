#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace velmora::table {

// The Windows-1252 code page: the letter files and the ordering of text use it.
namespace Cp1252 {

// True when every character of the text has a place in the code page.
bool canEncode(const QString &text);
// Characters outside the code page become '?'.
QByteArray encode(const QString &text);
QString decode(const QByteArray &bytes);
// The code of one character in the code page, or -1.
int code(QChar c);
// The character of one byte (the five bytes the code page leaves undefined read as C1 controls).
char16_t character(uchar byte);
// Text cut to at most `size` characters, never splitting a surrogate pair.
QString cut(const QString &text, int size);
// How many characters of the text that cut keeps.
qsizetype cutLength(QStringView text, int size);
// True when every byte is below 0x80: text that reads the same in this code page,
// Latin-1 and UTF-8.
inline bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (uchar(c) >= 0x80)
            return false;
    }
    return true;
}

} // namespace Cp1252
} // namespace velmora::table
