#pragma once

#include "table/FieldDef.h"
#include "table/Table.h"
#include "table/TableError.h"

#include <QString>

namespace velmora::municipalities {

// The municipalities table "Comuni", read only, kept in "Comuni.d" in the program folder:
// one row per municipality and postcode.
class Comuni {
public:
    static const table::FieldList &fields();
    static QString fileName() { return QStringLiteral("Comuni.d"); }
    static QString tableName() { return QStringLiteral("Comuni"); }

    // Reads "Comuni.d" of the folder into the table and orders it by name, first row
    // current. The error names the file; the table is then left open and empty.
    static table::TableError open(table::Table &comuni, const QString &folder);

    // "Inserisci": puts the current address-book entry in edit state (a new entry on an
    // empty book, an entry already being typed stays so) and copies the current
    // municipality's name (cut to the entry's 25 characters), postcode and province into
    // it, without storing it. An empty list gives empty texts.
    static void copyInto(table::Table &clienti, const table::Table &comuni);

    // The first row, in the current order, whose field begins with the text, without
    // regard to case or accents; among those, the first of `province` when one is given
    // and any matches it. -1 when none.
    static int findStart(const table::Table &comuni, const QString &fieldName, const QString &text,
                         const QString &province = {});
};

} // namespace velmora::municipalities
