#pragma once

#include <QPointF>
#include <QString>
#include <QTransform>

#include <optional>

namespace velmora::report {

// What a printer's profile does to the paper: a point p, in mm from the
// paper's top-left corner, is printed at p × scale + offset, in each
// direction on its own. The identity leaves the page as it is.
struct PaperCorrection {
    QString name; // the profile's name, as the clerk gave it
    double offsetX = 0;
    double offsetY = 0;
    double scaleX = 1;
    double scaleY = 1;

    // Scales outside this range are no printer's error but a mistyped measure.
    static constexpr double kMinScale = 0.9;
    static constexpr double kMaxScale = 1.1;
    static constexpr double kMaxOffset = 50.0; // mm

    QTransform transform() const { return QTransform(scaleX, 0, 0, scaleY, offsetX, offsetY); }
    QPointF map(const QPointF &p) const { return {p.x() * scaleX + offsetX, p.y() * scaleY + offsetY}; }
    bool isIdentity() const { return offsetX == 0 && offsetY == 0 && scaleX == 1 && scaleY == 1; }
    // Why the values cannot be a correction (Italian); empty when they can.
    QString problem() const;

    // "dx,dy,sx,sy": offsets in mm, then scale factors ("1.5,-0.5,1.01,1.0"); or as the
    // calibration window shows it, with semicolons, decimal commas and scales as factors or
    // percentages ("-0,5;1,2;100,5%;99,8%"). Nothing, and *error, for a text that is not four
    // such numbers.
    static std::optional<PaperCorrection> parse(const QString &text, QString *error = nullptr);
    QString toText() const;
    // As the calibration window shows it and --calibrazione takes it: "-0,50;1,20;100,500%;99,800%".
    QString toShownText() const;
};

} // namespace velmora::report
