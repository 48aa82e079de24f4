#pragma once

#include "spreadsheet/Cell.h"
#include "spreadsheet/LargeBlockAllocator.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace velmora::spreadsheet {

class SheetBuilder;

// One worksheet: a name and its non-empty cells, addressed 0-based by (row, column).
// The size runs to the last row and the last column that hold a value; memory follows
// the cells actually present, never the size. Copies share their data.
class Sheet {
public:
    Sheet();

    QString name() const;
    int rowCount() const;
    int columnCount() const;
    // Number of cells that hold a value.
    qsizetype cellCount() const;

    // Empty for positions without a value, including those outside the sheet.
    Cell cell(int row, int column) const;
    bool isRowEmpty(int row) const;

    // Calls f(column, cell) for the non-empty cells of a row, left to right.
    template <typename F>
    void forEachCellInRow(int row, F f) const
    {
        const auto [begin, end] = rowRange(row);
        for (size_t i = begin; i < end; ++i)
            f(int(m_data->cells[i].column), m_data->cellAt(i));
    }

private:
    friend class SheetBuilder;
    friend class ContainedReader; // moves sheets between processes as they are

    // Sixteen bytes of plain data, so that millions of them move as memory; text lives in
    // the string tables or in the byte pool. Columns stop at 65536, beyond the widest sheet
    // of any format.
    struct Entry {
        quint32 row;
        quint16 column;
        CellType type;
        quint8 inPool; // text held as bytes in the pool (span), not in a string table
        union {
            double number;
            quint32 string; // index into the strings, for text and error cells
            struct {
                quint32 offset;
                quint32 length;
            } span;
        };
    };
    static_assert(sizeof(Entry) == 16);
    struct Data {
        QString name;
        int rowCount = 0;
        int columnCount = 0;
        std::vector<Entry, LargeBlockAllocator<Entry>> cells; // ordered by row, then column
        // Rows holding cells, and where each begins in cells. When most rows hold cells the
        // index is direct (rowStart[row]); otherwise rows are searched.
        std::vector<quint32> rows;
        std::vector<quint32> rowBegin;
        std::vector<quint32> rowStart; // rowCount + 1 entries, or empty
        // Strings shared with the file's string table, and the sheet's own (flagged).
        static constexpr quint32 ownStringFlag = 0x80000000u;
        std::shared_ptr<const std::vector<QString>> sharedStrings;
        std::vector<QString> ownStrings;
        // Text of delimited files as the file had it, cells pointing at their bytes: a sheet of
        // millions of short fields costs its bytes and the entries, not a string per cell.
        QByteArray textPool;
        bool poolIsUtf8 = true; // otherwise Windows-1252

        const QString &string(quint32 index) const;
        QString pooledText(const Entry &e) const;
        Cell cellAt(size_t index) const;
    };

    std::pair<size_t, size_t> rowRange(int row) const;

    std::shared_ptr<const Data> m_data;
};

} // namespace velmora::spreadsheet
