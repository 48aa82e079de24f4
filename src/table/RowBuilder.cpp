/*
 * Packs one row at a time into a reusable byte buffer: a header of 32-bit offset words, then the
 * value bytes, which take() hands to RowCodec::pack. Each add call first records, through
 * beginValue, where its value starts relative to the data area, and then appends its bytes. A null
 * value appends nothing, so its offset equals the next one. Values must be added in field order;
 * take() closes the row and resets the builder.
 */
#include "table/RowBuilder.h"

#include "table/RowCodec.h"

#include <cstring>

namespace velmora::table {

// The header holds fieldCount + 2 words: word 0, one start offset per field, and the end offset
// that take() writes. For 3 fields that is 20 bytes, followed by 512 bytes of room for values.
RowBuilder::RowBuilder(int fieldCount)
    : m_count(fieldCount)
    , m_header(qsizetype(fieldCount + 2) * qsizetype(sizeof(quint32)))
    , m_used(m_header)
    , m_buffer(size_t(m_header + 512))
{
}

void RowBuilder::setOffset(int field, quint32 offset)
{
    std::memcpy(m_buffer.data() + (1 + field) * qsizetype(sizeof(quint32)), &offset, sizeof offset);
}

void RowBuilder::beginValue()
{
    Q_ASSERT(m_next < m_count);
    setOffset(m_next++, quint32(m_used - m_header));
}

char *RowBuilder::grow(qsizetype size)
{
    // Resizing to twice the needed size spreads the cost of growth; it may move the buffer, so a
    // pointer from an earlier grow is not used after a later one.
    if (m_used + size > qsizetype(m_buffer.size()))
        m_buffer.resize(size_t(2 * (m_used + size)));
    char *at = m_buffer.data() + m_used;
    m_used += size;
    return at;
}

void RowBuilder::appendRaw(const void *data, qsizetype size)
{
    if (size > 0)
        std::memcpy(grow(size), data, size_t(size));
}

void RowBuilder::addNull()
{
    beginValue();
}

// Each skipped field gets the current end as its start, so it ends where the next begins and has
// no bytes. A field at or before m_next changes nothing.
void RowBuilder::addNullsUpTo(int field)
{
    Q_ASSERT(field <= m_count);
    const quint32 offset = quint32(m_used - m_header);
    char *words = m_buffer.data() + sizeof(quint32);
    for (int i = m_next; i < field; ++i)
        std::memcpy(words + i * qsizetype(sizeof(quint32)), &offset, sizeof offset);
    m_next = qMax(m_next, field);
}

void RowBuilder::addBytes(const char *data, qsizetype size)
{
    beginValue();
    appendRaw(data, size);
}

void RowBuilder::addText(QStringView text)
{
    beginValue();
    // Three bytes per UTF-16 unit is the most UTF-8 needs, since a surrogate pair takes four bytes
    // for two units. m_used is then set back to where writeUtf8 stopped.
    char *start = grow(text.size() * 3);
    m_used = RowCodec::writeUtf8(start, text) - m_buffer.data();
}

void RowBuilder::addValue(const FieldDef &field, const QVariant &value)
{
    const QByteArray bytes = RowCodec::valueBytes(field, value);
    addBytes(bytes.constData(), bytes.size());
}

void RowBuilder::addInt32(qint32 v)
{
    beginValue();
    appendRaw(&v, sizeof v);
}

void RowBuilder::addDouble(double v)
{
    beginValue();
    appendRaw(&v, sizeof v);
}

void RowBuilder::addBool(bool v)
{
    beginValue();
    *grow(1) = v ? '\1' : '\0';
}

void RowBuilder::addDate(qint32 julianDay)
{
    addInt32(julianDay);
}

void RowBuilder::addAnyInteger(qint64 v)
{
    beginValue();
    *grow(1) = 'i';
    appendRaw(&v, sizeof v);
}

void RowBuilder::addAnyReal(double v)
{
    beginValue();
    *grow(1) = 'r';
    appendRaw(&v, sizeof v);
}

void RowBuilder::addAnyText(const char *utf8, qsizetype size)
{
    beginValue();
    *grow(1) = 't';
    appendRaw(utf8, size);
}

void RowBuilder::addAnyBlob(const char *data, qsizetype size)
{
    beginValue();
    *grow(1) = 'b';
    appendRaw(data, size);
}

// Filling the trailing nulls and writing the end offset at index m_count completes the m_count + 1
// offsets passed to pack; they start after word 0.
QByteArray RowBuilder::take()
{
    addNullsUpTo(m_count);
    setOffset(m_count, quint32(m_used - m_header));
    const QByteArray row = RowCodec::pack(m_count, reinterpret_cast<const quint32 *>(m_buffer.data() + sizeof(quint32)),
                                          QByteArrayView(m_buffer.data() + m_header, m_used - m_header));
    m_used = m_header;
    m_next = 0;
    return row;
}

} // namespace velmora::table
