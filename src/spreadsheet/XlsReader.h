#pragma once

#include "spreadsheet/ReadResult.h"

#include <QByteArray>

struct _GsfInput;

namespace velmora::spreadsheet {

// Reads .xls files: a compound document (opened with libgsf) holding a "Workbook"
// or "Book" stream, or a bare BIFF record stream of Excel 2.x to 4.0.
class XlsReader {
public:
    static ReadResult read(const QByteArray &data);
    // A compound document read from disk as needed, never loaded whole.
    static ReadResult readCompoundFile(const QString &path);

private:
    static ReadResult readContainer(_GsfInput *input);
};

} // namespace velmora::spreadsheet
