#include "printing/TableDataSet.h"

namespace velmora::printing {

TableDataSet::TableDataSet(table::Table &table)
    : m_table(table)
{
}

QStringList TableDataSet::fieldNames() const
{
    QStringList names;
    for (const table::FieldDef &f : m_table.fields())
        names.append(f.name);
    return names;
}

void TableDataSet::first()
{
    m_table.first();
}

void TableDataSet::next()
{
    m_table.next();
}

bool TableDataSet::eof() const
{
    // An empty table has no row to stand on, whatever its flags say.
    return m_table.eof() || m_table.recordCount() == 0;
}

bool TableDataSet::value(const QString &field, QVariant &out) const
{
    const int index = m_table.fieldIndex(field);
    if (index < 0)
        return false;
    out = m_table.value(index);
    return true;
}

} // namespace velmora::printing
