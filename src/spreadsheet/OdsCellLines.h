#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace velmora::spreadsheet {

// The text cells of an .ods that hold more than one line: a cell with several paragraphs (what
// Alt+Invio makes in the cell) or a line break inside one. liborcus 0.17 keeps only a cell's
// last paragraph and drops line breaks, so these cells are read again here from content.xml,
// their lines joined by "\n".
class OdsCellLines {
public:
    struct Cell {
        int sheet; // 0-based, in the order of the document's tables
        quint32 row; // 0-based
        quint32 column; // 0-based
        quint32 repeated; // the same cell in this many columns from `column`
        QString text;
    };

    // A quick look at the bytes: false when no cell can hold more than one line.
    static bool mayHoldLines(const QByteArray &contentXml);
    // The cells, placed where liborcus places a cell's text (see the .cpp about merged cells).
    static std::vector<Cell> read(const QByteArray &contentXml);
};

} // namespace velmora::spreadsheet
