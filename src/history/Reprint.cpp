/*
 * Rebuilds a stored print, either to print it again or to load it for editing. layoutOf decodes
 * the kept template, or keeps the default layout, and restores the first page's set-up. fill turns
 * stored letters into encoded rows of a WorkingSet. job chains the two with the preparation that
 * matches the document, while appendTo instead adds the letters as new records.
 */
#include "history/Reprint.h"

#include "printing/DepositList.h"
#include "printing/PrintOperation.h"
#include "report/builtin/BuiltinLayouts.h"
#include "report/fr3/Fr3Reader.h"

namespace velmora::history {

printing::HeldReport Reprint::layoutOf(const PrintEntry &entry, QStringList *errors)
{
    printing::HeldReport held; // the built-in letter layout, unless the print used a template
    if (!entry.templateContent.isEmpty()) {
        // Reading errors are passed on, but the decoded report is used even when the read reported
        // some.
        report::Fr3ReadResult read = report::Fr3Reader::readData(entry.templateContent);
        held.report() = std::move(read.report);
        held.report().fileName = entry.templatePath;
        if (errors)
            errors->append(read.errorMessages());
    }
    // Applied to the default layout too, so a reprint keeps the recorded paper and margins.
    if (report::ReportPage *page = held.report().page(1))
        entry.applyPageSetup(*page);
    return held;
}

// positions pick letters by their 0-based place, in the order given: a position listed twice
// prints twice, and out-of-range ones are skipped. Each letter is padded with nulls or cut to the
// set's field count before encoding, and setRows replaces whatever the set held.
void Reprint::fill(letters::WorkingSet &set, const QList<PrintedLetter> &letters, const QList<int> &positions)
{
    QVector<QByteArray> rows;
    const auto take = [&](const PrintedLetter &letter) {
        QVector<QVariant> values = letter;
        values.resize(set.fieldCount());
        rows.append(set.encodeRow(values));
    };
    if (positions.isEmpty()) {
        for (const PrintedLetter &letter : letters)
            take(letter);
    } else {
        for (int p : positions) {
            if (p >= 0 && p < letters.size())
                take(letters.at(p));
        }
    }
    if (!set.isOpen())
        set.open();
    set.setRows(std::move(rows));
}

printing::PrintJob Reprint::job(const PrintEntry &entry, const QList<PrintedLetter> &letters,
                                const QList<int> &positions, QStringList *errors)
{
    printing::HeldReport held = layoutOf(entry, errors);
    letters::WorkingSet set;
    fill(set, letters, positions);
    // The deposit list again one list per sender and post office, as it was printed.
    report::PreparedReport prepared = entry.document == printing::PrintDocument::DepositList
        ? printing::DepositList::prepare(held.report(), set)
        : printing::PrintOperation::prepare(held.report(), set);
    if (errors)
        errors->append(prepared.errors);
    printing::PrintJob reprinted = printing::PrintJob::of(entry.document, held, set, std::move(prepared));
    // The template as the history kept it, whatever its file holds today.
    if (!held.fileName().isEmpty())
        reprinted.templateContent = entry.templateContent;
    return reprinted;
}

report::PreparedReport Reprint::prepare(const PrintEntry &entry, const QList<PrintedLetter> &letters,
                                        const QList<int> &positions, QStringList *errors)
{
    // Builds the full job and keeps only its pages.
    return job(entry, letters, positions, errors).pages;
}

void Reprint::appendTo(letters::WorkingSet &set, const QList<PrintedLetter> &letters)
{
    if (!set.isOpen())
        set.open();
    // The auto-increment field is skipped so the set gives each appended letter a new number, and
    // null values are skipped so the set's own values stay. Controls stay disabled across the loop
    // and are enabled once at the end.
    const int recId = set.autoIncField();
    set.disableControls();
    for (const PrintedLetter &letter : letters) {
        set.append();
        for (int f = 0; f < set.fieldCount() && f < letter.size(); ++f) {
            if (f != recId && !letter.at(f).isNull())
                set.setValue(f, letter.at(f));
        }
        set.post();
    }
    set.enableControls();
}

} // namespace velmora::history
