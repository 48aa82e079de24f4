#include "spreadsheet/WorkbookReader.h"

#include "files/InputFile.h"
#include "spreadsheet/CsvReader.h"
#include "spreadsheet/FormatDetector.h"
#include "spreadsheet/OrcusReader.h"
#include "spreadsheet/ReadResult.h"
#include "spreadsheet/SheetBuilder.h"
#include "spreadsheet/XlsReader.h"

#include <QFileInfo>

#include <algorithm>

namespace velmora::spreadsheet {

namespace {

std::optional<Workbook> fail(ReadError *error, ReadError::Kind kind, const QString &fileName, const QString &detail)
{
    if (error)
        *error = ReadError(kind, fileName, detail);
    return std::nullopt;
}

// Runs a reader, turning the limits it meets into failures.
template <typename Read>
ReadResult guarded(Read read)
{
    try {
        return read();
    } catch (const SheetLimitExceeded &e) {
        return ReadResult::failure(e.tooLarge ? ReadError::Kind::TooLarge : ReadError::Kind::Damaged, e.detail);
    } catch (const std::bad_alloc &) {
        return ReadResult::failure(ReadError::Kind::TooLarge, QStringLiteral("memoria esaurita"));
    }
}

ReadResult textWorkbook(const Sheet &sheet)
{
    ReadResult result;
    result.workbook = Workbook(WorkbookFormat::Csv, DateSystem::Excel1900, {sheet});
    return result;
}

} // namespace

std::optional<Workbook> WorkbookReader::open(const QString &path, ReadError *error)
{
    const QString fileName = QFileInfo(path).fileName();
    // Only a regular file is read, never past the limit (see files::InputFile).
    files::InputFile file;
    const auto refused = [&] {
        // A file that grew past the limit while being read is refused as one that had.
        if (file.failedOnSize())
            return ReadResult::failure(
                ReadError::Kind::TooLarge,
                QStringLiteral("%1 MB; il limite è %2 MB")
                    .arg((std::max(file.size(), maxFileSize + 1) + 1024 * 1024 - 1) / (1024 * 1024))
                    .arg(maxFileSize / (1024 * 1024)));
        return ReadResult::failure(ReadError::Kind::CannotOpen, file.failureReason());
    };
    if (!file.open(path, nullptr, maxFileSize))
        return finish(refused(), fileName, error);
    // A compound document is read from disk as its records are needed, and delimited text a
    // block at a time; the rest are read whole.
    QByteArray head(qsizetype(qMin<qint64>(file.size(), 65536)), Qt::Uninitialized);
    const qint64 peeked = file.readPieceAt(0, head.data(), head.size(), nullptr);
    if (peeked < 0)
        return finish(refused(), fileName, error);
    head.truncate(qsizetype(peeked));
    const FormatDetector::Kind kind = FormatDetector::detect(head);
    if (kind == FormatDetector::Kind::CompoundDocument)
        return finish(XlsReader::readCompoundFile(path), fileName, error);
    if (kind == FormatDetector::Kind::Text) {
        const ReadResult result = guarded([&] {
            if (const auto sheet = CsvReader::read(file, QFileInfo(fileName).completeBaseName()))
                return textWorkbook(*sheet);
            return refused();
        });
        return finish(result, fileName, error);
    }
    // One read into a buffer of the right size: no regrowing while a large file comes in.
    QByteArray data(qsizetype(file.size()), Qt::Uninitialized);
    const qint64 got = file.readPieceAt(0, data.data(), data.size(), nullptr);
    if (got < 0)
        return finish(refused(), fileName, error);
    data.truncate(qsizetype(got));
    return fromData(data, fileName, error);
}

std::optional<Workbook> WorkbookReader::fromData(const QByteArray &data, const QString &fileName, ReadError *error)
{
    const QString baseName = QFileInfo(fileName).completeBaseName();
    const ReadResult result = guarded([&] {
        switch (FormatDetector::detect(data)) {
        case FormatDetector::Kind::CompoundDocument:
        case FormatDetector::Kind::BiffStream:
            return XlsReader::read(data);
        case FormatDetector::Kind::Zip:
            return OrcusReader::read(data);
        case FormatDetector::Kind::Text:
            return textWorkbook(CsvReader::read(data, baseName));
        case FormatDetector::Kind::Unknown:
            break;
        }
        return ReadResult::failure(ReadError::Kind::UnknownFormat);
    });
    return finish(result, fileName, error);
}

std::optional<Workbook> WorkbookReader::finish(const ReadResult &result, const QString &fileName, ReadError *error)
{
    if (error)
        *error = ReadError();
    if (!result.ok())
        return fail(error, result.error, fileName, result.detail);
    if (result.workbook.sheetCount() == 0)
        return fail(error, ReadError::Kind::UnknownFormat, fileName, QStringLiteral("nessun foglio di lavoro"));

    // Single-sheet formats name their sheet after the file, as spreadsheet programs do.
    const QString baseName = QFileInfo(fileName).completeBaseName();
    QList<Sheet> sheets = result.workbook.sheets();
    bool renamed = false;
    for (Sheet &sheet : sheets) {
        if (sheet.name().isEmpty() && !baseName.isEmpty()) {
            SheetBuilder::rename(sheet, baseName);
            renamed = true;
        }
    }
    if (!renamed)
        return result.workbook;
    Workbook workbook(result.workbook.format(), result.workbook.dateSystem(), sheets);
    workbook.setBiffVersion(result.workbook.biffVersion());
    return workbook;
}

} // namespace velmora::spreadsheet
