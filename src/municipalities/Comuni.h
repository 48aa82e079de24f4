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

    // A name as the lookup compares names: without case and accents, and with an accent
    // written as an apostrophe after a word's last vowel ("FORLI'", as older lists and
    // typewriters spell it) read as the accented letter it stands for. "Forlì", "FORLI'"
    // and "forli" all give "forli". The fold of every search (table::SearchText).
    static QString matchKey(const QString &name);

    // The row the lookup opens on for an entry: among the rows named as `city` (compared as
    // matchKey does; failing those, the rows whose name begins with it), the one with the
    // entry's postcode, else the first of its province, else the first. -1 when `city` is
    // blank or nothing matches.
    static int findStart(const table::Table &comuni, const QString &city, const QString &province = {},
                         const QString &postcode = {});

    // The incremental search of one field: going round the list from row `from`, the first
    // row whose text reads as `typed`, failing that the first that begins with it (both
    // compared as matchKey does). -1 when none.
    static int search(const table::Table &comuni, int field, const QString &typed, int from);
};

} // namespace velmora::municipalities
