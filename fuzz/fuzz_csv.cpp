// Delimited text: encoding and separator detection, quoting. The text is read once in one
// block and once in tiny blocks (from memory or through a device); both must give the same
// cells, wherever the block boundaries fall.
#include "FuzzCommon.h"
#include "spreadsheet/CsvReader.h"

#include <QBuffer>

#include <cstdlib>

using namespace velmora::spreadsheet;

namespace {

void expectSame(const Sheet &a, const Sheet &b)
{
    if (a.rowCount() != b.rowCount() || a.columnCount() != b.columnCount() || a.cellCount() != b.cellCount())
        std::abort();
    for (int row = 0; row < a.rowCount(); ++row) {
        a.forEachCellInRow(row, [&](int column, const Cell &cell) {
            if (!(b.cell(row, column) == cell))
                std::abort();
        });
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    const Sheet whole = CsvReader::read(input);
    const int pick = size > 0 ? data[size - 1] : 0;
    const qsizetype blockSize = 1 + pick % 13;
    if (pick & 0x80) {
        QBuffer buffer;
        buffer.setData(input);
        buffer.open(QIODevice::ReadOnly);
        const auto pieces = CsvReader::read(buffer, QString(), nullptr, blockSize);
        if (!pieces)
            std::abort();
        expectSame(whole, *pieces);
    } else {
        expectSame(whole, CsvReader::read(input, QString(), blockSize));
    }
    walkWorkbook(Workbook(WorkbookFormat::Csv, DateSystem::Excel1900, {whole}));
    return 0;
}
