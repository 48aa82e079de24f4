#include "spreadsheet/CodePage.h"

#include <QStringDecoder>

namespace velmora::spreadsheet {

namespace {

// 0x80..0x9F of Windows-1252; the rest of the code page is ISO 8859-1.
// Unassigned positions map to the C1 control of the same value, as Windows does.
constexpr char16_t cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QByteArray converterFor(int number)
{
    switch (number) {
    case 367:
    case 1252:
    case 32769: // BIFF2-3 files written by Excel for Windows
        return {};
    case 1200:
        return "UTF-16LE";
    case 65001:
        return "UTF-8";
    case 10000:
    case 32768:
        return "macintosh";
    case 437:
    case 737:
    case 775:
    case 850:
    case 852:
    case 855:
    case 857:
    case 860:
    case 861:
    case 862:
    case 863:
    case 864:
    case 865:
    case 866:
    case 869:
        return "IBM" + QByteArray::number(number);
    default:
        if (number >= 1250 && number <= 1258)
            return "windows-" + QByteArray::number(number);
        if (number == 874)
            return "windows-874";
        return {};
    }
}

} // namespace

CodePage::CodePage(int number)
    : m_number(number)
{
    const QByteArray name = converterFor(number);
    if (!name.isEmpty()) {
        QStringDecoder probe(name.constData());
        if (probe.isValid())
            m_converterName = name;
    }
}

QString CodePage::decodeWindows1252(const char *bytes, qsizetype length)
{
    QString text(length, Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < length; ++i) {
        const uchar b = uchar(bytes[i]);
        out[i] = (b >= 0x80 && b < 0xA0) ? QChar(cp1252High[b - 0x80]) : QChar(b);
    }
    return text;
}

QString CodePage::decode(const char *bytes, qsizetype length) const
{
    if (m_converterName.isEmpty())
        return decodeWindows1252(bytes, length);
    QStringDecoder decoder(m_converterName.constData());
    return decoder.decode(QByteArrayView(bytes, length));
}

} // namespace velmora::spreadsheet
