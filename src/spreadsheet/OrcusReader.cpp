/*
 * Reads .xlsx and .ods workbooks into Sheets through liborcus, with readInProcess as the entry
 * point. inspectZip first walks the zip's central directory to reject sizes the unpacker should
 * not trust and to tell the two formats apart. liborcus then drives the Factory callbacks: Strings
 * keeps the shared text, Styles works out from number formats which xf indexes mean dates, and one
 * SheetImport per sheet collects cells. Numbers are held back until finish, because styles may
 * arrive after the cells. After liborcus is done, xlsx worksheets are parsed again for inline
 * strings and ISO dates and checked against the sheet that was built, while for ods, multi-line
 * text is restored from content.xml.
 */
#include "spreadsheet/OrcusReader.h"

#include "spreadsheet/ColumnLetters.h"
#include "spreadsheet/ContainedReader.h"
#include "spreadsheet/NumberFormat.h"
#include "spreadsheet/OdsCellLines.h"
#include "spreadsheet/OpcPackage.h"
#include "spreadsheet/SheetBuilder.h"
#include "spreadsheet/WorksheetValues.h"

#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>

#include <QHash>
#include <QXmlStreamReader>
#include <QtEndian>

#include <cctype>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace velmora::spreadsheet {

namespace oss = orcus::spreadsheet;
namespace iface = orcus::spreadsheet::iface;

namespace {

// The view carries its own length and need not end in a zero byte, so the size is passed
// explicitly.
QString fromUtf8(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// ---- zip directory check ----------------------------------------------------------

enum class ZipContent { Xlsx, Ods, Other, Broken, TooLarge };

// Checks each central-directory entry against its local header and the file's bounds before
// liborcus unpacks anything. Every failed check returns Broken at once, so the first bad entry
// decides the result.
ZipContent inspectZip(const QByteArray &data)
{
    const auto *p = reinterpret_cast<const uchar *>(data.constData());
    const qsizetype n = data.size();
    // 22 bytes is the fixed size of a zip end-of-central-directory record, so a shorter file
    // cannot hold one.
    if (n < 22)
        return ZipContent::Broken;
    const qsizetype eocd = OpcPackage::endOfDirectory(data);
    if (eocd < 0)
        return ZipContent::Broken;
    // Offsets 10, 12 and 16 of the end record hold the total entry count, the directory's size and
    // its start, as the zip format defines them.
    const quint16 entries = qFromLittleEndian<quint16>(p + eocd + 10);
    const quint32 dirSize = qFromLittleEndian<quint32>(p + eocd + 12);
    const quint32 dirOffset = qFromLittleEndian<quint32>(p + eocd + 16);
    // 0xFFFFFFFF marks a zip64 directory offset. Otherwise the directory must end at or before the
    // end record: with offset 1000, size 200 and eocd 1150, 1200 > 1150 gives Broken. The sum is
    // taken in 64 bits so it cannot wrap.
    if (dirOffset == 0xFFFFFFFFu || quint64(dirOffset) + dirSize > quint64(eocd))
        return ZipContent::Broken;
    quint64 unpacked = 0;
    bool workbookXml = false;
    bool contentXml = false;
    qsizetype pos = dirOffset;
    for (quint32 i = 0; i < entries; ++i) {
        // 46 bytes is the fixed part of a central-directory header, and the signature must match,
        // or the walk has drifted off the entries.
        if (pos + 46 > eocd || qFromLittleEndian<quint32>(p + pos) != 0x02014b50)
            return ZipContent::Broken;
        const quint16 method = qFromLittleEndian<quint16>(p + pos + 10);
        const quint32 packed = qFromLittleEndian<quint32>(p + pos + 20);
        const quint32 size = qFromLittleEndian<quint32>(p + pos + 24);
        const quint16 nameLength = qFromLittleEndian<quint16>(p + pos + 28);
        const quint16 extraLength = qFromLittleEndian<quint16>(p + pos + 30);
        const quint16 commentLength = qFromLittleEndian<quint16>(p + pos + 32);
        const quint32 local = qFromLittleEndian<quint32>(p + pos + 42);
        // The entry's name is read below, so it must lie wholly before the end record.
        if (pos + 46 + nameLength > eocd)
            return ZipContent::Broken;
        // The entry's own header and its packed bytes must lie in the file, before the
        // directory; the unpacker sizes its buffers from these numbers.
        if (quint64(local) + 30 > dirOffset || qFromLittleEndian<quint32>(p + local) != 0x04034b50)
            return ZipContent::Broken;
        // Both reads are within the file because local + 30 <= dirOffset was checked just above.
        // Offsets 26 and 28 are the local name and extra lengths, and the data follows the 30-byte
        // fixed header.
        const quint16 localFlags = qFromLittleEndian<quint16>(p + local + 6);
        const quint64 dataStart = quint64(local) + 30 + qFromLittleEndian<quint16>(p + local + 26)
            + qFromLittleEndian<quint16>(p + local + 28);
        if (dataStart + packed > dirOffset)
            return ZipContent::Broken;
        // With flag bit 3 the local sizes may be zero and the real ones follow the data. Without
        // it, they must equal the directory's, so the two views of an entry agree.
        if (!(localFlags & 0x08)
            && (qFromLittleEndian<quint32>(p + local + 18) != packed
                || qFromLittleEndian<quint32>(p + local + 22) != size))
            return ZipContent::Broken;
        if (size == 0xFFFFFFFFu)
            return ZipContent::TooLarge; // zip64: far beyond any address book
        // Deflate cannot shrink data more than about 1032 to 1: a larger claim is a lie that
        // would only make the unpacker allocate for nothing; a stored entry is its own size.
        if (packed != 0xFFFFFFFFu && ((method == 0 && size != packed) || quint64(size) > quint64(packed) * 1100 + 1024))
            return ZipContent::Broken;
        // Summed in 64 bits: even 65535 entries of nearly 4 GiB each cannot overflow it.
        unpacked += size;
        const QByteArray name(reinterpret_cast<const char *>(p + pos + 46), nameLength);
        // Names are compared exactly, at the package root, with no case folding.
        if (name == "xl/workbook.xml")
            workbookXml = true;
        else if (name == "content.xml")
            contentXml = true;
        // The next header follows the fixed 46 bytes and the three variable-length fields.
        pos += 46 + nameLength + extraLength + commentLength;
    }
    // The total is judged only after every entry has passed, so a damaged entry reports Broken
    // rather than TooLarge.
    if (unpacked > OrcusReader::maxUnpackedBytes)
        return ZipContent::TooLarge;
    // A zip holding both xl/workbook.xml and content.xml is taken as xlsx.
    if (workbookXml)
        return ZipContent::Xlsx;
    // OpenDocument stores its media type first, uncompressed, right after the first header.
    if (contentXml && data.left(200).contains("application/vnd.oasis.opendocument.spreadsheet"))
        return ZipContent::Ods;
    return ZipContent::Other;
}

// ---- the import interfaces, kept to what a reader of values needs -----------------

class Strings : public iface::import_shared_strings {
public:
    // Shared with each SheetBuilder through setSharedStrings, so builders can store cells as
    // indexes into it. `strings` refers to the same vector, so pushes through it are what the
    // builders see.
    std::shared_ptr<std::vector<QString>> table = std::make_shared<std::vector<QString>>();
    std::vector<QString> &strings = *table;
    // Runs of a rich-text string gather here until commit_segments.
    QString segments;

    // Each call gets a new index, even for text already in the table: duplicates are not merged,
    // so indexes follow the order of calls.
    size_t append(std::string_view s) override
    {
        strings.push_back(fromUtf8(s));
        return strings.size() - 1;
    }
    // Same as append: the string is stored once more, not looked up.
    size_t add(std::string_view s) override { return append(s); }
    void set_segment_font(size_t) override { }
    void set_segment_bold(bool) override { }
    void set_segment_italic(bool) override { }
    void set_segment_font_name(std::string_view) override { }
    void set_segment_font_size(double) override { }
    void set_segment_font_color(oss::color_elem_t, oss::color_elem_t, oss::color_elem_t, oss::color_elem_t) override { }
    void append_segment(std::string_view s) override { segments += fromUtf8(s); }
    // The runs become one plain string and their formatting is dropped. Clearing the buffer keeps
    // the next rich string from starting with this one's text.
    size_t commit_segments() override
    {
        strings.push_back(segments);
        segments.clear();
        return strings.size() - 1;
    }
};

// Only number formats matter: they tell dates from numbers.
class Styles : public iface::import_styles {
public:
    // One kind per committed cell xf, in commit order, so an xf index from a cell looks up its
    // kind directly.
    std::vector<CellType> xfKinds;

    // An xf never committed, for example one referenced before styles arrive or out of range,
    // reads as a plain number.
    CellType kindOfXf(size_t xf) const { return xf < xfKinds.size() ? xfKinds[xf] : CellType::Decimal; }

    void set_font_count(size_t) override { }
    void set_font_bold(bool) override { }
    void set_font_italic(bool) override { }
    void set_font_name(std::string_view) override { }
    void set_font_size(double) override { }
    void set_font_underline(oss::underline_t) override { }
    void set_font_underline_width(oss::underline_width_t) override { }
    void set_font_underline_mode(oss::underline_mode_t) override { }
    void set_font_underline_type(oss::underline_type_t) override { }
    void set_font_underline_color(oss::color_elem_t, oss::color_elem_t, oss::color_elem_t, oss::color_elem_t) override
    {
    }
    void set_font_color(oss::color_elem_t, oss::color_elem_t, oss::color_elem_t, oss::color_elem_t) override { }
    void set_strikethrough_style(oss::strikethrough_style_t) override { }
    void set_strikethrough_type(oss::strikethrough_type_t) override { }
    void set_strikethrough_width(oss::strikethrough_width_t) override { }
    void set_strikethrough_text(oss::strikethrough_text_t) override { }
    // The commit methods return running counts, so each committed item gets the next index, though
    // nothing else about it is kept.
    size_t commit_font() override { return m_fonts++; }
    void set_fill_count(size_t) override { }
    void set_fill_pattern_type(oss::fill_pattern_t) override { }
    void set_fill_fg_color(oss::color_elem_t, oss::color_elem_t, oss::color_elem_t, oss::color_elem_t) override { }
    void set_fill_bg_color(oss::color_elem_t, oss::color_elem_t, oss::color_elem_t, oss::color_elem_t) override { }
    size_t commit_fill() override { return m_fills++; }
    void set_border_count(size_t) override { }
    void set_border_style(oss::border_direction_t, oss::border_style_t) override { }
    void set_border_color(oss::border_direction_t, oss::color_elem_t, oss::color_elem_t, oss::color_elem_t,
                          oss::color_elem_t) override
    {
    }
    void set_border_width(oss::border_direction_t, double, orcus::length_unit_t) override { }
    size_t commit_border() override { return m_borders++; }
    void set_cell_hidden(bool) override { }
    void set_cell_locked(bool) override { }
    void set_cell_print_content(bool) override { }
    void set_cell_formula_hidden(bool) override { }
    size_t commit_cell_protection() override { return m_protections++; }

    void set_number_format_count(size_t) override { }
    // Reset to 0 after every commit, so a format without an identifier is filed under 0.
    void set_number_format_identifier(size_t id) override { m_formatId = id; }
    void set_number_format_code(std::string_view s) override { m_formatCode = fromUtf8(s); }
    // The kind is filed both by identifier and by commit order. For example, the first committed
    // format, with id 164 and code "yyyy-mm-dd", gives byId[164] and byIndex[0] the same kind.
    size_t commit_number_format() override
    {
        const CellType kind = NumberFormat::classify(m_formatCode);
        m_formatsById.insert(m_formatId, kind);
        m_formatsByIndex.push_back(kind);
        m_formatId = 0;
        m_formatCode.clear();
        return m_formatsByIndex.size() - 1;
    }

    void set_cell_xf_count(size_t) override { }
    void set_cell_style_xf_count(size_t) override { }
    void set_dxf_count(size_t) override { }
    void set_xf_font(size_t) override { }
    void set_xf_fill(size_t) override { }
    void set_xf_border(size_t) override { }
    void set_xf_protection(size_t) override { }
    // xlsx passes the format's identifier; built-in identifiers are not stored in the file.
    void set_xf_number_format(size_t index) override { m_xfFormat = index; }
    void set_xf_style_xf(size_t) override { }
    void set_xf_apply_alignment(bool) override { }
    void set_xf_horizontal_alignment(oss::hor_alignment_t) override { }
    void set_xf_vertical_alignment(oss::ver_alignment_t) override { }
    // Lookup order: a format defined in the file under this identifier; then a built-in identifier
    // below 164; then the value read as a position in commit order; otherwise a number. For
    // example, 14 with no custom format 14 goes to builtinKind(14), while 200 with only three
    // custom formats gives Decimal.
    size_t commit_cell_xf() override
    {
        CellType kind;
        const auto it = m_formatsById.constFind(m_xfFormat);
        if (it != m_formatsById.constEnd())
            kind = *it;
        else if (m_xfFormat < 164)
            kind = NumberFormat::builtinKind(int(m_xfFormat));
        else if (m_xfFormat < m_formatsByIndex.size())
            kind = m_formatsByIndex[m_xfFormat];
        else
            kind = CellType::Decimal;
        xfKinds.push_back(kind);
        m_xfFormat = 0;
        return xfKinds.size() - 1;
    }
    // Resetting here keeps a style xf's number format from leaking into the next cell xf.
    size_t commit_cell_style_xf() override
    {
        m_xfFormat = 0;
        return m_styleXfs++;
    }
    // Same reset for differential formats, which never reach xfKinds.
    size_t commit_dxf() override
    {
        m_xfFormat = 0;
        return m_dxfs++;
    }
    void set_cell_style_count(size_t) override { }
    void set_cell_style_name(std::string_view) override { }
    void set_cell_style_xf(size_t) override { }
    void set_cell_style_builtin(size_t) override { }
    void set_cell_style_parent_name(std::string_view) override { }
    size_t commit_cell_style() override { return m_cellStyles++; }

private:
    size_t m_fonts = 0, m_fills = 0, m_borders = 0, m_protections = 0;
    size_t m_styleXfs = 0, m_dxfs = 0, m_cellStyles = 0;
    size_t m_formatId = 0;
    QString m_formatCode;
    QHash<size_t, CellType> m_formatsById;
    std::vector<CellType> m_formatsByIndex;
    size_t m_xfFormat = 0;
};

class GlobalSettings : public iface::import_global_settings {
public:
    DateSystem dateSystem = DateSystem::Excel1900;
    oss::formula_grammar_t grammar = oss::formula_grammar_t::unknown;

    // Only the year is looked at: 1904 selects the 1904 system, and every other origin keeps 1900.
    void set_origin_date(int year, int, int) override
    {
        dateSystem = year == 1904 ? DateSystem::Excel1904 : DateSystem::Excel1900;
    }
    // The grammar is only stored, so the getter can hand back what the filter set.
    void set_default_formula_grammar(oss::formula_grammar_t g) override { grammar = g; }
    oss::formula_grammar_t get_default_formula_grammar() const override { return grammar; }
    void set_character_set(orcus::character_set_t) override { }
};

// Cell references met while reading (sheet dimensions, merged ranges, tables), in A1 style.
// Nothing we keep depends on them, so a reference we cannot read resolves to A1.
class ReferenceResolver : public iface::import_reference_resolver {
public:
    // Takes what follows the last '!' or '.', then an optional '$', letters, another optional '$'
    // and digits. For "Sheet1!$B$12", column 2 and row 12 give {column 1, row 11}. Each loop stops
    // once its value exceeds Excel's limit, so long runs cannot overflow, and an out-of-range part
    // stays 0.
    oss::src_address_t resolve_address(std::string_view address) override
    {
        oss::src_address_t result{0, 0, 0};
        std::string_view s = address;
        const size_t sheetEnd = s.find_last_of("!.");
        if (sheetEnd != std::string_view::npos)
            s.remove_prefix(sheetEnd + 1);
        size_t i = 0;
        if (i < s.size() && s[i] == '$')
            ++i;
        qint64 column = 0;
        while (i < s.size() && std::isalpha(uchar(s[i])) && column <= 16384) {
            column = column * 26 + (std::toupper(uchar(s[i])) - 'A' + 1);
            ++i;
        }
        if (i < s.size() && s[i] == '$')
            ++i;
        qint64 row = 0;
        while (i < s.size() && std::isdigit(uchar(s[i])) && row <= 1048576) {
            row = row * 10 + (s[i] - '0');
            ++i;
        }
        if (column >= 1 && column <= 16384)
            result.column = oss::col_t(column - 1);
        if (row >= 1 && row <= 1048576)
            result.row = oss::row_t(row - 1);
        return result;
    }
    // A single address with no colon becomes a one-cell range.
    oss::src_range_t resolve_range(std::string_view range) override
    {
        const size_t colon = range.find(':');
        if (colon == std::string_view::npos) {
            const oss::src_address_t a = resolve_address(range);
            return {a, a};
        }
        return {resolve_address(range.substr(0, colon)), resolve_address(range.substr(colon + 1))};
    }
};

struct Factory;

// A value waiting for the end of the file, when every cell's number format is known.
struct PendingNumber {
    quint32 row;
    quint32 column;
    double value;
    // Meaningful only when formatted is true, since 0 is also a real xf index.
    size_t xf;
    // Set when a format arrived right after the value. Otherwise finish looks in the cell and
    // range formats.
    bool formatted;
};

class SheetImport;

// Collects one formula cell's cached result between set_position and commit. The formula text
// itself is ignored.
class Formula : public iface::import_formula {
public:
    explicit Formula(SheetImport &sheet)
        : m_sheet(sheet)
    {
    }
    // Everything is reset per cell, so a result left over from the previous formula cannot be
    // committed here.
    void set_position(oss::row_t row, oss::col_t col) override
    {
        m_row = row;
        m_column = col;
        m_result = Cell();
        m_number = false;
    }
    void set_formula(oss::formula_grammar_t, std::string_view) override { }
    void set_shared_formula_index(size_t) override { }
    void set_result_string(std::string_view value) override { m_result = Cell::fromText(fromUtf8(value)); }
    // Kept as a raw double, not a Cell, because whether it is a date depends on a format judged
    // only in finish.
    void set_result_value(double value) override
    {
        m_value = value;
        m_number = true;
    }
    void set_result_bool(bool value) override { m_result = Cell::fromBoolean(value); }
    void set_result_empty() override { m_result = Cell(); }
    void commit() override;

private:
    SheetImport &m_sheet;
    oss::row_t m_row = 0;
    oss::col_t m_column = 0;
    Cell m_result;
    double m_value = 0;
    bool m_number = false;
};

// Receives one sheet's cells from liborcus. Text, booleans and dates go straight to the builder,
// while numbers wait in `numbers` for finish.
class SheetImport : public iface::import_sheet {
public:
    SheetImport(const QString &name, Strings &strings, Styles &styles)
        : builder(name)
        , m_strings(strings)
        , m_styles(styles)
        , m_formula(*this)
    {
        // Both builder settings must be in place before the first cell arrives.
        builder.setSharedStrings(strings.table);
        builder.setLimits(SheetBuilder::xmlRows, SheetBuilder::xmlColumns);
    }

    SheetBuilder builder;
    std::vector<PendingNumber> numbers;
    // key() puts the row in the high 32 bits and the column in the low ones: row 3, column 5 gives
    // 0x0000000300000005.
    QHash<quint64, size_t> formats; // xf of single cells
    struct FormatRange {
        quint32 firstRow, firstColumn, lastRow, lastColumn;
        size_t xf;
    };
    // Searched from the back in finish, so a later range covering the same cell wins.
    std::vector<FormatRange> formatRanges;

    // Negative coordinates are dropped by every setter that checks this.
    static bool valid(oss::row_t row, oss::col_t col) { return row >= 0 && col >= 0; }
    static quint64 key(quint32 row, quint32 col) { return (quint64(row) << 32) | col; }

    iface::import_formula *get_formula() override { return &m_formula; }

    // The text is kept as given, with no attempt to read a number or date from it.
    void set_auto(oss::row_t row, oss::col_t col, std::string_view s) override
    {
        noteCell(row, col);
        if (valid(row, col))
            builder.setCell(quint32(row), quint32(col), Cell::fromText(fromUtf8(s)));
    }
    // Checking against the table's size keeps the builder from holding an index past it. The
    // exception ends the read as Damaged in readInProcess.
    void set_string(oss::row_t row, oss::col_t col, oss::string_id_t index) override
    {
        noteCell(row, col);
        if (!valid(row, col))
            return;
        if (index >= m_strings.strings.size())
            throw std::runtime_error("shared string index out of range");
        builder.setSharedText(quint32(row), quint32(col), quint32(index));
    }
    void set_value(oss::row_t row, oss::col_t col, double value) override
    {
        // The last-cell marker is cleared, because a following set_format for this number is
        // matched through numbers.back(), not through the text-cell check.
        noteCell(-1, -1);
        if (!valid(row, col))
            return;
        // Numbers wait for their formats; they count towards the sheet's limits all the same.
        builder.checkLimits(quint32(row), quint32(col), numbers.size());
        numbers.push_back({quint32(row), quint32(col), value, 0, false});
    }
    void set_bool(oss::row_t row, oss::col_t col, bool value) override
    {
        noteCell(row, col);
        if (valid(row, col))
            builder.setCell(quint32(row), quint32(col), Cell::fromBoolean(value));
    }
    void set_date_time(oss::row_t row, oss::col_t col, int year, int month, int day, int hour, int minute,
                       double second) override
    {
        if (!valid(row, col))
            return;
        const QDate date(year, month, day);
        // Parts out of their range (possible in a damaged file) leave the time at midnight.
        const double msecs = ((double(hour) * 60 + minute) * 60 + second) * 1000 + 0.5;
        const bool timeValid = msecs >= 0 && msecs < 86400000.0;
        const QTime time = QTime(0, 0).addMSecs(timeValid ? int(msecs) : 0);
        // Anything under 1 ms past midnight is a plain date.
        const bool hasTime = timeValid && msecs >= 1;
        builder.setCell(quint32(row), quint32(col),
                        Cell::fromDateTime(QDateTime(date, time), hasTime ? CellType::DateTime : CellType::Date));
    }
    // Styles may arrive after the cells (xlsx reads them last), so formats are kept as
    // indexes and judged at the end. Only number cells need them.
    void set_format(oss::row_t row, oss::col_t col, size_t xf) override
    {
        if (!valid(row, col))
            return;
        if (!numbers.empty() && numbers.back().row == quint32(row) && numbers.back().column == quint32(col)) {
            numbers.back().xf = xf; // the usual order: the value, then its format
            numbers.back().formatted = true;
        } else if (xf != 0 && !(m_lastRow == row && m_lastColumn == col)) {
            // A format for a cell not yet seen; a format for the text cell just set is of no use.
            formats.insert(key(quint32(row), quint32(col)), xf);
        }
    }
    // Empty ranges and xf 0 are skipped, as are ranges past the first 4096.
    void set_format(oss::row_t rowStart, oss::col_t colStart, oss::row_t rowEnd, oss::col_t colEnd, size_t xf) override
    {
        // Ranges come from row and column styles: a handful in real files, so a file that
        // sends thousands is not allowed to make the final pass quadratic.
        if (valid(rowStart, colStart) && rowEnd >= rowStart && colEnd >= colStart && xf != 0
            && formatRanges.size() < 4096)
            formatRanges.push_back({quint32(rowStart), quint32(colStart), quint32(rowEnd), quint32(colEnd), xf});
    }
    void fill_down_cells(oss::row_t, oss::col_t, oss::row_t) override { }
    // Reports Excel's full grid, 1048576 rows by 16384 columns.
    oss::range_size_t get_sheet_size() const override { return {1048576, 16384}; }

    // Each pending number takes, in order, the format attached right after it, its single-cell
    // format, or the latest range containing it, and otherwise stays a plain number. Dates become
    // serials in `system`. Clearing `numbers` keeps a second call from adding them again.
    Sheet finish(DateSystem system)
    {
        for (const PendingNumber &n : numbers) {
            size_t xf = n.xf;
            bool formatted = n.formatted;
            if (!formatted) {
                const auto it = formats.constFind(key(n.row, n.column));
                if (it != formats.constEnd()) {
                    xf = *it;
                    formatted = true;
                }
            }
            if (!formatted) {
                for (auto r = formatRanges.rbegin(); r != formatRanges.rend(); ++r) {
                    if (n.row >= r->firstRow && n.row <= r->lastRow && n.column >= r->firstColumn
                        && n.column <= r->lastColumn) {
                        xf = r->xf;
                        formatted = true;
                        break;
                    }
                }
            }
            const CellType kind = formatted ? m_styles.kindOfXf(xf) : CellType::Decimal;
            builder.setCell(n.row, n.column,
                            kind == CellType::Decimal ? Cell::fromNumber(n.value)
                                                      : Cell::fromSerial(n.value, kind, system));
        }
        numbers.clear();
        return builder.build();
    }

    void noteCell(oss::row_t row, oss::col_t col)
    {
        m_lastRow = row;
        m_lastColumn = col;
    }

private:
    // -1 matches no real cell, so no format is mistaken for a text cell's before any text arrives.
    oss::row_t m_lastRow = -1;
    oss::col_t m_lastColumn = -1;
    Strings &m_strings;
    Styles &m_styles;
    Formula m_formula;
};

// Numeric results go through set_value so they join the pending numbers and can take a format like
// any other number. Other results are set as they are.
void Formula::commit()
{
    if (m_row < 0 || m_column < 0)
        return;
    if (m_number)
        m_sheet.set_value(m_row, m_column, m_value);
    else
        m_sheet.builder.setCell(quint32(m_row), quint32(m_column), m_result);
}

// Owns the interfaces shared by the whole workbook and one SheetImport per sheet, in the order
// liborcus appends them.
class Factory : public iface::import_factory {
public:
    Strings strings;
    Styles styles;
    GlobalSettings settings;
    ReferenceResolver resolver;
    std::vector<std::unique_ptr<SheetImport>> sheets;

    iface::import_global_settings *get_global_settings() override { return &settings; }
    iface::import_shared_strings *get_shared_strings() override { return &strings; }
    iface::import_styles *get_styles() override { return &styles; }
    iface::import_reference_resolver *get_reference_resolver(oss::formula_ref_context_t) override { return &resolver; }

    // The index must equal the current count, so sheets arrive in order. A repeated or skipped
    // index gets nullptr instead of a second sheet.
    iface::import_sheet *append_sheet(oss::sheet_t index, std::string_view name) override
    {
        if (index != oss::sheet_t(sheets.size()))
            return nullptr;
        sheets.push_back(std::make_unique<SheetImport>(fromUtf8(name), strings, styles));
        return sheets.back().get();
    }
    // The first sheet with that exact name wins, found by a linear search.
    iface::import_sheet *get_sheet(std::string_view name) override
    {
        const QString wanted = fromUtf8(name);
        for (auto &s : sheets) {
            if (s->builder.name() == wanted)
                return s.get();
        }
        return nullptr;
    }
    iface::import_sheet *get_sheet(oss::sheet_t index) override
    {
        return (index >= 0 && size_t(index) < sheets.size()) ? sheets[size_t(index)].get() : nullptr;
    }
    // Nothing is done here: sheets are finished by the caller after any extra passes.
    void finalize() override { }
};

// ---- what liborcus passes over ----------------------------------------------------

// liborcus 0.17 passes over cells that carry their text in the cell itself
// (t="inlineStr", written by many exporters instead of the shared string table) and
// cells that hold an ISO 8601 date (t="d"). They are read here from the worksheets,
// after liborcus: only worksheets that hold such cells are parsed a second time.

std::optional<QByteArray> zipEntry(const orcus::zip_archive &archive, const QString &name)
{
    // An empty name returns nullopt without consulting the archive, which finishXlsx relies on for
    // a sheet with no part.
    std::vector<unsigned char> buffer;
    const QByteArray utf8 = name.toUtf8();
    if (name.isEmpty() || !archive.read_file_entry(std::string_view(utf8.constData(), size_t(utf8.size())), buffer))
        return std::nullopt;
    // liborcus ends what it unpacks with a zero byte, which is no part of the XML.
    qsizetype size = qsizetype(buffer.size());
    // Every trailing zero byte is dropped, not just one.
    while (size > 0 && buffer[size_t(size) - 1] == 0)
        --size;
    return QByteArray(reinterpret_cast<const char *>(buffer.data()), size);
}

// The worksheet parts in the workbook's order of sheets; empty for a sheet without one.
QStringList worksheetParts(const orcus::zip_archive &archive)
{
    const QString relationships = QStringLiteral("xl/_rels/workbook.xml.rels");
    QHash<QString, QString> targets;
    // A missing relationships part gives an empty document, the loop ends at once, and every id
    // maps to an empty part.
    QXmlStreamReader rels(zipEntry(archive, relationships).value_or(QByteArray()));
    while (!rels.atEnd() && !rels.hasError()) {
        rels.readNext();
        // Each Id maps to a part name resolved by partOfTarget, so relative and absolute targets
        // give the same name.
        if (rels.isStartElement() && rels.name() == QLatin1String("Relationship")) {
            targets.insert(
                rels.attributes().value(QLatin1String("Id")).toString(),
                OpcPackage::partOfTarget(relationships, rels.attributes().value(QLatin1String("Target")).toString()));
        }
    }
    QStringList parts;
    QXmlStreamReader workbook(zipEntry(archive, QStringLiteral("xl/workbook.xml")).value_or(QByteArray()));
    while (!workbook.atEnd() && !workbook.hasError()) {
        workbook.readNext();
        if (workbook.isStartElement() && workbook.name() == QLatin1String("sheet")) {
            QString id;
            for (const QXmlStreamAttribute &a : workbook.attributes()) {
                // name() is the local name, so the prefixed relationship attribute (r:id) is
                // matched whatever its prefix.
                if (a.name() == QLatin1String("id"))
                    id = a.value().toString();
            }
            // An unknown id still appends an empty entry, keeping positions aligned with
            // factory.sheets by index.
            parts.append(targets.value(id));
        }
    }
    return parts;
}

// Row and column (0-based) of a reference such as "B12"; false when it is none.
bool cellReference(QStringView ref, quint32 &row, quint32 &column)
{
    qsizetype i = 0;
    quint64 c = 0;
    // At most four letters and eight digits are read, and the whole string must be used. "B12"
    // gives row 11, column 1, while "$B$12", "B" or "12" give false.
    for (; i < ref.size() && ref[i].isLetter() && i < 4; ++i)
        c = c * 26 + quint64(ref[i].toUpper().unicode() - 'A' + 1);
    quint64 r = 0;
    qsizetype digits = 0;
    for (; i < ref.size() && ref[i].isDigit() && digits < 8; ++i, ++digits)
        r = r * 10 + quint64(ref[i].unicode() - '0');
    if (c == 0 || r == 0 || i != ref.size())
        return false;
    row = quint32(r - 1);
    column = quint32(c - 1);
    return true;
}

// A cell of t="d" holds an ISO 8601 date or date and time ("2024-03-15", "2024-03-15T10:30:00"),
// as openpyxl writes dates with iso_dates and some exporters always do.
void readIsoDate(QXmlStreamReader &xml, quint32 row, quint32 column, SheetImport &sheet)
{
    QString value;
    // Reads up to the cell's end tag, so the caller resumes after this cell.
    while (!xml.atEnd() && !xml.hasError()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("v"))
            value = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        else if (xml.isEndElement() && xml.name() == QLatin1String("c"))
            break;
    }
    QDateTime dateTime;
    // Text with a 'T' is parsed as a date-time with optional milliseconds, anything else as a bare
    // date at midnight.
    if (value.contains(QLatin1Char('T')))
        dateTime = QDateTime::fromString(value, Qt::ISODateWithMs);
    else if (const QDate date = QDate::fromString(value, Qt::ISODate); date.isValid())
        dateTime = QDateTime(date, QTime(0, 0));
    // One that does not read stays out of the sheet, and the value check names it.
    if (!dateTime.isValid())
        return;
    // "2024-03-15T00:00:00" becomes a Date, since only a time other than midnight makes it a
    // DateTime.
    const bool hasTime = dateTime.time() != QTime(0, 0);
    sheet.builder.setCell(row, column, Cell::fromDateTime(dateTime, hasTime ? CellType::DateTime : CellType::Date));
}

// Walks a worksheet's XML again, tracking the row and column of each cell so cells without an r
// attribute still get a position. It sets only t="d" and inlineStr cells.
void readCellsOfTheirOwn(const QByteArray &sheetXml, SheetImport &sheet)
{
    QXmlStreamReader xml(sheetXml);
    quint32 row = 0;
    quint32 column = 0;
    bool rowSeen = false;
    while (!xml.atEnd() && !xml.hasError()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("row")) {
            bool ok = false;
            const quint32 r = xml.attributes().value(QLatin1String("r")).toUInt(&ok);
            // A row without a usable r follows the previous one, or is row 0 if first. For
            // example, r="5" and then a row without r give rows 4 and 5.
            row = ok && r > 0 ? r - 1 : (rowSeen ? row + 1 : 0);
            rowSeen = true;
            column = 0;
        } else if (name == QLatin1String("c")) {
            quint32 r = row;
            quint32 c = column;
            // A cell with a valid r also moves the current row. Without one it takes the next
            // column after the previous cell.
            if (cellReference(xml.attributes().value(QLatin1String("r")), r, c))
                row = r;
            column = c + 1;
            const auto type = xml.attributes().value(QLatin1String("t"));
            if (type == QLatin1String("d")) {
                readIsoDate(xml, r, c, sheet);
                // readIsoDate has already consumed the cell through its end tag.
                continue;
            }
            if (type != QLatin1String("inlineStr"))
                continue;
            // The text of every run in <is>, phonetic readings left out.
            QString text;
            // depth counts open elements inside <c>, starting at 1 for <c> itself, so the loop
            // ends at the cell's own end tag.
            int depth = 1;
            bool phonetic = false;
            while (depth > 0 && !xml.atEnd() && !xml.hasError()) {
                xml.readNext();
                if (xml.isStartElement()) {
                    if (xml.name() == QLatin1String("t") && !phonetic) {
                        text += xml.readElementText(QXmlStreamReader::IncludeChildElements); // reads past </t>
                        continue;
                    }
                    ++depth;
                    if (xml.name() == QLatin1String("rPh"))
                        phonetic = true;
                } else if (xml.isEndElement()) {
                    --depth;
                    if (xml.name() == QLatin1String("rPh"))
                        phonetic = false;
                }
            }
            // A cell whose runs hold no text is left unset.
            if (!text.isEmpty())
                sheet.builder.setCell(r, c, Cell::fromText(text));
        }
    }
}

// The sheets of an .xlsx once liborcus is through: the inline strings added, then each sheet
// held against its worksheet, so that a sheet whose values did not all arrive is refused.
ReadResult finishXlsx(const QByteArray &package, Factory &factory)
{
    // These are the bytes liborcus read, the rewritten package when there was one, so part names
    // match its relationships.
    orcus::zip_archive_stream_blob stream(reinterpret_cast<const uint8_t *>(package.constData()),
                                          size_t(package.size()));
    orcus::zip_archive archive(&stream);
    archive.load();
    const QStringList parts = worksheetParts(archive);
    QList<Sheet> sheets;
    for (size_t i = 0; i < factory.sheets.size(); ++i) {
        SheetImport &import = *factory.sheets[i];
        const QString name = import.builder.name();
        // A sheet beyond the workbook's list gets an empty part, which zipEntry turns into the
        // failure below.
        const QString part = i < size_t(parts.size()) ? parts.at(qsizetype(i)) : QString();
        const std::optional<QByteArray> xml = zipEntry(archive, part);
        if (!xml) {
            return ReadResult::failure(ReadError::Kind::Damaged,
                                       part.isEmpty()
                                           ? QStringLiteral("il foglio \"%1\" non ha una parte nel file").arg(name)
                                           : QStringLiteral("manca la parte %1 del foglio \"%2\"").arg(part, name));
        }
        // A cheap byte search first. A match that is not a cell type only costs one extra parse,
        // since only cell t attributes are acted on.
        if (xml->contains("inlineStr") || xml->contains("t=\"d\""))
            readCellsOfTheirOwn(*xml, import);
        // The sheet is built before the check, so the check sees the final cells, including those
        // added above.
        const Sheet sheet = import.finish(factory.settings.dateSystem);
        const WorksheetValues::Result check = WorksheetValues::check(*xml, sheet, factory.strings.strings);
        if (check.lost > 0) {
            // Zero-based column 1, row 11 becomes "B12".
            const QString cell =
                lettersFromColumn(int(check.firstLostColumn) + 1) + QString::number(quint64(check.firstLostRow) + 1);
            return ReadResult::failure(
                ReadError::Kind::ValuesLost,
                QStringLiteral("nel foglio \"%1\" %2 celle su %3 sono rimaste senza valore, la prima è %4")
                    .arg(name)
                    .arg(check.lost)
                    .arg(check.cellsWithValue)
                    .arg(cell));
        }
        sheets.append(sheet);
    }
    ReadResult result;
    // A workbook is produced only when every sheet passed, because any failure has already
    // returned.
    result.workbook = Workbook(WorkbookFormat::Xlsx, factory.settings.dateSystem, sheets);
    return result;
}

// Text cells of more than one line, which liborcus cuts to their last one.
void addCellLines(const QByteArray &data, std::vector<std::unique_ptr<SheetImport>> &sheets)
{
    // Reopened from the original bytes, because liborcus's own archive is gone by now.
    orcus::zip_archive_stream_blob stream(reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()));
    orcus::zip_archive archive(&stream);
    archive.load();
    const std::optional<QByteArray> content = zipEntry(archive, QStringLiteral("content.xml"));
    // A cheap test skips the full parse when no cell can hold several lines.
    if (!content || !OdsCellLines::mayHoldLines(*content))
        return;
    for (const OdsCellLines::Cell &cell : OdsCellLines::read(*content)) {
        if (cell.sheet < 0 || size_t(cell.sheet) >= sheets.size())
            continue;
        // A repeated cell is written at each of its columns: repeated 3 at column 2 sets columns
        // 2, 3 and 4.
        for (quint32 k = 0; k < cell.repeated; ++k)
            sheets[size_t(cell.sheet)]->builder.setCell(cell.row, cell.column + k, Cell::fromText(cell.text));
    }
}

} // namespace

ReadResult OrcusReader::read(const QByteArray &data)
{
    // The lambda captures data by reference and is run by ContainedReader::run.
    return ContainedReader::run([&data] { return readInProcess(data); });
}

ReadResult OrcusReader::readInProcess(const QByteArray &data)
{
    const ZipContent content = inspectZip(data);
    switch (content) {
    case ZipContent::Broken:
        return ReadResult::failure(ReadError::Kind::Damaged, QStringLiteral("archivio zip non valido"));
    case ZipContent::TooLarge:
        return ReadResult::failure(
            ReadError::Kind::TooLarge,
            QStringLiteral("il contenuto estratto supererebbe %1 MB").arg(maxUnpackedBytes / (1024 * 1024)));
    case ZipContent::Other:
        return ReadResult::failure(ReadError::Kind::UnknownFormat,
                                   QStringLiteral("archivio zip senza cartella di lavoro"));
    case ZipContent::Xlsx:
    case ZipContent::Ods:
        break;
    }

    Factory factory;
    try {
        if (content == ZipContent::Xlsx) {
            // Absolute relationship targets, which liborcus cannot follow, are made relative first.
            const QByteArray relative = OpcPackage::withRelativeTargets(data);
            // An empty result means no absolute targets, so the original bytes are used without a
            // copy.
            const QByteArray &package = relative.isEmpty() ? data : relative;
            {
                // The filter lives only in this block, while everything it produced stays in
                // factory.
                orcus::orcus_xlsx filter(&factory);
                filter.read_stream(std::string_view(package.constData(), size_t(package.size())));
            }
            return finishXlsx(package, factory);
        }
        {
            orcus::orcus_ods filter(&factory);
            filter.read_stream(std::string_view(data.constData(), size_t(data.size())));
        }
        // Done before finish, so the restored text is in the builders before each sheet is built.
        addCellLines(data, factory.sheets);
        QList<Sheet> sheets;
        for (auto &s : factory.sheets)
            sheets.append(s->finish(factory.settings.dateSystem));
        ReadResult result;
        result.workbook = Workbook(WorkbookFormat::Ods, factory.settings.dateSystem, sheets);
        return result;
    } catch (const SheetLimitExceeded &e) {
        // tooLarge decides between a too-large file and a damaged one, and the detail goes through
        // as the message.
        return ReadResult::failure(e.tooLarge ? ReadError::Kind::TooLarge : ReadError::Kind::Damaged, e.detail);
    } catch (const std::bad_alloc &) {
        return ReadResult::failure(
            ReadError::Kind::TooLarge,
            QStringLiteral("memoria esaurita (limite di %1 MB)").arg(ContainedReader::memoryBudget / (1024 * 1024)));
    } catch (const std::exception &e) {
        return ReadResult::failure(ReadError::Kind::Damaged, QString::fromLocal8Bit(e.what()));
    }
}

} // namespace velmora::spreadsheet
