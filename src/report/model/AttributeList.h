#pragma once

#include <QList>
#include <QString>

namespace velmora::report {

// The attributes of one template element, in file order, with their values as
// written (decoded from XML but not otherwise touched). Keeping them is what
// lets a template made elsewhere survive a load and a save unchanged.
class AttributeList {
public:
    struct Entry {
        QString name;
        QString value;
    };

    bool contains(const QString &name) const { return indexOf(name) >= 0; }
    QString value(const QString &name, const QString &fallback = {}) const;
    // Replaces the value in place, or appends the attribute when missing.
    void set(const QString &name, const QString &value);
    void remove(const QString &name);
    int indexOf(const QString &name) const;

    const QList<Entry> &entries() const { return m_entries; }
    int size() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }

    bool operator==(const AttributeList &other) const;

private:
    QList<Entry> m_entries;
};

} // namespace velmora::report
