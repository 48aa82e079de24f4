/*
 * Converts between the text of a template's XML attribute values and C++ values. Numbers accept a
 * comma as the decimal separator, and booleans are the words True and False. Doubles are written
 * back without exponent or trailing zeros. Pictures are upper-case hex strings wrapping a "Data"
 * record that holds a class name and the image bytes; encodePicture builds the layout that
 * decodePicture reads. decodeText turns raw file bytes into a string, as UTF-8 when the whole
 * buffer is valid and otherwise value by value.
 */
#include "report/fr3/Fr3Values.h"

#include <QImage>
#include <QStringDecoder>
#include <QtEndian>

#include <cmath>

namespace velmora::report {

bool Fr3Values::parseDouble(const QString &text, double *value)
{
    QString t = text.trimmed();
    // "1,5" reads as 1.5, but "1,000.5" becomes "1.000.5" and fails.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Infinity and NaN are refused so callers only ever get finite numbers; on failure *value is
    // left as it was.
    if (ok && std::isfinite(v)) {
        *value = v;
        return true;
    }
    return false;
}

bool Fr3Values::parseInt(const QString &text, qint64 *value)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (ok) {
        *value = v;
        return true;
    }
    // Fallback for decimal text: "2.6" gives 3 and "-1,5" gives -2. The 9e15 bound keeps the value
    // where a double still holds every integer exactly and llround cannot overflow.
    double d = 0;
    if (parseDouble(text, &d) && std::abs(d) < 9e15) {
        *value = qint64(std::llround(d));
        return true;
    }
    return false;
}

bool Fr3Values::parseBool(const QString &text, bool *value)
{
    // Only these two words in any case are accepted; "1" or "yes" return false and leave *value
    // unchanged.
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        *value = true;
        return true;
    }
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        *value = false;
        return true;
    }
    return false;
}

QString Fr3Values::formatDouble(double value, QChar decimalSeparator)
{
    // Whole numbers are written as integers, so 3.0 gives "3"; the 1e15 bound keeps the qint64
    // cast in range.
    if (value == std::floor(value) && std::abs(value) < 1e15)
        return QString::number(qint64(value));
    // Fifteen significant digits, no exponent, no trailing zeros.
    const int intDigits = std::abs(value) >= 1 ? int(std::floor(std::log10(std::abs(value)))) + 1 : 0;
    const int decimals = qBound(0, 15 - intDigits, 15);
    QString s = QString::number(value, 'f', decimals);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    // A tiny negative value such as -1e-20 prints as "-0.000…" and trims to "-0".
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    // The separator is swapped only after trimming, which looks for '.'.
    s.replace(QLatin1Char('.'), decimalSeparator);
    return s;
}

QString Fr3Values::formatBool(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QString Fr3Values::escape(const QString &value)
{
    QString out;
    out.reserve(value.size() + 16);
    // Quotes, angle brackets, ampersands and the three whitespace controls become numeric
    // references, so line breaks and tabs survive inside an attribute.
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("&#34;");
            break;
        case '&':
            out += QLatin1String("&#38;");
            break;
        case '<':
            out += QLatin1String("&#60;");
            break;
        case '>':
            out += QLatin1String("&#62;");
            break;
        case '\r':
            out += QLatin1String("&#13;");
            break;
        case '\n':
            out += QLatin1String("&#10;");
            break;
        case '\t':
            out += QLatin1String("&#9;");
            break;
        default:
            // Other control characters cannot be carried by XML at all.
            if (c.unicode() >= 0x20)
                out += c;
            break;
        }
    }
    return out;
}

namespace {

int hexValue(ushort c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool looksLikeImage(const QByteArray &bytes)
{
    return bytes.startsWith("\x89PNG") || bytes.startsWith("\xFF\xD8") || bytes.startsWith("BM")
        || bytes.startsWith("GIF8");
}

} // namespace

bool Fr3Values::decodePicture(const QString &hex, QByteArray *image, QString *className)
{
    // An odd length cannot be whole bytes; any non-hex digit below also fails the whole picture.
    if (hex.size() % 2 != 0)
        return false;
    QByteArray bytes;
    bytes.resize(hex.size() / 2);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int hi = hexValue(hex.at(2 * i).unicode());
        const int lo = hexValue(hex.at(2 * i + 1).unicode());
        if (hi < 0 || lo < 0)
            return false;
        bytes[i] = char(hi * 16 + lo);
    }
    // <len>'Data' 0x0A(binary) <uint32 length> <len>'ClassName' <image>
    if (bytes.size() < 11 || bytes.at(0) != 4 || bytes.mid(1, 4) != "Data" || bytes.at(5) != 0x0A)
        return false;
    const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + 6);
    // The declared length must fit in the bytes after the header; any bytes beyond it are ignored.
    if (length > quint32(bytes.size() - 10))
        return false;
    QByteArray payload = bytes.mid(10, length);
    const int nameLength = quint8(payload.at(0));
    if (payload.size() < 1 + nameLength)
        return false;
    *className = QString::fromLatin1(payload.mid(1, nameLength));
    QByteArray data = payload.mid(1 + nameLength);
    // Bitmaps and JPEG images write their size before the data.
    if (!looksLikeImage(data) && data.size() >= 4
        && qFromLittleEndian<quint32>(data.constData()) == quint32(data.size() - 4))
        data = data.mid(4);
    *image = data;
    return true;
}

QString Fr3Values::encodePicture(const QByteArray &image, const QString &className)
{
    const QByteArray name = className.toLatin1().left(255);
    QByteArray payload;
    payload.append(char(name.size()));
    payload.append(name);
    // Only these two class names get the size prefix, matching what decodePicture strips.
    if (name == "TJPEGImage" || name == "TBitmap") {
        char size[4];
        qToLittleEndian<quint32>(quint32(image.size()), size);
        payload.append(size, 4);
    }
    payload.append(image);
    QByteArray bytes;
    bytes.append(char(4));
    bytes.append("Data");
    bytes.append(char(0x0A));
    char length[4];
    qToLittleEndian<quint32>(quint32(payload.size()), length);
    bytes.append(length, 4);
    bytes.append(payload);
    return QString::fromLatin1(bytes.toHex().toUpper());
}

namespace {

// Windows-1252: Latin-1 except for the 0x80-0x9F block.
void appendWindows1252(QString *out, const char *bytes, qsizetype size)
{
    static const char16_t block[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                       0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    for (qsizetype i = 0; i < size; ++i) {
        const uchar b = uchar(bytes[i]);
        // Bytes 0x80 to 0x9F index the table by byte minus 0x80; every other byte keeps its
        // Latin-1 code point.
        out->append((b >= 0x80 && b < 0xA0) ? QChar(block[b - 0x80]) : QChar(b));
    }
}

// The bytes as UTF-8, or as Windows-1252 when they are not valid UTF-8.
void appendValue(QString *out, const char *bytes, qsizetype size)
{
    // A fresh stateless decoder per value means a broken sequence in one value cannot affect the
    // next.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(QByteArrayView(bytes, size));
    if (utf8.hasError())
        appendWindows1252(out, bytes, size);
    else
        out->append(decoded);
}

} // namespace

QString Fr3Values::decodeText(const QByteArray &bytes, bool *wasUtf8)
{
    // The whole buffer is tried first; wasUtf8 may be null.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        if (wasUtf8)
            *wasUtf8 = true;
        return text;
    }
    if (wasUtf8)
        *wasUtf8 = false;
    // Files edited by hand or by older tools mix encodings: most values are
    // UTF-8 and a few were typed in Windows-1252. Each value (the bytes
    // between quotes and tag marks, which are ASCII and never part of a
    // multi-byte sequence) is read on its own, so one stray value does not
    // turn every accented letter of the file into two characters.
    text.clear();
    text.reserve(bytes.size());
    const char *data = bytes.constData();
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    // The loop runs to i == size so the final run is flushed. Delimiters are copied as Latin-1
    // characters. In a="\xE9" the lone byte 0xE9 is invalid UTF-8 and is read as Windows-1252 'é'.
    for (qsizetype i = 0; i <= size; ++i) {
        if (i < size && bytes.at(i) != '"' && bytes.at(i) != '<' && bytes.at(i) != '>' && bytes.at(i) != '\n')
            continue;
        const qsizetype length = i - start;
        if (length > 0)
            appendValue(&text, data + start, length);
        if (i < size)
            text += QLatin1Char(bytes.at(i));
        start = i + 1;
    }
    return text;
}

} // namespace velmora::report
