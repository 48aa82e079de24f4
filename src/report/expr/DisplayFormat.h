#pragma once

#include <QString>
#include <QVariant>

namespace velmora::report {

// How a text box shows the values of its expressions.
// formatStr by kind:
//  - Numeric: a Format string ("%2.2n", "%2.2f", "%g", "%d", "%e", "%m") or,
//    without '%', a FormatFloat mask ("#,##0.00");
//  - DateTime: a date/time pattern ("dd/mm/yyyy", "hh:nn", "dddd d mmmm yyyy");
//  - Boolean: "<false text>,<true text>" (" ,X");
//  - Text / None: the value as text.
// Empty separators mean the locale's (QLocale()).
struct DisplayFormat {
    enum class Kind { None, Numeric, DateTime, Boolean, Text };

    Kind kind = Kind::None;
    QString formatStr;
    QString decimalSeparator;
    QString thousandSeparator;
};

// One value as the text box prints it. A null or empty value prints nothing,
// except under a Boolean format where it counts as false. Never throws; a
// format string that cannot be applied prints the value unformatted.
QString formatValue(const QVariant &value, const DisplayFormat &fmt);

// True for a number equal to zero (and for an empty value under a Numeric
// format, which counts as zero): what "hide zeros" leaves out.
bool isZeroValue(const QVariant &value, const DisplayFormat &fmt = {});

} // namespace velmora::report
