#pragma once

#include "spreadsheet/ReadError.h"
#include "spreadsheet/Workbook.h"

#include <QByteArray>

#include <optional>

namespace velmora::spreadsheet {

struct ReadResult;

// Opens a workbook of any supported format. The format is told by the file's content,
// never by its extension: .xls (BIFF2 to BIFF8), .xlsx, .ods, and delimited text.
// On failure the error names the file and the reason, and no workbook is returned.
class WorkbookReader {
public:
    // Files above this size are refused before anything is read.
    static constexpr qint64 maxFileSize = 512ll * 1024 * 1024;

    static std::optional<Workbook> open(const QString &path, ReadError *error = nullptr);
    // fileName is only used in the error message and to name sheets that have no name.
    static std::optional<Workbook> fromData(const QByteArray &data, const QString &fileName,
                                            ReadError *error = nullptr);

private:
    static std::optional<Workbook> finish(const ReadResult &result, const QString &fileName, ReadError *error);
};

} // namespace velmora::spreadsheet
