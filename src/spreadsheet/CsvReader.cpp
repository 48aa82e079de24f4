#include "spreadsheet/CsvReader.h"

#include "files/InputFile.h"
#include "files/Utf8Check.h"
#include "spreadsheet/SheetBuilder.h"

#include <QBuffer>
#include <QStringDecoder>

#include <array>
#include <cstring>
#include <new>
#include <vector>

namespace velmora::spreadsheet {

namespace {

constexpr int sampleRecords = 30;
// The separator is told from the first records within this many bytes.
constexpr qsizetype sampleBytes = 256 * 1024;

// Bytes at positions of a buffer or a device, a block at a time. Reading on from where the
// last block ended costs no seek.
class BlockSource {
public:
    BlockSource(QByteArrayView data, qsizetype blockSize)
        : m_data(data)
        , m_blockSize(blockSize)
    {
    }
    BlockSource(QIODevice *device, qsizetype blockSize)
        : m_device(device)
        , m_blockSize(blockSize)
        , m_buffer(blockSize, Qt::Uninitialized)
        , m_next(device->pos())
    {
    }
    BlockSource(files::InputFile *file, qsizetype blockSize)
        : m_file(file)
        , m_blockSize(blockSize)
        , m_buffer(blockSize, Qt::Uninitialized)
    {
    }

    // Empty at the end, or after a read error.
    QByteArrayView block(qint64 at)
    {
        if (m_file) {
            const qint64 got = m_failed ? -1 : m_file->readPieceAt(at, m_buffer.data(), m_blockSize, nullptr);
            if (got < 0) {
                m_failed = true;
                return {};
            }
            return QByteArrayView(m_buffer.constData(), got);
        }
        if (!m_device)
            return at < m_data.size() ? m_data.sliced(at, qMin(m_blockSize, m_data.size() - at)) : QByteArrayView();
        if (m_failed || (at != m_next && !m_device->seek(at))) {
            m_failed = true;
            return {};
        }
        const qint64 got = m_device->read(m_buffer.data(), m_blockSize);
        if (got < 0) {
            m_failed = true;
            return {};
        }
        m_next = at + got;
        return QByteArrayView(m_buffer.constData(), got);
    }
    bool failed() const { return m_failed; }

private:
    QByteArrayView m_data;
    QIODevice *m_device = nullptr;
    files::InputFile *m_file = nullptr;
    qsizetype m_blockSize;
    QByteArray m_buffer;
    qint64 m_next = 0;
    bool m_failed = false;
};

// Splits bytes into records of fields as they come, block by block. Separators, quotes and
// line ends are ASCII, so the bytes of UTF-8 and Windows-1252 text split the same way as its
// characters. The sink gets each field's bytes in pieces:
//   append(bytes, n), endField(row, column), endRecord() -> false to stop, dropField().
template <typename Sink>
class RecordParser {
public:
    RecordParser(char separator, Sink &sink)
        : m_separator(separator)
        , m_sink(sink)
    {
        m_stops.fill(false);
        m_stops[uchar(separator)] = true;
        m_stops['\n'] = true;
        m_stops['\r'] = true;
    }

    // Bytes found at position `at` of the input. Returns false once the sink has had enough.
    bool feed(const char *p, qsizetype n, qint64 at)
    {
        qsizetype i = 0;
        while (i < n) {
            switch (m_state) {
            case State::AfterCr:
                m_state = State::FieldStart;
                if (p[i] == '\n') {
                    ++i;
                    break;
                }
                [[fallthrough]];
            case State::FieldStart:
                if (p[i] == '"' && at + i != m_plainQuoteAt) {
                    m_quoteAt = at + i;
                    m_state = State::Quoted;
                    ++i;
                    break;
                }
                m_state = State::Unquoted;
                [[fallthrough]];
            case State::Unquoted: {
                // Plain text, or text after a closing quote, up to the separator or the line end.
                qsizetype j = i;
                while (j < n && !m_stops[uchar(p[j])])
                    ++j;
                if (j > i)
                    m_sink.append(p + i, j - i);
                if (j == n) {
                    i = n;
                    break;
                }
                const char stop = p[j];
                i = j + 1;
                m_sink.endField(m_row, m_column);
                if (stop == m_separator) {
                    ++m_column;
                    m_state = State::FieldStart;
                } else {
                    m_state = stop == '\r' ? State::AfterCr : State::FieldStart;
                    if (!endRecord())
                        return false;
                }
                break;
            }
            case State::Quoted: {
                const void *quote = std::memchr(p + i, '"', size_t(n - i));
                const qsizetype j = quote ? static_cast<const char *>(quote) - p : n;
                if (j > i)
                    m_sink.append(p + i, j - i);
                i = j;
                if (quote) {
                    m_state = State::QuoteInQuoted;
                    ++i;
                }
                break;
            }
            case State::QuoteInQuoted:
                if (p[i] == '"') {
                    m_sink.append("\"", 1); // a doubled quote
                    m_state = State::Quoted;
                    ++i;
                } else {
                    m_state = State::Unquoted; // that was the closing quote
                }
                break;
            }
        }
        return true;
    }

    // The input has ended. Returns -1 when done, or the position of a quote that was never
    // closed: it is a plain character, and the input is to be fed again from there.
    qint64 finish()
    {
        switch (m_state) {
        case State::Quoted:
            m_sink.dropField();
            m_plainQuoteAt = m_quoteAt;
            m_state = State::FieldStart;
            return m_quoteAt;
        case State::Unquoted:
        case State::QuoteInQuoted: // a quote as the last byte closes its field
            m_sink.endField(m_row, m_column);
            endRecord();
            break;
        case State::FieldStart:
            if (m_column > 0) { // a separator at the very end: one more, empty field
                m_sink.endField(m_row, m_column);
                endRecord();
            }
            break;
        case State::AfterCr:
            break;
        }
        m_state = State::AfterCr; // nothing pending any more
        return -1;
    }

private:
    enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted, AfterCr };

    bool endRecord()
    {
        ++m_row;
        m_column = 0;
        return m_sink.endRecord();
    }

    char m_separator;
    Sink &m_sink;
    std::array<bool, 256> m_stops;
    State m_state = State::FieldStart;
    quint32 m_row = 0;
    quint32 m_column = 0;
    qint64 m_quoteAt = -1;
    qint64 m_plainQuoteAt = -1;
};

// Feeds the parser from `begin` to the end of the source, going back when a quote stays open.
// onBlock sees every block before the parser does. Returns false on a read error.
template <typename Parser, typename OnBlock>
bool parseSource(Parser &parser, BlockSource &source, qint64 begin, OnBlock onBlock)
{
    qint64 at = begin;
    while (true) {
        const QByteArrayView block = source.block(at);
        if (block.isEmpty()) {
            if (source.failed())
                return false;
            at = parser.finish();
            if (at < 0)
                return true;
            continue;
        }
        onBlock(block, at);
        if (!parser.feed(block.data(), block.size(), at))
            return true;
        at += block.size();
    }
}

// Keeps each field's bytes in the pool and gives the sheet a cell pointing at them.
class PoolSink {
public:
    PoolSink(SheetBuilder &builder, QByteArray &pool)
        : m_builder(builder)
        , m_pool(pool)
    {
    }
    void append(const char *p, qsizetype n) { m_pool.append(p, n); }
    void endField(quint32 row, quint32 column)
    {
        const qsizetype length = m_pool.size() - m_fieldStart;
        if (length > 0) {
            // Spans are 32-bit: far beyond the largest file read.
            if (quint64(m_pool.size()) > 0xffffffffull)
                throw std::bad_alloc();
            if (!m_builder.setPooledText(row, column, quint32(m_fieldStart), quint32(length)))
                m_pool.truncate(m_fieldStart);
        }
        m_fieldStart = m_pool.size();
    }
    bool endRecord() { return true; }
    void dropField() { m_pool.truncate(m_fieldStart); }

private:
    SheetBuilder &m_builder;
    QByteArray &m_pool;
    qsizetype m_fieldStart = 0;
};

// Counts the fields of the first records, to tell the separator.
class CountSink {
public:
    void append(const char *, qsizetype) { }
    void endField(quint32, quint32 column) { m_lastColumn = column; }
    bool endRecord()
    {
        lastColumns.push_back(m_lastColumn);
        return lastColumns.size() < size_t(sampleRecords);
    }
    void dropField() { }

    std::vector<quint32> lastColumns; // per record, the index of its last field

private:
    quint32 m_lastColumn = 0;
};

// `whole`: the sample is all the text; otherwise a record cut off at its end is left out.
char detectSeparator(QByteArrayView sample, bool whole)
{
    // Candidates in order of preference when they score the same.
    const std::array<char, 3> candidates = {';', '\t', ','};
    char best = candidates[0];
    qsizetype bestScore = 0;
    for (const char candidate : candidates) {
        CountSink counts;
        RecordParser<CountSink> parser(candidate, counts);
        if (whole) {
            BlockSource source(sample, qMax<qsizetype>(sample.size(), 1));
            parseSource(parser, source, 0, [](QByteArrayView, qint64) {});
        } else {
            parser.feed(sample.data(), sample.size(), 0);
        }
        // Score: records that split into the same number of fields as the first
        // multi-field record, times that number.
        quint32 width = 0;
        for (quint32 c : counts.lastColumns) {
            if (c > 0) {
                width = c;
                break;
            }
        }
        if (width == 0)
            continue;
        qsizetype agreeing = 0;
        for (quint32 c : counts.lastColumns)
            agreeing += (c == width) ? 1 : 0;
        const qsizetype score = agreeing * 1000 + width;
        if (score > bestScore) {
            bestScore = score;
            best = candidate;
        }
    }
    return best;
}

bool isAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Excel's own hint on the first line, "sep=;". Returns the separator (0: none) and moves
// `begin` past the line.
char separatorHint(QByteArrayView head, bool whole, qint64 &begin)
{
    if (head.size() < 5 || !head.first(4).toByteArray().toLower().startsWith("sep="))
        return 0;
    const qsizetype lineEnd = head.indexOf('\n');
    if (lineEnd < 0 && !whole)
        return 0; // a first line longer than the sample is no hint
    qsizetype end = lineEnd < 0 ? head.size() : lineEnd;
    while (end > 0 && isAsciiSpace(head[end - 1]))
        --end;
    if (end != 5)
        return 0;
    begin += lineEnd < 0 ? head.size() : lineEnd + 1;
    return head[4];
}

// UTF-16 text turned into UTF-8, so that one parser serves every encoding.
QByteArray utf16ToUtf8(BlockSource &source, qint64 begin, bool littleEndian, bool *failed)
{
    QStringDecoder decoder(littleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    QByteArray utf8;
    QString held; // a high surrogate whose pair is in the next block
    qint64 at = begin;
    while (true) {
        const QByteArrayView block = source.block(at);
        if (block.isEmpty())
            break;
        at += block.size();
        QString text = decoder.decode(block);
        text.prepend(held);
        held.clear();
        if (!text.isEmpty() && text.back().isHighSurrogate()) {
            held = text.back();
            text.chop(1);
        }
        utf8 += text.toUtf8();
    }
    utf8 += held.toUtf8();
    *failed = source.failed();
    return utf8;
}

// `converted`: the text is UTF-8 made from UTF-16, its mark already gone.
std::optional<Sheet> readSource(BlockSource &source, qint64 begin, qint64 sizeHint, const QString &sheetName,
                                qsizetype blockSize, bool converted = false)
{
    // The head of the text: byte-order mark, separator hint, and the sample for the separator.
    QByteArray head;
    bool whole = false;
    for (qint64 at = begin; head.size() < sampleBytes + 3;) {
        const QByteArrayView block = source.block(at);
        if (block.isEmpty()) {
            if (source.failed())
                return std::nullopt;
            whole = true;
            break;
        }
        head.append(block);
        at += block.size();
    }

    if (!converted && (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))) {
        bool failed = false;
        const QByteArray utf8 = utf16ToUtf8(source, begin + 2, head.startsWith("\xFF\xFE"), &failed);
        if (failed)
            return std::nullopt;
        // Behind its mark, the converted text reads as any other UTF-8 text.
        BlockSource text(utf8, blockSize);
        return readSource(text, 0, utf8.size(), sheetName, blockSize, true);
    }

    bool knownUtf8 = converted;
    qint64 textBegin = begin;
    if (!converted && head.startsWith("\xEF\xBB\xBF")) {
        knownUtf8 = true;
        textBegin += 3;
    }
    QByteArrayView sample = QByteArrayView(head).sliced(textBegin - begin);
    char separator = separatorHint(sample, whole, textBegin);
    sample = QByteArrayView(head).sliced(textBegin - begin);
    if (sample.size() > sampleBytes) {
        sample.truncate(sampleBytes);
        whole = false;
    }
    if (separator == 0)
        separator = detectSeparator(sample, whole);
    // The whole text counts for the encoding, the separator hint included.
    files::Utf8Check utf8;
    if (!knownUtf8)
        utf8.feed(QByteArrayView(head).first(textBegin - begin));
    qint64 checkedUpTo = textBegin;
    head.clear();
    head.squeeze();

    SheetBuilder builder(sheetName);
    builder.setLimits(0, 0, CsvReader::maxCells);
    QByteArray pool;
    // The fields' bytes never outgrow the text, so the pool never moves. Room not used is
    // never touched, and is given back at the end.
    if (sizeHint > textBegin)
        pool.reserve(qsizetype(sizeHint - textBegin));
    PoolSink sink(builder, pool);
    RecordParser<PoolSink> parser(separator, sink);
    const bool ok = parseSource(parser, source, textBegin, [&](QByteArrayView block, qint64 at) {
        if (knownUtf8 || at + block.size() <= checkedUpTo)
            return;
        utf8.feed(block.sliced(checkedUpTo - at));
        checkedUpTo = at + block.size();
    });
    if (!ok)
        return std::nullopt;
    pool.squeeze();
    builder.setTextPool(pool, knownUtf8 || utf8.valid());
    return builder.build();
}

} // namespace

Sheet CsvReader::read(const QByteArray &data, const QString &sheetName, qsizetype blockSize)
{
    BlockSource source(data, qMax<qsizetype>(blockSize, 1));
    auto sheet = readSource(source, 0, data.size(), sheetName, qMax<qsizetype>(blockSize, 1));
    return sheet ? *sheet : Sheet(); // a buffer cannot fail to read
}

std::optional<Sheet> CsvReader::read(QIODevice &device, const QString &sheetName, QString *error, qsizetype blockSize)
{
    blockSize = qMax<qsizetype>(blockSize, 1);
    BlockSource source(&device, blockSize);
    const qint64 begin = device.pos();
    auto sheet = readSource(source, begin, device.isSequential() ? 0 : device.size(), sheetName, blockSize);
    if (!sheet && error)
        *error = device.errorString();
    return sheet;
}

std::optional<Sheet> CsvReader::read(files::InputFile &file, const QString &sheetName, QString *error,
                                     qsizetype blockSize)
{
    blockSize = qMax<qsizetype>(blockSize, 1);
    BlockSource source(&file, blockSize);
    auto sheet = readSource(source, 0, file.size(), sheetName, blockSize);
    if (!sheet && error)
        *error = file.failureReason();
    return sheet;
}

} // namespace velmora::spreadsheet
