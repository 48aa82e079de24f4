#include "spreadsheet/SheetBuilder.h"

#include <algorithm>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace velmora::spreadsheet {

namespace {

// Positions beyond what a sheet can address are dropped: rows past 2^31, columns past 65536.
constexpr quint32 maxIndex = 0x7ffffffe;
constexpr quint32 maxColumn = 0xffff;

} // namespace

SheetBuilder::SheetBuilder(const QString &name)
    : m_name(name)
{
}

void SheetBuilder::setSharedStrings(std::shared_ptr<const std::vector<QString>> strings)
{
    m_sharedStrings = std::move(strings);
}

void SheetBuilder::setLimits(quint32 rows, quint32 columns, size_t cells)
{
    m_maxRows = rows;
    m_maxColumns = columns;
    m_maxCells = cells;
}

void SheetBuilder::checkLimits(quint32 row, quint32 column, size_t pending) const
{
    if (m_maxRows != 0 && (row >= m_maxRows || column >= m_maxColumns)) {
        throw SheetLimitExceeded(false,
                                 QStringLiteral("cella oltre i limiti del formato (riga %1, colonna %2; al massimo %3 "
                                                "righe e %4 colonne)")
                                     .arg(quint64(row) + 1)
                                     .arg(quint64(column) + 1)
                                     .arg(m_maxRows)
                                     .arg(m_maxColumns));
    }
    if (m_maxCells != 0 && cellCount() + pending >= m_maxCells)
        throw SheetLimitExceeded(true, QStringLiteral("più di %1 celle").arg(m_maxCells));
}

void SheetBuilder::ChunkRelease::operator()(Sheet::Entry *chunk) const noexcept
{
#if defined(__linux__)
    ::munmap(chunk, chunkEntries * sizeof(Sheet::Entry));
#else
    delete[] chunk;
#endif
}

Sheet::Entry SheetBuilder::entry(quint32 row, quint32 column, CellType type)
{
    Sheet::Entry e{};
    e.row = row;
    e.column = quint16(column);
    e.type = type;
    return e;
}

bool SheetBuilder::accept(quint32 row, quint32 column)
{
    checkLimits(row, column);
    return row <= maxIndex && column <= maxColumn;
}

void SheetBuilder::push(const Sheet::Entry &e)
{
    if (m_ordered) {
        const Sheet::Entry *last = nullptr;
        if (m_overflowCount > 0)
            last = &m_overflow.back()[(m_overflowCount - 1) % chunkEntries];
        else if (!m_cells.empty())
            last = &m_cells.back();
        if (last && (e.row < last->row || (e.row == last->row && e.column <= last->column)))
            m_ordered = false;
    }
    // Small sheets, and what the reader reserved room for, stay in the table.
    if (m_overflowCount == 0 && (m_cells.size() < m_cells.capacity() || m_cells.size() < chunkEntries)) {
        m_cells.push_back(e);
        return;
    }
    if (m_overflowCount % chunkEntries == 0) {
        // Memory of its own, so that releasing it gives it back to the system at once.
#if defined(__linux__)
        void *p = ::mmap(nullptr, chunkEntries * sizeof(Sheet::Entry), PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
        ::madvise(p, chunkEntries * sizeof(Sheet::Entry), MADV_HUGEPAGE);
#endif
        m_overflow.emplace_back(static_cast<Sheet::Entry *>(p));
#else
        m_overflow.emplace_back(new Sheet::Entry[chunkEntries]);
#endif
    }
    m_overflow.back()[m_overflowCount % chunkEntries] = e;
    ++m_overflowCount;
}

void SheetBuilder::setCell(quint32 row, quint32 column, const Cell &cell)
{
    switch (cell.type()) {
    case CellType::Empty:
        return;
    case CellType::Text:
    case CellType::Error: {
        if (row > maxIndex || column > maxColumn)
            return;
        if (m_ownStrings.size() >= Sheet::Data::ownStringFlag)
            return;
        if (!accept(row, column))
            return;
        m_ownStrings.push_back(cell.text());
        Sheet::Entry e = entry(row, column, cell.type());
        e.string = quint32(m_ownStrings.size() - 1) | Sheet::Data::ownStringFlag;
        push(e);
        return;
    }
    default:
        if (!accept(row, column))
            return;
        Sheet::Entry e = entry(row, column, cell.type());
        e.number = cell.number();
        push(e);
        return;
    }
}

void SheetBuilder::setSharedText(quint32 row, quint32 column, quint32 index)
{
    // The caller checks the index against the table, which may still grow but never shrinks.
    Q_ASSERT(m_sharedStrings && index < m_sharedStrings->size());
    if (index >= Sheet::Data::ownStringFlag || !accept(row, column))
        return;
    Sheet::Entry e = entry(row, column, CellType::Text);
    e.string = index;
    push(e);
}

bool SheetBuilder::setPooledText(quint32 row, quint32 column, quint32 offset, quint32 length)
{
    if (!accept(row, column))
        return false;
    Sheet::Entry e = entry(row, column, CellType::Text);
    e.inPool = 1;
    e.span.offset = offset;
    e.span.length = length;
    push(e);
    return true;
}

void SheetBuilder::setTextPool(const QByteArray &pool, bool utf8)
{
    m_textPool = pool;
    m_poolIsUtf8 = utf8;
}

std::vector<Sheet::Entry, LargeBlockAllocator<Sheet::Entry>> SheetBuilder::takeCells()
{
    std::vector<Sheet::Entry, LargeBlockAllocator<Sheet::Entry>> cells;
    if (m_overflow.empty()) {
        cells.swap(m_cells);
    } else {
        cells.reserve(cellCount());
        cells.insert(cells.end(), m_cells.begin(), m_cells.end());
        m_cells = {};
        size_t left = m_overflowCount;
        for (Chunk &chunk : m_overflow) {
            const size_t n = std::min(left, chunkEntries);
            cells.insert(cells.end(), chunk.get(), chunk.get() + n);
            chunk.reset();
            left -= n;
        }
        m_overflow.clear();
        m_overflowCount = 0;
    }
    return cells;
}

Sheet SheetBuilder::build()
{
    auto data = std::make_shared<Sheet::Data>();
    data->name = m_name;
    auto cells = takeCells();
    if (!m_ordered) {
        std::stable_sort(cells.begin(), cells.end(), [](const Sheet::Entry &a, const Sheet::Entry &b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
        // Of cells set more than once, the last one set wins.
        size_t out = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            if (out > 0 && cells[out - 1].row == cells[i].row && cells[out - 1].column == cells[i].column)
                cells[out - 1] = cells[i];
            else
                cells[out++] = cells[i];
        }
        cells.resize(out);
    }
    quint32 columns = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        const auto &e = cells[i];
        if (data->rows.empty() || data->rows.back() != e.row) {
            data->rows.push_back(e.row);
            data->rowBegin.push_back(quint32(i));
        }
        columns = std::max<quint32>(columns, e.column + 1u);
    }
    if (!cells.empty()) {
        data->rowCount = int(cells.back().row + 1);
        data->columnCount = int(columns);
    }
    // A direct row index where rows are mostly filled; its size then follows the content.
    if (!data->rows.empty() && data->rows.size() * 4 >= size_t(data->rowCount)) {
        data->rowStart.assign(size_t(data->rowCount) + 1, 0);
        size_t next = 0;
        for (size_t row = 0; row <= size_t(data->rowCount); ++row) {
            while (next < data->rows.size() && data->rows[next] < row)
                ++next;
            data->rowStart[row] = next < data->rows.size() ? data->rowBegin[next] : quint32(cells.size());
        }
    }
    data->cells = std::move(cells);
    data->sharedStrings = std::move(m_sharedStrings);
    data->ownStrings = std::move(m_ownStrings);
    data->textPool = std::move(m_textPool);
    data->poolIsUtf8 = m_poolIsUtf8;
    m_textPool = QByteArray();
    m_poolIsUtf8 = true;
    m_sharedStrings.reset();
    m_ownStrings = {};
    m_ordered = true;
    Sheet sheet;
    sheet.m_data = std::move(data);
    return sheet;
}

void SheetBuilder::rename(Sheet &sheet, const QString &name)
{
    auto data = std::make_shared<Sheet::Data>(*sheet.m_data);
    data->name = name;
    sheet.m_data = std::move(data);
}

} // namespace velmora::spreadsheet
