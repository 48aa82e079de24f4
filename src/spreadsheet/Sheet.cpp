#include "spreadsheet/Sheet.h"

#include "spreadsheet/CodePage.h"

#include <algorithm>

namespace velmora::spreadsheet {

Sheet::Sheet()
    : m_data(std::make_shared<Data>())
{
}

QString Sheet::name() const
{
    return m_data->name;
}

int Sheet::rowCount() const
{
    return m_data->rowCount;
}

int Sheet::columnCount() const
{
    return m_data->columnCount;
}

qsizetype Sheet::cellCount() const
{
    return qsizetype(m_data->cells.size());
}

const QString &Sheet::Data::string(quint32 index) const
{
    if (index & ownStringFlag)
        return ownStrings[index & ~ownStringFlag];
    return (*sharedStrings)[index];
}

QString Sheet::Data::pooledText(const Entry &e) const
{
    const char *bytes = textPool.constData() + e.span.offset;
    if (poolIsUtf8)
        return QString::fromUtf8(bytes, qsizetype(e.span.length));
    return CodePage::decodeWindows1252(bytes, qsizetype(e.span.length));
}

Cell Sheet::Data::cellAt(size_t index) const
{
    const Entry &e = cells[index];
    switch (e.type) {
    case CellType::Text:
        return Cell::fromText(e.inPool ? pooledText(e) : string(e.string));
    case CellType::Error:
        return Cell::fromError(string(e.string));
    case CellType::Integer:
    case CellType::Decimal:
        return Cell::fromNumber(e.number);
    case CellType::Boolean:
        return Cell::fromBoolean(e.number != 0);
    case CellType::Date:
    case CellType::DateTime:
    case CellType::Time:
        return Cell::fromSerial(e.number, e.type, DateSystem::Excel1900);
    case CellType::Empty:
        break;
    }
    return Cell();
}

std::pair<size_t, size_t> Sheet::rowRange(int row) const
{
    const Data &d = *m_data;
    if (row < 0 || row >= d.rowCount)
        return {0, 0};
    if (!d.rowStart.empty())
        return {d.rowStart[size_t(row)], d.rowStart[size_t(row) + 1]};
    const auto it = std::lower_bound(d.rows.begin(), d.rows.end(), quint32(row));
    if (it == d.rows.end() || *it != quint32(row))
        return {0, 0};
    const size_t i = size_t(it - d.rows.begin());
    const size_t end = (i + 1 == d.rows.size()) ? d.cells.size() : d.rowBegin[i + 1];
    return {d.rowBegin[i], end};
}

Cell Sheet::cell(int row, int column) const
{
    if (column < 0 || column >= m_data->columnCount)
        return Cell();
    const auto [begin, end] = rowRange(row);
    const auto &cells = m_data->cells;
    if (end - begin <= 16) {
        // Most rows are short: a straight look beats a search.
        for (size_t i = begin; i < end; ++i) {
            if (cells[i].column >= quint32(column))
                return cells[i].column == quint32(column) ? m_data->cellAt(i) : Cell();
        }
        return Cell();
    }
    const auto first = cells.begin() + qsizetype(begin);
    const auto last = cells.begin() + qsizetype(end);
    const auto it = std::lower_bound(first, last, quint32(column),
                                     [](const Entry &e, quint32 wanted) { return e.column < wanted; });
    if (it == last || it->column != quint32(column))
        return Cell();
    return m_data->cellAt(size_t(it - cells.begin()));
}

bool Sheet::isRowEmpty(int row) const
{
    const auto [begin, end] = rowRange(row);
    return begin == end;
}

} // namespace velmora::spreadsheet
