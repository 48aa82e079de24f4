#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace velmora::spreadsheet {

enum class CellType : quint8 {
    Empty,
    Text,
    Integer, // a number with no fractional part
    Decimal, // any other number
    Date,
    DateTime,
    Time,
    Boolean,
    Error, // a formula error such as #DIV/0!, kept as its text
};

// Workbooks count days from 1899-12-30 (with Excel's fictitious 1900-02-29) or from 1904-01-01.
enum class DateSystem : quint8 { Excel1900, Excel1904 };

// One cell's value. Cheap to copy: text is implicitly shared.
class Cell {
public:
    Cell() = default;

    static Cell fromText(const QString &text);
    // Integer when the value is whole and exactly representable, Decimal otherwise.
    static Cell fromNumber(double value);
    // A serial day number shown as a date, a date-time or a time. A serial outside the
    // calendar (negative, beyond year 9999, not finite) stays a plain number.
    static Cell fromSerial(double serial, CellType kind, DateSystem system);
    static Cell fromDateTime(const QDateTime &dateTime, CellType kind);
    static Cell fromBoolean(bool value);
    static Cell fromError(const QString &code);

    CellType type() const { return m_type; }
    bool isEmpty() const { return m_type == CellType::Empty; }
    bool isNumber() const { return m_type == CellType::Integer || m_type == CellType::Decimal; }
    bool isTemporal() const
    {
        return m_type == CellType::Date || m_type == CellType::DateTime || m_type == CellType::Time;
    }

    // The text of a text cell or the code of an error cell; empty for other types.
    const QString &text() const { return m_text; }
    // Numbers as they are, dates and times as their serial in the 1900 system,
    // booleans as 1 or 0; 0 for text, errors and empty cells.
    double number() const { return m_number; }
    bool boolean() const { return m_type == CellType::Boolean && m_number != 0; }
    QDate date() const;
    QTime time() const;
    QDateTime dateTime() const;

    // Neutral rendering: numbers in plain notation with "." as decimal separator,
    // dates as yyyy-MM-dd, times as hh:mm:ss, booleans as VERO/FALSO.
    QString displayText() const;

    bool operator==(const Cell &other) const;

    static QString formatNumber(double value);

private:
    QString m_text;
    double m_number = 0;
    CellType m_type = CellType::Empty;
};

} // namespace velmora::spreadsheet
