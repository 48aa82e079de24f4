#pragma once

#include "spreadsheet/Sheet.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace velmora::spreadsheet {

// Holds a sheet read from an .xlsx worksheet against the worksheet itself: every cell that
// the file gives a value must hold one in the sheet. A parser that passes over part of a
// file without a word (a part it did not find, a kind of cell it does not know) then costs a
// read error instead of a sheet with holes that looks whole.
//
// The worksheet is scanned as bytes, not parsed: a quick pass over what was already unpacked.
class WorksheetValues {
public:
    struct Result {
        qint64 cellsWithValue = 0; // in the file
        qint64 lost = 0; // of those, empty in the sheet
        quint32 firstLostRow = 0; // 0-based
        quint32 firstLostColumn = 0;
    };

    // `sharedStrings` tells which string cells point at an empty string, and so hold nothing.
    static Result check(const QByteArray &worksheetXml, const Sheet &sheet, const std::vector<QString> &sharedStrings);
};

} // namespace velmora::spreadsheet
