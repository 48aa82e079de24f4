#include "report/model/AttributeList.h"

namespace velmora::report {

int AttributeList::indexOf(const QString &name) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).name == name)
            return i;
    }
    return -1;
}

QString AttributeList::value(const QString &name, const QString &fallback) const
{
    const int i = indexOf(name);
    return i >= 0 ? m_entries.at(i).value : fallback;
}

void AttributeList::set(const QString &name, const QString &value)
{
    const int i = indexOf(name);
    if (i >= 0)
        m_entries[i].value = value;
    else
        m_entries.append({name, value});
}

void AttributeList::remove(const QString &name)
{
    const int i = indexOf(name);
    if (i >= 0)
        m_entries.removeAt(i);
}

bool AttributeList::operator==(const AttributeList &other) const
{
    if (m_entries.size() != other.m_entries.size())
        return false;
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).name != other.m_entries.at(i).name || m_entries.at(i).value != other.m_entries.at(i).value)
            return false;
    }
    return true;
}

} // namespace velmora::report
