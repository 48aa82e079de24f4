#pragma once

#include "table/FieldDef.h"

#include <QByteArray>
#include <QStringView>
#include <QVariant>
#include <QtGlobal>

#include <vector>

namespace velmora::table {

// Packs one entry value by value, in field order, in the layout RowCodec reads;
// loading a file goes through it so no value passes through a QVariant.
// Reuse one builder for many rows: its buffer keeps its capacity.
class RowBuilder {
public:
    explicit RowBuilder(int fieldCount);

    void addNull();
    // Empty values up to (not including) field `field`.
    void addNullsUpTo(int field);
    // Text (UTF-8) or the raw bytes of a value.
    void addBytes(const char *data, qsizetype size);
    // Text, written as UTF-8.
    void addText(QStringView text);
    // Any value of the field, packed as RowCodec::encode packs it (slower: for the odd value).
    void addValue(const FieldDef &field, const QVariant &value);
    void addInt32(qint32 v);
    void addDouble(double v);
    void addBool(bool v);
    void addDate(qint32 julianDay);
    // Values of FieldType::Any, tagged with their kind.
    void addAnyInteger(qint64 v);
    void addAnyReal(double v);
    void addAnyText(const char *utf8, qsizetype size);
    void addAnyBlob(const char *data, qsizetype size);

    // The finished row; missing trailing values are empty. The builder starts a new row.
    QByteArray take();

private:
    void beginValue();
    // Room for `size` more bytes; returns where they go.
    char *grow(qsizetype size);
    void appendRaw(const void *data, qsizetype size);
    void setOffset(int field, quint32 offset);

    int m_count;
    int m_next = 0;
    qsizetype m_header;
    qsizetype m_used;
    std::vector<char> m_buffer;
};

} // namespace velmora::table
