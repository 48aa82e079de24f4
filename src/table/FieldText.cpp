/*
 * Converts between the text of a field and its typed value under one locale, in both directions.
 * The constructor takes the locale apart once into a Rules object: its date parts, separator,
 * signs and zero digit. That object sits behind a shared pointer, so copies of a FieldText share
 * it, and system() reuses it within a thread. read() picks one single rule by field type
 * (readFlag, readInteger, readTypedNumber or readDate) and falls back to conversionError() when
 * that rule refuses the text; write() goes the other way through writeNumber() and writeDate().
 * Dates, and numbers being written, take a hand-written path when the locale's patterns are plain,
 * and go through QLocale otherwise.
 */
#include "table/FieldText.h"

#include "table/Cp1252.h"

#include <QList>
#include <QVarLengthArray>

#include <charconv>
#include <cmath>
#include <cstring>

namespace velmora::table {

namespace {

// Decimals of the address book's float format "0.######".
constexpr int kFloatDecimals = 6;

// Appends a non-negative value in ASCII digits, zero-padded on the left to `width`. The digits are
// collected least significant first in buf, where the ten digits of an int fit in twelve bytes,
// and are copied out in reverse. For example, 7 with width 2 gives "07", while 123 with width 2
// gives "123", since a number is never cut.
void appendNumber(QString &out, int value, int width)
{
    char buf[12];
    int n = 0;
    do {
        buf[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = n; i < width; ++i)
        out.append(u'0');
    while (n > 0)
        out.append(QChar(char16_t(buf[--n])));
}

// A two-digit year falls within fifty years either side of today, as the
// regional settings of the older program read it.
int widenYear(int twoDigits)
{
    // The base is the threshold's century, and a year that falls below the threshold moves on one
    // century. With a threshold of 1975, 80 gives 1980; 30 gives 1930, which is below 1975, so it
    // becomes 2030.
    const int threshold = QDate::currentDate().year() - 50;
    int year = threshold / 100 * 100 + twoDigits;
    if (year < threshold)
        year += 100;
    return year;
}

// A flag word: `text` is a beginning of `lowerWord`, ignoring case.
bool isWordStart(QStringView text, const char *lowerWord)
{
    // Only ASCII capitals are folded. An empty text, or one longer than the word, never matches:
    // "F", "fAl" and "false" match "false", while "falsey" does not.
    const qsizetype n = qsizetype(std::strlen(lowerWord));
    if (text.isEmpty() || text.size() > n)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text.at(i).unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + (u'a' - u'A'));
        if (c != char16_t(lowerWord[i]))
            return false;
    }
    return true;
}

} // namespace

// The locale taken apart: its short date as a list of parts, its separator,
// signs and digits. Dates and amounts are the costliest values of a large
// letter file, so the common patterns (day, month and year as numbers between
// literal separators, ASCII digits, one-character separator and sign) are
// written and read by hand; anything else goes through QLocale.
struct FieldText::Rules {
    // Day and Month keep the width of their pattern run (1 pads nothing, 2 pads to two digits).
    // Year is always 4, and only Literal uses its text.
    struct Part {
        enum Kind { Literal, Day, Month, Year } kind = Literal;
        int width = 0;
        QString text;
    };

    // simpleNumbers holds only when the zero digit is ASCII "0" and the point and the minus sign
    // are one character each. writeNumber needs this to map its ASCII output one character for
    // one. A zero digit longer than one UTF-16 unit is replaced by '0' for readNumber's digit
    // range.
    explicit Rules(const QLocale &loc)
        : locale(loc)
        , shortDate(loc.dateFormat(QLocale::ShortFormat))
        , point(loc.decimalPoint())
        , minus(loc.negativeSign())
        , plus(loc.positiveSign())
    {
        // A copy of the locale without grouping, so that writeNumber's fallback writes no
        // thousands separator; readNumber does not accept one.
        plainLocale = locale;
        plainLocale.setNumberOptions(QLocale::OmitGroupSeparator);
        const QString zero = loc.zeroDigit();
        zeroDigit = zero.size() == 1 ? zero.at(0).unicode() : u'0';
        simpleNumbers = zero == QStringLiteral("0") && point.size() == 1 && minus.size() == 1;
        parseDatePattern();
    }

    // Adjacent literals merge into one part, so a quoted text next to a separator is matched and
    // written as a single string. Empty literals add nothing.
    void addLiteral(const QString &t)
    {
        if (t.isEmpty())
            return;
        if (!parts.isEmpty() && parts.last().kind == Part::Literal)
            parts.last().text += t;
        else
            parts.append(Part{Part::Literal, 0, t});
    }

    // Qt's pattern language: runs of d, M and y are fields, text in single quotes
    // is literal ('' is a quote), other letters of a short date are not expected.
    void parseDatePattern()
    {
        // Builds parts and wideDate in one pass. simpleDates is set only when day, month and year
        // each appear once, day and month runs are at most two letters, and no other letter
        // occurs. For "dd/MM/yy" this gives Day(2), "/", Month(2), "/", Year(4) and the wide
        // pattern "dd/MM/yyyy"; "ddd dd/MM/yy" is not simple, because its run of three d's is
        // longer than two.
        bool day = false, month = false, year = false;
        simpleDates = true;
        const QString &f = shortDate;
        qsizetype i = 0;
        while (i < f.size()) {
            const QChar c = f.at(i);
            // A quoted section: a doubled quote inside it stands for one quote character, and the
            // section ends at the next single quote, or at the end of the pattern when no quote
            // closes it.
            if (c == u'\'') {
                qsizetype j = i + 1;
                QString literal;
                while (j < f.size()) {
                    if (f.at(j) == u'\'') {
                        if (j + 1 < f.size() && f.at(j + 1) == u'\'') {
                            literal += u'\'';
                            j += 2;
                            continue;
                        }
                        break;
                    }
                    literal += f.at(j++);
                }
                // The section goes into wideDate with its quotes, so Qt reads the same literal
                // there; qMin stops an unclosed quote at the end of the pattern.
                wideDate += f.mid(i, qMin(j + 1, f.size()) - i);
                addLiteral(literal);
                i = j + 1;
                continue;
            }
            qsizetype j = i;
            while (j < f.size() && f.at(j) == c)
                ++j;
            const int run = int(j - i);
            // A run of y of any length becomes a four-digit year, both in the wide pattern and in
            // the parts.
            if (c == u'y') {
                wideDate += QStringLiteral("yyyy");
                simpleDates = simpleDates && !year;
                year = true;
                parts.append(Part{Part::Year, 4, {}});
            } else if (c == u'd' || c == u'M') {
                wideDate += f.mid(i, run);
                bool &seen = c == u'd' ? day : month;
                simpleDates = simpleDates && run <= 2 && !seen;
                seen = true;
                parts.append(Part{c == u'd' ? Part::Day : Part::Month, run, {}});
            } else if (c.isLetter()) {
                wideDate += f.mid(i, run);
                simpleDates = false;
            } else {
                wideDate += f.mid(i, run);
                addLiteral(f.mid(i, run));
            }
            i = j;
        }
        simpleDates = simpleDates && day && month && year;
    }

    QLocale locale;
    QLocale plainLocale; // the same without thousands separators
    QString shortDate;
    QString wideDate; // the short date with a four-digit year
    QList<Part> parts;
    bool simpleDates = false;

    QString point, minus, plus;
    char16_t zeroDigit = u'0';
    bool simpleNumbers = false;
};

FieldText::FieldText(const QLocale &locale)
    : m_rules(std::make_shared<const Rules>(locale))
{
}

FieldText FieldText::system()
{
    // One Rules per thread, rebuilt only when the default locale no longer equals the one it was
    // built from. Rules never change after construction, so every FieldText returned here shares
    // one instance.
    thread_local std::shared_ptr<const Rules> shared;
    const QLocale current;
    if (!shared || shared->locale != current)
        shared = std::make_shared<const Rules>(current);
    FieldText conversion(shared);
    return conversion;
}

FieldText::FieldText(std::shared_ptr<const Rules> rules)
    : m_rules(std::move(rules))
{
}

const QLocale &FieldText::locale() const
{
    return m_rules->locale;
}

QString FieldText::datePattern() const
{
    return m_rules->wideDate;
}

// --- single rules -----------------------------------------------------------

bool FieldText::readFlag(QStringView text, bool &value)
{
    // "false" is tried first. "f" reads false and "t" reads true, while a text that begins neither
    // word, such as "yes", is not a flag.
    text = text.trimmed();
    if (isWordStart(text, "false")) {
        value = false;
        return true;
    }
    if (isWordStart(text, "true")) {
        value = true;
        return true;
    }
    return false;
}

bool FieldText::readInteger(QStringView text, qint32 &value)
{
    text = text.trimmed();
    // One leading '+' is dropped before toInt. A text that is only "+" is then empty and fails,
    // and a value that does not fit an int fails in toInt.
    if (!text.isEmpty() && text.front() == u'+')
        text = text.sliced(1);
    if (text.isEmpty())
        return false;
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    if (!ok)
        return false;
    value = n;
    return true;
}

// The locale's signs, separator and digits are mapped to plain ASCII and the
// number read from that; any other character (a thousands separator included)
// makes the text no number.
bool FieldText::readNumber(QStringView text, double &value) const
{
    // Each character is mapped into an ASCII buffer for std::from_chars: ASCII or locale digits
    // become '0' to '9', the locale point becomes '.', the locale minus or '-' becomes '-', and
    // 'e' or 'E' becomes 'e'. Under an Italian locale, "-1,5" becomes "-1.5" and reads -1.5, while
    // "1.250" fails, because "." is neither the point nor a sign.
    const Rules &r = *m_rules;
    text = text.trimmed();
    if (text.isEmpty())
        return false;
    QVarLengthArray<char, 64> buf;
    bool digits = false;
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t c = text.at(i).unicode();
        if (c >= u'0' && c <= u'9') {
            buf.append(char(c));
            digits = true;
        } else if (c >= r.zeroDigit && c <= r.zeroDigit + 9) {
            buf.append(char('0' + (c - r.zeroDigit)));
            digits = true;
        } else if (text.sliced(i).startsWith(r.point)) {
            buf.append('.');
            i += r.point.size();
            continue;
        } else if (text.sliced(i).startsWith(r.minus) || c == u'-') {
            buf.append('-');
            i += c == u'-' ? 1 : r.minus.size();
            continue;
        } else if (text.sliced(i).startsWith(r.plus) || c == u'+') {
            // from_chars takes no plus sign; keep one only after an exponent.
            if (!buf.isEmpty() && buf.last() == 'e')
                buf.append('+');
            else if (!buf.isEmpty())
                return false;
            i += c == u'+' ? 1 : r.plus.size();
            continue;
        } else if (c == u'e' || c == u'E') {
            buf.append('e');
        } else {
            return false;
        }
        ++i;
    }
    // A text made only of signs, points or exponent letters, such as "-" or ",", is no number.
    if (!digits)
        return false;
    const char *end = buf.constData() + buf.size();
    double d = 0;
    // from_chars must use up the whole buffer, so a misplaced sign or point fails: "1-2" stops at
    // '-'. An exponent out of range gives an error code and fails too.
    const auto res = std::from_chars(buf.constData(), end, d, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != end || !std::isfinite(d))
        return false;
    value = d;
    return true;
}

// Under an Italian locale, "12.50" has one dot followed by two characters and no comma, so the dot
// becomes "," and the text reads 12.5. "1.250" has three characters after its dot, so it goes to
// the group check and reads 1250. "1.250.000,50" reads 1250000.5, "0.125" fails on its leading
// zero, and "12.345,6.7" fails because a dot follows the comma.
bool FieldText::readTypedNumber(QStringView text, double &value) const
{
    const Rules &r = *m_rules;
    text = text.trimmed();
    const qsizetype firstDot = text.indexOf(u'.');
    // With no dot, or a locale whose point is already ".", the text needs no rewriting.
    if (firstDot < 0 || r.point == QStringLiteral("."))
        return readNumber(text, value);
    QString plain = text.toString();
    const qsizetype lastDot = plain.lastIndexOf(u'.');
    const qsizetype pointAt = plain.indexOf(r.point);
    // Counts every character after the dot, so "12.5" and ".5" qualify here and "1.250" does not.
    if (pointAt < 0 && firstDot == lastDot && plain.size() - firstDot - 1 != 3) {
        plain.replace(firstDot, 1, r.point);
        return readNumber(plain, value);
    }
    // Thousands separators: only in the whole part, the first group of one to three
    // digits (not a leading zero), every further group of exactly three.
    const qsizetype wholeEnd = pointAt < 0 ? plain.size() : pointAt;
    if (lastDot > wholeEnd)
        return false;
    qsizetype i = 0;
    // Skips everything before the first digit, not only a sign; readNumber judges those characters
    // afterwards.
    while (i < wholeEnd && !plain.at(i).isDigit())
        ++i; // a sign
    // A whole part with no digits, or one that begins with 0, cannot hold thousands groups.
    if (i == wholeEnd || plain.at(i) == u'0')
        return false;
    int run = 0;
    bool first = true;
    for (; i < wholeEnd; ++i) {
        const QChar c = plain.at(i);
        if (c.isDigit()) {
            ++run;
        } else if (c == u'.') {
            // run counts the digits since the last dot. The first group may have one to three
            // digits, and every later group exactly three.
            if (first ? run > 3 : run != 3)
                return false;
            first = false;
            run = 0;
        } else {
            return false;
        }
    }
    // The group after the last dot must also have exactly three digits, so "1.25,5" and "1.2500,5"
    // fail here.
    if (run != 3)
        return false;
    plain.remove(u'.');
    return readNumber(plain, value);
}

// Patterns that are not simple go through QLocale: the four-digit pattern first, then the locale's
// own short pattern. Otherwise the parts are matched left to right, literals exactly and numbers
// as up to two ASCII digits, or four for the year. With "dd/MM/yy", "5/3/24" reads day 5, month 3
// and a widened year 24.
QDate FieldText::readDate(QStringView text) const
{
    const Rules &r = *m_rules;
    text = text.trimmed();
    if (!r.simpleDates) {
        QDate d = r.locale.toDate(text.toString(), r.wideDate);
        if (!d.isValid())
            d = r.locale.toDate(text.toString(), r.shortDate);
        return d;
    }
    qsizetype pos = 0;
    int day = 0, month = 0, year = 0;
    for (const Rules::Part &p : r.parts) {
        if (p.kind == Rules::Part::Literal) {
            if (!text.sliced(pos).startsWith(p.text))
                return {};
            pos += p.text.size();
            continue;
        }
        const int maxDigits = p.kind == Rules::Part::Year ? 4 : 2;
        int number = 0;
        int digits = 0;
        while (pos < text.size() && digits < maxDigits && text.at(pos) >= u'0' && text.at(pos) <= u'9') {
            number = number * 10 + (text.at(pos).unicode() - u'0');
            ++digits;
            ++pos;
        }
        // A missing number, as in "5//24", fails here.
        if (digits == 0)
            return {};
        if (p.kind == Rules::Part::Day) {
            day = number;
        } else if (p.kind == Rules::Part::Month) {
            month = number;
        } else {
            // Only two digits are widened. One or three digits are refused, so "5/3/7" and
            // "5/3/207" are no dates.
            if (digits == 2)
                number = widenYear(number);
            else if (digits != 4)
                return {};
            year = number;
        }
    }
    // Text left over after the last part means no date. An impossible day, such as 31 in month 2,
    // gives an invalid QDate from the constructor.
    if (pos != text.size())
        return {};
    return QDate(year, month, day);
}

// The fallback covers locales with other digits or longer signs, and also infinities and NaN; it
// uses plainLocale, so no thousands separator appears. Otherwise std::to_chars writes fixed
// notation with `decimals` places. The 400 bytes hold the 309 whole digits of the largest double,
// plus the sign, the point and the few decimals used in this file.
void FieldText::writeNumber(double value, int decimals, QString &out) const
{
    const Rules &r = *m_rules;
    if (!r.simpleNumbers || !std::isfinite(value)) {
        out += r.plainLocale.toString(value, 'f', decimals);
        return;
    }
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    const char *begin = buf;
    if (*begin == '-') {
        // A value that rounds to zero is written without its sign.
        bool zero = true;
        for (const char *p = begin + 1; p != res.ptr; ++p)
            zero = zero && (*p == '0' || *p == '.');
        if (zero)
            ++begin;
    }
    // The ASCII text is widened one character for one, with '.' and '-' turned into the locale's
    // point and minus: -1.5 with 2 decimals under an Italian locale gives "-1,50".
    char16_t wide[sizeof buf];
    qsizetype length = 0;
    for (const char *p = begin; p != res.ptr; ++p) {
        if (*p == '.')
            wide[length++] = r.point.at(0).unicode();
        else if (*p == '-')
            wide[length++] = r.minus.at(0).unicode();
        else
            wide[length++] = char16_t(*p);
    }
    out.append(QStringView(wide, length));
}

// An invalid date appends nothing. Non-simple patterns, and years outside 1 to 9999, go through
// QLocale with the wide pattern.
void FieldText::writeDate(QDate date, QString &out) const
{
    const Rules &r = *m_rules;
    if (!date.isValid())
        return;
    if (!r.simpleDates || date.year() < 1 || date.year() > 9999) {
        out += r.locale.toString(date, r.wideDate);
        return;
    }
    for (const Rules::Part &p : r.parts) {
        switch (p.kind) {
        case Rules::Part::Literal:
            out += p.text;
            break;
        case Rules::Part::Day:
            // The run width from the pattern decides the padding: "d" writes 5, "dd" writes 05.
            appendNumber(out, date.day(), p.width);
            break;
        case Rules::Part::Month:
            appendNumber(out, date.month(), p.width);
            break;
        case Rules::Part::Year:
            appendNumber(out, date.year(), 4);
            break;
        }
    }
}

// Only String fields have a size; Memo and every other type come back whole.
QString FieldText::cut(const FieldDef &field, const QString &text)
{
    if (field.type != FieldType::String)
        return text;
    return Cp1252::cut(text, field.size);
}

// Text types get an empty message, which FieldValue::ok reads as success. The date message names
// no field.
QString FieldText::conversionError(const FieldDef &field, QStringView text)
{
    const QString shown = text.toString();
    switch (field.type) {
    case FieldType::Boolean:
        return QStringLiteral("'%1' is not a valid boolean value for field '%2'").arg(shown, field.displayLabel());
    case FieldType::Float:
    case FieldType::Currency:
        return QStringLiteral("'%1' is not a valid floating point value for field '%2'")
            .arg(shown, field.displayLabel());
    case FieldType::Integer:
    case FieldType::AutoInc:
        return QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(shown, field.displayLabel());
    case FieldType::Date:
        return QStringLiteral("'%1' is not a valid date").arg(shown);
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Any:
        break;
    }
    return {};
}

// '.' is allowed whatever the locale's point, so a thousands separator or the keypad's decimal key
// can reach readTypedNumber. 'e' is not allowed, so an exponent cannot be typed, although
// readNumber reads one.
bool FieldText::isNumberCharacter(QChar c) const
{
    const Rules &r = *m_rules;
    return c.isDigit() || c == u'+' || c == u'-' || c == u'.' || r.point.contains(c) || r.minus.contains(c);
}

// --- whole values -----------------------------------------------------------

FieldValue FieldText::read(const FieldDef &field, QStringView text) const
{
    // Text types keep the text untrimmed, and only a fully empty text gives no value. Other types
    // treat a blank text as no value with no error, and a text their rule refuses as no value with
    // the conversion message.
    FieldValue result;
    switch (field.type) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Any:
        if (!text.isEmpty())
            result.value = cut(field, text.toString());
        return result;
    default:
        break;
    }
    if (text.trimmed().isEmpty())
        return result;
    bool ok = false;
    switch (field.type) {
    case FieldType::Boolean: {
        bool flag = false;
        ok = readFlag(text, flag);
        if (ok)
            result.value = flag;
        break;
    }
    case FieldType::Integer:
    case FieldType::AutoInc: {
        qint32 n = 0;
        ok = readInteger(text, n);
        if (ok)
            result.value = n;
        break;
    }
    case FieldType::Float:
    case FieldType::Currency: {
        double d = 0;
        ok = readTypedNumber(text, d);
        if (ok)
            result.value = d;
        break;
    }
    case FieldType::Date: {
        const QDate d = readDate(text);
        ok = d.isValid();
        if (ok)
            result.value = d;
        break;
    }
    default:
        break;
    }
    if (!ok)
        result.error = conversionError(field, text);
    return result;
}

QString FieldText::write(const FieldDef &field, const QVariant &value, Form form) const
{
    QString out;
    write(field, value, form, out);
    return out;
}

// Null or invalid values append nothing. Integers go through QString::number, so they get ASCII
// digits and no grouping whatever the locale. Boolean writes the English words. Only Currency
// depends on the form, using the locale's currency format for Display.
void FieldText::write(const FieldDef &field, const QVariant &value, Form form, QString &out) const
{
    if (!value.isValid() || value.isNull())
        return;
    switch (field.type) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Any:
        out += value.toString();
        return;
    case FieldType::AutoInc:
    case FieldType::Integer:
        out += QString::number(value.toInt());
        return;
    case FieldType::Boolean:
        out += value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return;
    case FieldType::Date:
        writeDate(value.toDate(), out);
        return;
    case FieldType::Currency:
        if (form == Form::Display)
            out += m_rules->locale.toCurrencyString(value.toDouble());
        else
            writeNumber(value.toDouble(), kCurrencyDecimals, out);
        return;
    case FieldType::Float: {
        const double number = value.toDouble();
        // Whole numbers, the usual case, have nothing to round or trim.
        if (m_rules->simpleNumbers && number == std::trunc(number) && std::fabs(number) < 1e15) {
            const qint64 whole = qint64(number);
            if (whole < 0)
                out += m_rules->minus.at(0);
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, whole < 0 ? -whole : whole).ptr;
            out += QLatin1StringView(digits, end - digits);
            return;
        }
        // "0.######": at most six decimals, trailing zeros and a bare separator dropped.
        const qsizetype start = out.size();
        writeNumber(number, kFloatDecimals, out);
        const QString &point = m_rules->point;
        // The search starts at `start`, so text already in `out` is left alone.
        const qsizetype sep = out.indexOf(point, start);
        if (sep < 0)
            return;
        qsizetype end = out.size();
        // Under an Italian locale, 2.5 is first written "2,500000" and trimmed to "2,5". 3.0000001
        // gives "3,000000", which is trimmed to "3," and then to "3" once the bare separator is
        // dropped.
        while (end > sep + point.size() && out.at(end - 1) == m_rules->zeroDigit)
            --end;
        if (end == sep + point.size())
            end = sep;
        out.truncate(end);
        if (out.size() == start + 2 && out.at(start) == m_rules->minus.at(0) && out.at(start + 1) == m_rules->zeroDigit)
            out.remove(start, 1); // -0.0000001 shows as 0
        return;
    }
    }
}

} // namespace velmora::table
