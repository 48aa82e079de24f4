#pragma once

#include "letters/WorkingSet.h"
#include "printing/HeldReport.h"
#include "printing/PrintOperation.h"
#include "report/layout/PreparedReport.h"
#include "report/model/Report.h"

#include <QList>
#include <QString>

namespace velmora::printing {

// The deposit list ("distinta") handed to the post-office counter with the letters: the
// template Distinta.fr3 on A4 as the template lays it out (the main window's orientation
// and margins are not applied to it). The counter takes one list per sender and post
// office, so the letters are grouped by the sender's name and address and the post
// office, in the order each first appears in the working set, and the template runs once
// for each group: every list has its own heading, pages, page numbering and totals, one
// after the other in one document.
class DepositList {
public:
    static QString templateName() { return QStringLiteral("Distinta.fr3"); }

    // Loads the template into `held` and prepares it over the letters. A missing template
    // stops with a message; an empty set gives a notice instead of pages to print.
    // *lists, when given, is told how many lists the pages hold.
    static PrintOutcome run(HeldReport &held, letters::WorkingSet &letters, const QString &templatePath, PrintMode mode,
                            int *lists = nullptr);

    // The lists over the letters, one after the other. Settles a pending letter first and
    // leaves the last letter current, as every print does.
    static report::PreparedReport prepare(const report::Report &layout, letters::WorkingSet &letters,
                                          int *lists = nullptr);

    // The rows (0-based, in the set's order) of each list, lists in the order their
    // first letter appears. Two letters go on the same list when their sender (name,
    // address, number, postcode, town, province, country) and post office read the
    // same, without regard to case or to spaces around and between words.
    static QList<QList<int>> groups(const letters::WorkingSet &letters);
};

} // namespace velmora::printing
