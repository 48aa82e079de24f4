/*
 * Loads the address-book list template from the program folder into a report, then runs that
 * report over the address-book table to make printable pages. Until load succeeds, prepare uses
 * the built-in list layout set by the constructor.
 */
#include "addressbook/ClientiListPrint.h"

#include "printing/TableDataSet.h"
#include "report/builtin/BuiltinLayouts.h"
#include "report/fr3/Fr3Reader.h"
#include "report/layout/ReportPreparer.h"

#include <QDir>

namespace velmora::addressbook {

ClientiListPrint::ClientiListPrint()
    : m_report(report::BuiltinLayouts::addressListLayout())
{
}

QString ClientiListPrint::templatePath(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("Stampe/ElencoClienti.fr3"));
}

bool ClientiListPrint::load(const QString &programFolder, QStringList *errors)
{
    // Cleared before reading, so a missing file leaves no earlier layout behind.
    m_report.clear();
    report::Fr3ReadResult read = report::Fr3Reader::readFile(templatePath(programFolder));
    if (!read.fileFound)
        return false;
    // The move replaces the whole report, so the file name is set again just after it.
    m_report = std::move(read.report);
    m_report.fileName = templatePath(programFolder);
    if (errors)
        errors->append(read.errorMessages());
    return true;
}

report::PreparedReport ClientiListPrint::prepare(table::Table &clienti) const
{
    printing::TableDataSet dataSet(clienti);
    report::ReportPreparer preparer(m_report);
    preparer.addDataSet(&dataSet);
    // One refresh of the bound controls at the end, not one per entry.
    clienti.disableControls();
    report::PreparedReport prepared = preparer.prepare();
    clienti.enableControls();
    return prepared;
}

} // namespace velmora::addressbook
