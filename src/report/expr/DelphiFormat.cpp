/*
 * Formats values the way Delphi does, built on an exact decimal form of each double. toDecimal
 * takes its shortest round-trip digits, roundDigits rounds them half away from zero, and
 * integerPart, fractionPart and group assemble the text, so rounding follows the digits a user
 * sees. format handles '%' specs applied to a single value, formatFloat handles '0'/'#' masks with
 * up to three ';' sections, and formatDateTime expands Delphi date letters with locale names and
 * separators. Conversions between QVariant, doubles and serial dates (days since 1899-12-30 plus a
 * day fraction) feed all of them. Separators come from a Separators value, except where a '%' spec
 * asks for a decimal comma.
 */
#include "report/expr/DelphiFormat.h"

#include <charconv>
#include <cmath>

namespace velmora::report {

namespace {

// A finite double as decimal digits: value = 0.d1d2d3... x 10^intDigits.
// digits has no leading or trailing zeros; it is empty for zero.
struct Decimal {
    bool negative = false;
    QString digits;
    // Value is 0.digits x 10^intDigits: 1234.5 is "12345" with intDigits 4, and 0.05 is "5" with
    // intDigits -1.
    int intDigits = 0;

    bool isZero() const { return digits.isEmpty(); }
};

Decimal toDecimal(double value)
{
    Decimal d;
    // Zero, NaN and infinities all give the empty, non-negative Decimal.
    if (value == 0.0 || !std::isfinite(value))
        return d;
    d.negative = value < 0;
    char buf[64];
    // With no precision, to_chars writes the shortest text that reads back to the same double, so
    // 0.1 gives the digit "1" rather than its binary expansion, and 2.675 later rounds to 2.68.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const QString s = QString::fromLatin1(buf, int(res.ptr - buf)); // "1.2345e+03"
    const int e = s.indexOf(u'e');
    QString mantissa = s.left(e);
    mantissa.remove(u'.');
    d.digits = mantissa;
    // The scientific exponent is one less than the count of integer digits: "1.2345e+03" gives
    // intDigits 4.
    d.intDigits = s.mid(e + 1).toInt() + 1;
    while (d.digits.endsWith(u'0'))
        d.digits.chop(1);
    while (d.digits.startsWith(u'0')) {
        d.digits.remove(0, 1);
        --d.intDigits;
    }
    return d;
}

// Keeps `keep` leading digits, rounding half away from zero.
void roundDigits(Decimal &d, int keep)
{
    if (d.isZero() || d.digits.size() <= keep)
        return;
    // A negative keep means the first digit lies beyond the rounding place, so the value becomes
    // zero: 0.0004 to 2 decimals has keep -1.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    // Only the first dropped digit decides. 9.995 with keep 3 sees '5', the carry turns "999" into
    // "000", a '1' is prepended and intDigits grows, leaving "1" with intDigits 2, i.e. 10; 0.6
    // with keep 0 likewise becomes 1.
    const bool up = d.digits.at(keep) >= u'5';
    d.digits.truncate(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits.at(i) == u'9') {
            d.digits[i] = u'0';
            --i;
        }
        if (i < 0) {
            d.digits.prepend(u'1');
            ++d.intDigits;
        } else {
            d.digits[i] = QChar(d.digits.at(i).unicode() + 1);
        }
    }
    while (d.digits.endsWith(u'0'))
        d.digits.chop(1);
    // A value rounded to nothing is reset to the canonical zero.
    if (d.digits.isEmpty())
        d.intDigits = 0;
}

// Turns places after the point into significant digits: 0.0012 ("12", intDigits -2) with 2 places
// keeps 0 digits and becomes zero.
void roundToFraction(Decimal &d, int fraction)
{
    roundDigits(d, d.intDigits + fraction);
}

QString integerPart(const Decimal &d)
{
    if (d.isZero() || d.intDigits <= 0)
        return QStringLiteral("0");
    // Zeros fill the places the digits do not reach: "12" with intDigits 4 gives "1200".
    QString s = d.digits.left(d.intDigits);
    while (s.size() < d.intDigits)
        s.append(u'0');
    return s;
}

// Exactly `count` fraction digits (the value is already rounded to them).
QString fractionPart(const Decimal &d, int count)
{
    QString s;
    s.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Negative indices are the zeros just after the point: 0.05 with count 2 gives "05".
        const int idx = d.intDigits + i;
        s.append(idx >= 0 && idx < d.digits.size() ? d.digits.at(idx) : u'0');
    }
    return s;
}

QString group(const QString &intDigits, const QString &sep)
{
    if (sep.isEmpty() || intDigits.size() <= 3)
        return intDigits;
    QString out;
    const int n = intDigits.size();
    // A separator goes before each position whose remaining length is a multiple of three:
    // "1234567" becomes 1,234,567.
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += sep;
        out += intDigits.at(i);
    }
    return out;
}

QString fixed(double value, int decimals, const DelphiFormat::Separators &sep, bool grouping)
{
    Decimal d = toDecimal(value);
    roundToFraction(d, decimals);
    QString s = grouping ? group(integerPart(d), sep.thousand) : integerPart(d);
    if (decimals > 0)
        s += sep.decimal + fractionPart(d, decimals);
    // The minus needs a non-zero rounded value, so -0.001 with 2 decimals prints 0.00.
    if (d.negative && !d.isZero())
        s.prepend(u'-');
    return s;
}

QString exponentText(int exp, int minDigits, bool alwaysSign)
{
    // (3, 3, true) gives "E+003", (15, 0, false) gives "E15", and (-6, 0, false) gives "E-6".
    QString s = QString::number(std::abs(exp));
    while (s.size() < minDigits)
        s.prepend(u'0');
    if (exp < 0)
        return QStringLiteral("E-") + s;
    return (alwaysSign ? QStringLiteral("E+") : QStringLiteral("E")) + s;
}

QString scientific(double value, int precision, const DelphiFormat::Separators &sep)
{
    precision = qBound(1, precision, 18);
    Decimal d = toDecimal(value);
    roundDigits(d, precision);
    QString mantissa = d.digits;
    while (mantissa.size() < precision)
        mantissa.append(u'0');
    // One digit goes before the point: 1234.5 at precision 3 rounds to "123" with intDigits 4 and
    // prints 1.23E+003; zero prints 0.00E+000.
    const int exp = d.isZero() ? 0 : d.intDigits - 1;
    QString s = mantissa.left(1);
    if (precision > 1)
        s += sep.decimal + mantissa.mid(1);
    s += exponentText(exp, 3, true);
    if (d.negative && !d.isZero())
        s.prepend(u'-');
    return s;
}

QString general(double value, int precision, const DelphiFormat::Separators &sep, int minExpDigits = 0)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    precision = qBound(1, precision, 18);
    Decimal d = toDecimal(value);
    roundDigits(d, precision);
    if (d.isZero())
        return QStringLiteral("0");
    QString s;
    // Scientific form when the rounded value has more integer digits than precision, or the
    // original magnitude is below 1e-5: at 15 digits 1e15 prints 1E15 and 0.000001 prints 1E-6.
    if (d.intDigits > precision || std::fabs(value) < 0.00001) {
        s = d.digits.left(1);
        if (d.digits.size() > 1)
            s += sep.decimal + d.digits.mid(1);
        s += exponentText(d.intDigits - 1, minExpDigits, false);
    } else {
        s = integerPart(d);
        // Only significant fraction digits print, so 123.450 gives 123.45.
        const int frac = d.digits.size() - d.intDigits;
        if (frac > 0)
            s += sep.decimal + fractionPart(d, frac);
    }
    if (d.negative)
        s.prepend(u'-');
    return s;
}

QString currency(double value, int decimals, const DelphiFormat::Separators &sep, const QLocale &locale)
{
    // The number is built from the magnitude; the sign is prepended last, so it goes before the
    // symbol when the symbol leads.
    const QString number = fixed(std::fabs(value), decimals, sep, true);
    const QString symbol = locale.currencySymbol(QLocale::CurrencySymbol);
    // Place the symbol where the locale places it.
    const QString probe = locale.toCurrencyString(1.0);
    // The locale's own text for 1.0 shows whether its symbol leads (after an optional '-') and
    // whether any space or no-break space appears; an ordinary space is then used.
    const bool before = probe.indexOf(symbol) == 0 || (probe.startsWith(u'-') && probe.indexOf(symbol) == 1);
    const bool spaced = probe.contains(u' ') || probe.contains(QChar(0x00A0));
    const QString space = spaced ? QStringLiteral(" ") : QString();
    QString s = before ? symbol + space + number : number + space + symbol;
    // The sign follows the rounded value, as in fixed, so an amount rounding to zero shows no
    // minus.
    Decimal d = toDecimal(value);
    roundToFraction(d, decimals);
    if (d.negative && !d.isZero())
        s.prepend(u'-');
    return s;
}

// Delphi converts a real to an integer argument rounding half to even.
bool toInteger(const QVariant &value, qint64 &out, const QLocale &locale)
{
    if (DelphiFormat::isIntegerType(value.typeId())) {
        out = value.toLongLong();
        return true;
    }
    if (value.typeId() == QMetaType::Bool) {
        out = value.toBool() ? 1 : 0;
        return true;
    }
    double d = 0;
    if (!DelphiFormat::toDouble(value, d, locale) || !std::isfinite(d) || std::fabs(d) > 9.2e18)
        return false;
    out = qint64(std::nearbyint(d));
    return true;
}

QString valueAsStringImpl(const QVariant &value, const DelphiFormat::Separators &sep, const QLocale &locale)
{
    // Doubles use the 15-digit floatToStr, booleans print True/False, date and time types use the
    // locale-based forms, and every other type falls back on QVariant::toString.
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return DelphiFormat::floatToStr(value.toDouble(), sep);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return DelphiFormat::dateToStr(value.toDate(), locale);
    case QMetaType::QTime:
        return DelphiFormat::timeToStr(value.toTime(), locale);
    case QMetaType::QDateTime:
        return DelphiFormat::dateTimeToStr(value.toDateTime(), locale);
    default:
        return value.toString();
    }
}

QChar separatorOf(const QString &qtFormat, QChar fallback)
{
    // Takes the first character that is not a letter, quote or space: "dd.MM.yyyy" gives '.',
    // "HH:mm" gives ':', and an all-letter format gives fallback.
    for (QChar c : qtFormat) {
        if (!c.isLetter() && c != u'\'' && !c.isSpace())
            return c;
    }
    return fallback;
}

} // namespace

DelphiFormat::Separators DelphiFormat::separators(const QLocale &locale, const QString &decimal,
                                                  const QString &thousand)
{
    Separators s;
    // An empty argument means the locale's mark; a non-empty one overrides it.
    s.decimal = decimal.isEmpty() ? locale.decimalPoint() : decimal;
    s.thousand = thousand.isEmpty() ? locale.groupSeparator() : thousand;
    // A decimal comma named on a machine that groups with commas would print
    // 1,234,50; group with the other mark instead.
    if (s.thousand == s.decimal)
        s.thousand = s.decimal == QLatin1String(",") ? QStringLiteral(".")
            : s.decimal == QLatin1String(".")        ? QStringLiteral(",")
                                                     : QStringLiteral(" ");
    return s;
}

bool DelphiFormat::isIntegerType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool DelphiFormat::isNumberType(int typeId)
{
    return typeId == QMetaType::Double || typeId == QMetaType::Float || isIntegerType(typeId);
}

bool DelphiFormat::toDouble(const QVariant &value, double &out, const QLocale &locale)
{
    if (isNumberType(value.typeId())) {
        out = value.toDouble();
        return true;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        out = value.toBool() ? 1.0 : 0.0;
        return true;
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime: {
        // Date and time values become serial days, so a QTime alone is a fraction of day zero:
        // 12:00 gives 0.5.
        QDateTime dt;
        if (!toDateTime(value, dt, locale))
            return false;
        out = toDelphiDate(dt);
        return true;
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString s = value.toString().trimmed();
        if (s.isEmpty())
            return false;
        bool ok = false;
        // Tried with the given locale first, then the C locale; a string with exactly one comma
        // and no dot that both reject is retried with the comma read as a decimal point.
        out = locale.toDouble(s, &ok);
        if (!ok)
            out = QLocale::c().toDouble(s, &ok);
        if (!ok) {
            // Amounts typed with the decimal comma on a machine set otherwise.
            QString t = s;
            if (t.count(u',') == 1 && !t.contains(u'.')) {
                t.replace(u',', u'.');
                out = QLocale::c().toDouble(t, &ok);
            }
        }
        return ok;
    }
    default:
        return false;
    }
}

double DelphiFormat::toDelphiDate(const QDateTime &value)
{
    static const QDate epoch(1899, 12, 30);
    // Whole days from 1899-12-30 plus the time as a fraction of 86,400,000 ms: noon two days after
    // the epoch is 2.5. The fraction is always added, so 06:00 on the day before the epoch is -1 +
    // 0.25 = -0.75, and fromDelphiDate reads that back the same way.
    const double days = double(epoch.daysTo(value.date()));
    const double frac = value.time().isValid() ? value.time().msecsSinceStartOfDay() / 86400000.0 : 0.0;
    return days + frac;
}

QDateTime DelphiFormat::fromDelphiDate(double days)
{
    static const QDate epoch(1899, 12, 30);
    const double whole = std::floor(days);
    // floor keeps the fraction non-negative for negative serials; capping at 86399999 ms stops a
    // fraction that rounds to a whole day from wrapping to midnight of the same date.
    const qint64 ms = qint64(std::llround((days - whole) * 86400000.0));
    QDate date = epoch.addDays(qint64(whole));
    QTime time = QTime(0, 0).addMSecs(int(qMin<qint64>(ms, 86399999)));
    // The result is UTC.
    return QDateTime(date, time, Qt::UTC);
}

bool DelphiFormat::toDateTime(const QVariant &value, QDateTime &out, const QLocale &locale)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        out = value.toDateTime();
        return out.isValid();
    case QMetaType::QDate:
        if (!value.toDate().isValid())
            return false;
        // A date alone is midnight UTC; a time alone is placed on serial day zero, 1899-12-30.
        out = QDateTime(value.toDate(), QTime(0, 0), Qt::UTC);
        return true;
    case QMetaType::QTime:
        if (!value.toTime().isValid())
            return false;
        out = QDateTime(QDate(1899, 12, 30), value.toTime(), Qt::UTC);
        return true;
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString s = value.toString().trimmed();
        if (s.isEmpty())
            return false;
        // Strings try ISO first, then day-first patterns (each with the locale, then without),
        // then an ISO date alone; the first valid result wins, so slashed dates are read day
        // first.
        out = QDateTime::fromString(s, Qt::ISODate);
        if (out.isValid())
            return true;
        for (const QString &f :
             {QStringLiteral("dd/MM/yyyy HH:mm:ss"), QStringLiteral("dd/MM/yyyy HH:mm"), QStringLiteral("dd/MM/yyyy"),
              QStringLiteral("d/M/yyyy"), QStringLiteral("dd.MM.yyyy"), QStringLiteral("dd/MM/yy")}) {
            out = locale.toDateTime(s, f);
            if (!out.isValid())
                out = QDateTime::fromString(s, f);
            if (out.isValid())
                return true;
        }
        const QDate d = QDate::fromString(s, Qt::ISODate);
        if (d.isValid()) {
            out = QDateTime(d, QTime(0, 0), Qt::UTC);
            return true;
        }
        return false;
    }
    default: {
        double days = 0;
        // Every other type, numbers and booleans included, is read as serial days; null values,
        // unconvertible ones and magnitudes above 3e6 days (about 8200 years from the epoch) are
        // refused.
        if (value.isNull() || !toDouble(value, days, locale) || !std::isfinite(days) || std::fabs(days) > 3.0e6)
            return false;
        out = fromDelphiDate(days);
        return true;
    }
    }
}

QString DelphiFormat::toText(const QVariant &value, const Separators &sep, const QLocale &locale)
{
    return valueAsStringImpl(value, sep, locale);
}

QString DelphiFormat::floatToStr(double value, const Separators &sep)
{
    // 15 significant digits, general form: 1.0/3 prints 0.333333333333333.
    return general(value, 15, sep);
}

QString DelphiFormat::dateToStr(const QDate &date, const QLocale &locale)
{
    if (!date.isValid())
        return {};
    // A short format with "yy" but no "yyyy" is widened, so "dd/MM/yy" becomes "dd/MM/yyyy".
    QString f = locale.dateFormat(QLocale::ShortFormat);
    // Windows shows four-digit years in its short date.
    if (!f.contains(QLatin1String("yyyy")))
        f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return locale.toString(date, f);
}

QString DelphiFormat::timeToStr(const QTime &time, const QLocale &locale)
{
    if (!time.isValid())
        return {};
    const QChar sep = separatorOf(locale.timeFormat(QLocale::ShortFormat), u':');
    auto two = [](int v) { return QString::number(v).rightJustified(2, u'0'); };
    // Always 24-hour, zero-padded hh:mm:ss; only the separator comes from the locale, so 9:05
    // gives 09:05:00 with ':'.
    return two(time.hour()) + sep + two(time.minute()) + sep + two(time.second());
}

QString DelphiFormat::dateTimeToStr(const QDateTime &value, const QLocale &locale)
{
    if (!value.isValid())
        return {};
    QString s = dateToStr(value.date(), locale);
    // Midnight prints the date alone.
    if (value.time().isValid() && value.time().msecsSinceStartOfDay() != 0)
        s += u' ' + timeToStr(value.time(), locale);
    return s;
}

bool DelphiFormat::format(const QString &formatStr, const QVariant &value, const Separators &sepIn,
                          const QLocale &locale, QString &out, QString *error)
{
    // Stores the message only when error is given and always returns false, so each error path is
    // a single return.
    auto fail = [&](const QString &msg) {
        if (error)
            *error = msg;
        return false;
    };
    // Characters outside a spec are copied, and "%%" yields one '%'.
    out.clear();
    const int n = formatStr.size();
    int i = 0;
    while (i < n) {
        const QChar c = formatStr.at(i);
        if (c != u'%') {
            out += c;
            ++i;
            continue;
        }
        ++i;
        if (i < n && formatStr.at(i) == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        // [index:] [-] [width] [. or , prec] type
        int start = i;
        // An index such as the 0 in "%0:d" is consumed and ignored; digits not followed by ':' are
        // rescanned as the width.
        while (i < n && formatStr.at(i).isDigit())
            ++i;
        if (i < n && formatStr.at(i) == u':')
            ++i; // one argument only: the index can only be 0
        else
            i = start;
        bool left = false;
        if (i < n && formatStr.at(i) == u'-') {
            left = true;
            ++i;
        }
        int width = -1;
        start = i;
        while (i < n && formatStr.at(i).isDigit())
            ++i;
        if (i > start)
            width = formatStr.mid(start, i - start).toInt();
        int prec = -1;
        Separators sep = sepIn;
        // A ',' both starts the precision and switches this spec to a decimal comma, moving a
        // clashing thousand mark to '.': with separators '.' and ',', "%,2n" of 1234.5 gives
        // 1.234,50.
        if (i < n && (formatStr.at(i) == u'.' || formatStr.at(i) == u',')) {
            if (formatStr.at(i) == u',') {
                sep.decimal = QStringLiteral(",");
                if (sep.thousand == sep.decimal)
                    sep.thousand = QStringLiteral(".");
            }
            ++i;
            start = i;
            while (i < n && formatStr.at(i).isDigit())
                ++i;
            // A '.' or ',' with no digits after it gives precision 0.
            prec = formatStr.mid(start, i - start).toInt();
        }
        // Text ending before the type letter, as in "%5", is an error.
        if (i >= n)
            return fail(QStringLiteral("Formato \"%1\" non valido: manca il tipo dopo '%'").arg(formatStr));
        const QChar type = formatStr.at(i).toLower();
        ++i;
        // Caps width at 256 and precision at 40; -1, meaning absent, stays -1.
        width = qMin(width, 256);
        prec = qMin(prec, 40);
        QString piece;
        switch (type.unicode()) {
        case 'd':
        case 'u':
        case 'x': {
            qint64 v = 0;
            if (!toInteger(value, v, locale))
                return fail(QStringLiteral("Il valore \"%1\" non è un numero intero").arg(value.toString()));
            // Hex shows no sign: -1 prints as its 64-bit two's complement, FFFFFFFFFFFFFFFF.
            const bool neg = v < 0 && type != u'x';
            QString digits = type == u'x' ? QString::number(quint64(v), 16).toUpper()
                                          : QString::number(neg ? -(v + 1) + quint64(1) : quint64(v));
            if (type == u'u' && v < 0)
                digits = QString::number(quint32(v));
            // The precision pads the digits, not the sign: "%.5d" of -42 gives -00042.
            while (prec > 0 && digits.size() < prec)
                digits.prepend(u'0');
            piece = neg ? u'-' + digits : digits;
            break;
        }
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'm': {
            double v = 0;
            if (!toDouble(value, v, locale))
                return fail(QStringLiteral("Il valore \"%1\" non è un numero").arg(value.toString()));
            // e and g default to 15 significant digits, m, f and n to 2 decimals; n and m group
            // thousands, f does not.
            if (type == u'e')
                piece = scientific(v, prec < 0 ? 15 : prec, sep);
            else if (type == u'g')
                piece = general(v, prec < 0 ? 15 : prec, sep, 3);
            else if (type == u'm')
                piece = currency(v, prec < 0 ? 2 : prec, sep, locale);
            else
                piece = fixed(v, prec < 0 ? 2 : prec, sep, type == u'n');
            break;
        }
        case 's':
            // A precision truncates the text to that many characters.
            piece = valueAsStringImpl(value, sep, locale);
            if (prec >= 0)
                piece.truncate(prec);
            break;
        default:
            // The message quotes the type letter as written, before lowercasing.
            return fail(
                QStringLiteral("Formato \"%1\" non valido: tipo '%2' sconosciuto").arg(formatStr, formatStr.at(i - 1)));
        }
        // Width pads with spaces on the left, or on the right after '-', and never truncates.
        if (width > piece.size())
            piece = left ? piece.leftJustified(width) : piece.rightJustified(width);
        out += piece;
    }
    return true;
}

namespace {

struct FloatSection {
    QString prefix, suffix; // literals before the first and after the last placeholder
    QString intPattern; // placeholders and literals of the integer part
    // fracMax counts '0' and '#' after the point; fracMin counts up to the last '0', so "0.0#"
    // gives 1 and 2.
    int fracMin = 0, fracMax = 0;
    bool grouping = false;
    bool scientific = false;
    bool expSign = false; // "E+": always a sign
    // Minimum exponent width: the zeros after "E+" or "E-".
    int expDigits = 0;
    QString expChar;
    // Without a placeholder the whole section prints as literal text.
    bool hasPlaceholder = false;
};

FloatSection parseSection(const QString &s)
{
    FloatSection f;
    // Literal runs: quoted text is kept as-is.
    int first = -1, last = -1;
    // First pass: the span from the first to the last placeholder outside quotes, with literal
    // prefix and suffix around it. "E+"/"E-" counts only after a placeholder and extends the span
    // over its zeros.
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == u'"' || c == u'\'') {
            const int end = s.indexOf(c, i + 1);
            i = end < 0 ? s.size() : end;
            continue;
        }
        if (c == u'0' || c == u'#' || c == u'.' || c == u',') {
            if (first < 0)
                first = i;
            last = i;
        } else if ((c == u'E' || c == u'e') && i + 1 < s.size() && (s.at(i + 1) == u'+' || s.at(i + 1) == u'-')
                   && first >= 0) {
            int j = i + 2;
            while (j < s.size() && s.at(j) == u'0')
                ++j;
            last = j - 1;
            i = j - 1;
        }
    }
    // Drops quote marks and keeps their content; an unclosed quote runs to the end.
    auto unquote = [](const QString &t) {
        QString out;
        for (int i = 0; i < t.size(); ++i) {
            const QChar c = t.at(i);
            if (c == u'"' || c == u'\'') {
                const int end = t.indexOf(c, i + 1);
                out += t.mid(i + 1, (end < 0 ? t.size() : end) - i - 1);
                i = end < 0 ? t.size() : end;
            } else {
                out += c;
            }
        }
        return out;
    };
    if (first < 0) {
        f.prefix = unquote(s);
        return f;
    }
    f.hasPlaceholder = true;
    f.prefix = unquote(s.left(first));
    f.suffix = unquote(s.mid(last + 1));
    const QString body = s.mid(first, last - first + 1);
    bool inFraction = false;
    // Second pass: before the first '.', '0', '#' and literals build intPattern while ',' only
    // sets grouping; after it only '0' and '#' count and other characters are dropped.
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if ((c == u'E' || c == u'e') && i + 1 < body.size() && (body.at(i + 1) == u'+' || body.at(i + 1) == u'-')) {
            f.scientific = true;
            f.expChar = c;
            f.expSign = body.at(i + 1) == u'+';
            // The span ends at the exponent's last zero, so what follows "E+" is exactly those
            // zeros: "0.00E+00" gives expDigits 2.
            f.expDigits = int(body.size() - i - 2);
            break;
        }
        if (c == u'.' && !inFraction) {
            inFraction = true;
        } else if (c == u',') {
            f.grouping = true;
        } else if (inFraction) {
            if (c == u'0') {
                f.fracMax++;
                f.fracMin = f.fracMax;
            } else if (c == u'#') {
                f.fracMax++;
            }
        } else if (c == u'"' || c == u'\'') {
            const int end = body.indexOf(c, i + 1);
            f.intPattern += body.mid(i + 1, (end < 0 ? body.size() : end) - i - 1);
            i = end < 0 ? body.size() : end;
        } else {
            f.intPattern += c;
        }
    }
    return f;
}

// Places the digits of an integer into a pattern of '0'/'#' and literals,
// right to left; extra digits go before the leftmost placeholder.
QString placeInteger(const QString &digits, const QString &pattern)
{
    int placeholders = 0;
    for (QChar c : pattern)
        if (c == u'0' || c == u'#')
            ++placeholders;
    QString out;
    int di = digits.size() - 1;
    int seen = 0;
    // "00-00" with "123" gives 01-23; with "12345" the extra digits join the leftmost placeholder,
    // giving 123-45.
    for (int i = pattern.size() - 1; i >= 0; --i) {
        const QChar c = pattern.at(i);
        if (c == u'0' || c == u'#') {
            ++seen;
            if (seen == placeholders && di >= 0) {
                out.prepend(digits.left(di + 1));
                di = -1;
            } else if (di >= 0) {
                out.prepend(digits.at(di--));
            } else if (c == u'0') {
                out.prepend(u'0');
            }
        } else if (di >= 0 || seen < placeholders) {
            // A literal among the digits stays where the mask puts it, unless
            // only optional placeholders are left before it.
            bool needed = di >= 0;
            // With "#-##" and "5" only optional placeholders precede the '-', so it is dropped and
            // the result is 5.
            for (int k = i - 1; k >= 0 && !needed; --k)
                needed = pattern.at(k) == u'0';
            if (needed)
                out.prepend(c);
        }
    }
    return out;
}

QString formatSection(const FloatSection &f, double value, bool withMinus, const DelphiFormat::Separators &sep)
{
    if (!f.hasPlaceholder)
        return f.prefix;
    // intMin, the count of '0' placeholders, is the minimum number of integer digits; any
    // character other than '0' or '#' sends the digits through placeInteger.
    int intMin = 0;
    bool literalsInside = false;
    for (QChar c : f.intPattern) {
        if (c == u'0')
            ++intMin;
        else if (c != u'#')
            literalsInside = true;
    }
    QString number;
    Decimal d = toDecimal(value);
    if (f.scientific) {
        // The exponent leaves exactly intDigits digits before the point: 1234.5 with "0.00E+00"
        // gives 1.23E+03.
        const int intDigits = qMax(1, intMin);
        int exp = 0;
        if (!d.isZero()) {
            exp = d.intDigits - intDigits;
            d.intDigits = intDigits;
        }
        roundToFraction(d, f.fracMax);
        // 9.999 with "0.0E+0" rounds to 10.0, so the exponent rises and the point moves back:
        // 1.0E+1.
        if (!d.isZero() && d.intDigits > intDigits) { // rounding carried into a new digit
            ++exp;
            d.intDigits = intDigits;
        }
        QString frac = fractionPart(d, f.fracMax);
        // Fraction zeros beyond fracMin are dropped: with "0.0#", 1.5 prints 1.5 and 1.0 prints
        // 1.0.
        while (frac.size() > f.fracMin && frac.endsWith(u'0'))
            frac.chop(1);
        number = integerPart(d);
        if (!frac.isEmpty())
            number += sep.decimal + frac;
        QString e = QString::number(std::abs(exp));
        while (e.size() < f.expDigits)
            e.prepend(u'0');
        number += f.expChar + (exp < 0 ? QStringLiteral("-") : (f.expSign ? QStringLiteral("+") : QString())) + e;
    } else {
        roundToFraction(d, f.fracMax);
        QString frac = fractionPart(d, f.fracMax);
        while (frac.size() > f.fracMin && frac.endsWith(u'0'))
            frac.chop(1);
        QString intDigits = integerPart(d);
        // A zero integer part is emptied so "#.##" prints 0.5 as .5; with "0.##" intMin puts the
        // zero back, giving 0.5.
        if (intDigits == QLatin1String("0"))
            intDigits.clear();
        if (literalsInside) {
            number = placeInteger(intDigits, f.intPattern);
        } else {
            while (intDigits.size() < intMin)
                intDigits.prepend(u'0');
            // "#,##0.00" with separators ',' and '.' prints 1234.5 as 1.234,50.
            number = f.grouping ? group(intDigits, sep.thousand) : intDigits;
        }
        if (!frac.isEmpty())
            number += sep.decimal + frac;
        if (d.isZero() && number.isEmpty() && intMin == 0 && f.fracMin == 0)
            number.clear();
    }
    // The minus needs a non-zero rounded value and a caller asking for it.
    if (withMinus && !d.isZero())
        number.prepend(u'-');
    return f.prefix + number + f.suffix;
}

QStringList splitSections(const QString &mask)
{
    QStringList sections;
    QString cur;
    // Splits on ';' outside quotes and keeps the quotes for parseSection; there is always at least
    // one section, possibly empty.
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == u'"' || c == u'\'') {
            const int end = mask.indexOf(c, i + 1);
            const int stop = end < 0 ? mask.size() - 1 : end;
            cur += mask.mid(i, stop - i + 1);
            i = stop;
        } else if (c == u';') {
            sections << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    sections << cur;
    return sections;
}

} // namespace

QString DelphiFormat::formatFloat(const QString &mask, double value, const Separators &sep)
{
    // An empty mask or a non-finite value prints as floatToStr would: 15 significant digits, or
    // NAN/INF.
    if (mask.isEmpty() || !std::isfinite(value))
        return general(value, 15, sep);
    const QStringList sections = splitSections(mask);
    const FloatSection positive = parseSection(sections.at(0));
    // Which section: the value as the first section rounds it decides "zero".
    Decimal rounded = toDecimal(value);
    if (!positive.scientific)
        roundToFraction(rounded, positive.fracMax);
    // With "0.00;(0.00);-", -0.001 rounds to zero in the first section and prints -, while -5
    // takes the second section and prints (5.00). An empty section is skipped, so "0.00;;-" prints
    // -5 as -5.00.
    if (rounded.isZero() && sections.size() >= 3 && !sections.at(2).isEmpty())
        return formatSection(parseSection(sections.at(2)), 0.0, false, sep);
    if (value < 0 && sections.size() >= 2 && !sections.at(1).isEmpty())
        return formatSection(parseSection(sections.at(1)), std::fabs(value), false, sep);
    // The first section receives the magnitude and adds the minus itself.
    return formatSection(positive, std::fabs(value), value < 0, sep);
}

QString DelphiFormat::formatDateTime(const QString &patternIn, const QDateTime &value, const QLocale &locale)
{
    if (!value.isValid())
        return {};
    // An empty pattern means "c": the short date, plus the time when it is not midnight.
    const QString pattern = patternIn.isEmpty() ? QStringLiteral("c") : patternIn;
    const QDate date = value.date();
    const QTime time = value.time().isValid() ? value.time() : QTime(0, 0);
    // '/' and ':' in the pattern print the separators of the locale's short formats, e.g. '.' for
    // a "dd.MM.yyyy" locale.
    const QChar dateSep = separatorOf(locale.dateFormat(QLocale::ShortFormat), u'/');
    const QChar timeSep = separatorOf(locale.timeFormat(QLocale::ShortFormat), u':');

    // A 12-hour clock when an am/pm marker appears anywhere in the pattern.
    bool twelve = false;
    {
        bool quoted = false;
        QChar q;
        // Markers inside quotes do not count.
        for (int i = 0; i < pattern.size(); ++i) {
            const QChar c = pattern.at(i);
            if (quoted) {
                if (c == q)
                    quoted = false;
                continue;
            }
            if (c == u'"' || c == u'\'') {
                quoted = true;
                q = c;
                continue;
            }
            const QString rest = pattern.mid(i, 5).toLower();
            if (rest.startsWith(QLatin1String("am/pm")) || rest.startsWith(QLatin1String("a/p"))
                || rest.startsWith(QLatin1String("ampm")))
                twelve = true;
        }
    }
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0')); };

    QString out;
    QChar lastSpec;
    const int n = pattern.size();
    int i = 0;
    while (i < n) {
        const QChar c = pattern.at(i);
        if (c == u'"' || c == u'\'') {
            const int end = pattern.indexOf(c, i + 1);
            out += pattern.mid(i + 1, (end < 0 ? n : end) - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        const QChar lc = c.toLower();
        int j = i;
        // Letters are matched as case-insensitive runs, so "dd", "DD" and "dD" are one spec; some
        // specs take only part of the run and leave the rest for the next pass.
        while (j < n && pattern.at(j).toLower() == lc)
            ++j;
        const int count = j - i;
        switch (lc.unicode()) {
        case 'd':
            // Run length: 1 and 2 give the day number, 3 and 4 the short and long weekday name, 5
            // the short date, 6 or more the locale's long date.
            if (count == 1)
                out += QString::number(date.day());
            else if (count == 2)
                out += two(date.day());
            else if (count == 3)
                out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else if (count == 4)
                out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else if (count == 5)
                out += dateToStr(date, locale);
            else
                out += locale.toString(date, QLocale::LongFormat);
            lastSpec = u'd';
            i = j;
            break;
        case 'm':
            // 'm' right after an 'h' spec means minutes; separators and literals do not change
            // lastSpec, so "hh:mm" works. At most two letters are taken, and any that follow are
            // read as a month.
            if (lastSpec == u'h') {
                out += count == 1 ? QString::number(time.minute()) : two(time.minute());
                i = i + qMin(count, 2);
            } else {
                if (count == 1)
                    out += QString::number(date.month());
                else if (count == 2)
                    out += two(date.month());
                else if (count == 3)
                    out += locale.monthName(date.month(), QLocale::ShortFormat);
                else
                    out += locale.monthName(date.month(), QLocale::LongFormat);
                i = j;
            }
            lastSpec = u'm';
            break;
        case 'y':
            // One or two y's give the year modulo 100 in two digits; three or more give at least
            // four.
            out += count <= 2 ? two(date.year() % 100) : QString::number(date.year()).rightJustified(4, u'0');
            lastSpec = u'y';
            i = j;
            break;
        case 'h': {
            int h = time.hour();
            // With a 12-hour marker anywhere, 0 and 12 both print as 12.
            if (twelve) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += count == 1 ? QString::number(h) : two(h);
            lastSpec = u'h';
            i = i + qMin(count, 2);
            break;
        }
        case 'n':
            out += count == 1 ? QString::number(time.minute()) : two(time.minute());
            lastSpec = u'n';
            i = i + qMin(count, 2);
            break;
        case 's':
            out += count == 1 ? QString::number(time.second()) : two(time.second());
            lastSpec = u's';
            i = i + qMin(count, 2);
            break;
        case 'z':
            // One or two z's give the milliseconds unpadded; three give exactly three digits.
            out += count < 3 ? QString::number(time.msec()) : QStringLiteral("%1").arg(time.msec(), 3, 10, QChar(u'0'));
            lastSpec = u'z';
            i = i + qMin(count, 3);
            break;
        case 't':
            // "t" is hh:mm with the locale's time separator; "tt" is the full hh:mm:ss.
            if (count == 1)
                out += two(time.hour()) + timeSep + two(time.minute());
            else
                out += timeToStr(time, locale);
            lastSpec = u't';
            i = i + qMin(count, 2);
            break;
        case 'c':
            // One letter per pass, so "cc" prints the date and time twice.
            out += dateTimeToStr(QDateTime(date, time, Qt::UTC), locale);
            lastSpec = u'c';
            i = i + 1;
            break;
        case 'a': {
            const QString rest = pattern.mid(i, 5);
            const bool pm = time.hour() >= 12;
            // "am/pm" and "a/p" follow the case of their first letter ("AM/PM" gives PM, "am/pm"
            // pm); "ampm" uses the locale's texts, or AM/PM when they are empty; any other 'a' is
            // copied.
            if (rest.compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
                const bool upper = rest.at(0).isUpper();
                out += pm ? (upper ? QStringLiteral("PM") : QStringLiteral("pm"))
                          : (upper ? QStringLiteral("AM") : QStringLiteral("am"));
                i += 5;
            } else if (rest.left(3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
                const bool upper = rest.at(0).isUpper();
                out += pm ? (upper ? QStringLiteral("P") : QStringLiteral("p"))
                          : (upper ? QStringLiteral("A") : QStringLiteral("a"));
                i += 3;
            } else if (rest.left(4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
                const QString marker = pm ? locale.pmText() : locale.amText();
                out += marker.isEmpty() ? (pm ? QStringLiteral("PM") : QStringLiteral("AM")) : marker;
                i += 4;
            } else {
                out += c;
                ++i;
            }
            break;
        }
        case '/':
            out += dateSep;
            ++i;
            break;
        case ':':
            out += timeSep;
            ++i;
            break;
        // Any other character, including letters with no meaning here, is copied as is.
        default:
            out += c;
            ++i;
            break;
        }
    }
    return out;
}

} // namespace velmora::report
