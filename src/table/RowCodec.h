#pragma once

#include "table/FieldDef.h"

#include <QByteArray>
#include <QVariant>
#include <QVector>

namespace velmora::table {

// One entry packed into a single byte array: a table of offsets, then each value;
// the offsets take two bytes each when they can.
// An empty slice is an empty value. Rows are implicitly shared, so a restore point
// or a copy of the table costs one pointer per entry.
class RowCodec {
public:
    static QByteArray encode(const FieldList &fields, const QVector<QVariant> &values);
    static QVariant decode(const FieldList &fields, const QByteArray &row, int field);
    static QVector<QVariant> decodeAll(const FieldList &fields, const QByteArray &row);
    static bool isNull(const QByteArray &row, int field);
    // The raw bytes of one value (UTF-8 for text), for fast comparisons.
    static QByteArrayView slice(const QByteArray &row, int field);
    // A row from the offsets of its `count` values (count + 1 of them, the last
    // being the end, relative to `data`) and the bytes they point into.
    static QByteArray pack(int count, const quint32 *offsets, QByteArrayView data);
    // The bytes one value takes in a row (empty for no value).
    static QByteArray valueBytes(const FieldDef &field, const QVariant &value);
    // Writes the text as UTF-8 at `out`, which has room for three bytes a character,
    // and returns the end. A lone half of a surrogate pair is written as U+FFFD.
    static char *writeUtf8(char *out, QStringView text);
    // The row with one value replaced, the others copied byte for byte.
    static QByteArray withValue(const FieldList &fields, const QByteArray &row, int field, const QVariant &value);
};

} // namespace velmora::table
