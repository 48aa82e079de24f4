#include "app/MarginEdit.h"

#include <QLocale>

namespace velmora::app {

MarginEdit::MarginEdit(double value, QWidget *parent)
    : QDoubleSpinBox(parent)
{
    setDecimals(1);
    setRange(kMin, kMax);
    setSingleStep(0.5);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    setKeyboardTracking(false);
    setAlignment(Qt::AlignRight);
    setValue(value);
}

double MarginEdit::clamp(double mm)
{
    return printing::PrintRequest::clampMargin(mm);
}

QValidator::State MarginEdit::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos);
    // Any number may be typed; it is brought within the range when it is read.
    const QString t = input.trimmed();
    if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("+"))
        return QValidator::Intermediate;
    bool ok = false;
    locale().toDouble(t, &ok);
    if (ok)
        return QValidator::Acceptable;
    const QString dec = locale().decimalPoint();
    for (QChar c : t) {
        if (!(c.isDigit() || c == u'-' || c == u'+' || dec.contains(c)))
            return QValidator::Invalid;
    }
    return QValidator::Intermediate;
}

void MarginEdit::fixup(QString &input) const
{
    bool ok = false;
    const double v = locale().toDouble(input.trimmed(), &ok);
    input = locale().toString(ok ? clamp(v) : value(), 'f', decimals());
}

double MarginEdit::valueFromText(const QString &text) const
{
    bool ok = false;
    const double v = locale().toDouble(text.trimmed(), &ok);
    return ok ? clamp(v) : value();
}

} // namespace velmora::app
