/*
 * Defines the four fields of the municipalities table and works on a loaded copy of it. open reads
 * the stored file and orders it by name. findStart and search pick a row by comparing names
 * through the shared fold, and copyInto moves the current row's name, postcode and province into
 * an entry of another table. The methods are static and keep no state. findStart and search read
 * rows by index through rowValue and do not move the current row, while copyInto reads the current
 * row and first needs the target table in edit state.
 */
#include "municipalities/Comuni.h"

#include "table/SearchText.h"
#include "table/SqliteTableFile.h"

#include <QDir>

namespace velmora::municipalities {

using table::FieldType;

const table::FieldList &Comuni::fields()
{
    // Built once on first call and returned by reference; the file-making tool encodes each row's
    // values in this same order.
    static const table::FieldList list = {
        {QStringLiteral("Progressivo"), FieldType::AutoInc, 0, {}, {}},
        {QStringLiteral("COMUNE"), FieldType::String, 60, {}, {}},
        {QStringLiteral("PROVINCIA"), FieldType::String, 2, {}, {}},
        {QStringLiteral("CODAVVPOST"), FieldType::String, 5, {}, {}},
    };
    return list;
}

table::TableError Comuni::open(table::Table &comuni, const QString &folder)
{
    const table::TableError e = table::SqliteTableFile(QDir(folder).filePath(fileName())).read(comuni);
    // A failed read may leave the table closed, so it is reopened to give callers an open table
    // while the error goes back to them.
    if (e) {
        if (!comuni.isOpen())
            comuni.open();
        return e;
    }
    // The order is set only after a good read.
    comuni.setOrder(QStringLiteral("Comune"));
    comuni.first();
    return {};
}

void Comuni::copyInto(table::Table &clienti, const table::Table &comuni)
{
    clienti.edit();
    // If edit() leaves the entry out of edit state, nothing is written.
    if (!clienti.isEditing())
        return;
    // With no rows or no current row every text comes back empty, so the three target fields are
    // cleared.
    const bool any = comuni.recordCount() > 0 && comuni.recNo() >= 0;
    auto text = [&](const char *field) {
        return any ? comuni.value(QString::fromLatin1(field)).toString() : QString();
    };
    const QString name = text("COMUNE");
    const QString postcode = text("CODAVVPOST");
    const QString province = text("PROVINCIA");
    // An empty text is stored as a null QVariant, not an empty string.
    clienti.setValue(QStringLiteral("Citta"), name.isEmpty() ? QVariant() : QVariant(name));
    clienti.setValue(QStringLiteral("Cap"), postcode.isEmpty() ? QVariant() : QVariant(postcode));
    clienti.setValue(QStringLiteral("Provincia"), province.isEmpty() ? QVariant() : QVariant(province));
}

QString Comuni::matchKey(const QString &name)
{
    return table::SearchText::fold(name);
}

int Comuni::findStart(const table::Table &comuni, const QString &city, const QString &province, const QString &postcode)
{
    const int nameField = comuni.fieldIndex(QStringLiteral("COMUNE"));
    const int provinceField = comuni.fieldIndex(QStringLiteral("PROVINCIA"));
    const int postcodeField = comuni.fieldIndex(QStringLiteral("CODAVVPOST"));
    const QString wanted = matchKey(city.trimmed());
    // The province is trimmed and upper-cased, so " mi" matches a row holding MI.
    const QString wantedProvince = province.trimmed().toUpper();
    const QString wantedPostcode = postcode.trimmed();
    if (nameField < 0 || wanted.isEmpty())
        return -1;
    // The whole name counts before a name that merely begins with it (FORLÌ before
    // FORLIMPOPOLI); then the entry's own postcode, then its province.
    int best = -1;
    int bestScore = 0;
    for (int row = 0; row < comuni.recordCount(); ++row) {
        const QString key = matchKey(comuni.rowValue(row, nameField).toString().trimmed());
        // An exact name scores 8 and a prefix 4; postcode adds 2, province 1. A prefix can reach
        // at most 7, so any exact name wins. For city "roma" and postcode 00184, ROMA 00184 scores
        // 10, and a ROMA row with another postcode but province RM scores 9.
        int score = key == wanted ? 8 : key.startsWith(wanted) ? 4 : 0;
        if (score == 0)
            continue;
        if (!wantedPostcode.isEmpty() && comuni.rowValue(row, postcodeField).toString().trimmed() == wantedPostcode)
            score += 2;
        if (!wantedProvince.isEmpty()
            && comuni.rowValue(row, provinceField).toString().trimmed().toUpper() == wantedProvince)
            score += 1;
        // Strictly greater keeps the earliest row among equal scores, in the table's current
        // order.
        if (score > bestScore) {
            best = row;
            bestScore = score;
        }
    }
    return best;
}

int Comuni::search(const table::Table &comuni, int field, const QString &typed, int from)
{
    const QString wanted = matchKey(typed);
    const int count = comuni.recordCount();
    // A field out of range, a blank fold or an empty table gives -1 at once.
    if (field < 0 || field >= comuni.fieldCount() || wanted.isEmpty() || count == 0)
        return -1;
    // An out-of-range start falls back to the first row.
    if (from < 0 || from >= count)
        from = 0;
    int firstBeginning = -1;
    for (int i = 0; i < count; ++i) {
        // Rows are visited in a circle: with 5 rows and from 3 the order is 3, 4, 0, 1, 2, so the
        // prefix match kept is the first one after the start.
        const int row = (from + i) % count;
        const QString key = matchKey(comuni.rowValue(row, field).toString());
        // An exact match returns at once, even when a prefix match was seen before it.
        if (key == wanted)
            return row;
        if (firstBeginning < 0 && key.startsWith(wanted))
            firstBeginning = row;
    }
    return firstBeginning;
}

} // namespace velmora::municipalities
