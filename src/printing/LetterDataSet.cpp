#include "printing/LetterDataSet.h"

namespace velmora::printing {

LetterDataSet::LetterDataSet(letters::Raccomanda &letters)
    : m_letters(letters)
{
}

bool LetterDataSet::walkedBy(const report::Report &layout)
{
    const QString letters = dataSetName();
    auto isLetters = [&](const QString &name) {
        if (name.compare(letters, Qt::CaseInsensitive) == 0)
            return true;
        // A band may name the dataset component, which the binding knows by its other name.
        for (const report::ReportDataSetRef &ref : layout.datasets) {
            const bool named = ref.dataSet.compare(name, Qt::CaseInsensitive) == 0
                || ref.dataSetName.compare(name, Qt::CaseInsensitive) == 0;
            if (named
                && (ref.dataSet.compare(letters, Qt::CaseInsensitive) == 0
                    || ref.dataSetName.compare(letters, Qt::CaseInsensitive) == 0))
                return true;
        }
        return false;
    };
    for (const report::ReportPage &page : layout.pages) {
        for (const report::Band &band : page.bands) {
            if (!band.isDataBand() || band.rowCount > 0)
                continue;
            if ((!band.dataSetName.isEmpty() && isLetters(band.dataSetName))
                || (!band.dataSet.isEmpty() && isLetters(band.dataSet)))
                return true;
        }
    }
    return false;
}

QStringList LetterDataSet::fieldNames() const
{
    QStringList names;
    for (const table::FieldDef &f : letters::Raccomanda::letterFields())
        names.append(f.name);
    return names;
}

void LetterDataSet::first()
{
    m_letters.first();
}

void LetterDataSet::next()
{
    m_letters.next();
}

bool LetterDataSet::eof() const
{
    // An empty set has no row to stand on, whatever its flags say.
    return m_letters.eof() || m_letters.recordCount() == 0;
}

bool LetterDataSet::value(const QString &field, QVariant &out) const
{
    const int index = m_letters.fieldIndex(field);
    if (index < 0)
        return false;
    out = m_letters.value(index);
    return true;
}

} // namespace velmora::printing

namespace velmora::printing {

report::DataCatalog LetterDataSet::catalog()
{
    report::DataCatalog::DataSet letters;
    letters.name = dataSetName();
    for (const table::FieldDef &field : letters::Raccomanda::letterFields())
        letters.fields.append({field.name, field.type == table::FieldType::String ? field.size : 0});
    report::DataCatalog out;
    out.dataSets << letters;
    return out;
}

} // namespace velmora::printing
