#include "report/expr/DisplayFormat.h"

#include "report/expr/DelphiFormat.h"

#include <QLocale>

namespace velmora::report {

namespace {

bool isEmptyValue(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return true;
    const int t = value.typeId();
    if (t == QMetaType::QString || t == QMetaType::QByteArray)
        return value.toString().isEmpty();
    return false;
}

// 1 true, 0 false, -1 not a flag.
int truthOf(const QVariant &value)
{
    if (isEmptyValue(value))
        return 0;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (DelphiFormat::isNumberType(value.typeId()))
        return value.toDouble() != 0.0 ? 1 : 0;
    const QString s = value.toString().trimmed().toLower();
    static const QStringList yes = {
        QStringLiteral("true"), QStringLiteral("1"), QStringLiteral("-1"), QStringLiteral("vero"), QStringLiteral("si"),
        QStringLiteral("sì"),   QStringLiteral("s"), QStringLiteral("t"),  QStringLiteral("yes"),  QStringLiteral("y")};
    static const QStringList no = {QStringLiteral("false"), QStringLiteral("0"), QStringLiteral("falso"),
                                   QStringLiteral("no"),    QStringLiteral("n"), QStringLiteral("f")};
    if (yes.contains(s))
        return 1;
    if (no.contains(s))
        return 0;
    return -1;
}

} // namespace

QString formatValue(const QVariant &value, const DisplayFormat &fmt)
{
    // Most values are plain text fields: no locale needed.
    if ((fmt.kind == DisplayFormat::Kind::None || fmt.kind == DisplayFormat::Kind::Text)
        && value.typeId() == QMetaType::QString)
        return value.toString();
    const QLocale locale;
    const DelphiFormat::Separators sep = DelphiFormat::separators(locale, fmt.decimalSeparator, fmt.thousandSeparator);

    if (fmt.kind == DisplayFormat::Kind::Boolean) {
        const int truth = truthOf(value);
        if (truth < 0)
            return DelphiFormat::toText(value, sep, locale);
        const QString texts = fmt.formatStr.isEmpty() ? QStringLiteral("False,True") : fmt.formatStr;
        const int comma = int(texts.indexOf(u','));
        if (comma < 0)
            return truth ? texts : QString();
        return truth ? texts.mid(comma + 1) : texts.left(comma);
    }
    if (isEmptyValue(value))
        return {};

    switch (fmt.kind) {
    case DisplayFormat::Kind::Numeric: {
        if (fmt.formatStr.isEmpty())
            break;
        if (fmt.formatStr.contains(u'%')) {
            QString out;
            if (DelphiFormat::format(fmt.formatStr, value, sep, locale, out))
                return out;
            break;
        }
        double d = 0;
        if (DelphiFormat::toDouble(value, d, locale))
            return DelphiFormat::formatFloat(fmt.formatStr, d, sep);
        break;
    }
    case DisplayFormat::Kind::DateTime: {
        QDateTime dt;
        if (DelphiFormat::toDateTime(value, dt, locale)) {
            if (fmt.formatStr.isEmpty()) {
                if (value.typeId() == QMetaType::QTime)
                    return DelphiFormat::timeToStr(dt.time(), locale);
                return DelphiFormat::dateTimeToStr(dt, locale);
            }
            return DelphiFormat::formatDateTime(fmt.formatStr, dt, locale);
        }
        break;
    }
    default:
        break;
    }
    return DelphiFormat::toText(value, sep, locale);
}

bool isZeroValue(const QVariant &value, const DisplayFormat &fmt)
{
    if (DelphiFormat::isNumberType(value.typeId()))
        return value.toDouble() == 0.0;
    if (fmt.kind != DisplayFormat::Kind::Numeric)
        return false;
    if (isEmptyValue(value))
        return true;
    double d = 0;
    return value.typeId() == QMetaType::QString && DelphiFormat::toDouble(value, d, QLocale()) && d == 0.0;
}

} // namespace velmora::report
