#include "letters/LetterFile.h"

#include "files/InputFile.h"
#include "files/SaveFile.h"
#include "letters/Raccomanda.h"
#include "table/Cp1252.h"
#include "table/FieldText.h"
#include "table/RowBuilder.h"
#include "table/RowCodec.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QList>
#include <QVarLengthArray>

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

// True when the bytes are well-formed UTF-8: no stray continuation byte, no
// overlong form, no surrogate, nothing above U+10FFFF. Text in Windows-1252
// with accented letters practically never passes.
bool isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p != end) {
        if (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, sizeof word);
            if (!(word & 0x8080808080808080ULL)) {
                p += 8;
                continue;
            }
        }
        const uchar c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        uint lowest = 0;
        uint code = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            lowest = 0x80;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            lowest = 0x800;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            lowest = 0x10000;
            code = c & 0x07;
        } else {
            return false;
        }
        if (end - p <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += more + 1;
    }
    return true;
}

// Splits at TAB: the text before the first TAB, then the rest, until the rest is
// empty or holds no TAB (the rest is then the last piece). A trailing TAB
// therefore adds no empty piece, and an empty line has none.
// Values are short, so a plain scan beats a library search per value.
template <typename Visit> void splitAtTabs(QByteArrayView line, Visit &&visit)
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

// The lines of the file: a line ends at CR, at LF or at CR LF. The next CR and
// the next LF are each looked for once and kept until passed, so a file with
// only one of the two is still read in a single pass.
class LineReader {
public:
    explicit LineReader(QByteArrayView text)
        : m_text(text)
    {
    }

    bool atEnd() const { return m_pos >= m_text.size(); }
    qsizetype remaining() const { return m_text.size() - m_pos; }

    bool next(QByteArrayView &line)
    {
        if (atEnd())
            return false;
        const qsizetype n = m_text.size();
        if (m_cr < m_pos)
            m_cr = find('\r');
        if (m_lf < m_pos)
            m_lf = find('\n');
        const qsizetype end = qMin(m_cr, m_lf);
        line = m_text.sliced(m_pos, end - m_pos);
        qsizetype after = end + 1;
        if (end < n && m_text.at(end) == '\r' && after < n && m_text.at(after) == '\n')
            ++after;
        m_pos = after;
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

QString nativeName(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

QString LetterFile::datePattern(const QLocale &locale)
{
    return table::FieldText(locale).datePattern();
}

LetterFileResult LetterFile::toBytes(Raccomanda &set, QByteArray &out, const QLocale &locale)
{
    LetterFileResult result;
    out.clear();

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
        result.error = QStringLiteral(
            "La raccomandata in corso contiene un valore non valido: correggerlo prima di salvare.");
        return result;
    }

    const table::FieldText conversion(locale);
    const int rows = set.recordCount();

    // Written in Windows-1252; should a character have no place there, the
    // whole file is written again as UTF-8.
    auto build = [&](bool utf8) {
        out.clear();
        if (utf8)
            out.append(kBom);
        std::string line;
        for (int i = 0; i < stored.size(); ++i) {
            if (i > 0)
                line += '\t';
            line += set.field(stored.at(i)).name.toStdString();
        }
        line += "\r\n";
        out.append(line.data(), qsizetype(line.size()));

        QString scratch;
        for (int r = 0; r < rows; ++r) {
            line.clear();
            for (int i = 0; i < stored.size(); ++i) {
                if (i > 0)
                    line += '\t';
                const int f = stored.at(i);
                if (set.field(f).isText()) {
                    // Straight from the stored UTF-8, without a QString in between.
                    if (!appendEncodedUtf8(table::RowCodec::slice(set.rawRow(r), f), line, utf8))
                        return false;
                    continue;
                }
                const QVariant v = set.rowValue(r, f);
                if (!v.isValid())
                    continue;
                scratch.truncate(0);
                conversion.write(set.field(f), v, table::FieldText::Form::File, scratch);
                if (!appendEncoded(scratch, line, utf8))
                    return false;
            }
            line += "\r\n";
            if (r == 0) // one line tells roughly how large the file will be
                out.reserve(out.size() + qsizetype(line.size()) * qsizetype(rows) * 5 / 4);
            out.append(line.data(), qsizetype(line.size()));
        }
        return true;
    };
    if (!build(false))
        build(true);
    result.letters = rows;

    if (wasNew)
        set.last();
    else if (remembered >= 0)
        set.moveTo(remembered);
    return result;
}

LetterFileResult LetterFile::fromBytes(Raccomanda &set, const QByteArray &bytes, const QLocale &locale)
{
    LetterFileResult result;
    QByteArrayView text(bytes);
    // Files of this program are Windows-1252, or UTF-8 with a byte-order mark.
    // A file saved again by an editor as UTF-8 without the mark is recognised
    // by being wholly valid UTF-8 while holding bytes above 127.
    bool utf8 = text.startsWith(QByteArrayView(kBom));
    if (utf8)
        text = text.sliced(3);
    else
        utf8 = !isAscii(text) && isValidUtf8(text);
    LineReader lines(text);
    if (lines.atEnd())
        return result; // no line at all: the working set stays as it was

    QByteArrayView line;
    lines.next(line);
    const int fieldCount = set.fieldCount();
    qsizetype columnCount = 0;
    int namedFields = 0;
    QVarLengthArray<int, 32> columnOf(fieldCount); // column of each field, -1 when none
    std::fill(columnOf.begin(), columnOf.end(), -1);
    splitAtTabs(line, [&](QByteArrayView name) {
        // A name is short; a "name" of many kilobytes is no field and is not decoded.
        const int f = name.size() <= 256 ? set.fieldIndex(decodeValue(name, utf8)) : -1;
        if (f >= 0 && set.field(f).type != FieldType::AutoInc) {
            if (columnOf[f] < 0)
                ++namedFields;
            columnOf[f] = int(columnCount); // a name given twice: its last column counts
        }
        ++columnCount;
    });
    // A first line that names no field of a letter is no letter file (another
    // text, UTF-16, a damaged file): nothing is loaded and the working set stays.
    if (namedFields == 0) {
        result.ok = false;
        result.line = 1;
        result.error = QStringLiteral(
            "Il file non contiene raccomandate salvate: la prima riga non nomina alcun campo della raccomandata");
        return result;
    }

    // Emptied before the freeze, so that bound controls see the empty set at once
    // and drop any text typed but not yet handed over; frozen, they would hand it
    // to the first letter read.
    set.clearAll();
    FrozenControls frozen(set);

    // Every letter is packed in place and the set takes them all at once, numbered
    // 1, 2, 3 ... in file order, as confirming them one by one would number them.
    QVector<QByteArray> rows;
    if (!lines.atEnd() && !line.isEmpty())
        rows.reserve(qsizetype(double(lines.remaining()) / double(line.size() + 2) * 1.1) + 1);
    table::RowBuilder row(fieldCount);
    const int numberField = set.autoIncField();
    int lineNo = 1;
    auto finish = [&] {
        set.setRows(std::move(rows));
        set.first();
        result.letters = int(set.recordCount());
    };
    auto fail = [&](const QString &message) {
        finish();
        result.ok = false;
        result.line = lineNo;
        result.error = atLine(message, lineNo);
        return result;
    };

    ValueReader reader(utf8, locale);
    QVarLengthArray<QByteArrayView, 32> values;
    while (lines.next(line)) {
        ++lineNo;
        // An empty line holds no letter (this program never writes one): it
        // costs nothing, however many a damaged file has.
        if (line.isEmpty())
            continue;
        values.clear();
        splitAtTabs(line, [&values](QByteArrayView v) { values.append(v); });
        if (values.size() > columnCount) {
            return fail(QStringLiteral("La riga contiene %1 valori, ma l'intestazione ha solo %2 colonne")
                            .arg(values.size())
                            .arg(columnCount));
        }
        for (int f = 0; f < fieldCount; ++f) {
            if (f == numberField) {
                row.addInt32(qint32(rows.size() + 1));
                continue;
            }
            const int column = columnOf[f];
            if (column < 0 || column >= values.size() || values[column].isEmpty()) {
                row.addNull();
                continue;
            }
            const QString error = reader.give(row, set.field(f), values[column]);
            if (!error.isEmpty()) {
                row.take();
                return fail(error);
            }
        }
        rows.append(row.take());
    }
    finish();
    return result;
}

LetterFileResult LetterFile::save(Raccomanda &set, const QString &path, const QLocale &locale)
{
    QByteArray bytes;
    LetterFileResult result = toBytes(set, bytes, locale);
    if (!result.ok)
        return result;

    files::SaveFile file(path);
    if (!file.open()) {
        result.ok = false;
        result.error = QStringLiteral("Impossibile creare il file \"%1\": %2.").arg(nativeName(path), file.reason());
        return result;
    }
    if (!file.writeAll(bytes) || !file.commit()) {
        file.cancelWriting();
        result.ok = false;
        result.error = QStringLiteral("Impossibile scrivere il file \"%1\": %2.").arg(nativeName(path), file.reason());
        return result;
    }
    return result;
}

LetterFileResult LetterFile::load(Raccomanda &set, const QString &path, const QLocale &locale)
{
    QByteArray bytes;
    QString error;
    if (!files::InputFile::read(path, &bytes, &error)) {
        LetterFileResult result;
        result.ok = false;
        result.error = error;
        return result;
    }
    return fromBytes(set, bytes, locale);
}

} // namespace velmora::letters
