#pragma once

namespace velmora::report {

// Template positions and sizes are pixels at 96 dpi; the model works in mm.
class Units {
public:
    static constexpr double unitsPerMm = 96.0 / 25.4;
    static constexpr double toMm(double units) { return units * 25.4 / 96.0; }
    static constexpr double fromMm(double mm) { return mm * 96.0 / 25.4; }
    static constexpr double pointsToMm(double pt) { return pt * 25.4 / 72.0; }
};

} // namespace velmora::report
