#pragma once

#include "spreadsheet/Cell.h"

#include <QString>

namespace velmora::spreadsheet {

// Tells from a number format whether a number cell shows a date, a time or a number.
class NumberFormat {
public:
    // Date, DateTime or Time for temporal formats, Decimal for every other number format.
    static CellType classify(const QString &code);
    // The meaning of the formats that Excel numbers without storing them (ids below 164).
    static CellType builtinKind(int id);
};

} // namespace velmora::spreadsheet
