#pragma once

#include "spreadsheet/Sheet.h"

#include <QByteArray>

#include <optional>

class QIODevice;

namespace velmora::files {
class InputFile;
}

namespace velmora::spreadsheet {

// Reads delimited text into one sheet of text cells.
// Encoding: a byte-order mark decides (UTF-8, UTF-16); otherwise UTF-8 when the bytes
// are valid UTF-8, else Windows-1252. Separator: a leading "sep=X" line decides;
// otherwise the one of ";", TAB and "," that splits the first lines most evenly.
// Fields may be quoted with '"', doubling it inside; quoted fields can hold
// separators and line breaks. A quote left open to the end of the file is taken
// as a plain character, so one stray quote cannot swallow the rest of the file.
// Every cell is text; fields beyond column 65536 are not kept (no spreadsheet has them).
//
// The text is read a block at a time and never held whole: the cells keep the bytes of
// their fields in one pool, as the file has them, so a file of hundreds of megabytes
// costs about its own size plus sixteen bytes per cell. Past `maxCells` the reader stops
// with SheetLimitExceeded: a file of a few bytes per cell would otherwise take gigabytes.
class CsvReader {
public:
    static constexpr qsizetype defaultBlockSize = 1024 * 1024;
    // Far beyond any address book exported as text: a 300 MB export holds about 24 million.
    // A hostile file of one-byte fields is refused at about 450 MB.
    static constexpr size_t maxCells = 25'000'000;

    static Sheet read(const QByteArray &data, const QString &sheetName = QString(),
                      qsizetype blockSize = defaultBlockSize);
    // Reads from the device's position to its end. The device must be able to seek (a file
    // or a buffer): the reader goes back once when a quote turns out never to be closed.
    // On a read error returns nothing and says why in `error`.
    static std::optional<Sheet> read(QIODevice &device, const QString &sheetName, QString *error = nullptr,
                                     qsizetype blockSize = defaultBlockSize);
    // The same from the start of an input file; `error` then holds the reason alone.
    static std::optional<Sheet> read(files::InputFile &file, const QString &sheetName, QString *error = nullptr,
                                     qsizetype blockSize = defaultBlockSize);
};

} // namespace velmora::spreadsheet
