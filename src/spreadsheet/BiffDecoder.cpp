/*
 * Decodes a BIFF spreadsheet stream (versions 2 to 8, as the first BOF record gives them) into a
 * Workbook of sheets holding typed cells. decode() wraps the bytes in a BiffDecoder and turns each
 * Failure, SheetLimitExceeded or bad_alloc into a failed ReadResult, so damaged() can stop
 * decoding from any depth. run() reads the globals substream first: its formats, XF records, date
 * mode, code page and shared string table are used by every worksheet read after it. Worksheets
 * are found by BOUNDSHEET offsets, follow one another in BIFF4 workbooks, or make up the whole
 * file. recordAt() fetches records, and collectContinued() copies a record with its CONTINUE
 * records so that ContinuedReader can read them as one.
 */
#include "spreadsheet/BiffDecoder.h"

#include "spreadsheet/NumberFormat.h"

#include <QtEndian>

#include <cstring>

namespace velmora::spreadsheet {

namespace {

// Record identifiers, named after the published description of the format.
enum : quint16 {
    idDimensions2 = 0x0000,
    idBlank2 = 0x0001,
    idInteger2 = 0x0002,
    idNumber2 = 0x0003,
    idLabel2 = 0x0004,
    idBoolErr2 = 0x0005,
    idFormula = 0x0006, // BIFF2 and BIFF5-8, with different layouts
    idString2 = 0x0007,
    idBof2 = 0x0009,
    idEof = 0x000A,
    idFormat2 = 0x001E,
    idDateMode = 0x0022,
    idFilePass = 0x002F,
    idContinue = 0x003C,
    idCodePage = 0x0042,
    idXf2 = 0x0043,
    idBoundSheet = 0x0085,
    idBundleSheet = 0x008F,
    idMulRk = 0x00BD,
    idMulBlank = 0x00BE,
    idRString = 0x00D6,
    idXf = 0x00E0,
    idSst = 0x00FC,
    idLabelSst = 0x00FD,
    idBlank = 0x0201,
    idNumber = 0x0203,
    idLabel = 0x0204,
    idBoolErr = 0x0205,
    idFormula3 = 0x0206,
    idString = 0x0207,
    idBof3 = 0x0209,
    idXf3 = 0x0243,
    idRk = 0x027E,
    idFormula4 = 0x0406,
    idBof4 = 0x0409,
    idFormat = 0x041E,
    idXf4 = 0x0443,
    idBof = 0x0809,
};

// Substream types, read from the second 16-bit word of a BOF record by versionFromBof().
enum : quint16 {
    bofGlobals = 0x0005,
    bofWorksheet = 0x0010,
    bofMacroSheet = 0x0040,
    bofWorkspace = 0x0100,
};

// BIFF2, BIFF3, BIFF4 and BIFF5-8 each have their own BOF identifier, and any of them opens a
// substream.
bool isBof(quint16 id)
{
    return id == idBof2 || id == idBof3 || id == idBof4 || id == idBof;
}

inline quint16 u16(const uchar *p)
{
    return qFromLittleEndian<quint16>(p);
}

inline quint32 u32(const uchar *p)
{
    return qFromLittleEndian<quint32>(p);
}

// The eight little-endian bytes are copied bit for bit into the double, with no numeric
// conversion.
inline double f64(const uchar *p)
{
    const quint64 bits = qFromLittleEndian<quint64>(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// `count` is the number of two-byte little-endian code units, so `p` must hold 2 * count bytes.
QString utf16String(const uchar *p, qsizetype count)
{
    QString s(count, Qt::Uninitialized);
    qFromLittleEndian<char16_t>(p, count, s.data());
    return s;
}

// A record followed by its CONTINUE records, read as one sequence of segments.
// A string whose characters run into the next segment finds a fresh option byte there.
class ContinuedReader {
public:
    // One record's body. `data` must stay valid for as long as the reader is used.
    struct Segment {
        const uchar *data;
        quint32 size;
    };
    // Filled by the caller before any read. Reading starts at the first segment and moves forward
    // only, tracked by m_segment and m_pos.
    std::vector<Segment> segments;

    // Copies n bytes, continuing across segment boundaries. It returns false as soon as the
    // segments run out, and `out` may then be partly written.
    bool read(uchar *out, quint32 n)
    {
        while (n > 0) {
            if (!ensureData())
                return false;
            const quint32 take = std::min(n, segments[m_segment].size - m_pos);
            std::memcpy(out, segments[m_segment].data + m_pos, take);
            out += take;
            m_pos += take;
            n -= take;
        }
        return true;
    }

    // Moves past n bytes in the same way as read(). It takes a 64-bit count because runs * 4 +
    // extSize can exceed 32 bits.
    bool skip(quint64 n)
    {
        while (n > 0) {
            if (!ensureData())
                return false;
            const quint64 take = std::min<quint64>(n, segments[m_segment].size - m_pos);
            m_pos += quint32(take);
            n -= take;
        }
        return true;
    }

    // True only when no segment after the current position holds another byte. Empty trailing
    // segments count as the end.
    bool atEnd() { return !ensureData(); }

    // An XLUnicodeString with a 16-bit character count.
    bool readString(QString &out)
    {
        // Header: a 16-bit character count followed by an option byte. Bit 0x08 adds a 16-bit
        // count of 4-byte formatting runs, and bit 0x04 adds a 32-bit size of extra data. Both are
        // skipped after the characters.
        uchar header[3];
        if (!read(header, 3))
            return false;
        quint32 remaining = u16(header);
        uchar flags = header[2];
        quint32 runs = 0;
        quint32 extSize = 0;
        if (flags & 0x08) {
            uchar b[2];
            if (!read(b, 2))
                return false;
            runs = u16(b);
        }
        if (flags & 0x04) {
            uchar b[4];
            if (!read(b, 4))
                return false;
            extSize = u32(b);
        }
        // `out` is sized for the full count at once. Each piece below writes its characters
        // through `dst`.
        out = QString(remaining, Qt::Uninitialized);
        char16_t *dst = reinterpret_cast<char16_t *>(out.data());
        // Bit 0x01 of the option byte selects two-byte characters and applies until the next
        // segment gives a new option byte.
        bool wide = flags & 0x01;
        bool firstPiece = true;
        while (remaining > 0) {
            // A string whose characters reach the end of a segment goes on in the next one, after
            // an option byte of its own. For example, a 5-character narrow string with 3 bytes
            // left takes 3 characters here. If the next segment then starts with 0x01, the last 2
            // characters are read as 4 bytes.
            if (m_pos >= segments[m_segment].size) {
                if (m_segment + 1 >= segments.size())
                    return false;
                ++m_segment;
                m_pos = 0;
                if (segments[m_segment].size == 0)
                    return false;
                wide = segments[m_segment].data[m_pos++] & 0x01;
            } else if (!firstPiece) {
                return false;
            }
            firstPiece = false;
            const Segment &seg = segments[m_segment];
            const quint32 avail = seg.size - m_pos;
            // In wide mode only whole characters are taken. With 7 bytes available, 3 characters
            // take 6 bytes and leave 1 byte, which the next iteration rejects.
            const quint32 take = std::min(remaining, wide ? avail / 2 : avail);
            // Reached when a wide piece has one byte or none to read from. Without this check the
            // loop would never advance.
            if (take == 0)
                return false;
            const uchar *src = seg.data + m_pos;
            if (wide) {
                qFromLittleEndian<char16_t>(src, take, dst);
            } else {
                for (quint32 i = 0; i < take; ++i)
                    dst[i] = src[i];
            }
            dst += take;
            m_pos += take * (wide ? 2 : 1);
            remaining -= take;
        }
        // The formatting runs and extra data may also span CONTINUE records, so they are skipped
        // through the segments.
        return skip(quint64(runs) * 4 + extSize);
    }

private:
    // Moves to the first later segment that still has bytes. It returns false, without moving,
    // when none is left, so a failed read leaves the position at the end.
    bool ensureData()
    {
        while (m_segment < segments.size() && m_pos >= segments[m_segment].size) {
            if (m_segment + 1 >= segments.size())
                return false;
            ++m_segment;
            m_pos = 0;
        }
        return m_segment < segments.size();
    }

    size_t m_segment = 0;
    quint32 m_pos = 0;
};

} // namespace

BiffDecoder::BiffDecoder(BiffStream &stream)
    : m_stream(stream)
{
}

void BiffDecoder::damaged(const QString &detail)
{
    throw Failure{ReadError::Kind::Damaged, detail};
}

// Returns false only when the 4-byte header does not fit in the stream, which callers treat as "no
// more records". A body that runs past the end, or a read that fails, throws instead. In memory
// `record.data` points into the stream. Otherwise it points into m_buffer, which the next call
// overwrites.
bool BiffDecoder::recordAt(qint64 offset, Record &record)
{
    if (offset < 0 || offset + 4 > m_stream.size())
        return false;
    uchar header[4];
    const uchar *direct = m_stream.direct();
    const uchar *p = direct ? direct + offset : header;
    if (!direct && !m_stream.read(offset, header, 4))
        damaged(QStringLiteral("flusso illeggibile alla posizione %1").arg(offset));
    record.id = u16(p);
    record.size = u16(p + 2);
    record.offset = offset;
    if (offset + 4 + qint64(record.size) > m_stream.size())
        damaged(QStringLiteral("record 0x%1 troncato alla posizione %2")
                    .arg(record.id, 4, 16, QLatin1Char('0'))
                    .arg(offset));
    if (direct) {
        record.data = p + 4;
    } else {
        // At least one byte is kept, so the buffer has storage even for an empty record.
        m_buffer.resize(std::max<size_t>(record.size, 1));
        if (!m_stream.read(offset + 4, m_buffer.data(), record.size))
            damaged(QStringLiteral("flusso illeggibile alla posizione %1").arg(offset));
        record.data = m_buffer.data();
    }
    return true;
}

// Keeps `first` and the CONTINUE records that follow it, and moves `offset` past them. The first
// record must be kept before recordAt() is called again, because in non-memory streams that call
// overwrites its data. m_continued is cleared on each call, so the segments stay valid only until
// the next call.
void BiffDecoder::collectContinued(const Record &first, qint64 &offset,
                                   std::vector<std::pair<const uchar *, quint32>> &segments)
{
    // In memory the records stay where they are; otherwise each is copied before the next is read.
    const bool direct = m_stream.direct() != nullptr;
    m_continued.clear();
    auto keep = [&](const Record &r) {
        if (direct) {
            segments.emplace_back(r.data, r.size);
        } else {
            m_continued.emplace_back(r.data, r.data + r.size);
            segments.emplace_back(nullptr, r.size);
        }
    };
    keep(first);
    Record r;
    while (recordAt(offset, r) && r.id == idContinue) {
        keep(r);
        offset += 4 + r.size;
    }
    // The copies are made first and their pointers set only after the loop, once m_continued has
    // stopped growing.
    if (!direct) {
        for (size_t i = 0; i < segments.size(); ++i)
            segments[i].first = m_continued[i].data();
    }
}

ReadResult BiffDecoder::decode(QByteArrayView stream)
{
    MemoryBiffStream memory(stream);
    return decode(memory);
}

// Failure covers damaged and encrypted files. Sheet limits report TooLarge or Damaged as the
// exception says, and running out of memory is reported as TooLarge.
ReadResult BiffDecoder::decode(BiffStream &stream)
{
    BiffDecoder decoder(stream);
    try {
        return decoder.run();
    } catch (const Failure &f) {
        return ReadResult::failure(f.kind, f.detail);
    } catch (const SheetLimitExceeded &e) {
        return ReadResult::failure(e.tooLarge ? ReadError::Kind::TooLarge : ReadError::Kind::Damaged, e.detail);
    } catch (const std::bad_alloc &) {
        return ReadResult::failure(ReadError::Kind::TooLarge, QStringLiteral("memoria esaurita"));
    }
}

// `type` receives the substream type from the second word. The BIFF2-4 BOF identifiers give the
// version by themselves. For the shared BIFF5-8 identifier, the version word 0x0600 gives 8 and
// 0x0500 gives 5. Otherwise the length decides: a 16-byte BOF with an empty version word gives 8,
// and an 8-byte one gives 5.
int BiffDecoder::versionFromBof(const Record &bof, quint16 &type) const
{
    if (bof.size < 4)
        damaged(QStringLiteral("record BOF troppo corto"));
    type = u16(bof.data + 2);
    switch (bof.id) {
    case idBof2:
        return 2;
    case idBof3:
        return 3;
    case idBof4:
        return 4;
    default:
        break;
    }
    const quint16 version = u16(bof.data);
    if (version == 0x0600)
        return 8;
    if (version == 0x0500)
        return 5;
    // Some writers leave the version field empty; the record length tells them apart.
    return bof.size >= 16 ? 8 : 5;
}

ReadResult BiffDecoder::run()
{
    Record bof;
    if (!recordAt(0, bof) || !isBof(bof.id))
        return ReadResult::failure(ReadError::Kind::UnknownFormat, QStringLiteral("manca il record BOF iniziale"));
    quint16 type = 0;
    m_version = versionFromBof(bof, type);
    QList<Sheet> sheets;

    // A BIFF4 workbook starts with a workspace BOF. A workspace type in any other version ends up
    // in the UnknownFormat branch.
    if (type == bofGlobals || (type == bofWorkspace && m_version == 4)) {
        qint64 offset = 4 + bof.size;
        readGlobals(offset);
        if (m_version >= 5) {
            // Sheets come out in BOUNDSHEET order, each read from the absolute offset that record
            // gave.
            for (const SheetEntry &entry : m_sheetEntries) {
                SheetBuilder builder(entry.name);
                readWorksheet(entry.offset, builder);
                sheets.append(builder.build());
            }
        } else {
            // A BIFF4 workbook: its worksheets follow the globals one after the other.
            Record r;
            size_t index = 0;
            // Sheets are read for as long as a BOF directly follows the previous EOF. `end`
            // returns the position after each sheet's EOF. Names come from BUNDLESHEET records in
            // order, and a sheet with no matching name gets an empty one.
            while (recordAt(offset, r) && isBof(r.id)) {
                SheetBuilder builder(index < m_bundleNames.size() ? m_bundleNames[index] : QString());
                qint64 end = offset;
                readWorksheet(offset, builder, &end);
                sheets.append(builder.build());
                offset = end;
                ++index;
            }
        }
    } else if (type == bofWorksheet || type == bofMacroSheet) {
        // A single worksheet file (Excel 2.x to 4.0): the sheet takes the file's name.
        SheetBuilder builder;
        // Reading starts again at offset 0, so readWorksheet() sees this same BOF and depth starts
        // at 1. Its inline globals pick up the formats and XF records.
        readWorksheet(0, builder);
        sheets.append(builder.build());
    } else {
        return ReadResult::failure(ReadError::Kind::UnknownFormat, QStringLiteral("nessun foglio di lavoro nel file"));
    }

    ReadResult result;
    result.workbook = Workbook(WorkbookFormat::Xls, m_dateSystem, sheets);
    result.workbook.setBiffVersion(m_version);
    return result;
}

// Returns true when the record is a global record and has been handled, which lets readWorksheet()
// use it for inline globals. `offset` is advanced only by SST, past its CONTINUE records.
bool BiffDecoder::handleGlobalRecord(const Record &r, qint64 &offset)
{
    const uchar *d = r.data;
    const quint32 n = r.size;
    switch (r.id) {
    case idFilePass:
        // Encrypted files are not decoded. This exits decode() as an Encrypted failure.
        throw Failure{ReadError::Kind::Encrypted, QStringLiteral("record FILEPASS")};
    case idCodePage:
        if (n >= 2) {
            const int cp = u16(d);
            // byteString() decodes one byte per character, so a UTF-16 code page is replaced by
            // windows-1252 for byte strings.
            m_codePage = CodePage(cp == CodePage::utf16 ? CodePage::windows1252 : cp);
        }
        return true;
    case idDateMode:
        if (n >= 2)
            m_dateSystem = u16(d) == 1 ? DateSystem::Excel1904 : DateSystem::Excel1900;
        return true;
    case idFormat2:
        // BIFF2 formats are numbered by the order they appear in. The ordinal advances even when a
        // record is too short to be stored, so later formats keep their numbers.
        if (n >= 1 && 1u + d[0] <= n)
            m_formats.insert(m_formatOrdinal, byteString(d + 1, d[0]));
        ++m_formatOrdinal;
        // Any new format or XF marks the cached XF kinds as stale. kindOfXf() rebuilds them on its
        // next call.
        m_kindsDirty = true;
        return true;
    case idFormat:
        if (m_version == 8) {
            if (n >= 2)
                m_formats.insert(u16(d), biff8String(r, 2, 2));
        } else if (m_version == 4) {
            // BIFF4 counts formats by order, like BIFF2, with the length byte at offset 2.
            if (n >= 3 && 3u + d[2] <= n)
                m_formats.insert(m_formatOrdinal, byteString(d + 3, d[2]));
            ++m_formatOrdinal;
        } else if (n >= 3 && 3u + d[2] <= n) {
            m_formats.insert(u16(d), byteString(d + 3, d[2]));
        }
        m_kindsDirty = true;
        return true;
    case idXf2:
        // An XF is appended even when its record is too short (format 0 is used then), so that XF
        // indexes in cells still match record order. In BIFF2 the format index is the low six bits
        // of the third byte.
        m_xfFormat.push_back(n >= 3 ? (d[2] & 0x3F) : 0);
        m_kindsDirty = true;
        return true;
    case idXf3:
    case idXf4:
        m_xfFormat.push_back(n >= 2 ? d[1] : 0);
        m_kindsDirty = true;
        return true;
    case idXf:
        m_xfFormat.push_back(n >= 4 ? u16(d + 2) : 0);
        m_kindsDirty = true;
        return true;
    case idSst:
        // This may read the CONTINUE records that follow and move `offset` past them.
        readSst(r, offset);
        return true;
    case idBoundSheet:
        readBoundSheet(r);
        return true;
    case idBundleSheet:
        if (n >= 7 && 7u + d[6] <= n)
            m_bundleNames.push_back(byteString(d + 7, d[6]));
        return true;
    default:
        return false;
    }
}

void BiffDecoder::readGlobals(qint64 &offset)
{
    Record r;
    while (true) {
        if (!recordAt(offset, r))
            damaged(QStringLiteral("manca il record EOF delle impostazioni globali"));
        // `offset` is moved past the record before it is handled, so that an SST can go on reading
        // its CONTINUE records from there.
        offset += 4 + r.size;
        if (r.id == idEof)
            return;
        // The globals must end with their EOF before any sheet's BOF.
        if (isBof(r.id))
            damaged(QStringLiteral("record BOF inatteso alla posizione %1").arg(r.offset));
        handleGlobalRecord(r, offset);
    }
}

void BiffDecoder::readSst(const Record &first, qint64 &offset)
{
    std::vector<std::pair<const uchar *, quint32>> segments;
    collectContinued(first, offset, segments);
    ContinuedReader reader;
    quint64 totalBytes = 0;
    for (const auto &[data, size] : segments) {
        reader.segments.push_back({data, size});
        totalBytes += size;
    }
    uchar header[8];
    if (!reader.read(header, 8))
        damaged(QStringLiteral("record SST troppo corto"));
    // The first four header bytes are not used. Only the count of unique strings is read.
    const quint32 unique = u32(header + 4);
    // Every string takes at least three bytes: never trust the count beyond that.
    m_sst->reserve(size_t(std::min<quint64>(unique, totalBytes / 3)));
    for (quint32 i = 0; i < unique; ++i) {
        if (reader.atEnd())
            break; // some writers overstate the count; the strings present are all there is
        QString s;
        if (!reader.readString(s))
            damaged(QStringLiteral("stringa %1 della tabella SST troncata").arg(i));
        // m_sst is shared with every sheet through setSharedStrings(), and LABELSST cells refer to
        // it by index.
        m_sst->push_back(std::move(s));
    }
}

void BiffDecoder::readBoundSheet(const Record &r)
{
    if (r.size < 7)
        damaged(QStringLiteral("record BOUNDSHEET troppo corto"));
    // The sheet's BOF position is an absolute offset in the stream, and run() reads the sheet from
    // there. The visibility byte at offset 4 is not used.
    const quint32 position = u32(r.data);
    const quint8 sheetType = r.data[5];
    QString name;
    if (m_version >= 8) {
        // BIFF8 names are Unicode strings with a one-byte length at offset 6. Earlier versions use
        // code-page bytes.
        name = biff8String(r, 6, 1);
    } else {
        const quint8 length = r.data[6];
        if (7u + length > r.size)
            damaged(QStringLiteral("nome del foglio troncato"));
        name = byteString(r.data + 7, length);
    }
    // Charts, macro sheets and modules hold no cells for us.
    if (sheetType != 0x00)
        return;
    m_sheetEntries.push_back({name, position});
}

QString BiffDecoder::byteString(const uchar *p, qsizetype length) const
{
    return m_codePage.decode(reinterpret_cast<const char *>(p), length);
}

// Reads a Unicode string from one record only, with no CONTINUE. `pos` is where its 1- or 2-byte
// length begins. `consumed` receives the bytes from `pos` through the formatting runs and extra
// data, limited to the record's end. For example, 3 narrow characters with a 2-byte length and no
// runs give 2 + 1 + 3 = 6.
QString BiffDecoder::biff8String(const Record &r, quint32 pos, int lengthBytes, quint32 *consumed) const
{
    const quint32 n = r.size;
    const uchar *d = r.data;
    if (quint64(pos) + lengthBytes + 1 > n)
        damaged(QStringLiteral("stringa troncata nel record 0x%1").arg(r.id, 4, 16, QLatin1Char('0')));
    const quint32 count = lengthBytes == 1 ? d[pos] : u16(d + pos);
    quint32 p = pos + lengthBytes;
    const uchar flags = d[p++];
    quint32 runs = 0;
    quint32 ext = 0;
    if (flags & 0x08) {
        if (p + 2 > n)
            damaged(QStringLiteral("stringa troncata"));
        runs = u16(d + p);
        p += 2;
    }
    if (flags & 0x04) {
        if (p + 4 > n)
            damaged(QStringLiteral("stringa troncata"));
        ext = u32(d + p);
        p += 4;
    }
    const quint64 bytes = quint64(count) * ((flags & 0x01) ? 2 : 1);
    if (p + bytes > n)
        damaged(QStringLiteral("stringa troncata nel record 0x%1").arg(r.id, 4, 16, QLatin1Char('0')));
    QString s =
        (flags & 0x01) ? utf16String(d + p, count) : QString::fromLatin1(reinterpret_cast<const char *>(d + p), count);
    if (consumed)
        *consumed = quint32(std::min<quint64>(p + bytes + quint64(runs) * 4 + ext, n)) - pos;
    return s;
}

// Cell text: a BIFF8 Unicode string, a one-byte length in BIFF2, and a two-byte length in BIFF3-5,
// where it is decoded with the code page.
QString BiffDecoder::cellLabel(const Record &r, quint32 pos) const
{
    if (m_version == 8)
        return biff8String(r, pos, 2);
    if (m_version == 2) {
        if (pos + 1 > r.size || pos + 1u + r.data[pos] > r.size)
            damaged(QStringLiteral("testo di cella troncato"));
        return byteString(r.data + pos + 1, r.data[pos]);
    }
    if (pos + 2 > r.size || pos + 2u + u16(r.data + pos) > r.size)
        damaged(QStringLiteral("testo di cella troncato"));
    return byteString(r.data + pos + 2, u16(r.data + pos));
}

QString BiffDecoder::formulaString(const Record &r, qint64 &offset)
{
    // In earlier versions a STRING record holds one plain label at offset 0, with no CONTINUE
    // records.
    if (m_version != 8)
        return cellLabel(r, 0);
    // Long results continue in CONTINUE records.
    std::vector<std::pair<const uchar *, quint32>> segments;
    // `offset` is moved past the CONTINUE records, so the sheet loop does not read them as records
    // of their own.
    collectContinued(r, offset, segments);
    ContinuedReader reader;
    for (const auto &[data, size] : segments)
        reader.segments.push_back({data, size});
    QString s;
    if (!reader.readString(s))
        damaged(QStringLiteral("risultato di formula troncato"));
    return s;
}

// Bit 0x02 marks a signed integer stored in the upper 30 bits. Otherwise those 30 bits are the top
// of a double whose lower 34 bits are zero. Bit 0x01 divides the result by 100. For example, 0x197
// gives 407 >> 2 = 101, then 1.01. 0x3FF00000 gives the double 1.0.
double BiffDecoder::rkValue(quint32 rk)
{
    double value;
    if (rk & 0x02) {
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 0x01) ? value / 100.0 : value;
}

// Unknown codes keep their value in decimal, so 0x2B becomes "#ERR43".
QString BiffDecoder::errorCode(quint8 code)
{
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    case 0x2A:
        return QStringLiteral("#N/A");
    default:
        return QStringLiteral("#ERR%1").arg(code);
    }
}

// A format stored in the file is classified from its text. Otherwise BIFF5 and later fall back to
// the built-in kind for the index, and earlier versions to a plain number.
CellType BiffDecoder::kindOfFormat(int formatIndex) const
{
    const auto it = m_formats.constFind(formatIndex);
    if (it != m_formats.constEnd())
        return NumberFormat::classify(*it);
    return m_version >= 5 ? NumberFormat::builtinKind(formatIndex) : CellType::Decimal;
}

// The kinds are rebuilt lazily, only after a format or XF record has changed them. This matters
// because inline globals can add formats and XF records between the cells of a sheet.
CellType BiffDecoder::kindOfXf(int xf)
{
    if (m_kindsDirty) {
        m_xfKind.resize(m_xfFormat.size());
        for (size_t i = 0; i < m_xfFormat.size(); ++i)
            m_xfKind[i] = kindOfFormat(m_xfFormat[i]);
        m_kindsDirty = false;
    }
    // An XF index outside the table gives a plain number rather than failing.
    if (xf < 0 || size_t(xf) >= m_xfKind.size())
        return CellType::Decimal;
    return m_xfKind[size_t(xf)];
}

Cell BiffDecoder::numberCell(double value, int xf)
{
    const CellType kind = kindOfXf(xf);
    if (kind == CellType::Decimal)
        return Cell::fromNumber(value);
    // Dates and times are turned from serial numbers using the date system the DATEMODE record
    // set.
    return Cell::fromSerial(value, kind, m_dateSystem);
}

// Returns the lowest sheet offset beyond `offset`, or the stream size. The result is used only to
// size the sheet's reservation.
qint64 BiffDecoder::substreamEnd(qint64 offset) const
{
    // Sheets follow one another: a sheet ends where the next one begins.
    qint64 end = m_stream.size();
    for (const SheetEntry &e : m_sheetEntries) {
        if (qint64(e.offset) > offset && qint64(e.offset) < end)
            end = e.offset;
    }
    return end;
}

// Reads one substream from its BOF through its matching EOF into `sheet`. When `end` is given, it
// receives the offset just past that EOF.
void BiffDecoder::readWorksheet(qint64 offset, SheetBuilder &sheet, qint64 *end)
{
    Record r;
    if (!recordAt(offset, r) || !isBof(r.id))
        damaged(QStringLiteral("il foglio \"%1\" non inizia con un record BOF").arg(sheet.name()));
    offset += 4 + r.size;
    sheet.setLimits(m_version >= 8 ? SheetBuilder::biff8Rows : SheetBuilder::biff5Rows, SheetBuilder::biffColumns);
    // BIFF8 allows more rows than earlier versions. Text cells of the shared string table are
    // stored by index into the shared table.
    sheet.setSharedStrings(m_sst);
    // Every cell takes at least six bytes of the sheet's records: room reserved that way is
    // bounded by the file and costs nothing until cells are stored in it.
    sheet.reserve(size_t(std::max<qint64>(substreamEnd(offset) - offset, 0) / 6));
    // Files of one worksheet keep their formats and settings in the sheet itself.
    const bool inlineGlobals = m_version <= 4 || m_sheetEntries.empty();
    // Counts the open substreams, so that the EOF of an embedded BOF does not end the sheet.
    int depth = 1;
    // Set by a formula whose result is text. The text comes in the next STRING record, which fills
    // the cell at pendingRow and pendingColumn.
    bool pendingString = false;
    quint32 pendingRow = 0;
    quint32 pendingColumn = 0;
    // BIFF2 cells carry their number format directly; map it through a fake XF table.
    auto biff2Cell = [&](double value, const uchar *attributes) {
        // BIFF2 cells store three attribute bytes at offset 4. The low six bits of the second byte
        // are the number format index.
        const CellType kind = kindOfFormat(attributes[1] & 0x3F);
        return kind == CellType::Decimal ? Cell::fromNumber(value) : Cell::fromSerial(value, kind, m_dateSystem);
    };
    // Throws Damaged when the record is shorter than the fixed part a cell type reads, before any
    // of it is read.
    auto need = [&](quint32 size) {
        if (r.size < size)
            damaged(QStringLiteral("record 0x%1 troppo corto alla posizione %2")
                        .arg(r.id, 4, 16, QLatin1Char('0'))
                        .arg(r.offset));
    };

    while (true) {
        if (!recordAt(offset, r))
            damaged(QStringLiteral("il foglio \"%1\" finisce senza record EOF").arg(sheet.name()));
        offset += 4 + r.size;
        const uchar *d = r.data;
        if (isBof(r.id)) {
            ++depth; // an embedded chart: skipped whole
            continue;
        }
        if (r.id == idEof) {
            if (--depth == 0)
                break;
            continue;
        }
        // Every record inside an embedded substream is skipped.
        if (depth > 1)
            continue;
        if (inlineGlobals && handleGlobalRecord(r, offset))
            continue;
        // A sheet without inline globals never passes through handleGlobalRecord(), so FILEPASS is
        // checked here as well.
        if (r.id == idFilePass)
            throw Failure{ReadError::Kind::Encrypted, QStringLiteral("record FILEPASS")};

        switch (r.id) {
        case idNumber2:
            // BIFF2 layout: row at 0, column at 2, attributes at 4, value at 7. An 8-byte double
            // needs 15 bytes.
            need(15);
            sheet.setCell(u16(d), u16(d + 2), biff2Cell(f64(d + 7), d + 4));
            break;
        case idInteger2:
            // The BIFF2 integer is an unsigned 16-bit value, so 9 bytes are needed.
            need(9);
            sheet.setCell(u16(d), u16(d + 2), biff2Cell(u16(d + 7), d + 4));
            break;
        case idLabel2:
            need(8);
            sheet.setCell(u16(d), u16(d + 2), Cell::fromText(cellLabel(r, 7)));
            break;
        // The byte at 8 chooses between a boolean (0) and an error code, and the value is at 7.
        case idBoolErr2:
            need(9);
            sheet.setCell(u16(d), u16(d + 2), d[8] ? Cell::fromError(errorCode(d[7])) : Cell::fromBoolean(d[7] != 0));
            break;
        case idNumber:
            // BIFF3 and later layout: row at 0, column at 2, XF index at 4, value at 6.
            need(14);
            sheet.setCell(u16(d), u16(d + 2), numberCell(f64(d + 6), u16(d + 4)));
            break;
        case idRk:
            need(10);
            sheet.setCell(u16(d), u16(d + 2), numberCell(rkValue(u32(d + 6)), u16(d + 4)));
            break;
        case idMulRk: {
            need(6);
            const quint32 row = u16(d);
            const quint32 firstColumn = u16(d + 2);
            // The items follow a 4-byte header, and 2 more bytes follow them. A 24-byte record
            // holds (24 - 6) / 6 = 3 items in bytes 4 to 21, for consecutive columns.
            const quint32 count = (r.size - 6) / 6;
            for (quint32 i = 0; i < count; ++i) {
                const uchar *item = d + 4 + i * 6;
                // Each item is a 16-bit XF index followed by a 32-bit RK value.
                sheet.setCell(row, firstColumn + i, numberCell(rkValue(u32(item + 2)), u16(item)));
            }
            break;
        }
        case idLabel:
        case idRString:
            need(8);
            sheet.setCell(u16(d), u16(d + 2), Cell::fromText(cellLabel(r, 6)));
            break;
        case idLabelSst: {
            need(10);
            // The index is checked against the table read in the globals, so a sheet cell never
            // refers past it.
            const quint32 index = u32(d + 6);
            if (index >= m_sst->size())
                damaged(QStringLiteral("riferimento %1 oltre la tabella delle stringhe").arg(index));
            sheet.setSharedText(u16(d), u16(d + 2), index);
            break;
        }
        case idBoolErr:
            need(8);
            sheet.setCell(u16(d), u16(d + 2), d[7] ? Cell::fromError(errorCode(d[6])) : Cell::fromBoolean(d[6] != 0));
            break;
        case idFormula:
        case idFormula3:
        case idFormula4: {
            // The cached result: a number, or a marker 0xFFFF in its top bytes.
            const quint32 resultAt = (m_version == 2) ? 7 : 6;
            need(resultAt + 8);
            const quint32 row = u16(d);
            const quint32 column = u16(d + 2);
            const uchar *res = d + resultAt;
            // Cleared for every formula, so that a STRING record can fill only the cell of the
            // formula just before it.
            pendingString = false;
            // When the top two bytes are 0xFF, the first byte gives the result type. Type 3 gives
            // empty text, and unknown types leave the cell unset.
            if (res[6] == 0xFF && res[7] == 0xFF) {
                switch (res[0]) {
                case 0: // text, in the STRING record that follows
                    pendingString = true;
                    pendingRow = row;
                    pendingColumn = column;
                    break;
                case 1:
                    sheet.setCell(row, column, Cell::fromBoolean(res[2] != 0));
                    break;
                case 2:
                    sheet.setCell(row, column, Cell::fromError(errorCode(res[2])));
                    break;
                case 3:
                    sheet.setCell(row, column, Cell::fromText(QString()));
                    break;
                default:
                    break;
                }
            } else if (m_version == 2) {
                sheet.setCell(row, column, biff2Cell(f64(res), d + 4));
            } else {
                sheet.setCell(row, column, numberCell(f64(res), u16(d + 4)));
            }
            break;
        }
        case idString:
        case idString2: {
            // A STRING record is always read, even when no text is pending, so that its CONTINUE
            // records are moved past.
            const QString text = formulaString(r, offset);
            if (pendingString)
                sheet.setCell(pendingRow, pendingColumn, Cell::fromText(text));
            pendingString = false;
            break;
        }
        default:
            break; // formatting, blanks, sizes: nothing we keep
        }
    }
    // After the loop, `offset` is just past the sheet's final EOF, where a BIFF4 workbook's next
    // sheet would start.
    if (end)
        *end = offset;
}

} // namespace velmora::spreadsheet
