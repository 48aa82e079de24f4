/*
 * Converts stored texts to and from doubles, whole numbers, checks and trimmed texts. On text they
 * cannot read, the readers give nothing, or 0 for whole numbers.
 */
#include "settings/StoredText.h"

#include <cmath>

namespace velmora::settings::StoredText {

QString fromFraction(double value)
{
    // NaN and infinities are written as "0" too.
    if (value == 0.0 || !std::isfinite(value))
        return QStringLiteral("0"); // also for -0, which would read "-0"
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> toFraction(const QString &text, const QLocale &locale)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // With a locale whose decimal point is ",", "2.5" becomes "2,5" and reads as 2.5.
    t.replace(QLatin1Char('.'), locale.decimalPoint());
    QLocale reading = locale;
    // A group separator fails the read: in the C locale "1,000" gives nothing, not 1000.
    reading.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = reading.toDouble(t, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString fromWholeNumber(int value)
{
    return QString::number(value);
}

int toWholeNumber(const QString &text)
{
    bool ok = false;
    // toInt ignores the locale, and text that overflows an int also fails and gives 0.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

QString fromCheck(bool checked)
{
    return checked ? QStringLiteral("True") : QStringLiteral("False");
}

std::optional<bool> toCheck(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    return std::nullopt;
}

QString fromText(const QString &text)
{
    return text.trimmed();
}

} // namespace velmora::settings::StoredText
