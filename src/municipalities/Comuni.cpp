#include "municipalities/Comuni.h"

#include "table/SqliteTableFile.h"

#include <QDir>

namespace velmora::municipalities {

using table::FieldType;

namespace {

QString folded(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c.toLower());
    }
    return out;
}

} // namespace

const table::FieldList &Comuni::fields()
{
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
    if (e) {
        if (!comuni.isOpen())
            comuni.open();
        return e;
    }
    comuni.setOrder(QStringLiteral("Comune"));
    comuni.first();
    return {};
}

void Comuni::copyInto(table::Table &clienti, const table::Table &comuni)
{
    clienti.edit();
    if (!clienti.isEditing())
        return;
    const bool any = comuni.recordCount() > 0 && comuni.recNo() >= 0;
    auto text = [&](const char *field) {
        return any ? comuni.value(QString::fromLatin1(field)).toString() : QString();
    };
    const QString name = text("COMUNE");
    const QString postcode = text("CODAVVPOST");
    const QString province = text("PROVINCIA");
    clienti.setValue(QStringLiteral("Citta"), name.isEmpty() ? QVariant() : QVariant(name));
    clienti.setValue(QStringLiteral("Cap"), postcode.isEmpty() ? QVariant() : QVariant(postcode));
    clienti.setValue(QStringLiteral("Provincia"), province.isEmpty() ? QVariant() : QVariant(province));
}

int Comuni::findStart(const table::Table &comuni, const QString &fieldName, const QString &text,
                      const QString &province)
{
    const int field = comuni.fieldIndex(fieldName);
    const int provinceField = comuni.fieldIndex(QStringLiteral("PROVINCIA"));
    const QString wanted = folded(text.trimmed());
    const QString wantedProvince = province.trimmed().toUpper();
    if (field < 0 || wanted.isEmpty())
        return -1;
    int first = -1;
    for (int row = 0; row < comuni.recordCount(); ++row) {
        if (!folded(comuni.rowValue(row, field).toString()).startsWith(wanted))
            continue;
        if (wantedProvince.isEmpty() || comuni.rowValue(row, provinceField).toString() == wantedProvince)
            return row;
        if (first < 0)
            first = row;
    }
    return first;
}

} // namespace velmora::municipalities
