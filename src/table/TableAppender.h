#pragma once

#include "table/RowBuilder.h"
#include "table/Table.h"

#include <QString>
#include <QVariant>

#include <vector>

namespace velmora::table {

// Adds many new entries at the end of a table, one after another, each packed straight
// into the stored row form: no edit states, and no value passes through the edit buffer.
// Give an entry's values, then store() it; the numbering and the before-store hook apply
// as they do in Table::post(). Creating an appender settles the table's pending entry.
class TableAppender : public EntryValues {
public:
    explicit TableAppender(Table &table);

    // Text for a text field: a String is cut to its size, Memo text is kept whole, an empty
    // text is no value. Any other field takes the text as setValue() would.
    void setText(int field, QStringView text);
    // The same; a text that fits is shared rather than copied.
    void setText(int field, const QString &text);
    // A number for a Float or Currency field; any other field takes it as setValue() would.
    void setNumber(int field, double value);
    // Any value, converted and cut as Table::setValue converts it.
    void setValue(int field, const QVariant &value) override;
    // The value given to a field of the entry under way (the number it will get, for the
    // numbering field).
    QVariant value(int field) const override;

    // Forgets the values given since the last store.
    void clear();
    // Runs the before-store hook, stores the entry with the next number and makes it the
    // current one; the next entry starts empty. False (nothing stored) when the table is
    // not open.
    bool store();

private:
    enum class Kind : quint8 { None, Text, Number, Other };
    struct Slot {
        Kind kind = Kind::None;
        double number = 0;
        QString text; // its own buffer, reused from entry to entry
        QVariant other;
    };
    Slot &slot(int field);
    void putText(int field, QStringView text);

    Table &m_table;
    std::vector<Slot> m_slots;
    std::vector<int> m_given; // fields with a value, to empty them after a store
    RowBuilder m_builder;
};

} // namespace velmora::table
