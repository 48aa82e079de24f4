#include "printing/DepositList.h"

#include "printing/LetterDataSet.h"
#include "report/layout/ReportPreparer.h"

#include <QHash>

namespace velmora::printing {

namespace {

// The letters of one list as the template sees them: "frxDBDataset1" over some rows of
// the working set, read in place without moving the set's cursor.
class ListLetters : public report::ReportDataSet {
public:
    ListLetters(const letters::WorkingSet &letters, const QList<int> &rows)
        : m_letters(letters)
        , m_rows(rows)
    {
    }

    QString name() const override { return LetterDataSet::dataSetName(); }
    QStringList fieldNames() const override
    {
        QStringList names;
        for (const table::FieldDef &f : letters::WorkingSet::letterFields())
            names.append(f.name);
        return names;
    }
    void first() override
    {
        m_at = 0;
        m_eof = m_rows.isEmpty();
    }
    // As with the table, the step past the last row leaves the last row current.
    void next() override
    {
        if (m_at + 1 < m_rows.size())
            ++m_at;
        else
            m_eof = true;
    }
    bool eof() const override { return m_eof; }
    bool value(const QString &field, QVariant &out) const override
    {
        const int index = m_letters.fieldIndex(field);
        if (index < 0)
            return false;
        out = m_rows.isEmpty() ? QVariant() : m_letters.rowValue(m_rows.at(m_at), index);
        return true;
    }

private:
    const letters::WorkingSet &m_letters;
    QList<int> m_rows;
    int m_at = 0;
    bool m_eof = true;
};

// Appends the pages of one list after those of the lists before it. Each preparation
// keeps the look of its objects in a list of its own, so the items are moved onto the
// merged list.
void append(report::PreparedReport &all, report::PreparedReport &&list)
{
    const int shift = int(all.objects.size());
    all.objects.append(list.objects);
    for (auto it = list.pictures.cbegin(); it != list.pictures.cend(); ++it)
        all.pictures.insert(it.key() + shift, it.value());
    all.pages.reserve(all.pages.size() + list.pages.size());
    for (report::PreparedPage &page : list.pages) {
        for (report::PreparedItem &item : page.items) {
            if (item.object >= 0)
                item.object += shift;
        }
        all.pages.append(std::move(page));
    }
    // The same template gives the same faults on every list: said once.
    for (const QString &error : std::as_const(list.errors)) {
        if (!all.errors.contains(error))
            all.errors.append(error);
    }
}

} // namespace

QList<QList<int>> DepositList::groups(const letters::WorkingSet &letters)
{
    static const char *const kSenderFields[] = {"Mittente",   "Mit_Indirizzo", "Mit_Numero",  "Mit_Cap",
                                                "Mit_Comune", "Mit_Provincia", "Mit_Nazione", "UfficioPostale"};
    QList<int> fields;
    for (const char *name : kSenderFields)
        fields.append(letters.fieldIndex(QLatin1String(name)));

    QList<QList<int>> lists;
    QHash<QString, int> listOf; // sender and post office -> index into lists
    for (int row = 0; row < letters.recordCount(); ++row) {
        QStringList parts;
        for (int f : std::as_const(fields))
            parts.append(letters.rowValue(row, f).toString().simplified().toCaseFolded());
        const QString key = parts.join(QChar(0x1f));
        auto found = listOf.constFind(key);
        if (found == listOf.constEnd()) {
            found = listOf.insert(key, int(lists.size()));
            lists.append(QList<int>());
        }
        lists[found.value()].append(row);
    }
    return lists;
}

report::PreparedReport DepositList::prepare(const report::Report &layout, letters::WorkingSet &letters, int *lists)
{
    letters.disableControls();
    letters.first(); // settles a letter still being typed, as every print's walk does
    const QList<QList<int>> groups = DepositList::groups(letters);
    report::PreparedReport all;
    // No letters: the template still runs once, over none, as any print's does.
    const QList<QList<int>> runs = groups.isEmpty() ? QList<QList<int>>{QList<int>{}} : groups;
    for (const QList<int> &rows : runs) {
        ListLetters dataSet(letters, rows);
        report::ReportPreparer preparer(layout);
        preparer.addDataSet(&dataSet);
        report::PreparedReport list = preparer.prepare();
        if (list.stopped()) {
            // Nothing of a list stopped at a limit is printed, and so none of the others.
            all.pages.clear();
            all.stopReason = list.stopReason;
            all.cancelled = list.cancelled;
            break;
        }
        append(all, std::move(list));
    }
    letters.last();
    letters.enableControls();
    if (lists)
        *lists = int(groups.size());
    return all;
}

PrintOutcome DepositList::run(HeldReport &held, letters::WorkingSet &letters, const QString &templatePath,
                              PrintMode mode, int *lists)
{
    PrintOutcome outcome;
    outcome.templatePath = templatePath;
    outcome.document = PrintDocument::DepositList;
    QStringList readErrors;
    held.load(templatePath, &readErrors);
    outcome.errors = readErrors;
    if (!held.report().page(1)) {
        outcome.stopMessage = PrintOperation::noPageMessage(held);
        return outcome;
    }
    outcome.walksLetters = true;
    // Preparing settles a pending letter first, so the set is counted afterwards.
    outcome.prepared = prepare(held.report(), letters, lists);
    outcome.errors.append(outcome.prepared.errors);
    if (outcome.prepared.stopped()) {
        if (!outcome.prepared.cancelled)
            outcome.stopMessage = outcome.prepared.stopReason;
        return outcome;
    }
    if (letters.recordCount() == 0) {
        outcome.notice = QStringLiteral("Non ci sono raccomandate da mettere in distinta.");
        return outcome;
    }
    outcome.next = mode == PrintMode::Print ? PrintOutcome::Next::Print : PrintOutcome::Next::Preview;
    return outcome;
}

} // namespace velmora::printing
