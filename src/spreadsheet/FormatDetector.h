#pragma once

#include <QByteArrayView>

namespace velmora::spreadsheet {

// Tells a file's format from its first bytes, whatever its extension says.
class FormatDetector {
public:
    enum class Kind {
        CompoundDocument, // OLE2 container: .xls of Excel 5 and later, or an encrypted .xlsx
        BiffStream, // bare BIFF records: Excel 2.x to 4.0 worksheets
        Zip, // .xlsx or .ods
        Text, // delimited text
        Unknown,
    };

    static Kind detect(QByteArrayView head);
    static bool isBiffBof(QByteArrayView data);
    static bool looksLikeText(QByteArrayView head);
};

} // namespace velmora::spreadsheet
