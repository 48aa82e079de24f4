/*
 * Holds rows in memory and walks them with a cursor, matching field names without regard to case.
 */
#include "report/layout/ListDataSet.h"

namespace velmora::report {

ListDataSet::ListDataSet(const QString &name, const QStringList &fieldNames)
    : m_name(name)
    , m_fields(fieldNames)
{
    // When names differ only in case, the later column wins.
    for (int i = 0; i < fieldNames.size(); ++i)
        m_index.insert(fieldNames.at(i).toLower(), i);
}

void ListDataSet::appendRow(const QVariantList &row)
{
    // Leaves the cursor and eof as they are, so rows appended after construction need first()
    // before they are read.
    m_rows.append(row);
}

void ListDataSet::setRows(const QList<QVariantList> &rows)
{
    m_rows = rows;
    m_current = 0;
    m_eof = m_rows.isEmpty();
}

void ListDataSet::first()
{
    m_current = 0;
    m_eof = m_rows.isEmpty();
}

void ListDataSet::next()
{
    // On the last row the cursor stays put and only eof is set.
    if (m_current + 1 < m_rows.size())
        ++m_current;
    else
        m_eof = true;
}

// Returns false only for an unknown field. A known field with no current row or a short row yields
// true with a null value.
bool ListDataSet::value(const QString &field, QVariant &out) const
{
    const auto it = m_index.constFind(field.toLower());
    if (it == m_index.constEnd())
        return false;
    out = QVariant();
    if (m_current >= 0 && m_current < m_rows.size()) {
        const QVariantList &row = m_rows.at(m_current);
        if (it.value() < row.size())
            out = row.at(it.value());
    }
    return true;
}

} // namespace velmora::report
