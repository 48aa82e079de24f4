#include "letters/LetterFile.h"

#include "files/InputFile.h"
#include "files/SaveFile.h"
#include "files/SystemReason.h"
#include "files/Utf8Check.h"
#include "letters/WorkingSet.h"
#include "table/Cp1252.h"
#include "table/FieldText.h"
#include "table/RowBuilder.h"
#include "table/RowCodec.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QList>
#include <QVarLengthArray>

#include <cerrno>
#include <cstring>
#include <string>

namespace velmora::letters {

using table::FieldDef;
using table::FieldType;
using table::Table;

namespace {

const char kBom[] = "\xEF\xBB\xBF";

// Appends text in the file's encoding. The format cannot carry a TAB or a line
// break, so each becomes one space. False, with nothing appended, when
// Windows-1252 has no place for a character of the text.
bool appendEncoded(QStringView text, std::string &out, bool utf8)
{
    const size_t start = out.size();
    if (utf8) {
        const QByteArray bytes = text.toUtf8();
        out.append(bytes.constData(), size_t(bytes.size()));
    } else {
        for (QChar ch : text) {
            const char16_t u = ch.unicode();
            if (u < 0x80) {
                out.push_back(char(u));
                continue;
            }
            const int c = table::Cp1252::code(ch);
            if (c < 0) {
                out.resize(start);
                return false;
            }
            out.push_back(char(c));
        }
    }
    for (size_t i = start; i < out.size(); ++i) {
        if (out[i] == '\t' || out[i] == '\r' || out[i] == '\n')
            out[i] = ' ';
    }
    return true;
}

// The same for text stored as UTF-8: plain ASCII, the usual case, is copied
// as it is.
bool appendEncodedUtf8(QByteArrayView utf8Text, std::string &out, bool utf8)
{
    const char *s = utf8Text.data();
    const size_t n = size_t(utf8Text.size());
    bool ascii = true;
    for (size_t i = 0; i < n && ascii; ++i)
        ascii = uchar(s[i]) < 0x80;
    if (!ascii && !utf8)
        return appendEncoded(QString::fromUtf8(utf8Text), out, false);
    const size_t start = out.size();
    out.append(s, n);
    for (size_t i = start; i < out.size(); ++i) {
        if (out[i] == '\t' || out[i] == '\r' || out[i] == '\n')
            out[i] = ' ';
    }
    return true;
}

// True when no byte has its high bit set; eight bytes at a time.
bool isAscii(QByteArrayView bytes)
{
    const char *p = bytes.data();
    qsizetype n = bytes.size();
    for (; n >= 8; p += 8, n -= 8) {
        quint64 word;
        std::memcpy(&word, p, sizeof word);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; n > 0; ++p, --n) {
        if (uchar(*p) & 0x80)
            return false;
    }
    return true;
}

// Splits at TAB: the text before the first TAB, then the rest, until the rest is
// empty or holds no TAB (the rest is then the last piece). A trailing TAB
// therefore adds no empty piece, and an empty line has none.
// Values are short, so a plain scan beats a library search per value.
template <typename Visit>
void splitAtTabs(QByteArrayView line, Visit &&visit)
{
    const char *p = line.data();
    const char *end = p + line.size();
    const char *start = p;
    for (; p != end; ++p) {
        if (*p == '\t') {
            visit(QByteArrayView(start, p - start));
            start = p + 1;
        }
    }
    if (start != end)
        visit(QByteArrayView(start, end - start));
}

// The lines of a piece of the file: a line ends at CR, at LF or at CR LF. The
// next CR and the next LF are each looked for once and kept until passed, so a
// file with only one of the two is still read in a single pass. Unless the
// piece ends the file, a line is complete only when its end is in the piece
// and, for a CR, the byte after it too (it may begin a CR LF).
class LineReader {
public:
    LineReader(QByteArrayView text, bool last)
        : m_text(text)
        , m_last(last)
    {
    }

    // Bytes of the piece taken by the complete lines given so far.
    qsizetype used() const { return m_pos; }

    bool next(QByteArrayView &line)
    {
        const qsizetype n = m_text.size();
        if (m_pos >= n)
            return false;
        if (m_cr < m_pos)
            m_cr = find('\r');
        if (m_lf < m_pos)
            m_lf = find('\n');
        const qsizetype end = qMin(m_cr, m_lf);
        qsizetype after = end + 1;
        if (end < n && m_text.at(end) == '\r' && after < n && m_text.at(after) == '\n')
            ++after;
        if (!m_last && (end == n || (after == n && m_text.at(end) == '\r')))
            return false;
        line = m_text.sliced(m_pos, end - m_pos);
        m_pos = qMin(after, n);
        return true;
    }

private:
    // Where the next `c` at or after the current place is; the end when there is none.
    qsizetype find(char c) const
    {
        const char *p = m_text.data();
        const void *hit = std::memchr(p + m_pos, c, size_t(m_text.size() - m_pos));
        return hit ? static_cast<const char *>(hit) - p : m_text.size();
    }

    QByteArrayView m_text;
    bool m_last;
    qsizetype m_pos = 0;
    qsizetype m_cr = -1;
    qsizetype m_lf = -1;
};

QString decodeValue(QByteArrayView bytes, bool utf8)
{
    if (utf8)
        return QString::fromUtf8(bytes);
    // Windows-1252 is Latin-1 but for the bytes 0x80 to 0x9F.
    for (const char c : bytes) {
        if ((uchar(c) & 0xE0) == 0x80)
            return table::Cp1252::decode(QByteArray::fromRawData(bytes.data(), bytes.size()));
    }
    return QString::fromLatin1(bytes);
}

// A short value as UTF-16 without going through the heap when it is plain ASCII
// (flags, amounts and dates nearly always are).
class ValueText {
public:
    QStringView view(QByteArrayView bytes, bool utf8)
    {
        if (bytes.size() <= 64) {
            m_buf.resize(bytes.size());
            bool ascii = true;
            for (qsizetype i = 0; i < bytes.size() && ascii; ++i) {
                const uchar c = uchar(bytes.at(i));
                ascii = c < 0x80;
                m_buf[i] = char16_t(c);
            }
            if (ascii)
                return QStringView(m_buf.constData(), m_buf.size());
        }
        m_heap = decodeValue(bytes, utf8);
        return m_heap;
    }

private:
    QVarLengthArray<char16_t, 64> m_buf;
    QString m_heap;
};

QString atLine(const QString &message, int line)
{
    return QStringLiteral("%1 (riga %2)").arg(message).arg(line);
}

// Freezes the bound controls for as long as it lives.
class FrozenControls {
public:
    explicit FrozenControls(Table &table)
        : m_table(table)
    {
        m_table.disableControls();
    }
    ~FrozenControls() { m_table.enableControls(); }
    FrozenControls(const FrozenControls &) = delete;
    FrozenControls &operator=(const FrozenControls &) = delete;

private:
    Table &m_table;
};

// Turns the values of a file line into the fields of a letter, packed straight
// into a row: a large file is read without a QVariant or a string per value.
class ValueReader {
public:
    ValueReader(bool utf8, const QLocale &locale)
        : m_utf8(utf8)
        , m_conversion(locale)
    {
    }

    void setUtf8(bool utf8) { m_utf8 = utf8; }

    // The table's conversion message when the field cannot take the value; empty when it did.
    QString give(table::RowBuilder &row, const FieldDef &field, QByteArrayView bytes)
    {
        if (field.isText()) {
            giveText(row, field, bytes);
            return {};
        }
        const QStringView value = m_text.view(bytes, m_utf8);
        switch (field.type) {
        case FieldType::Boolean: {
            bool flag = false;
            if (!table::FieldText::readFlag(value, flag))
                return table::FieldText::conversionError(field, value);
            row.addBool(flag);
            return {};
        }
        case FieldType::Float:
        case FieldType::Currency: {
            double amount = 0;
            if (!m_conversion.readNumber(value, amount))
                return table::FieldText::conversionError(field, value);
            row.addDouble(amount);
            return {};
        }
        case FieldType::Date: {
            const QDate date = m_conversion.readDate(value);
            if (!date.isValid())
                return table::FieldText::conversionError(field, value);
            row.addDate(qint32(date.toJulianDay()));
            return {};
        }
        case FieldType::Integer:
        case FieldType::AutoInc: {
            qint32 n = 0;
            if (!table::FieldText::readInteger(value, n))
                return table::FieldText::conversionError(field, value);
            row.addInt32(n);
            return {};
        }
        default:
            giveText(row, field, bytes);
            return {};
        }
    }

private:
    // Text is kept as UTF-8. Plain ASCII that fits, the usual case, is copied as
    // it is; Windows-1252 that fits is widened byte by byte; anything else
    // (UTF-8 files, a text longer than its field) goes through the table's cut.
    void giveText(table::RowBuilder &row, const FieldDef &field, QByteArrayView bytes)
    {
        const bool fits = field.type != FieldType::String || field.size <= 0 || bytes.size() <= field.size;
        if (fits && isAscii(bytes)) {
            row.addBytes(bytes.data(), bytes.size());
            return;
        }
        if (fits && !m_utf8) {
            m_wide.resize(bytes.size() * 3);
            char *out = m_wide.data();
            for (const char c : bytes) {
                const uchar b = uchar(c);
                if (b < 0x80) {
                    *out++ = c;
                    continue;
                }
                // Latin-1 but for 0x80 to 0x9F, where the code page has its own characters.
                const char16_t u = b >= 0xA0 ? char16_t(b) : table::Cp1252::character(b);
                if (u < 0x800) {
                    *out++ = char(0xC0 | (u >> 6));
                    *out++ = char(0x80 | (u & 0x3F));
                } else {
                    *out++ = char(0xE0 | (u >> 12));
                    *out++ = char(0x80 | ((u >> 6) & 0x3F));
                    *out++ = char(0x80 | (u & 0x3F));
                }
            }
            row.addBytes(m_wide.constData(), out - m_wide.constData());
            return;
        }
        const QByteArray utf8 = table::FieldText::cut(field, decodeValue(bytes, m_utf8)).toUtf8();
        row.addBytes(utf8.constData(), utf8.size());
    }

    bool m_utf8;
    table::FieldText m_conversion;
    ValueText m_text;
    QVarLengthArray<char, 256> m_wide;
};

// Reads the lines of a letter file as they come, piece by piece, into letters
// kept aside; the working set is replaced only at the end, so that a file that
// cannot be read to its end leaves it as it was.
class LetterLoader {
public:
    LetterLoader(WorkingSet &set, const QLocale &locale)
        : m_set(set)
        , m_row(set.fieldCount())
        , m_columnOf(set.fieldCount(), -1)
        , m_reader(false, locale)
    {
    }

    // About how many bytes the file holds, for reserving room for its letters.
    void expect(qint64 bytes) { m_expected = bytes; }
    // How the text is encoded, known before the first byte above 127 comes.
    void setUtf8(bool utf8)
    {
        m_utf8 = utf8;
        m_reader.setUtf8(utf8);
    }
    // True once a line stopped the load.
    bool stopped() const { return !m_result.ok; }

    // Reads the complete lines at the start of `text` and gives the bytes they
    // took; `last` when the text ends the file (its last line needs no end).
    qsizetype readLines(QByteArrayView text, bool last)
    {
        LineReader lines(text, last);
        QByteArrayView line;
        while (!stopped() && lines.next(line)) {
            m_taken += line.size();
            ++m_lineNo;
            if (m_lineNo == 1)
                readHeader(line);
            else if (!line.isEmpty()) // no letter; however many a damaged file has, they cost nothing
                readLetter(line);
        }
        return lines.used();
    }

    // The end of the file: the working set takes the letters read (those before
    // the line that stopped the load). A file without a line, or whose first
    // line names no field, leaves it as it was.
    LetterFileResult finish()
    {
        if (m_lineNo == 0 || m_columnCount == 0)
            return m_result;
        // Emptied before the freeze, so that bound controls see the empty set at once
        // and drop any text typed but not yet handed over; frozen, they would hand it
        // to the first letter read.
        m_set.clearAll();
        FrozenControls frozen(m_set);
        // Numbered 1, 2, 3 ... in file order, as confirming them one by one would number them.
        m_set.setRows(std::move(m_rows));
        m_set.first();
        m_result.letters = int(m_set.recordCount());
        return m_result;
    }

private:
    void readHeader(QByteArrayView line)
    {
        int namedFields = 0;
        splitAtTabs(line, [&](QByteArrayView name) {
            // A name is short; a "name" of many kilobytes is no field and is not decoded.
            const int f = name.size() <= 256 ? m_set.fieldIndex(decodeValue(name, m_utf8)) : -1;
            if (f >= 0 && m_set.field(f).type != FieldType::AutoInc) {
                if (m_columnOf[f] < 0)
                    ++namedFields;
                m_columnOf[f] = int(m_columnCount); // a name given twice: its last column counts
            }
            ++m_columnCount;
        });
        // A first line that names no field of a letter is no letter file (another
        // text, UTF-16, a damaged file): nothing is loaded and the working set stays.
        if (namedFields == 0) {
            m_columnCount = 0;
            m_result.ok = false;
            m_result.line = 1;
            m_result.error = QStringLiteral(
                "Il file non contiene raccomandate salvate: la prima riga non nomina alcun campo della raccomandata");
        }
    }

    void readLetter(QByteArrayView line)
    {
        if (m_rows.isEmpty() && m_expected > 0) {
            // The first letter tells about how many the file holds.
            const qint64 left = qMax<qint64>(0, m_expected - m_taken);
            m_rows.reserve(qsizetype(qMin<qint64>(left / (line.size() + 2) * 11 / 10 + 1, 4 << 20)));
        }
        m_values.clear();
        splitAtTabs(line, [this](QByteArrayView v) { m_values.append(v); });
        if (m_values.size() > m_columnCount) {
            stop(QStringLiteral("La riga contiene %1 valori, ma l'intestazione ha solo %2 colonne")
                     .arg(m_values.size())
                     .arg(m_columnCount));
            return;
        }
        const int fieldCount = m_set.fieldCount();
        const int numberField = m_set.autoIncField();
        for (int f = 0; f < fieldCount; ++f) {
            if (f == numberField) {
                m_row.addInt32(qint32(m_rows.size() + 1));
                continue;
            }
            const int column = m_columnOf[f];
            if (column < 0 || column >= m_values.size() || m_values[column].isEmpty()) {
                m_row.addNull();
                continue;
            }
            const QString error = m_reader.give(m_row, m_set.field(f), m_values[column]);
            if (!error.isEmpty()) {
                m_row.take();
                stop(error);
                return;
            }
        }
        m_rows.append(m_row.take());
    }

    // A value stops the load; the letters before its line stay.
    void stop(const QString &message)
    {
        m_result.ok = false;
        m_result.line = m_lineNo;
        m_result.error = atLine(message, m_lineNo);
    }

    WorkingSet &m_set;
    bool m_utf8 = false;
    qint64 m_expected = 0;
    qint64 m_taken = 0;
    int m_lineNo = 0;
    qsizetype m_columnCount = 0;
    LetterFileResult m_result;
    table::RowBuilder m_row;
    QVarLengthArray<int, 32> m_columnOf; // column of each field, -1 when none
    QVarLengthArray<QByteArrayView, 32> m_values;
    ValueReader m_reader;
    QVector<QByteArray> m_rows;
};

// Whether text of unknown encoding is UTF-8: files of this program are
// Windows-1252, or UTF-8 with a byte-order mark. A file saved again by an
// editor as UTF-8 without the mark is recognised by being wholly valid UTF-8
// while holding bytes above 127. Decided at the first such byte.
class EncodingGuess {
public:
    // True while every byte so far is below 128.
    bool open() const { return !m_known; }
    bool utf8() const { return m_utf8; }
    // The file said it (by a byte-order mark).
    void know(bool utf8)
    {
        m_known = true;
        m_utf8 = utf8;
    }
    // `text` holds the first byte above 127 seen; `rest` gives each following
    // piece of the file, false at its end (or when it cannot be read).
    template <typename Rest>
    void decide(QByteArrayView text, Rest &&rest)
    {
        m_known = true;
        files::Utf8Check check;
        if (!check.feed(text))
            return;
        QByteArrayView more;
        while (rest(more)) {
            if (!check.feed(more))
                return;
        }
        m_utf8 = check.valid();
    }

private:
    bool m_known = false;
    bool m_utf8 = false;
};

QString nativeName(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

QString LetterFile::datePattern(const QLocale &locale)
{
    return table::FieldText(locale).datePattern();
}

namespace {

// Where the letters go as they are written: a buffer, or a file a piece at a time.
class LetterSink {
public:
    virtual ~LetterSink() = default;
    // Called once the letters are settled, before the first byte.
    virtual bool begin() { return true; }
    virtual bool write(const char *data, qsizetype size) = 0;
    // Drops what was written, to begin again.
    virtual bool restart() = 0;

    QString error; // set by a failing call
};

// Settles a pending letter, writes every letter to the sink and returns to the
// letter that was current (the last one when a new letter was pending).
LetterFileResult writeLetters(WorkingSet &set, const QLocale &locale, LetterSink &sink)
{
    LetterFileResult result;
    QList<int> stored;
    for (int f = 0; f < set.fieldCount(); ++f) {
        if (set.field(f).type != FieldType::AutoInc)
            stored.append(f);
    }

    FrozenControls frozen(set);
    const bool wasNew = set.state() == Table::State::Insert;
    const int remembered = set.recNo();

    // Going to the first letter settles a pending one, as any move does.
    set.first();
    if (set.isEditing()) {
        result.ok = false;
        result.error =
            QStringLiteral("La raccomandata in corso contiene un valore non valido: correggerlo prima di salvare.");
        return result;
    }
    if (!sink.begin()) {
        result.ok = false;
        result.error = sink.error;
        return result;
    }

    const table::FieldText conversion(locale);
    const int rows = set.recordCount();

    // Written in Windows-1252; should a character have no place there, the
    // whole file is written again as UTF-8. Handed on about a megabyte at a time.
    enum class Outcome { Written, NeedsUtf8, Failed };
    constexpr size_t kPiece = 1 << 20;
    auto build = [&](bool utf8) {
        std::string piece;
        if (utf8)
            piece += kBom;
        for (int i = 0; i < stored.size(); ++i) {
            if (i > 0)
                piece += '\t';
            piece += set.field(stored.at(i)).name.toStdString();
        }
        piece += "\r\n";

        QString scratch;
        for (int r = 0; r < rows; ++r) {
            for (int i = 0; i < stored.size(); ++i) {
                if (i > 0)
                    piece += '\t';
                const int f = stored.at(i);
                if (set.field(f).isText()) {
                    // Straight from the stored UTF-8, without a QString in between.
                    if (!appendEncodedUtf8(table::RowCodec::slice(set.rawRow(r), f), piece, utf8))
                        return Outcome::NeedsUtf8;
                    continue;
                }
                const QVariant v = set.rowValue(r, f);
                if (!v.isValid())
                    continue;
                scratch.truncate(0);
                conversion.write(set.field(f), v, table::FieldText::Form::File, scratch);
                if (!appendEncoded(scratch, piece, utf8))
                    return Outcome::NeedsUtf8;
            }
            piece += "\r\n";
            if (piece.size() >= kPiece) {
                if (!sink.write(piece.data(), qsizetype(piece.size())))
                    return Outcome::Failed;
                piece.clear();
            }
        }
        return sink.write(piece.data(), qsizetype(piece.size())) ? Outcome::Written : Outcome::Failed;
    };
    Outcome outcome = build(false);
    if (outcome == Outcome::NeedsUtf8)
        outcome = sink.restart() ? build(true) : Outcome::Failed;
    if (outcome == Outcome::Failed) {
        result.ok = false;
        result.error = sink.error;
    }
    result.letters = rows;

    if (wasNew)
        set.last();
    else if (remembered >= 0)
        set.moveTo(remembered);
    return result;
}

} // namespace

LetterFileResult LetterFile::toBytes(WorkingSet &set, QByteArray &out, const QLocale &locale)
{
    class Buffer : public LetterSink {
    public:
        explicit Buffer(QByteArray &out)
            : m_out(out)
        {
            m_out.clear();
        }
        bool write(const char *data, qsizetype size) override
        {
            m_out.append(data, size);
            return true;
        }
        bool restart() override
        {
            m_out.clear();
            return true;
        }

    private:
        QByteArray &m_out;
    } buffer(out);
    return writeLetters(set, locale, buffer);
}

LetterFileResult LetterFile::fromBytes(WorkingSet &set, const QByteArray &bytes, const QLocale &locale)
{
    QByteArrayView text(bytes);
    LetterLoader loader(set, locale);
    loader.expect(text.size());
    if (text.startsWith(QByteArrayView(kBom))) {
        text = text.sliced(3);
        loader.setUtf8(true);
    } else if (!isAscii(text)) {
        EncodingGuess guess;
        guess.decide(text, [](QByteArrayView &) { return false; });
        loader.setUtf8(guess.utf8());
    }
    loader.readLines(text, true);
    return loader.finish();
}

LetterFileResult LetterFile::save(WorkingSet &set, const QString &path, const QLocale &locale)
{
    // Written straight into the new file, which replaces the old one only once whole.
    class File : public LetterSink {
    public:
        explicit File(const QString &path)
            : m_file(path)
            , m_name(nativeName(path))
        {
        }
        bool begin() override
        {
            if (m_file.open())
                return true;
            error = QStringLiteral("Impossibile creare il file \"%1\": %2.").arg(m_name, m_file.reason());
            return false;
        }
        bool write(const char *data, qsizetype size) override
        {
            return m_file.writeAll(QByteArray::fromRawData(data, size)) || fail();
        }
        bool restart() override
        {
            errno = 0;
            if (m_file.seek(0) && m_file.resize(0))
                return true;
            const int saved = errno;
            error = QStringLiteral("Impossibile scrivere il file \"%1\": %2.")
                        .arg(m_name, files::systemReason(m_file, saved));
            m_file.cancelWriting();
            return false;
        }
        bool commit() { return m_file.commit() || fail(); }

    private:
        bool fail()
        {
            error = QStringLiteral("Impossibile scrivere il file \"%1\": %2.").arg(m_name, m_file.reason());
            m_file.cancelWriting();
            return false;
        }

        files::SaveFile m_file;
        QString m_name;
    } file(path);
    LetterFileResult result = writeLetters(set, locale, file);
    if (result.ok && !file.commit()) {
        result.ok = false;
        result.error = file.error;
    }
    return result;
}

LetterFileResult LetterFile::load(WorkingSet &set, const QString &path, const QLocale &locale, qsizetype pieceSize)
{
    LetterFileResult failed;
    failed.ok = false;
    files::InputFile file;
    if (!file.open(path, &failed.error))
        return failed;

    LetterLoader loader(set, locale);
    loader.expect(file.size());
    EncodingGuess guess;
    // The file is read a piece at a time; a line cut at the end of a piece waits
    // at the start of the buffer for the rest, and a line longer than the buffer
    // makes it larger.
    pieceSize = qMax<qsizetype>(pieceSize, 4);
    QByteArray buffer(pieceSize, Qt::Uninitialized);
    QByteArray ahead; // for looking ahead when guessing the encoding
    qsizetype held = 0; // bytes of the buffer not yet read as lines
    qint64 readUpTo = 0; // the place in the file after the buffer's bytes
    bool first = true;
    while (true) {
        if (held == buffer.size())
            buffer.resize(buffer.size() * 2);
        const qint64 got = file.readPiece(buffer.data() + held, buffer.size() - held, &failed.error);
        if (got < 0)
            return failed;
        const bool last = held + got < buffer.size();
        readUpTo += got;
        QByteArrayView text(buffer.constData(), held + qsizetype(got));
        if (first) {
            first = false;
            if (text.startsWith(QByteArrayView(kBom))) {
                text = text.sliced(3);
                loader.setUtf8(true);
                guess.know(true);
            }
        }
        if (guess.open() && !isAscii(text)) {
            // What is held is checked now, the rest of the file straight after it.
            qint64 at = readUpTo;
            bool unreadable = false;
            ahead.resize(qMin<qsizetype>(pieceSize, 1 << 20));
            guess.decide(text, [&](QByteArrayView &more) {
                const qint64 n = file.readPieceAt(at, ahead.data(), ahead.size(), &failed.error);
                unreadable = n < 0;
                if (n <= 0)
                    return false;
                at += n;
                more = QByteArrayView(ahead.constData(), qsizetype(n));
                return true;
            });
            if (unreadable)
                return failed;
            ahead = QByteArray();
            loader.setUtf8(guess.utf8());
        }
        const qsizetype used = loader.readLines(text, last);
        if (last || loader.stopped())
            break;
        // The bytes not yet taken move to the front of the buffer.
        const qsizetype skipped = text.data() - buffer.constData();
        held = text.size() - used;
        std::memmove(buffer.data(), buffer.constData() + skipped + used, size_t(held));
    }
    return loader.finish();
}

} // namespace velmora::letters
