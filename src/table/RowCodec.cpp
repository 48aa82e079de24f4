/*
 * Packs one entry's values into a single byte array and reads them back. `encode` walks the fields
 * into a thread-local scratch buffer that holds offset words and value bytes together, then `pack`
 * writes the count word, shrinks the offsets to two bytes when the data fit, and copies everything
 * into a new row. `slice` uses `Shape` to read the count word and find one value's bytes, and
 * `decode`, `decodeAll` and `isNull` all read through it. `withValue` splices one value into an
 * existing row and packs it again. A field of type Any sends the whole row through
 * `encodeWithAny`, which puts a tag byte before each such value.
 */
#include "table/RowCodec.h"

#include <QDate>
#include <QVarLengthArray>

#include <cstring>
#include <vector>

namespace velmora::table {

// Layout: quint32 count n, offsets[n + 1] (relative to the data area), data.
// The offsets are quint16 when the data fit in 64 KiB, as nearly every entry's
// do, and the count then carries kNarrow; otherwise they are quint32.
namespace {

// The top bit of the count word is the narrow flag, so a count can use only the low 31 bits, and
// `Shape` masks the flag off before using the count.
constexpr quint32 kNarrow = 0x80000000u;

// Reads the i-th 32-bit word through memcpy, so the row needs no particular alignment; the caller
// must keep i inside the row.
quint32 wordAt(const QByteArray &row, qsizetype i)
{
    quint32 v;
    std::memcpy(&v, row.constData() + i * qsizetype(sizeof(quint32)), sizeof v);
    return v;
}

// The count word and the offsets of a packed row.
struct Shape {
    quint32 count = 0;
    bool narrow = false;
    qsizetype dataStart = 0;

    // A row shorter than one word leaves count at 0, so `slice` finds no value in it. For count 3,
    // the data start at 4 + 4×2 = 12 with narrow offsets and at 4 + 4×4 = 20 with wide ones.
    explicit Shape(const QByteArray &row)
    {
        if (row.size() < qsizetype(sizeof(quint32)))
            return;
        const quint32 word = wordAt(row, 0);
        count = word & ~kNarrow;
        narrow = (word & kNarrow) != 0;
        dataStart = qsizetype(sizeof(quint32)) + qsizetype(count + 1) * (narrow ? 2 : 4);
    }

    // i runs from 0 to count inclusive; entry count is the end of the data. Each offset is
    // relative to dataStart, not to the start of the row.
    quint32 offset(const QByteArray &row, quint32 i) const
    {
        const char *at = row.constData() + sizeof(quint32);
        if (narrow) {
            quint16 v;
            std::memcpy(&v, at + i * 2, sizeof v);
            return v;
        }
        quint32 v;
        std::memcpy(&v, at + i * 4, sizeof v);
        return v;
    }
};

template <typename T>
void appendRaw(QByteArray &out, T v)
{
    // Appends v's bytes in native byte order, the same order `readRaw` and the SQLite binder read
    // them back in.
    out.append(reinterpret_cast<const char *>(&v), sizeof v);
}

template <typename T>
T readRaw(QByteArrayView s)
{
    // A slice shorter than T yields a zero-initialised value instead of reading past its end.
    T v{};
    if (s.size() >= qsizetype(sizeof v))
        std::memcpy(&v, s.data(), sizeof v);
    return v;
}

// A kept value: one tag byte (integer, real, text, blob), then its bytes.
void appendAny(QByteArray &out, const QVariant &v)
{
    // All integer types and Bool widen to a tagged 64-bit integer, Double and Float to a tagged
    // double, and a byte array is kept as a blob. Any other type is stored as its UTF-8 text.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        out.append('i');
        appendRaw<qint64>(out, v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        out.append('r');
        appendRaw<double>(out, v.toDouble());
        break;
    case QMetaType::QByteArray:
        out.append('b');
        out.append(v.toByteArray());
        break;
    default:
        out.append('t');
        out.append(v.toString().toUtf8());
        break;
    }
}

QVariant decodeAny(QByteArrayView s)
{
    // `decode` passes only non-empty slices, so the tag byte at 0 exists. Any tag other than i, r
    // or b is read as text, which matches the 't' that `appendAny` writes for its default case.
    const QByteArrayView body = s.sliced(1);
    switch (s.at(0)) {
    case 'i':
        return QVariant(qlonglong(readRaw<qint64>(body)));
    case 'r':
        return readRaw<double>(body);
    case 'b':
        return body.toByteArray();
    default:
        return QString::fromUtf8(body);
    }
}

} // namespace

// The last offset equals data.size(), so the two-byte form is chosen only when that fits in a
// quint16. Example: count 2 with 10 data bytes gives dataStart = 4 + 3×2 = 10, a row of 20 bytes,
// and a count word of 2 | kNarrow.
QByteArray RowCodec::pack(int count, const quint32 *offsets, QByteArrayView data)
{
    const bool narrow = data.size() <= 0xFFFF;
    const qsizetype width = narrow ? 2 : 4;
    const qsizetype dataStart = qsizetype(sizeof(quint32)) + qsizetype(count + 1) * width;
    QByteArray row(dataStart + data.size(), Qt::Uninitialized);
    char *out = row.data();
    const quint32 word = quint32(count) | (narrow ? kNarrow : 0);
    std::memcpy(out, &word, sizeof word);
    out += sizeof word;
    if (narrow) {
        for (int i = 0; i <= count; ++i) {
            // Every offset lies within data, which is at most 0xFFFF bytes here, so the narrowing
            // keeps its value.
            const quint16 v = quint16(offsets[i]);
            std::memcpy(out + i * 2, &v, sizeof v);
        }
    } else {
        // Wide offsets are copied as they are: count + 1 words.
        std::memcpy(out, offsets, size_t(count + 1) * sizeof(quint32));
    }
    // Copying is skipped for empty data, so an empty view's pointer is never used.
    if (!data.isEmpty())
        std::memcpy(row.data() + dataStart, data.data(), size_t(data.size()));
    return row;
}

// Runs of plain ASCII, the usual case, are copied four characters at a time.
char *RowCodec::writeUtf8(char *out, QStringView text)
{
    // The caller's buffer holds three bytes per UTF-16 unit. A surrogate pair is two units and
    // writes four bytes, so it stays within that bound.
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Loads four UTF-16 units as one 64-bit word. The mask 0xFF80 in each lane tests for any
        // bit above 0x7F, so a zero result means all four are ASCII. Example: "Roma" has units
        // 0x52, 0x6F, 0x6D and 0x61, none with a masked bit, so all four are copied at once.
        while (i + 4 <= n) {
            quint64 four;
            std::memcpy(&four, s + i, sizeof four);
            if (four & 0xFF80FF80FF80FF80ULL)
                break;
            out[0] = char(s[i]);
            out[1] = char(s[i + 1]);
            out[2] = char(s[i + 2]);
            out[3] = char(s[i + 3]);
            out += 4;
            i += 4;
        }
        // The fast path may have consumed the whole text.
        if (i >= n)
            break;
        uint c = s[i];
        // One byte below 0x80, two below 0x800. Example: 'è' U+00E8 gives C3 A8, and '€' U+20AC
        // takes the three-byte branch to E2 82 AC.
        if (c < 0x80) {
            *out++ = char(c);
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else {
            // A valid pair becomes a four-byte sequence: this branch writes the first two bytes
            // and the shared tail below writes the last two. Example: U+1F600 gives F0 9F 98 80.
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
                // The pre-increment consumes the low half, so the loop's own ++i moves past the
                // pair.
                c = QChar::surrogateToUcs4(char16_t(c), char16_t(s[++i]));
                *out++ = char(0xF0 | (c >> 18));
                *out++ = char(0x80 | ((c >> 12) & 0x3F));
            } else {
                if (QChar::isSurrogate(c))
                    c = 0xFFFD; // a lone half of a pair cannot be stored
                *out++ = char(0xE0 | (c >> 12));
            }
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    // The caller subtracts its base pointer from this end pointer to get the number of bytes
    // written.
    return out;
}

// Rows of tables that keep columns of unknown type (rare): each value on its own.
static QByteArray encodeWithAny(const FieldList &fields, const QVector<QVariant> &values)
{
    // The header has n + 2 words: word 0 is left for `pack`, and words 1 to n + 1 hold the
    // offsets, the last one being the data length.
    const int n = int(fields.size());
    const qsizetype header = qsizetype(n + 2) * qsizetype(sizeof(quint32));
    QByteArray row(header, Qt::Uninitialized);
    for (int i = 0; i < n; ++i) {
        // Offset i is written before value i is appended, so it marks the value's start. The
        // pointer is fetched from row.data() again on every pass because append can reallocate.
        reinterpret_cast<quint32 *>(row.data())[1 + i] = quint32(row.size() - header);
        const QVariant &v = i < values.size() ? values.at(i) : QVariant();
        // Invalid and null values add no bytes, so offset i + 1 equals offset i and the slice is
        // empty.
        if (!v.isValid() || v.isNull())
            continue;
        // Any fields get a tagged value. Every other type goes through `valueBytes`, which encodes
        // it as a one-field row and copies its slice.
        if (fields.at(i).type == FieldType::Any) {
            appendAny(row, v);
            continue;
        }
        row.append(RowCodec::valueBytes(fields.at(i), v));
    }
    quint32 *words = reinterpret_cast<quint32 *>(row.data());
    // The final offset closes the last value's slice.
    words[1 + n] = quint32(row.size() - header);
    // `pack` copies the offsets and data into a fresh row, so this working array is not returned.
    return RowCodec::pack(n, words + 1, QByteArrayView(row).sliced(header));
}

QByteArray RowCodec::encode(const FieldList &fields, const QVector<QVariant> &values)
{
    // Values past the field count are ignored, and fields past the last value are left empty.
    const int n = int(fields.size());
    const int given = int(qMin<qsizetype>(values.size(), n));
    const qsizetype header = qsizetype(n + 2) * qsizetype(sizeof(quint32));

    // One pass over the fields into a scratch buffer, then one allocation of the exact
    // size. The buffer always has room for the header and a fixed-size value per field
    // still to come; a text makes room for its worst case (three bytes a character).
    thread_local std::vector<char> scratch;
    // Eight bytes is the largest fixed-size value. Keeping room for header + n×8 lets each
    // fixed-size case write without a size check. The thread-local buffer only grows and is reused
    // by later calls on the same thread.
    constexpr qsizetype widest = sizeof(double);
    if (qsizetype(scratch.size()) < header + qsizetype(n) * widest)
        scratch.resize(size_t(header + qsizetype(n) * widest));
    // used is the write position within scratch, counted from its start and including the header.
    qsizetype used = header;
    for (int i = 0; i < n; ++i) {
        // As in `encodeWithAny`, the offset is set before the value is written, and a skipped
        // field ends up with an empty slice.
        reinterpret_cast<quint32 *>(scratch.data())[1 + i] = quint32(used - header);
        if (i >= given)
            continue;
        const QVariant &v = values.at(i);
        if (!v.isValid())
            continue;
        // p is taken before any resize. Only the fixed-size cases use it; the text case takes
        // scratch.data() again after its resize.
        char *p = scratch.data() + used;
        switch (fields.at(i).type) {
        case FieldType::String:
        case FieldType::Memo: {
            QString converted;
            const QString *text = &converted;
            // A QString stored in the variant is read in place, without a copy; any other type is
            // converted first.
            if (v.metaType().id() == QMetaType::QString)
                text = static_cast<const QString *>(v.constData());
            else
                converted = v.toString();
            // Room is the text's worst case plus eight bytes for this and every later field.
            // Example: n = 3, i = 0, 5 characters and used = 20 give room = 20 + 15 + 24 = 59.
            const qsizetype room = used + text->size() * 3 + qsizetype(n - i) * widest;
            if (qsizetype(scratch.size()) < room)
                scratch.resize(size_t(room));
            // An empty text writes no bytes, so it reads back as an empty value, the same as no
            // value.
            used = writeUtf8(scratch.data() + used, *text) - scratch.data();
            break;
        }
        case FieldType::AutoInc:
        case FieldType::Integer: {
            // Stored as four bytes, which is what `decode` and the SQLite binder read back.
            const qint32 x = qint32(v.toInt());
            std::memcpy(p, &x, sizeof x);
            used += sizeof x;
            break;
        }
        case FieldType::Date: {
            const QDate d = v.toDate();
            // An invalid date is left empty and reads back as no value.
            if (!d.isValid())
                break;
            // The date is stored as its Julian day in a qint32, the same form `readRow` adds from
            // the file.
            const qint32 x = qint32(d.toJulianDay());
            std::memcpy(p, &x, sizeof x);
            used += sizeof x;
            break;
        }
        case FieldType::Float:
        case FieldType::Currency: {
            const double x = v.toDouble();
            std::memcpy(p, &x, sizeof x);
            used += sizeof x;
            break;
        }
        case FieldType::Boolean:
            *p = v.toBool() ? '\1' : '\0';
            used += 1;
            break;
        case FieldType::Any:
            // The scratch work is dropped and the whole row, including the fields before this one,
            // is encoded again by `encodeWithAny`.
            return encodeWithAny(fields, values);
        }
    }
    quint32 *words = reinterpret_cast<quint32 *>(scratch.data());
    // Closes the last slice: words[1 + n] is the total data length.
    words[1 + n] = quint32(used - header);
    // The view points into scratch, and `pack` copies it out before returning, so the next call
    // can reuse the buffer.
    return pack(n, words + 1, QByteArrayView(scratch.data() + header, used - header));
}

QByteArrayView RowCodec::slice(const QByteArray &row, int field)
{
    // A negative field, a field at or past the row's count, or a row too short for a count word
    // all give an empty view. The view points into row and is valid only while row is alive and
    // unchanged.
    const Shape shape(row);
    if (field < 0 || quint32(field) >= shape.count)
        return {};
    const quint32 a = shape.offset(row, quint32(field));
    const quint32 b = shape.offset(row, quint32(field) + 1);
    // The length is the gap to the next offset.
    return QByteArrayView(row.constData() + shape.dataStart + a, qsizetype(b - a));
}

bool RowCodec::isNull(const QByteArray &row, int field)
{
    // An absent value, a field past the row's end and an empty text all count as null.
    return slice(row, field).isEmpty();
}

QVariant RowCodec::decode(const FieldList &fields, const QByteArray &row, int field)
{
    const QByteArrayView s = slice(row, field);
    if (s.isEmpty())
        return {};
    // The slice is non-empty here, so field lies within the row's count.
    switch (fields.at(field).type) {
    case FieldType::String:
    case FieldType::Memo:
        return QString::fromUtf8(s);
    case FieldType::AutoInc:
    case FieldType::Integer:
        // The four stored bytes come back as an int variant.
        return readRaw<qint32>(s);
    case FieldType::Float:
    case FieldType::Currency:
        return readRaw<double>(s);
    case FieldType::Boolean:
        // A Boolean value is one byte, and any non-zero byte reads as true.
        return s.at(0) != 0;
    case FieldType::Date:
        return QDate::fromJulianDay(readRaw<qint32>(s));
    case FieldType::Any:
        return decodeAny(s);
    }
    return {};
}

QVector<QVariant> RowCodec::decodeAll(const FieldList &fields, const QByteArray &row)
{
    // One entry per field; fields the row lacks come back as invalid variants.
    QVector<QVariant> values(fields.size());
    for (int i = 0; i < fields.size(); ++i)
        values[i] = decode(fields, row, i);
    return values;
}

QByteArray RowCodec::valueBytes(const FieldDef &field, const QVariant &value)
{
    // Encodes a one-field row and copies its slice out, so the result holds exactly the value's
    // bytes. An invalid value gives an empty array.
    const QByteArray single = encode(FieldList{field}, QVector<QVariant>{value});
    return slice(single, 0).toByteArray();
}

QByteArray RowCodec::withValue(const FieldList &fields, const QByteArray &row, int field, const QVariant &value)
{
    // When field is not a value inside the row, for example a row with fewer values than fields,
    // the row is decoded whole, the value is set if the index is valid, and the row is encoded
    // again.
    const Shape shape(row);
    const quint32 count = shape.count;
    if (field < 0 || quint32(field) >= count || field >= fields.size()) {
        QVector<QVariant> values = decodeAll(fields, row);
        if (field >= 0 && field < values.size())
            values[field] = value;
        return encode(fields, values);
    }
    // A flag, the common case of ticking many entries, without building a one-field row.
    char flag = 0;
    QByteArray single;
    QByteArrayView bytes;
    // Only a valid, non-null Boolean takes the one-byte shortcut; every other case goes through
    // `valueBytes`.
    if (fields.at(field).type == FieldType::Boolean && value.isValid() && !value.isNull()) {
        flag = value.toBool() ? '\1' : '\0';
        bytes = QByteArrayView(&flag, 1);
    } else {
        single = valueBytes(fields.at(field), value);
        bytes = single;
    }

    const quint32 begin = shape.offset(row, quint32(field));
    const quint32 end = shape.offset(row, quint32(field) + 1);
    // delta is the new length minus the old one. Example: an old value at [8, 12) replaced by 6
    // bytes gives delta = +2.
    const qint64 delta = qint64(bytes.size()) - qint64(end - begin);
    QVarLengthArray<quint32, 64> offsets(qsizetype(count) + 1);
    for (quint32 i = 0; i <= count; ++i)
        offsets[i] = i <= quint32(field) ? shape.offset(row, i) : quint32(qint64(shape.offset(row, i)) + delta);
    const char *data = row.constData() + shape.dataStart;
    const qsizetype dataSize = row.size() - shape.dataStart;
    QByteArray joined;
    // The new data size is known exactly: the old size plus delta.
    joined.reserve(dataSize + delta);
    // The bytes before the field, then the new value, then the bytes after it.
    joined.append(data, begin);
    joined.append(bytes.data(), bytes.size());
    joined.append(data + end, dataSize - end);
    // `pack` chooses the offset width again, so a row can move between two- and four-byte offsets
    // when its data cross 64 KiB.
    return pack(int(count), offsets.constData(), joined);
}

} // namespace velmora::table
