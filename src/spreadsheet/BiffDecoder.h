#pragma once

#include "spreadsheet/BiffStream.h"
#include "spreadsheet/CodePage.h"
#include "spreadsheet/ReadResult.h"
#include "spreadsheet/SheetBuilder.h"

#include <QByteArrayView>
#include <QHash>

#include <memory>

#include <vector>

namespace velmora::spreadsheet {

// Decodes an Excel BIFF record stream (BIFF2 to BIFF8) into sheets of typed cells.
// Every read is bounds-checked against the stream: a record that claims more than the
// stream holds makes the file damaged, and nothing is allocated from a count stored in
// the file without checking it against the bytes that are really there.
class BiffDecoder {
public:
    // stream: the "Workbook"/"Book" stream of a compound document, or a bare BIFF file.
    static ReadResult decode(QByteArrayView stream);
    static ReadResult decode(BiffStream &stream);

private:
    struct Record {
        quint16 id = 0;
        const uchar *data = nullptr; // valid until the next record is read
        quint32 size = 0;
        qint64 offset = 0; // of the record header in the stream
    };

    // Failure while decoding; unwinds to decode().
    struct Failure {
        ReadError::Kind kind;
        QString detail;
    };

    explicit BiffDecoder(BiffStream &stream);

    bool recordAt(qint64 offset, Record &record);
    // Copies of a record and its CONTINUE records, for data split across them.
    void collectContinued(const Record &first, qint64 &offset,
                          std::vector<std::pair<const uchar *, quint32>> &segments);
    [[noreturn]] static void damaged(const QString &detail);

    ReadResult run();
    int versionFromBof(const Record &bof, quint16 &type) const;
    void readGlobals(qint64 &offset);
    qint64 substreamEnd(qint64 offset) const;
    void readWorksheet(qint64 offset, SheetBuilder &sheet, qint64 *end = nullptr);
    bool handleGlobalRecord(const Record &r, qint64 &offset);
    void readSst(const Record &first, qint64 &offset);
    void readBoundSheet(const Record &r);

    // Strings
    QString byteString(const uchar *p, qsizetype length) const;
    QString biff8String(const Record &r, quint32 pos, int lengthBytes, quint32 *consumed = nullptr) const;
    QString cellLabel(const Record &r, quint32 pos) const;
    QString formulaString(const Record &r, qint64 &offset);

    // Cells
    Cell numberCell(double value, int xf);
    CellType kindOfXf(int xf);
    CellType kindOfFormat(int formatIndex) const;
    static double rkValue(quint32 rk);
    static QString errorCode(quint8 code);

    BiffStream &m_stream;
    std::vector<uchar> m_buffer; // the current record, when the stream is not in memory
    std::vector<std::vector<uchar>> m_continued;
    int m_version = 0; // 2, 3, 4, 5 or 8
    CodePage m_codePage;
    DateSystem m_dateSystem = DateSystem::Excel1900;
    std::shared_ptr<std::vector<QString>> m_sst = std::make_shared<std::vector<QString>>();
    QHash<int, QString> m_formats; // FORMAT records by index
    int m_formatOrdinal = 0; // BIFF2-4 number their formats in order
    std::vector<quint16> m_xfFormat; // format index of each XF record
    std::vector<CellType> m_xfKind; // cached kinds, computed lazily
    bool m_kindsDirty = true;

    struct SheetEntry {
        QString name;
        quint32 offset = 0;
    };
    std::vector<SheetEntry> m_sheetEntries;
    std::vector<QString> m_bundleNames; // BIFF4 workbooks
};

} // namespace velmora::spreadsheet
