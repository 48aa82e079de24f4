#include "table/TableAppender.h"

#include "table/Cp1252.h"

#include <algorithm>

namespace velmora::table {

TableAppender::TableAppender(Table &table)
    : m_table(table)
    , m_slots(size_t(table.fieldCount()))
    , m_builder(table.fieldCount())
{
    // An entry being typed is stored (or dropped, when unchanged) as moving away from it
    // would; one that a bound control refuses to hand over is dropped.
    if (!m_table.checkBrowseMode())
        m_table.cancel();
}

TableAppender::Slot &TableAppender::slot(int field)
{
    Slot &s = m_slots[size_t(field)];
    if (s.kind == Kind::None)
        m_given.push_back(field);
    return s;
}

// Copied into the slot's own buffer: after the first entries no text needs memory of its own.
void TableAppender::putText(int field, QStringView text)
{
    if (text.isEmpty()) {
        m_slots[size_t(field)].kind = Kind::None;
        return;
    }
    Slot &s = slot(field);
    s.kind = Kind::Text;
    s.text.resize(0);
    s.text.append(text);
}

void TableAppender::setText(int field, QStringView text)
{
    if (field < 0 || field >= int(m_slots.size()))
        return;
    const FieldDef &def = m_table.field(field);
    if (!def.isText()) {
        setValue(field, text.toString());
        return;
    }
    putText(field, def.type == FieldType::String ? text.first(Cp1252::cutLength(text, def.size)) : text);
}

void TableAppender::setText(int field, const QString &text)
{
    if (field >= 0 && field < int(m_slots.size()) && !text.isEmpty()) {
        const FieldDef &def = m_table.field(field);
        if (def.type == FieldType::Memo
            || (def.type == FieldType::String && Cp1252::cutLength(text, def.size) == text.size())) {
            Slot &s = slot(field);
            s.kind = Kind::Text;
            s.text = text;
            return;
        }
    }
    setText(field, QStringView(text));
}

void TableAppender::setNumber(int field, double value)
{
    if (field < 0 || field >= int(m_slots.size()))
        return;
    const FieldType type = m_table.field(field).type;
    if (type != FieldType::Float && type != FieldType::Currency) {
        setValue(field, value);
        return;
    }
    Slot &s = slot(field);
    s.kind = Kind::Number;
    s.number = value;
}

void TableAppender::setValue(int field, const QVariant &value)
{
    if (field < 0 || field >= int(m_slots.size()))
        return;
    const QVariant v = m_table.cutToField(field, value);
    if (!v.isValid()) {
        m_slots[size_t(field)].kind = Kind::None;
        return;
    }
    if (m_table.field(field).isText()) {
        putText(field, v.toString());
        return;
    }
    Slot &s = slot(field);
    s.kind = Kind::Other;
    s.other = v;
}

QVariant TableAppender::value(int field) const
{
    if (field < 0 || field >= int(m_slots.size()))
        return {};
    if (field == m_table.autoIncField())
        return m_table.lastAutoInc() + 1;
    const Slot &s = m_slots[size_t(field)];
    switch (s.kind) {
    case Kind::None:
        return {};
    case Kind::Text:
        return s.text;
    case Kind::Number:
        return s.number;
    case Kind::Other:
        return s.other;
    }
    return {};
}

void TableAppender::clear()
{
    for (const int field : m_given)
        m_slots[size_t(field)].kind = Kind::None;
    m_given.clear();
}

bool TableAppender::store()
{
    if (!m_table.isOpen()) {
        clear();
        return false;
    }
    if (m_table.m_beforePost)
        m_table.m_beforePost(*this);

    // The values given, in field order; every other value is empty.
    const int autoInc = m_table.autoIncField();
    const qint32 number = autoInc >= 0 ? ++m_table.m_lastAutoInc : 0;
    if (autoInc >= 0)
        m_given.push_back(autoInc);
    std::sort(m_given.begin(), m_given.end());
    m_given.erase(std::unique(m_given.begin(), m_given.end()), m_given.end());
    for (const int field : m_given) {
        const Slot &s = m_slots[size_t(field)];
        m_builder.addNullsUpTo(field);
        if (field == autoInc)
            m_builder.addInt32(number);
        else if (s.kind == Kind::Text)
            m_builder.addText(s.text);
        else if (s.kind == Kind::Number)
            m_builder.addDouble(s.number);
        else if (s.kind == Kind::Other)
            m_builder.addValue(m_table.field(field), s.other);
    }
    clear();

    Table &t = m_table;
    t.m_changed = true;
    t.rowsMutated();
    t.m_rows.append(m_builder.take());
    t.noteChanged(t.m_rows.last());
    t.m_cur = int(t.m_rows.size()) - 1;
    t.m_bof = t.m_eof = false;
    if (!t.controlsDisabled())
        emit t.rowInserted(t.m_cur);
    t.notifyRecord();
    return true;
}

} // namespace velmora::table
