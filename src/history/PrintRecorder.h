#pragma once

#include "printing/HeldReport.h"
#include "printing/PrintDocument.h"

#include <QString>

namespace velmora::letters {
class Raccomanda;
}

namespace velmora::history {

class PrintHistory;

// Where every print road hands over what it printed. Prints to a printer are
// recorded; prints to a file (PDF) only while the clerk asked for it ("registra").
// Recording never stops a print: a history that cannot be written gives a
// message the first time only.
class PrintRecorder {
public:
    static void install(PrintHistory *history); // nullptr: nothing is recorded
    static PrintHistory *history();
    static void setRecordFilePrints(bool on);
    static bool recordsFilePrints();

    // After a print of `letters` on the held layout (set up as printed). `printer`
    // names the printer, or the file for a print to a file. Returns the message
    // to show, empty when recorded, not to be recorded, or already reported.
    static QString recordPrint(const printing::HeldReport &held, printing::PrintDocument document,
                               const QString &printer, bool toFile, const letters::Raccomanda &letters);
};

} // namespace velmora::history
