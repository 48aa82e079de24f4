#pragma once

#include "report/layout/PreparedReport.h"
#include "report/model/Report.h"
#include "table/Table.h"

#include <QString>
#include <QStringList>

namespace velmora::addressbook {

// The list print of the address-book window. The window's report object starts with
// the built-in list layout, but every print first replaces it by the template
// "Stampe/ElencoClienti.fr3" of the program folder: a missing file leaves the report
// empty and the preview without pages.
class ClientiListPrint {
public:
    ClientiListPrint();

    static QString templatePath(const QString &programFolder);

    report::Report &report() { return m_report; }
    // Discards what the report held and reads the template; false when the file is
    // missing. What the reader could not take goes to *errors.
    bool load(const QString &programFolder, QStringList *errors = nullptr);
    // Runs the layout over every entry, in the table's order, with the address book bound
    // as "frxDBDataset1". The walk settles an entry being typed and ends on the last one.
    report::PreparedReport prepare(table::Table &clienti) const;

private:
    report::Report m_report;
};

} // namespace velmora::addressbook
