#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>

namespace velmora::report {

// The number and date formatting rules of the template format's display
// formats and functions, as Delphi defines them (Format, FormatFloat,
// FormatDateTime, FloatToStr, DateToStr). Separators and names come from the
// locale given; an empty separator argument means the locale's.
// Rounding is half away from zero on the shortest decimal form of the value,
// so 1.005 with two decimals gives 1.01 as a clerk expects.
class DelphiFormat {
public:
    struct Separators {
        QString decimal;
        QString thousand;
    };

    static Separators separators(const QLocale &locale, const QString &decimal = {}, const QString &thousand = {});

    // Format(formatStr, [value]) with one argument: every specifier
    // ("%[index:][-][width][.prec]type", type d u x e f g n m s) takes the
    // value. "%2,2f" is read as "%2.2f" with a decimal comma. Returns false
    // (with an Italian message) for a bad specifier or a value of the wrong kind.
    static bool format(const QString &formatStr, const QVariant &value, const Separators &sep, const QLocale &locale,
                       QString &out, QString *error = nullptr);

    // FormatFloat(mask, value): '0' '#' '.' ',' "E+00" sections ';' and quoted literals.
    static QString formatFloat(const QString &mask, double value, const Separators &sep);

    // FormatDateTime(pattern, value).
    static QString formatDateTime(const QString &pattern, const QDateTime &value, const QLocale &locale);

    // FloatToStr: up to 15 significant digits, no trailing zeros.
    static QString floatToStr(double value, const Separators &sep);
    static QString dateToStr(const QDate &date, const QLocale &locale);
    static QString timeToStr(const QTime &time, const QLocale &locale);
    static QString dateTimeToStr(const QDateTime &value, const QLocale &locale);

    // A value as text with no format: numbers as FloatToStr, dates as
    // DateTimeToStr, booleans as "True"/"False".
    static QString toText(const QVariant &value, const Separators &sep, const QLocale &locale);

    // Whole-number and number value types (booleans and dates excluded).
    static bool isIntegerType(int typeId);
    static bool isNumberType(int typeId);

    // Conversions shared with the evaluator.
    static bool toDouble(const QVariant &value, double &out, const QLocale &locale);
    static bool toDateTime(const QVariant &value, QDateTime &out, const QLocale &locale);
    // Delphi's TDateTime: days since 30 December 1899, the time as fraction.
    static double toDelphiDate(const QDateTime &value);
    static QDateTime fromDelphiDate(double days);
};

} // namespace velmora::report
