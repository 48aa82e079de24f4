#pragma once

#include <QLocale>
#include <QString>

#include <optional>

namespace velmora::settings {

// The texts a stored value is kept as, by the type of the property, and the way
// each is read back. Every value is a plain string in the store.
namespace StoredText {

// A number with a fraction: general notation with "." whatever the machine's
// settings, the shortest digits that read back to the same number, no trailing
// zeros (1.0 is "1", minus two and a half is "-2.5").
QString fromFraction(double value);
// "." stands for the decimal separator of `locale`; an empty, unreadable or
// endless number gives nothing.
std::optional<double> toFraction(const QString &text, const QLocale &locale = QLocale());

QString fromWholeNumber(int value);
// A text that is not a whole number gives 0.
int toWholeNumber(const QString &text);

QString fromCheck(bool checked);
// "True" or "False" in any case; any other text gives nothing.
std::optional<bool> toCheck(const QString &text);

// Texts are kept without their leading and trailing spaces.
QString fromText(const QString &text);

} // namespace StoredText

} // namespace velmora::settings
