#pragma once

#include "spreadsheet/Sheet.h"

#include <exception>
#include <memory>
#include <vector>

namespace velmora::spreadsheet {

// Thrown while a sheet is built when the file goes past what its format can hold
// or past the number of cells any address book needs; `detail` says which limit.
class SheetLimitExceeded : public std::exception {
public:
    SheetLimitExceeded(bool tooMany, const QString &why)
        : tooLarge(tooMany)
        , detail(why)
    {
    }
    const char *what() const noexcept override { return "sheet limit exceeded"; }

    bool tooLarge; // too many cells; otherwise a position no file of the format can have
    QString detail;
};

// Collects cells in any order while a file is read, then freezes them into a Sheet.
// A position set twice keeps the last value; empty cells are not stored.
class SheetBuilder {
public:
    explicit SheetBuilder(const QString &name = QString());

    // Widest and longest sheets of the formats: a cell beyond them is no cell of a
    // sound file.
    static constexpr quint32 biff8Rows = 65536;
    static constexpr quint32 biff5Rows = 16384;
    static constexpr quint32 biffColumns = 256;
    static constexpr quint32 xmlRows = 1048576;
    static constexpr quint32 xmlColumns = 16384;
    // Far beyond any address book (two hundred thousand clients of ten fields), well within memory.
    static constexpr size_t maxCells = 2'000'000;

    // A cell beyond `rows` or `columns`, or more than `cells` stored, throws
    // SheetLimitExceeded. Without a call, only the cell store's own bounds hold.
    void setLimits(quint32 rows, quint32 columns, size_t cells = maxCells);
    // Throws SheetLimitExceeded when a cell at (row, column) would pass the limits,
    // with `pending` cells held elsewhere that are still to come in.
    void checkLimits(quint32 row, quint32 column, size_t pending = 0) const;

    void setName(const QString &name) { m_name = name; }
    QString name() const { return m_name; }

    void setCell(quint32 row, quint32 column, const Cell &cell);
    // Text from a table of strings shared by the whole file (the string table of .xls and
    // .xlsx): the sheet keeps a reference to the table instead of a copy per cell.
    void setSharedStrings(std::shared_ptr<const std::vector<QString>> strings);
    void setSharedText(quint32 row, quint32 column, quint32 index);
    // Text kept as bytes in one pool that the reader fills as it goes (delimited text, UTF-8
    // or Windows-1252): a cell then costs its bytes and one entry, and no string of its own.
    // The pool is handed over once, before build(); every span must lie within it. Returns
    // false when the position is beyond what a sheet holds and the cell was not kept.
    bool setPooledText(quint32 row, quint32 column, quint32 offset, quint32 length);
    void setTextPool(const QByteArray &pool, bool utf8);
    size_t cellCount() const { return m_cells.size() + m_overflowCount; }
    // Room for cells about to come; callers pass a count they have seen in the file.
    void reserve(size_t cells) { m_cells.reserve(cells); }

    Sheet build();
    // A copy of a finished sheet under another name; the cells stay shared.
    static void rename(Sheet &sheet, const QString &name);

private:
    static Sheet::Entry entry(quint32 row, quint32 column, CellType type);
    bool accept(quint32 row, quint32 column);
    void push(const Sheet::Entry &e);
    std::vector<Sheet::Entry, LargeBlockAllocator<Sheet::Entry>> takeCells();

    // Beyond their reserved room, cells go into chunks of fixed size instead of a table that
    // doubles: growing then never holds the old and the new table at once. build() gathers
    // them into one table, releasing each chunk as soon as it is copied.
    struct ChunkRelease {
        void operator()(Sheet::Entry *chunk) const noexcept;
    };
    using Chunk = std::unique_ptr<Sheet::Entry[], ChunkRelease>;
    static constexpr size_t chunkEntries = 262144; // four megabytes

    QString m_name;
    std::vector<Sheet::Entry, LargeBlockAllocator<Sheet::Entry>> m_cells;
    std::vector<Chunk> m_overflow;
    size_t m_overflowCount = 0;
    QByteArray m_textPool;
    bool m_poolIsUtf8 = true;
    std::shared_ptr<const std::vector<QString>> m_sharedStrings;
    std::vector<QString> m_ownStrings;
    bool m_ordered = true;
    quint32 m_maxRows = 0; // 0: no limit of the format
    quint32 m_maxColumns = 0;
    size_t m_maxCells = 0;
};

} // namespace velmora::spreadsheet
