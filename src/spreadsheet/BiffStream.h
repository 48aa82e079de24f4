#pragma once

#include <QByteArrayView>

namespace velmora::spreadsheet {

// The bytes of a BIFF record stream, read by position. A stream in memory hands out its
// bytes directly; one inside a compound document is read piece by piece, so that a large
// workbook is never copied whole.
class BiffStream {
public:
    virtual ~BiffStream() = default;
    virtual qint64 size() const = 0;
    // The whole stream when it is in memory, else nullptr.
    virtual const uchar *direct() const { return nullptr; }
    // Copies n bytes from offset; false when they are not all there.
    virtual bool read(qint64 offset, uchar *out, qint64 n) = 0;
};

class MemoryBiffStream : public BiffStream {
public:
    explicit MemoryBiffStream(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }
    qint64 size() const override { return m_bytes.size(); }
    const uchar *direct() const override { return reinterpret_cast<const uchar *>(m_bytes.data()); }
    bool read(qint64 offset, uchar *out, qint64 n) override;

private:
    QByteArrayView m_bytes;
};

} // namespace velmora::spreadsheet
