#include "spreadsheet/Cell.h"

#include <cmath>

namespace velmora::spreadsheet {

namespace {

// 9999-12-31 in the 1900 system; anything later is not a calendar date.
constexpr double lastSerial = 2958466.0;
// Days between the two systems' origins.
constexpr double days1904 = 1462.0;
constexpr double maxExactInteger = 9007199254740992.0; // 2^53

QDate baseDate()
{
    return QDate(1899, 12, 30);
}

} // namespace

Cell Cell::fromText(const QString &text)
{
    Cell c;
    c.m_type = CellType::Text;
    c.m_text = text;
    return c;
}

Cell Cell::fromNumber(double value)
{
    Cell c;
    c.m_number = value == 0 ? 0.0 : value; // no negative zero
    const bool whole = std::isfinite(value) && std::fabs(value) <= maxExactInteger && std::trunc(value) == value;
    c.m_type = whole ? CellType::Integer : CellType::Decimal;
    return c;
}

Cell Cell::fromSerial(double serial, CellType kind, DateSystem system)
{
    if (kind != CellType::Date && kind != CellType::DateTime && kind != CellType::Time)
        return fromNumber(serial);
    double value = serial;
    if (system == DateSystem::Excel1904)
        value += days1904;
    if (!std::isfinite(value) || value < 0 || value >= lastSerial)
        return fromNumber(serial);
    Cell c;
    c.m_type = kind;
    c.m_number = value;
    return c;
}

Cell Cell::fromDateTime(const QDateTime &dateTime, CellType kind)
{
    if (!dateTime.isValid())
        return Cell();
    const QDate d = dateTime.date();
    double serial = double(baseDate().daysTo(d));
    // Before 1900-03-01 the 1900 system counts one day fewer (the fictitious 29 February).
    if (d < QDate(1900, 3, 1) && d >= QDate(1900, 1, 1))
        serial -= 1;
    serial += dateTime.time().msecsSinceStartOfDay() / 86400000.0;
    return fromSerial(serial, kind, DateSystem::Excel1900);
}

Cell Cell::fromBoolean(bool value)
{
    Cell c;
    c.m_type = CellType::Boolean;
    c.m_number = value ? 1 : 0;
    return c;
}

Cell Cell::fromError(const QString &code)
{
    Cell c;
    c.m_type = CellType::Error;
    c.m_text = code;
    return c;
}

QDateTime Cell::dateTime() const
{
    if (!isTemporal())
        return QDateTime();
    qint64 seconds = qint64(std::llround(m_number * 86400.0));
    qint64 days = seconds / 86400;
    seconds %= 86400;
    QDate d;
    if (days >= 61 || days == 0)
        d = baseDate().addDays(days == 0 ? 1 : days);
    else
        d = QDate(1899, 12, 31).addDays(days); // 1 is 1900-01-01
    return QDateTime(d, QTime(0, 0).addSecs(int(seconds)));
}

QDate Cell::date() const
{
    return dateTime().date();
}

QTime Cell::time() const
{
    return dateTime().time();
}

QString Cell::formatNumber(double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("NaN") : (value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf"));
    if (value == 0)
        return QStringLiteral("0");
    if (std::fabs(value) <= maxExactInteger && std::trunc(value) == value)
        return QString::number(qint64(value));
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString Cell::displayText() const
{
    switch (m_type) {
    case CellType::Empty:
        return QString();
    case CellType::Text:
    case CellType::Error:
        return m_text;
    case CellType::Integer:
    case CellType::Decimal:
        return formatNumber(m_number);
    case CellType::Boolean:
        return m_number != 0 ? QStringLiteral("VERO") : QStringLiteral("FALSO");
    case CellType::Date:
        return date().toString(QStringLiteral("yyyy-MM-dd"));
    case CellType::DateTime:
        return dateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case CellType::Time: {
        // Durations of a day or more show their whole hours, as [h]:mm:ss does.
        const qint64 seconds = std::llround(m_number * 86400.0);
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
            .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    }
    }
    return QString();
}

bool Cell::operator==(const Cell &other) const
{
    if (m_type != other.m_type)
        return false;
    if (m_type == CellType::Text || m_type == CellType::Error)
        return m_text == other.m_text;
    return m_number == other.m_number || (std::isnan(m_number) && std::isnan(other.m_number));
}

} // namespace velmora::spreadsheet
