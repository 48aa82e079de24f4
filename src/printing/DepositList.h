#pragma once

#include "letters/Raccomanda.h"
#include "printing/HeldReport.h"
#include "printing/PrintOperation.h"

#include <QString>

namespace velmora::printing {

// The deposit list ("distinta") handed to the post-office counter with the letters: the
// template Distinta.fr3 over the whole working set, on A4 as the template lays it out
// (the main window's orientation and margins are not applied to it).
class DepositList {
public:
    static QString templateName() { return QStringLiteral("Distinta.fr3"); }

    // Loads the template into `held` and prepares it over the letters. A missing template
    // stops with a message; an empty set gives a notice instead of pages to print.
    static PrintOutcome run(HeldReport &held, letters::Raccomanda &letters, const QString &templatePath,
                            PrintMode mode);
};

} // namespace velmora::printing
