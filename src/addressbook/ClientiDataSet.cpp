/*
 * Adapts the address-book table to the report data-set interface: each call goes straight to the
 * referenced table, so a report walk moves the table's own cursor.
 */
#include "addressbook/ClientiDataSet.h"

namespace velmora::addressbook {

ClientiDataSet::ClientiDataSet(table::Table &clienti)
    : m_clienti(clienti)
{
}

QStringList ClientiDataSet::fieldNames() const
{
    QStringList names;
    for (const table::FieldDef &f : m_clienti.fields())
        names.append(f.name);
    return names;
}

void ClientiDataSet::first()
{
    m_clienti.first();
}

void ClientiDataSet::next()
{
    m_clienti.next();
}

bool ClientiDataSet::eof() const
{
    // An empty table counts as ended whatever the table's own flag says, so a walk over no entries
    // yields no rows.
    return m_clienti.eof() || m_clienti.recordCount() == 0;
}

bool ClientiDataSet::value(const QString &field, QVariant &out) const
{
    const int index = m_clienti.fieldIndex(field);
    if (index < 0)
        return false;
    out = m_clienti.value(index);
    return true;
}

} // namespace velmora::addressbook
