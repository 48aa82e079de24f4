#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace velmora::settings {

// One printer's calibration as it is kept: the printer (and tray) it belongs
// to, the name the clerk gave it, and where the printer must put a point p:
// p × scale + offset, offsets in mm.
struct PrinterProfile {
    QString printer;
    QString name;
    double offsetX = 0;
    double offsetY = 0;
    double scaleX = 1;
    double scaleY = 1;
};

// The calibration profiles, one per printer key, in the stored settings
// under the "Calibrazione" section.
namespace PrinterProfiles {

QList<PrinterProfile> all();
std::optional<PrinterProfile> find(const QString &printer);
// Replaces the profile of the same printer, or adds it. False when there is
// no store to keep it in.
bool store(const PrinterProfile &profile);
bool remove(const QString &printer);

} // namespace PrinterProfiles

} // namespace velmora::settings
