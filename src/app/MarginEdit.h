#pragma once

#include "printing/PrintOperation.h"

#include <QDoubleSpinBox>

namespace velmora::app {

// A margin in millimetres, -200.0 to 500.0, one decimal; a value typed outside
// the range is read as the nearer bound.
class MarginEdit : public QDoubleSpinBox {
    Q_OBJECT
public:
    static constexpr double kMin = printing::PrintRequest::kMarginMinMm;
    static constexpr double kMax = printing::PrintRequest::kMarginMaxMm;

    explicit MarginEdit(double value, QWidget *parent = nullptr);
    // The nearer bound for a value outside the range.
    static double clamp(double mm);

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    double valueFromText(const QString &text) const override;
};

} // namespace velmora::app
