#include "spreadsheet/SheetBuilder.h"

#include <algorithm>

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
        throw SheetLimitExceeded(false, QStringLiteral("cella oltre i limiti del formato (riga %1, colonna %2; al massimo %3 "
                                                       "righe e %4 colonne)")
                                            .arg(quint64(row) + 1)
                                            .arg(quint64(column) + 1)
                                            .arg(m_maxRows)
                                            .arg(m_maxColumns));
    }
    if (m_maxCells != 0 && m_cells.size() + pending >= m_maxCells)
        throw SheetLimitExceeded(true, QStringLiteral("più di %1 celle").arg(m_maxCells));
}

void SheetBuilder::add(quint32 row, quint32 column, quint32 string, CellType type, double number)
{
    checkLimits(row, column);
    if (row > maxIndex || column > maxColumn)
        return;
    if (m_ordered && !m_cells.empty()) {
        const auto &last = m_cells.back();
        if (row < last.row || (row == last.row && column <= last.column))
            m_ordered = false;
    }
    Sheet::Entry e;
    e.row = row;
    e.column = quint16(column);
    e.type = type;
    if (type == CellType::Text || type == CellType::Error)
        e.string = string;
    else
        e.number = number;
    m_cells.push_back(e);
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
        m_ownStrings.push_back(cell.text());
        add(row, column, quint32(m_ownStrings.size() - 1) | Sheet::Data::ownStringFlag, cell.type(), 0);
        return;
    }
    default:
        add(row, column, 0, cell.type(), cell.number());
        return;
    }
}

void SheetBuilder::setSharedText(quint32 row, quint32 column, quint32 index)
{
    // The caller checks the index against the table, which may still grow but never shrinks.
    Q_ASSERT(m_sharedStrings && index < m_sharedStrings->size());
    if (index >= Sheet::Data::ownStringFlag)
        return;
    add(row, column, index, CellType::Text, 0);
}

Sheet SheetBuilder::build()
{
    auto data = std::make_shared<Sheet::Data>();
    data->name = m_name;
    if (!m_ordered) {
        std::stable_sort(m_cells.begin(), m_cells.end(), [](const Sheet::Entry &a, const Sheet::Entry &b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
        // Of cells set more than once, the last one set wins.
        size_t out = 0;
        for (size_t i = 0; i < m_cells.size(); ++i) {
            if (out > 0 && m_cells[out - 1].row == m_cells[i].row && m_cells[out - 1].column == m_cells[i].column)
                m_cells[out - 1] = m_cells[i];
            else
                m_cells[out++] = m_cells[i];
        }
        m_cells.resize(out);
    }
    quint32 columns = 0;
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const auto &e = m_cells[i];
        if (data->rows.empty() || data->rows.back() != e.row) {
            data->rows.push_back(e.row);
            data->rowBegin.push_back(quint32(i));
        }
        columns = std::max<quint32>(columns, e.column + 1u);
    }
    if (!m_cells.empty()) {
        data->rowCount = int(m_cells.back().row + 1);
        data->columnCount = int(columns);
    }
    // A direct row index where rows are mostly filled; its size then follows the content.
    if (!data->rows.empty() && data->rows.size() * 4 >= size_t(data->rowCount)) {
        data->rowStart.assign(size_t(data->rowCount) + 1, 0);
        size_t next = 0;
        for (size_t row = 0; row <= size_t(data->rowCount); ++row) {
            while (next < data->rows.size() && data->rows[next] < row)
                ++next;
            data->rowStart[row] = next < data->rows.size() ? data->rowBegin[next] : quint32(m_cells.size());
        }
    }
    data->cells = std::move(m_cells);
    data->sharedStrings = std::move(m_sharedStrings);
    data->ownStrings = std::move(m_ownStrings);
    m_cells = {};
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
