#include "table/RowCodec.h"

#include <QDate>

#include <cstring>
#include <vector>

namespace velmora::table {

// Layout: quint32 count n, quint32 offsets[n + 1] (relative to the data area), data.
namespace {

quint32 wordAt(const QByteArray &row, qsizetype i)
{
    quint32 v;
    std::memcpy(&v, row.constData() + i * qsizetype(sizeof(quint32)), sizeof v);
    return v;
}

template <typename T> void appendRaw(QByteArray &out, T v)
{
    out.append(reinterpret_cast<const char *>(&v), sizeof v);
}

template <typename T> T readRaw(QByteArrayView s)
{
    T v{};
    if (s.size() >= qsizetype(sizeof v))
        std::memcpy(&v, s.data(), sizeof v);
    return v;
}

// A kept value: one tag byte (integer, real, text, blob), then its bytes.
void appendAny(QByteArray &out, const QVariant &v)
{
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

// Runs of plain ASCII, the usual case, are copied four characters at a time.
char *RowCodec::writeUtf8(char *out, QStringView text)
{
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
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
        if (i >= n)
            break;
        uint c = s[i];
        if (c < 0x80) {
            *out++ = char(c);
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else {
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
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
    return out;
}

// Rows of tables that keep columns of unknown type (rare): each value on its own.
static QByteArray encodeWithAny(const FieldList &fields, const QVector<QVariant> &values)
{
    const int n = int(fields.size());
    const qsizetype header = qsizetype(n + 2) * qsizetype(sizeof(quint32));
    QByteArray row(header, Qt::Uninitialized);
    for (int i = 0; i < n; ++i) {
        reinterpret_cast<quint32 *>(row.data())[1 + i] = quint32(row.size() - header);
        const QVariant &v = i < values.size() ? values.at(i) : QVariant();
        if (!v.isValid() || v.isNull())
            continue;
        if (fields.at(i).type == FieldType::Any) {
            appendAny(row, v);
            continue;
        }
        row.append(RowCodec::valueBytes(fields.at(i), v));
    }
    quint32 *words = reinterpret_cast<quint32 *>(row.data());
    words[0] = quint32(n);
    words[1 + n] = quint32(row.size() - header);
    return row;
}

QByteArray RowCodec::encode(const FieldList &fields, const QVector<QVariant> &values)
{
    const int n = int(fields.size());
    const int given = int(qMin<qsizetype>(values.size(), n));
    const qsizetype header = qsizetype(n + 2) * qsizetype(sizeof(quint32));

    // One pass over the fields into a scratch buffer, then one allocation of the exact
    // size. The buffer always has room for the header and a fixed-size value per field
    // still to come; a text makes room for its worst case (three bytes a character).
    thread_local std::vector<char> scratch;
    constexpr qsizetype widest = sizeof(double);
    if (qsizetype(scratch.size()) < header + qsizetype(n) * widest)
        scratch.resize(size_t(header + qsizetype(n) * widest));
    qsizetype used = header;
    for (int i = 0; i < n; ++i) {
        reinterpret_cast<quint32 *>(scratch.data())[1 + i] = quint32(used - header);
        if (i >= given)
            continue;
        const QVariant &v = values.at(i);
        if (!v.isValid())
            continue;
        char *p = scratch.data() + used;
        switch (fields.at(i).type) {
        case FieldType::String:
        case FieldType::Memo: {
            QString converted;
            const QString *text = &converted;
            if (v.metaType().id() == QMetaType::QString)
                text = static_cast<const QString *>(v.constData());
            else
                converted = v.toString();
            const qsizetype room = used + text->size() * 3 + qsizetype(n - i) * widest;
            if (qsizetype(scratch.size()) < room)
                scratch.resize(size_t(room));
            used = writeUtf8(scratch.data() + used, *text) - scratch.data();
            break;
        }
        case FieldType::AutoInc:
        case FieldType::Integer: {
            const qint32 x = qint32(v.toInt());
            std::memcpy(p, &x, sizeof x);
            used += sizeof x;
            break;
        }
        case FieldType::Date: {
            const QDate d = v.toDate();
            if (!d.isValid())
                break;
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
            return encodeWithAny(fields, values);
        }
    }
    quint32 *words = reinterpret_cast<quint32 *>(scratch.data());
    words[0] = quint32(n);
    words[1 + n] = quint32(used - header);
    return QByteArray(scratch.data(), used);
}

QByteArrayView RowCodec::slice(const QByteArray &row, int field)
{
    if (row.size() < qsizetype(sizeof(quint32)))
        return {};
    const quint32 n = wordAt(row, 0);
    if (field < 0 || quint32(field) >= n)
        return {};
    const qsizetype header = qsizetype(n + 2) * qsizetype(sizeof(quint32));
    const quint32 a = wordAt(row, 1 + field);
    const quint32 b = wordAt(row, 2 + field);
    return QByteArrayView(row.constData() + header + a, qsizetype(b - a));
}

bool RowCodec::isNull(const QByteArray &row, int field)
{
    return slice(row, field).isEmpty();
}

QVariant RowCodec::decode(const FieldList &fields, const QByteArray &row, int field)
{
    const QByteArrayView s = slice(row, field);
    if (s.isEmpty())
        return {};
    switch (fields.at(field).type) {
    case FieldType::String:
    case FieldType::Memo:
        return QString::fromUtf8(s);
    case FieldType::AutoInc:
    case FieldType::Integer:
        return readRaw<qint32>(s);
    case FieldType::Float:
    case FieldType::Currency:
        return readRaw<double>(s);
    case FieldType::Boolean:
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
    QVector<QVariant> values(fields.size());
    for (int i = 0; i < fields.size(); ++i)
        values[i] = decode(fields, row, i);
    return values;
}

QByteArray RowCodec::valueBytes(const FieldDef &field, const QVariant &value)
{
    const QByteArray single = encode(FieldList{field}, QVector<QVariant>{value});
    return slice(single, 0).toByteArray();
}

QByteArray RowCodec::withValue(const FieldList &fields, const QByteArray &row, int field, const QVariant &value)
{
    const qsizetype word = sizeof(quint32);
    const quint32 count = row.size() >= word ? wordAt(row, 0) : 0;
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
    if (fields.at(field).type == FieldType::Boolean && value.isValid() && !value.isNull()) {
        flag = value.toBool() ? '\1' : '\0';
        bytes = QByteArrayView(&flag, 1);
    } else {
        single = valueBytes(fields.at(field), value);
        bytes = single;
    }

    const qsizetype dataStart = (qsizetype(count) + 2) * word;
    const quint32 begin = wordAt(row, field + 1);
    const quint32 end = wordAt(row, field + 2);
    const qint64 delta = qint64(bytes.size()) - qint64(end - begin);
    QByteArray out;
    out.reserve(row.size() + delta);
    out.append(row.constData(), dataStart + begin);
    out.append(bytes.data(), bytes.size());
    out.append(row.constData() + dataStart + end, row.size() - dataStart - end);
    char *header = out.data();
    for (quint32 i = quint32(field) + 1; i <= count; ++i) {
        quint32 off;
        std::memcpy(&off, header + (i + 1) * word, word);
        off = quint32(qint64(off) + delta);
        std::memcpy(header + (i + 1) * word, &off, word);
    }
    return out;
}

} // namespace velmora::table
