#include "table/RowBuilder.h"

#include "table/RowCodec.h"

#include <cstring>

namespace velmora::table {

RowBuilder::RowBuilder(int fieldCount)
    : m_count(fieldCount)
    , m_header(qsizetype(fieldCount + 2) * qsizetype(sizeof(quint32)))
{
    m_buffer.reserve(m_header + 512);
    m_buffer.resize(m_header);
}

void RowBuilder::beginValue()
{
    Q_ASSERT(m_next < m_count);
    const quint32 offset = quint32(m_buffer.size() - m_header);
    std::memcpy(m_buffer.data() + (1 + m_next) * qsizetype(sizeof(quint32)), &offset, sizeof offset);
    ++m_next;
}

void RowBuilder::appendRaw(const void *data, qsizetype size)
{
    const qsizetype at = m_buffer.size();
    m_buffer.resize(at + size);
    std::memcpy(m_buffer.data() + at, data, size_t(size));
}

void RowBuilder::addNull()
{
    beginValue();
}

void RowBuilder::addBytes(const char *data, qsizetype size)
{
    beginValue();
    if (size > 0)
        appendRaw(data, size);
}

void RowBuilder::addText(QStringView text)
{
    beginValue();
    const qsizetype at = m_buffer.size();
    m_buffer.resize(at + text.size() * 3);
    char *end = RowCodec::writeUtf8(m_buffer.data() + at, text);
    m_buffer.resize(end - m_buffer.constData());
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
    m_buffer.append(v ? '\1' : '\0');
}

void RowBuilder::addDate(qint32 julianDay)
{
    addInt32(julianDay);
}

void RowBuilder::addAnyInteger(qint64 v)
{
    beginValue();
    m_buffer.append('i');
    appendRaw(&v, sizeof v);
}

void RowBuilder::addAnyReal(double v)
{
    beginValue();
    m_buffer.append('r');
    appendRaw(&v, sizeof v);
}

void RowBuilder::addAnyText(const char *utf8, qsizetype size)
{
    beginValue();
    m_buffer.append('t');
    appendRaw(utf8, size);
}

void RowBuilder::addAnyBlob(const char *data, qsizetype size)
{
    beginValue();
    m_buffer.append('b');
    appendRaw(data, size);
}

QByteArray RowBuilder::take()
{
    while (m_next < m_count)
        addNull();
    const quint32 n = quint32(m_count);
    std::memcpy(m_buffer.data(), &n, sizeof n);
    const quint32 end = quint32(m_buffer.size() - m_header);
    std::memcpy(m_buffer.data() + (1 + m_count) * qsizetype(sizeof(quint32)), &end, sizeof end);
    QByteArray row(m_buffer.constData(), m_buffer.size());
    m_buffer.resize(m_header);
    m_next = 0;
    return row;
}

} // namespace velmora::table
