#include "printing/DepositList.h"

namespace velmora::printing {

PrintOutcome DepositList::run(HeldReport &held, letters::Raccomanda &letters, const QString &templatePath,
                              PrintMode mode)
{
    PrintOutcome outcome;
    outcome.templatePath = templatePath;
    QStringList readErrors;
    held.load(templatePath, &readErrors);
    outcome.errors = readErrors;
    if (!held.report().page(1)) {
        outcome.stopMessage = PrintOperation::noPageMessage(held);
        return outcome;
    }
    outcome.walksLetters = true;
    // Preparing settles a pending letter first, so the set is counted afterwards.
    outcome.prepared = PrintOperation::prepare(held.report(), letters);
    outcome.errors.append(outcome.prepared.errors);
    if (letters.recordCount() == 0) {
        outcome.notice = QStringLiteral("Non ci sono raccomandate da mettere in distinta.");
        return outcome;
    }
    outcome.next = mode == PrintMode::Print ? PrintOutcome::Next::Print : PrintOutcome::Next::Preview;
    return outcome;
}

} // namespace velmora::printing
