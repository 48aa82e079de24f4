#pragma once

#include <QString>

namespace velmora::spreadsheet {

// Turns 8-bit text of a Windows code page into Unicode. Windows-1252, the code page of
// western European workbooks, is built in; other code pages go through Qt's converters
// when the platform has them and fall back to Windows-1252 otherwise.
class CodePage {
public:
    static constexpr int windows1252 = 1252;
    static constexpr int utf16 = 1200;
    static constexpr int utf8 = 65001;

    explicit CodePage(int number = windows1252);

    int number() const { return m_number; }
    QString decode(const char *bytes, qsizetype length) const;

    static QString decodeWindows1252(const char *bytes, qsizetype length);

private:
    int m_number;
    QByteArray m_converterName; // empty: use the built-in table
};

} // namespace velmora::spreadsheet
