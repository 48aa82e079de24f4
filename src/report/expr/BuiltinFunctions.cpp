/*
 * Implements the functions report expressions can call. Each function is an Fn value that indexes
 * kFunctions, which holds its name and argument range. find() maps a name to that id
 * case-insensitively through a hash built once, checkArgCount checks how many arguments were
 * given, and call() dispatches on the id. Arguments arrive as QVariants and go through the text,
 * number, integer and dateTime helpers, which wrap DelphiFormat and the default QLocale. On
 * failure call() returns false and leaves a message naming the function in error.
 */
#include "report/expr/BuiltinFunctions.h"

#include "report/expr/DelphiFormat.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>

#include <cmath>

namespace velmora::report {

namespace {

// The enum order must match the rows of kFunctions, and FnCount sizes that table. DateFn and
// TimeFn appear there as "Date" and "Time".
enum Fn {
    Iif,
    FormatFloat,
    FormatDateTime,
    DateToStr,
    TimeToStr,
    DateTimeToStr,
    UpperCase,
    LowerCase,
    Trim,
    TrimLeft,
    TrimRight,
    Copy,
    Length,
    Pos,
    IntToStr,
    FloatToStr,
    StrToInt,
    StrToFloat,
    Round,
    Trunc,
    Int,
    Frac,
    Abs,
    Min,
    Max,
    Format,
    FormatMaskText,
    Now,
    DateFn,
    TimeFn,
    FnCount
};

// minArgs and maxArgs are both inclusive; equal values mean a fixed count.
struct FnInfo {
    const char *name;
    int minArgs;
    int maxArgs;
};

// One row per Fn, in enum order, since call() and name() index this array directly by id.
const FnInfo kFunctions[FnCount] = {
    {"IIF", 3, 3},        {"FormatFloat", 2, 2}, {"FormatDateTime", 2, 2},
    {"DateToStr", 1, 1},  {"TimeToStr", 1, 1},   {"DateTimeToStr", 1, 1},
    {"UpperCase", 1, 1},  {"LowerCase", 1, 1},   {"Trim", 1, 1},
    {"TrimLeft", 1, 1},   {"TrimRight", 1, 1},   {"Copy", 2, 3},
    {"Length", 1, 1},     {"Pos", 2, 2},         {"IntToStr", 1, 1},
    {"FloatToStr", 1, 1}, {"StrToInt", 1, 1},    {"StrToFloat", 1, 1},
    {"Round", 1, 1},      {"Trunc", 1, 1},       {"Int", 1, 1},
    {"Frac", 1, 1},       {"Abs", 1, 1},         {"Min", 2, 2},
    {"Max", 2, 2},        {"Format", 2, 2},      {"FormatMaskText", 2, 2},
    {"Now", 0, 0},        {"Date", 0, 0},        {"Time", 0, 0},
};

const QHash<QString, int> &index()
{
    // Built on the first call only, as a function-local static. Keys are lowercased so lookups
    // ignore case, e.g. "IIF" becomes "iif" and maps to 0.
    static const QHash<QString, int> map = [] {
        QHash<QString, int> m;
        for (int i = 0; i < FnCount; ++i)
            m.insert(QString::fromLatin1(kFunctions[i].name).toLower(), i);
        // The aliases map to the same ids, so name() still reports "UpperCase" and "LowerCase" for
        // them.
        m.insert(QStringLiteral("ansiuppercase"), UpperCase);
        m.insert(QStringLiteral("ansilowercase"), LowerCase);
        return m;
    }();
    return map;
}

QString text(const QVariant &v)
{
    // A null value becomes the empty string, so UpperCase(null) gives ''.
    if (v.isNull())
        return {};
    const QLocale locale;
    return DelphiFormat::toText(v, DelphiFormat::separators(locale), locale);
}

bool number(const QVariant &v, double &out, QString &error, const char *fn)
{
    // A null value reads as 0 without error, so Abs(null) is 0.
    if (v.isNull()) {
        out = 0;
        return true;
    }
    if (DelphiFormat::toDouble(v, out, QLocale()))
        return true;
    error = QStringLiteral("%1: \"%2\" non è un numero valido").arg(QLatin1String(fn), v.toString());
    return false;
}

bool integer(const QVariant &v, qint64 &out, QString &error, const char *fn)
{
    double d = 0;
    if (!number(v, d, error, fn))
        return false;
    // 9.2e18 stays just below the qint64 maximum (about 9.22e18), so the cast cannot overflow. NaN
    // and infinity are rejected here too.
    if (!std::isfinite(d) || std::fabs(d) > 9.2e18) {
        error = QStringLiteral("%1: numero fuori intervallo").arg(QLatin1String(fn));
        return false;
    }
    // nearbyint follows the current rounding mode, round-half-to-even by default: 2.5 → 2 and 3.5
    // → 4.
    out = qint64(std::nearbyint(d));
    return true;
}

bool dateTime(const QVariant &v, QDateTime &out, QString &error, const char *fn)
{
    if (DelphiFormat::toDateTime(v, out, QLocale()))
        return true;
    error = QStringLiteral("%1: \"%2\" non è una data valida").arg(QLatin1String(fn), v.toString());
    return false;
}

// An edit mask "99.999-99;0; ": the mask, whether the value holds the
// literals too ('1') or only the typed characters ('0'), and the blank.
QString maskText(const QString &editMask, const QString &value)
{
    QString mask = editMask;
    bool literalsInValue = true;
    QChar blank = u' ';
    // The optional ";x;b" tail is recognised only if it ends the mask. For "99.999-99;0; ", last =
    // 11 and prev = 9, so the flag is '0', the blank is ' ' and the mask becomes "99.999-99". A
    // mask without that tail is kept whole, with literals expected in the value and a space as the
    // blank.
    const int last = int(mask.lastIndexOf(u';'));
    if (last > 0 && last >= mask.size() - 2) {
        const int prev = int(mask.lastIndexOf(u';', last - 1));
        if (prev > 0 && last - prev == 2) {
            literalsInValue = mask.at(prev + 1) != u'0';
            if (last + 1 < mask.size())
                blank = mask.at(last + 1);
            mask.truncate(prev);
        }
    }
    QString out;
    int vi = 0;
    int caseMode = 0; // 1 upper, -1 lower
    for (int i = 0; i < mask.size(); ++i) {
        QChar c = mask.at(i);
        // '!' is dropped and changes nothing in the output.
        if (c == u'!')
            continue;
        // "<>" switches case conversion off again.
        if (c == u'<' && i + 1 < mask.size() && mask.at(i + 1) == u'>') {
            caseMode = 0;
            ++i;
            continue;
        }
        if (c == u'>' || c == u'<') {
            caseMode = c == u'>' ? 1 : -1;
            continue;
        }
        bool literal = true;
        // A backslash makes the next mask character a literal, even one of the placeholders.
        if (c == u'\\' && i + 1 < mask.size()) {
            c = mask.at(++i);
        } else if (QStringLiteral("LlAaCc09#").contains(c)) {
            literal = false;
        } else if (c == u'_') {
            c = u' ';
        }
        if (literal) {
            out += c;
            // When the value carries the literals, a matching value character is skipped so it is
            // not used twice. Mask "99-99" on "12-34" gives "12-34"; with ";0;" the value "1234"
            // gives "12-34".
            if (literalsInValue && vi < value.size() && value.at(vi) == c)
                ++vi;
            continue;
        }
        // Once the value runs out, each placeholder prints the blank. Value characters beyond the
        // mask's placeholders are dropped.
        QChar v = vi < value.size() ? value.at(vi++) : blank;
        if (caseMode > 0)
            v = v.toUpper();
        else if (caseMode < 0)
            v = v.toLower();
        out += v;
    }
    return out;
}

} // namespace

int BuiltinFunctions::find(const QString &name)
{
    // Returns -1 for an unknown name.
    return index().value(name.toLower(), -1);
}

QString BuiltinFunctions::name(int id)
{
    // An out-of-range id gives a null QString.
    return id >= 0 && id < FnCount ? QString::fromLatin1(kFunctions[id].name) : QString();
}

bool BuiltinFunctions::isIif(int id)
{
    return id == Iif;
}

bool BuiltinFunctions::checkArgCount(int id, int argCount, QString *error)
{
    // An out-of-range id returns false and leaves error as it was.
    if (id < 0 || id >= FnCount)
        return false;
    const FnInfo &f = kFunctions[id];
    if (argCount >= f.minArgs && argCount <= f.maxArgs)
        return true;
    if (error) {
        // For Copy given one argument, the message reads "Copy richiede 2 o 3 argomenti, ne sono
        // stati dati 1".
        const QString expected = f.minArgs == f.maxArgs ? QString::number(f.minArgs)
                                                        : QStringLiteral("%1 o %2").arg(f.minArgs).arg(f.maxArgs);
        *error = QStringLiteral("%1 richiede %2 argomenti, ne sono stati dati %3")
                     .arg(QLatin1String(f.name), expected)
                     .arg(argCount);
    }
    return false;
}

bool BuiltinFunctions::call(int id, const QVariantList &a, QVariant &result, QString &error)
{
    // Counting first means every a.at below stays within the list for the function's minimum
    // count.
    if (!checkArgCount(id, int(a.size()), &error))
        return false;
    const QLocale locale;
    const DelphiFormat::Separators sep = DelphiFormat::separators(locale);
    switch (id) {
    case Iif: {
        // Normally handled lazily by the evaluator.
        result = a.at(0).toBool() ? a.at(1) : a.at(2);
        return true;
    }
    case FormatFloat: {
        double d = 0;
        if (!number(a.at(1), d, error, "FormatFloat"))
            return false;
        // The format pattern comes first and the value second.
        result = DelphiFormat::formatFloat(text(a.at(0)), d, sep);
        return true;
    }
    case FormatDateTime: {
        QDateTime dt;
        if (!dateTime(a.at(1), dt, error, "FormatDateTime"))
            return false;
        result = DelphiFormat::formatDateTime(text(a.at(0)), dt, locale);
        return true;
    }
    case DateToStr:
    case TimeToStr:
    case DateTimeToStr: {
        QDateTime dt;
        if (!dateTime(a.at(0), dt, error, kFunctions[id].name))
            return false;
        result = id == DateToStr ? DelphiFormat::dateToStr(dt.date(), locale)
            : id == TimeToStr    ? DelphiFormat::timeToStr(dt.time(), locale)
                                 : DelphiFormat::dateTimeToStr(dt, locale);
        return true;
    }
    case UpperCase:
        result = text(a.at(0)).toUpper();
        return true;
    case LowerCase:
        result = text(a.at(0)).toLower();
        return true;
    case Trim:
        result = text(a.at(0)).trimmed();
        return true;
    case TrimLeft: {
        const QString s = text(a.at(0));
        int i = 0;
        while (i < s.size() && s.at(i).isSpace())
            ++i;
        result = s.mid(i);
        return true;
    }
    case TrimRight: {
        QString s = text(a.at(0));
        while (!s.isEmpty() && s.back().isSpace())
            s.chop(1);
        result = s;
        return true;
    }
    case Copy: {
        const QString s = text(a.at(0));
        // Without a third argument, count is the whole string.
        qint64 index = 0, count = s.size();
        if (!integer(a.at(1), index, error, "Copy"))
            return false;
        if (a.size() > 2 && !integer(a.at(2), count, error, "Copy"))
            return false;
        // Delphi: an index below 1 counts as 1, past the end gives ''.
        if (index < 1)
            index = 1;
        // Copy('abcdef', 3, 2) gives mid(2, 2) = "cd". Copy('abc', 0) starts at 1 and gives "abc".
        // Copy('abc', 5) gives ''.
        if (index > s.size() || count <= 0) {
            result = QString();
            return true;
        }
        // qMin keeps the count within the string's size before the int cast; mid returns only what
        // is left after the start.
        result = s.mid(int(index - 1), int(qMin<qint64>(count, s.size())));
        return true;
    }
    case Length:
        result = qint64(text(a.at(0)).size());
        return true;
    case Pos: {
        const QString sub = text(a.at(0));
        if (sub.isEmpty()) {
            result = qint64(0);
            return true;
        }
        // indexOf's -1 becomes 0 for "not found", and a hit becomes a 1-based position: Pos('c',
        // 'abc') = 3.
        result = qint64(text(a.at(1)).indexOf(sub) + 1);
        return true;
    }
    case IntToStr: {
        qint64 v = 0;
        if (!integer(a.at(0), v, error, "IntToStr"))
            return false;
        result = QString::number(v);
        return true;
    }
    case FloatToStr: {
        double d = 0;
        if (!number(a.at(0), d, error, "FloatToStr"))
            return false;
        result = DelphiFormat::floatToStr(d, sep);
        return true;
    }
    case StrToInt: {
        bool ok = false;
        // Only leading and trailing blanks are trimmed. The parse ignores the locale and accepts
        // no decimals, so "12.5" fails.
        const qint64 v = text(a.at(0)).trimmed().toLongLong(&ok);
        if (!ok) {
            error = QStringLiteral("StrToInt: \"%1\" non è un numero intero valido").arg(text(a.at(0)));
            return false;
        }
        result = v;
        return true;
    }
    case StrToFloat: {
        double d = 0;
        // Null is rejected here, unlike number(), which reads null as 0.
        if (a.at(0).isNull() || !DelphiFormat::toDouble(text(a.at(0)), d, locale)) {
            error = QStringLiteral("StrToFloat: \"%1\" non è un numero valido").arg(text(a.at(0)));
            return false;
        }
        result = d;
        return true;
    }
    case Round:
    case Trunc:
    case Int:
    case Frac:
    case Abs: {
        double d = 0;
        if (!number(a.at(0), d, error, kFunctions[id].name))
            return false;
        // Round goes through integer(), so it rounds half to even and reports out-of-range values;
        // the number() call above has already checked the argument.
        if (id == Round) {
            qint64 v = 0;
            if (!integer(a.at(0), v, error, "Round"))
                return false;
            result = v;
        } else if (id == Trunc) {
            result = qint64(std::trunc(d));
        } else if (id == Int) {
            // Int returns a double while Trunc returns an integer. Frac keeps the sign:
            // Frac(-2.75) = -0.75.
            result = std::trunc(d);
        } else if (id == Frac) {
            result = d - std::trunc(d);
        } else {
            // An integer argument stays an integer; anything else becomes a double.
            result =
                a.at(0).typeId() == QMetaType::LongLong ? QVariant(qAbs(a.at(0).toLongLong())) : QVariant(std::fabs(d));
        }
        return true;
    }
    case Min:
    case Max: {
        double x = 0, y = 0;
        if (!number(a.at(0), x, error, kFunctions[id].name) || !number(a.at(1), y, error, kFunctions[id].name))
            return false;
        // On a tie the first argument wins. The original variant is returned, so its type is kept:
        // Min(3, 3.0) returns the integer 3.
        const bool first = id == Min ? x <= y : x >= y;
        result = first ? a.at(0) : a.at(1);
        return true;
    }
    case Format: {
        // Format('%2.2f', [x]): the list holds the arguments; we take one.
        QVariant arg = a.at(1);
        // A one-element list is unwrapped and a bare value is also accepted; a longer list is an
        // error.
        if (arg.typeId() == QMetaType::QVariantList) {
            const QVariantList list = arg.toList();
            if (list.size() != 1) {
                error = QStringLiteral("Format: è supportato un solo argomento");
                return false;
            }
            arg = list.at(0);
        }
        QString out;
        if (!DelphiFormat::format(text(a.at(0)), arg, sep, locale, out, &error))
            return false;
        result = out;
        return true;
    }
    case FormatMaskText:
        // The mask comes first and the value second.
        result = maskText(text(a.at(0)), text(a.at(1)));
        return true;
    case Now:
        // Each call reads the clock afresh, so results differ between evaluations.
        result = QDateTime::currentDateTime();
        return true;
    case DateFn:
        result = QDate::currentDate();
        return true;
    case TimeFn:
        result = QTime::currentTime();
        return true;
    default:
        error = QStringLiteral("Funzione sconosciuta");
        return false;
    }
}

} // namespace velmora::report
