#include "spreadsheet/NumberFormat.h"

namespace velmora::spreadsheet {

CellType NumberFormat::classify(const QString &code)
{
    bool hasDate = false;
    bool hasTime = false;
    bool hasMonthOrMinute = false;
    const qsizetype n = code.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = code.at(i).toLower().unicode();
        if (c == u';')
            break; // the first section decides
        switch (c) {
        case u'"': { // literal text
            const qsizetype close = code.indexOf(QLatin1Char('"'), i + 1);
            i = close < 0 ? n : close;
            break;
        }
        case u'\\': // escaped character
        case u'_': // padding as wide as the next character
        case u'*': // fill with the next character
            ++i;
            break;
        case u'[': {
            const qsizetype close = code.indexOf(QLatin1Char(']'), i + 1);
            const QString inner = code.mid(i + 1, (close < 0 ? n : close) - i - 1).toLower();
            // Elapsed time: [h], [mm], [ss]; colours, locales and conditions say nothing.
            if (!inner.isEmpty()
                && (inner.count(u'h') == inner.size() || inner.count(u'm') == inner.size()
                    || inner.count(u's') == inner.size()))
                hasTime = true;
            i = close < 0 ? n : close;
            break;
        }
        case u'g':
            if (code.mid(i, 7).compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
                i += 6;
            break;
        case u'y':
        case u'd':
            hasDate = true;
            break;
        case u'h':
        case u's':
            hasTime = true;
            break;
        case u'm':
            hasMonthOrMinute = true;
            break;
        case u'a':
            if (code.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
                hasTime = true;
                i += 4;
            } else if (code.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
                hasTime = true;
                i += 2;
            }
            break;
        default:
            break;
        }
    }
    // A lone "m" (or "mmm") is a month; beside hours or seconds it is minutes.
    if (hasMonthOrMinute && !hasTime)
        hasDate = true;
    if (hasDate && hasTime)
        return CellType::DateTime;
    if (hasDate)
        return CellType::Date;
    if (hasTime)
        return CellType::Time;
    return CellType::Decimal;
}

CellType NumberFormat::builtinKind(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return CellType::Date;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return CellType::Time;
    if (id == 22)
        return CellType::DateTime;
    return CellType::Decimal;
}

} // namespace velmora::spreadsheet
