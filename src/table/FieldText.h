#pragma once

#include "table/FieldDef.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <memory>

namespace velmora::table {

// A text read as a field's value: the value (no value for an empty text), or
// the table's conversion message when the field cannot take the text.
struct FieldValue {
    QVariant value;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// Text to field value and back, by field type, under one locale. Every place
// that turns typed or stored text into a value goes through here: the bound
// edits, the letter files, the address-book panel, the import, the batch
// window. Build one for a locale and reuse it: the locale's separators and
// short date are taken apart once.
//
//   type      read                                   Display            Editing            File
//   String    cut to the field's size                the text           the text           the text
//   Memo      whole                                  the text           the text           the text
//   Integer   decimal digits, optional sign          12345              12345              12345
//   Float     typed locale number                    0.######           0.######           0.######
//   Currency  typed locale number                    currency format    fixed, 2 decimals  fixed, 2 decimals
//   Boolean   any beginning of "False", else "True"  True / False       True / False       True / False
//   Date      short date, 2- or 4-digit year         short date, yyyy   short date, yyyy   short date, yyyy
//
// Numbers are written without a thousands separator. A typed number (read())
// may carry the thousands separator "." of a comma locale, and a lone "." that
// cannot be one is the decimal point (see readTypedNumber()); files and the
// other single rules take the plain locale number only.
class FieldText {
public:
    enum class Form {
        Display, // lists, and edits without the focus
        Editing, // an edit being typed into
        File, // letter batch files
    };

    // Decimals of an amount of money (euro).
    static constexpr int kCurrencyDecimals = 2;

    explicit FieldText(const QLocale &locale = QLocale());

    // The conversion under the default locale; the locale's rules are taken apart
    // once and shared until the default changes.
    static FieldText system();

    const QLocale &locale() const;

    // Text to value by the field's type. Text fields keep their text as typed
    // (a String cut to its size); other types ignore surrounding blanks. An empty
    // text gives no value.
    FieldValue read(const FieldDef &field, QStringView text) const;

    // Value to text; no value gives an empty text.
    QString write(const FieldDef &field, const QVariant &value, Form form = Form::Display) const;
    // The same, appended to `out` (for loops over many values).
    void write(const FieldDef &field, const QVariant &value, Form form, QString &out) const;

    // The rules one type at a time, for loops that keep values off QVariant.
    // Each returns false (or an invalid date) when the text is not such a value.
    static bool readFlag(QStringView text, bool &value);
    static bool readInteger(QStringView text, qint32 &value);
    bool readNumber(QStringView text, double &value) const;
    // A number as a clerk types it. Where the locale's decimal separator is not "."
    // (Italy: ","), a "." is read as the clerk meant it: with no decimal separator in
    // the text, a single "." not followed by exactly three digits is the decimal point
    // (12.50, 12.5, .5, the keypad's decimal key on most layouts); otherwise every "."
    // must be a thousands separator between groups of three digits (1.250,
    // 1.250.000,50) and is left out. Any other "." makes the text no number, so that
    // nothing typed is dropped or moved silently (1.25.0, 0.125, 12.345,6.7).
    bool readTypedNumber(QStringView text, double &value) const;
    QDate readDate(QStringView text) const;
    void writeNumber(double value, int decimals, QString &out) const;
    void writeDate(QDate date, QString &out) const;

    // A String field's text cut to its size, never splitting a surrogate pair;
    // other fields' text unchanged.
    static QString cut(const FieldDef &field, const QString &text);

    // The table's message for a text that the field cannot take.
    static QString conversionError(const FieldDef &field, QStringView text);

    // True when the character may be typed into an edit of a number field:
    // digits, the signs, the decimal separator and "." (see readTypedNumber()).
    bool isNumberCharacter(QChar c) const;

    // The short date with a four-digit year, as Qt writes patterns.
    QString datePattern() const;

private:
    struct Rules;
    explicit FieldText(std::shared_ptr<const Rules> rules);
    std::shared_ptr<const Rules> m_rules;
};

} // namespace velmora::table
