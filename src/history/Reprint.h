#pragma once

#include "history/PrintHistory.h"
#include "letters/WorkingSet.h"
#include "printing/HeldReport.h"
#include "printing/PrintJob.h"
#include "report/layout/PreparedReport.h"

#include <QStringList>

namespace velmora::history {

// A print from the history made again: its template as it was printed, its
// page set-up and the chosen letters with the numbers they had, prepared by
// the same preparation as any print.
class Reprint {
public:
    // `positions` are 0-based places of letters in the print; empty means all.
    static report::PreparedReport prepare(const PrintEntry &entry, const QList<PrintedLetter> &letters,
                                          const QList<int> &positions = {}, QStringList *errors = nullptr);
    // The same as a print for the print road: the pages, the layout and template as
    // printed the first time, and the chosen letters.
    static printing::PrintJob job(const PrintEntry &entry, const QList<PrintedLetter> &letters,
                                  const QList<int> &positions = {}, QStringList *errors = nullptr);

    // The held layout the print used, with its page set-up.
    static printing::HeldReport layoutOf(const PrintEntry &entry, QStringList *errors = nullptr);
    // Fills `set` with the letters exactly as printed (numbers included).
    static void fill(letters::WorkingSet &set, const QList<PrintedLetter> &letters, const QList<int> &positions = {});
    // Adds the letters to the end of the working set as new letters (numbered by the set).
    static void appendTo(letters::WorkingSet &set, const QList<PrintedLetter> &letters);
};

} // namespace velmora::history
