/*
 * Checks WorkbookReader across xls (BIFF2, BIFF5, BIFF8), xlsx, ods and csv. The same sheet must
 * come out alike from every format, types and dates must survive, and bad input must give a
 * ReadError of the right kind and message. Fixtures are read from disk with open or from memory
 * with fromData. The helpers record, le, biff8, sstOf and labelSst build small BIFF8 streams byte
 * by byte, so tests can plant impossible counts, truncated records or shifted offsets. Each built
 * stream is laid out as a 12-byte globals BOF, the SST, one sheet entry, an empty closing record,
 * then the sheet.
 */
#include "spreadsheet/WorkbookReader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace velmora::spreadsheet;

// Lets QTest data tables hold ReadError::Kind, so errors_data can add a column of it and errors
// can QFETCH it.
Q_DECLARE_METATYPE(velmora::spreadsheet::ReadError::Kind)

namespace {

QString fixture(const QString &name)
{
    // VELMORA_TEST_DATA is pasted in as a string literal, so the fixtures directory is fixed at
    // compile time. name may include a subdirectory such as "regressions/".
    return QStringLiteral(VELMORA_TEST_DATA "/spreadsheet/") + name;
}

Workbook openFixture(const QString &name)
{
    ReadError error;
    const std::optional<Workbook> workbook = WorkbookReader::open(fixture(name), &error);
    // qFatal ends the whole test run, not just the current function, and prints the file name with
    // the error's message and detail.
    if (!workbook)
        qFatal("%s: %s (%s)", qPrintable(name), qPrintable(error.message()), qPrintable(error.detail()));
    return *workbook;
}

QByteArray record(quint16 id, const QByteArray &payload = QByteArray())
{
    // Four-byte header: the record id, then the payload length, both 16-bit little-endian. The
    // length is cast to quint16, so payloads must stay under 65536 bytes.
    QByteArray r(4, '\0');
    qToLittleEndian<quint16>(id, r.data());
    qToLittleEndian<quint16>(quint16(payload.size()), r.data() + 2);
    return r + payload;
}

template <typename... T>
QByteArray le(T... values)
{
    QByteArray out;
    // Each argument is written little-endian at its own width, in argument order; the fold
    // expression below calls put once per argument. For example, le<quint32, quint16>(x, 0) gives
    // six bytes.
    auto put = [&out](auto v) {
        char buf[sizeof v];
        qToLittleEndian(v, buf);
        out.append(buf, sizeof v);
    };
    (put(values), ...);
    return out;
}

// A bare BIFF8 stream: globals with the given SST payload, then one sheet with the given cells.
QByteArray biff8(const QByteArray &sstPayload, const QByteArray &cells)
{
    // The 4 header bytes plus four 16-bit fields make 12 bytes. The sheet's BOF below differs only
    // in its second field.
    const QByteArray bofGlobals = record(0x0809, le<quint16, quint16, quint16, quint16>(0x0600, 0x0005, 0, 0));
    const QByteArray sst = record(0x00FC, sstPayload);
    const QByteArray name = QByteArrayLiteral("\x01\x00S"); // 1 character, compressed: "S"
    // The header is 4 bytes, the 32-bit sheet offset and a 16-bit zero are 6, and the name is 3:
    // 13 bytes in all.
    const qsizetype boundSheetSize = 4 + 6 + name.size();
    // The sheet starts after the globals BOF, the SST, the sheet entry and the 4-byte empty
    // closing record. With sstOf(1, 1, abc), whose payload is 14 bytes, the offset is 12 + 18 + 13
    // + 4 = 47.
    const quint32 sheetOffset = quint32(bofGlobals.size() + sst.size() + boundSheetSize + 4);
    QByteArray stream = bofGlobals + sst + record(0x0085, le<quint32, quint16>(sheetOffset, 0) + name) + record(0x000A);
    stream += record(0x0809, le<quint16, quint16, quint16, quint16>(0x0600, 0x0010, 0, 0)) + cells + record(0x000A);
    return stream;
}

QByteArray sstOf(quint32 total, quint32 unique, const QByteArray &strings)
{
    // The total and unique counts come first, each 32-bit. They are written as given, so a test
    // can make them disagree with the strings that follow.
    return le<quint32, quint32>(total, unique) + strings;
}

QByteArray labelSst(quint16 row, quint16 column, quint32 index)
{
    // The payload is the row, the column, a zero 16-bit field, then the 32-bit index into the
    // string table.
    return record(0x00FD, le<quint16, quint16, quint16, quint32>(row, column, 0, index));
}

} // namespace

class TestWorkbookReader : public QObject {
    Q_OBJECT

private slots:
    void sameSheetInEveryFormat_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("format");
        QTest::newRow("xlsx") << "same.xlsx" << int(WorkbookFormat::Xlsx);
        // Worksheet, shared strings and styles named from the package's root.
        QTest::newRow("xlsx, absolute targets") << "absolute_targets.xlsx" << int(WorkbookFormat::Xlsx);
        QTest::newRow("ods") << "same.ods" << int(WorkbookFormat::Ods);
        QTest::newRow("csv") << "same.csv" << int(WorkbookFormat::Csv);
    }
    void sameSheetInEveryFormat()
    {
        QFETCH(QString, file);
        QFETCH(int, format);
        // same.xls is the reference for every format; typedCells and accentedText check its values
        // directly.
        const Sheet reference = openFixture(QStringLiteral("same.xls")).sheet(0);
        const Workbook workbook = openFixture(file);
        QCOMPARE(int(workbook.format()), format);
        QCOMPARE(workbook.sheetCount(), 1);
        const Sheet sheet = workbook.sheet(0);
        QCOMPARE(sheet.rowCount(), reference.rowCount());
        QCOMPARE(sheet.columnCount(), reference.columnCount());
        // Pins the reference at six rows, so a reference that read as empty cannot let the loops
        // below pass with nothing compared.
        QCOMPARE(reference.rowCount(), 6);
        for (int r = 0; r < reference.rowCount(); ++r) {
            for (int c = 0; c < reference.columnCount(); ++c) {
                const Cell expected = reference.cell(r, c);
                const Cell actual = sheet.cell(r, c);
                const QByteArray where = QStringLiteral("row %1 column %2").arg(r).arg(c).toUtf8();
                if (workbook.format() == WorkbookFormat::Csv) {
                    // Delimited text has only text: it matches what the other formats show.
                    QVERIFY2(actual.isEmpty() || actual.type() == CellType::Text, where);
                    // CSV cells are compared by their text against what the reference shows, since
                    // delimited text carries no types.
                    QCOMPARE(actual.text(), expected.displayText());
                    continue;
                }
                if (workbook.format() == WorkbookFormat::Ods && expected.type() == CellType::Boolean) {
                    // liborcus 0.17 drops OpenDocument boolean cells before they reach us.
                    QVERIFY2(actual.isEmpty(), where);
                    continue;
                }
                // Cell equality covers type and value together, so a number read as text fails
                // here.
                QVERIFY2(actual == expected,
                         where + " " + actual.displayText().toUtf8() + " vs " + expected.displayText().toUtf8());
            }
        }
        // The CSV sheet's name is not checked against the reference.
        if (workbook.format() != WorkbookFormat::Csv)
            QCOMPARE(sheet.name(), QStringLiteral("Anagrafica"));
    }

    void typedCells()
    {
        const Sheet sheet = openFixture(QStringLiteral("same.xls")).sheet(0);
        QCOMPARE(sheet.cell(1, 2).type(), CellType::Text); // a postcode typed as text keeps its zero
        QCOMPARE(sheet.cell(1, 2).text(), QStringLiteral("04100"));
        QCOMPARE(sheet.cell(1, 3).type(), CellType::Decimal);
        QCOMPARE(sheet.cell(1, 3).number(), 1234.5);
        QCOMPARE(sheet.cell(2, 3).type(), CellType::Integer);
        QCOMPARE(sheet.cell(2, 3).number(), 42.0);
        QCOMPARE(sheet.cell(1, 4).type(), CellType::Date);
        QCOMPARE(sheet.cell(1, 4).date(), QDate(2024, 3, 15));
        QCOMPARE(sheet.cell(1, 5).type(), CellType::Boolean);
        QVERIFY(sheet.cell(1, 5).boolean());
        QVERIFY(sheet.isRowEmpty(3));
        QVERIFY(sheet.isRowEmpty(4));
    }

    void accentedText_data()
    {
        QTest::addColumn<QString>("file");
        // biff is the version that workbook.biffVersion() must report.
        QTest::addColumn<int>("biff");
        QTest::addColumn<QString>("sheetName");
        QTest::addColumn<QString>("text");
        QTest::newRow("BIFF8, UTF-16") << "same.xls" << 8 << "Anagrafica"
                                       << "Àngela Perché";
        QTest::newRow("BIFF5, Windows-1252") << "biff5.xls" << 5 << "Città"
                                             << "Perché costa 5 €";
        QTest::newRow("BIFF2, Windows-1252") << "biff2.xls" << 2 << "biff2"
                                             << "Forlì";
    }
    void accentedText()
    {
        QFETCH(QString, file);
        QFETCH(int, biff);
        QFETCH(QString, sheetName);
        QFETCH(QString, text);
        const Workbook workbook = openFixture(file);
        QCOMPARE(workbook.format(), WorkbookFormat::Xls);
        QCOMPARE(workbook.biffVersion(), biff);
        QCOMPARE(workbook.sheet(0).name(), sheetName);
        bool found = false;
        const Sheet sheet = workbook.sheet(0);
        // The text may sit in any cell. The !found test in both loop conditions stops the scan at
        // the first match.
        for (int r = 0; r < sheet.rowCount() && !found; ++r)
            for (int c = 0; c < sheet.columnCount() && !found; ++c)
                found = sheet.cell(r, c).text() == text;
        QVERIFY2(found, qPrintable(text));
    }

    void olderFormatsKeepTypes()
    {
        const Sheet biff5 = openFixture(QStringLiteral("biff5.xls")).sheet(0);
        // Comparing with Cell::fromNumber checks the numeric type as well as the value.
        QCOMPARE(biff5.cell(0, 1), Cell::fromNumber(2.5));
        QCOMPARE(biff5.cell(1, 0), Cell::fromNumber(1234)); // an RK integer
        QCOMPARE(biff5.cell(1, 1).date(), QDate(2024, 3, 15)); // built-in format 14
        const Sheet biff2 = openFixture(QStringLiteral("biff2.xls")).sheet(0);
        QCOMPARE(biff2.cell(0, 1), Cell::fromNumber(4100)); // INTEGER record
        QCOMPARE(biff2.cell(1, 0), Cell::fromNumber(-3.25));
        QCOMPARE(biff2.cell(1, 1).type(), CellType::Date); // its own FORMAT record d/m/yy
        QCOMPARE(biff2.cell(1, 1).date(), QDate(2024, 3, 15));
    }

    void openpyxlWorkbookReadsWhole()
    {
        // openpyxl names its worksheet "/xl/worksheets/sheet1.xml"; numbers and dates live
        // only there, text also in the cells' own strings.
        const Sheet sheet = openFixture(QStringLiteral("openpyxl.xlsx")).sheet(0);
        QCOMPARE(sheet.name(), QStringLiteral("Clienti"));
        QCOMPARE(sheet.rowCount(), 4);
        QCOMPARE(sheet.cell(0, 2).text(), QStringLiteral("Cap"));
        QCOMPARE(sheet.cell(1, 0).text(), QStringLiteral("Mario Rossi"));
        QCOMPARE(sheet.cell(1, 2), Cell::fromNumber(118));
        QCOMPARE(sheet.cell(2, 2), Cell::fromNumber(47121));
        QCOMPARE(sheet.cell(3, 2), Cell::fromText(QStringLiteral("04100")));
        QCOMPARE(sheet.cell(2, 3).text(), QStringLiteral("Forlì"));
        QCOMPARE(sheet.cell(1, 4), Cell::fromNumber(1234.5));
        QCOMPARE(sheet.cell(3, 4), Cell::fromNumber(0.5));
        QCOMPARE(sheet.cell(1, 5).type(), CellType::Date); // its style came along
        QCOMPARE(sheet.cell(1, 5).date(), QDate(2024, 3, 15));
        QCOMPARE(sheet.cell(2, 5).date(), QDate(1999, 12, 31));
        QVERIFY(sheet.cell(3, 5).isEmpty());
        // Rows 0 to 2 hold six cells each and row 3 holds five, since its column 5 is empty: 23
        // cells.
        QCOMPARE(sheet.cellCount(), 6 + 6 + 6 + 5);
    }

    void isoDateCells()
    {
        const Sheet sheet = openFixture(QStringLiteral("openpyxl_iso_dates.xlsx")).sheet(0);
        QCOMPARE(sheet.cell(1, 1), Cell::fromNumber(118));
        QCOMPARE(sheet.cell(1, 2).type(), CellType::Date);
        // A date-only cell shows as year-month-day, and a date-time as the date followed by hours,
        // minutes and seconds.
        QCOMPARE(sheet.cell(1, 2).displayText(), QStringLiteral("2024-03-15"));
        QCOMPARE(sheet.cell(2, 2).type(), CellType::DateTime);
        QCOMPARE(sheet.cell(2, 2).displayText(), QStringLiteral("1999-12-31 10:30:00"));
    }

    void odsCellsKeepEveryLine_data()
    {
        QTest::addColumn<int>("sheet");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::newRow("two paragraphs") << 0 << 1 << 1 << "Via Roma 1\nScala B";
        QTest::newRow("two paragraphs, last cell") << 0 << 1 << 3 << "citofonare\ndopo le 18";
        QTest::newRow("line break, spaces and a span") << 0 << 2 << 0 << "prima riga\nseconda  riga";
        QTest::newRow("empty line kept, comment left out") << 0 << 2 << 3 << "uno\n\ntre";
        QTest::newRow("one line") << 0 << 7 << 0 << "una riga sola";
        QTest::newRow("merged cell") << 0 << 6 << 0 << "unite";
        // liborcus 0.17 does not count the cell under a merge: what follows it sits a column to
        // the left, and the lines go with the rest of the cell.
        QTest::newRow("after a merge") << 0 << 6 << 1 << "a\nb";
        QTest::newRow("repeated cell") << 0 << 6 << 2 << "a\nb";
        QTest::newRow("second sheet") << 1 << 0 << 1 << "secondo\nfoglio";
    }
    void odsCellsKeepEveryLine()
    {
        QFETCH(int, sheet);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, text);
        // The file is opened again for each data row.
        const Workbook workbook = openFixture(QStringLiteral("lines.ods"));
        QCOMPARE(workbook.sheet(sheet).cell(row, column), Cell::fromText(text));
    }

    void odsLinesTakeNoOtherCell()
    {
        const Workbook workbook = openFixture(QStringLiteral("lines.ods"));
        const Sheet sheet = workbook.sheet(0);
        QCOMPARE(sheet.cell(1, 2), Cell::fromNumber(118));
        QVERIFY(sheet.cell(2, 1).isEmpty());
        QVERIFY(sheet.cell(2, 2).isEmpty());
        QVERIFY(sheet.isRowEmpty(3));
        QVERIFY(sheet.isRowEmpty(5));
        QVERIFY(sheet.cell(6, 3).isEmpty());
        // Fourteen cells on the first sheet in all, so no line of a multi-line cell was stored as
        // a cell of its own.
        QCOMPARE(sheet.cellCount(), 4 + 4 + 2 + 3 + 1);
        // The second sheet holds only its one two-line cell.
        QCOMPARE(workbook.sheet(1).cellCount(), 1);
    }

    void bothDateSystems_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("is1904");
        QTest::newRow("1900") << "dates1900.xls" << false;
        QTest::newRow("1904") << "dates1904.xls" << true;
    }
    void bothDateSystems()
    {
        QFETCH(QString, file);
        QFETCH(bool, is1904);
        const Workbook workbook = openFixture(file);
        // Both files must yield the same dates, so the reader has to use each file's own date
        // system when turning serial numbers into dates.
        QCOMPARE(workbook.dateSystem() == DateSystem::Excel1904, is1904);
        const Sheet sheet = workbook.sheet(0);
        QCOMPARE(sheet.cell(0, 0).date(), QDate(2024, 3, 15));
        QCOMPARE(sheet.cell(1, 0).date(), QDate(1904, 1, 1));
        QCOMPARE(sheet.cell(0, 0).displayText(), QStringLiteral("2024-03-15"));
    }

    void mergedCellsAndEmptyRows()
    {
        const Sheet sheet = openFixture(QStringLiteral("merged.xls")).sheet(0);
        QCOMPARE(sheet.cell(0, 0).text(), QStringLiteral("Titolo su tre colonne"));
        QVERIFY(sheet.cell(0, 1).isEmpty()); // the value lives in the merged area's first cell only
        QVERIFY(sheet.cell(0, 2).isEmpty());
        QVERIFY(sheet.isRowEmpty(1));
        QVERIFY(sheet.isRowEmpty(2));
        QCOMPARE(sheet.cell(3, 1).text(), QStringLiteral("dopo due righe vuote"));
        QCOMPARE(sheet.cell(4, 0), Cell::fromNumber(7));
        QVERIFY(sheet.cell(5, 0).isEmpty());
        // The title's merge does not widen the sheet: only columns 0 and 1 count. Reading row 5,
        // past the last row, gives an empty cell rather than failing.
        QCOMPARE(sheet.rowCount(), 5);
        QCOMPARE(sheet.columnCount(), 2);
    }

    void emptyFirstSheet()
    {
        const Workbook workbook = openFixture(QStringLiteral("emptyfirst.xls"));
        QCOMPARE(workbook.sheetCount(), 2);
        QCOMPARE(workbook.sheet(0).name(), QStringLiteral("Vuoto"));
        QCOMPARE(workbook.sheet(0).rowCount(), 0);
        QCOMPARE(workbook.sheet(0).columnCount(), 0);
        // Reading outside a 0×0 sheet gives an empty cell.
        QVERIFY(workbook.sheet(0).cell(0, 0).isEmpty());
        QCOMPARE(workbook.sheet(1).cell(0, 0).text(), QStringLiteral("secondo foglio"));
    }

    void errors_data()
    {
        QTest::addColumn<QString>("file");
        // message is the full text shown to the user. It names the file without its directory, as
        // the regressions rows show.
        QTest::addColumn<ReadError::Kind>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("cut short") << "damaged.xls" << ReadError::Kind::Damaged
                                   << "Impossibile leggere il file \"damaged.xls\": file danneggiato.";
        QTest::newRow("BIFF2 cut inside a record")
            << "damaged_biff2.xls" << ReadError::Kind::Damaged
            << "Impossibile leggere il file \"damaged_biff2.xls\": file danneggiato.";
        QTest::newRow("encrypted xls") << "encrypted.xls" << ReadError::Kind::Encrypted
                                       << "Impossibile leggere il file \"encrypted.xls\": file protetto da password.";
        QTest::newRow("encrypted xlsx") << "encrypted.xlsx" << ReadError::Kind::Encrypted
                                        << "Impossibile leggere il file \"encrypted.xlsx\": file protetto da password.";
        QTest::newRow("image") << "image.xls" << ReadError::Kind::UnknownFormat
                               << "Impossibile leggere il file \"image.xls\": formato non riconosciuto.";
        QTest::newRow("word processor document")
            << "document.xls" << ReadError::Kind::UnknownFormat
            << "Impossibile leggere il file \"document.xls\": formato non riconosciuto.";
        // liborcus reads past its buffer on an '&' that opens no entity inside an
        // attribute value; the reader's child stops and the file is damaged.
        QTest::newRow("stray & in the XML declaration")
            << "regressions/orcus-entity-in-declaration.xlsx" << ReadError::Kind::Damaged
            << "Impossibile leggere il file \"orcus-entity-in-declaration.xlsx\": file danneggiato.";
        QTest::newRow("stray & in an attribute")
            << "regressions/orcus-entity-in-attribute.xlsx" << ReadError::Kind::Damaged
            << "Impossibile leggere il file \"orcus-entity-in-attribute.xlsx\": file danneggiato.";
        // The worksheet named "./worksheets/sheet1.xml": liborcus finds no such part and says
        // nothing; the sheet would come out empty.
        QTest::newRow("values that did not arrive")
            << "dot_target.xlsx" << ReadError::Kind::ValuesLost
            << "Impossibile leggere il file \"dot_target.xlsx\": valori delle celle non letti (nel foglio "
               "\"Anagrafica\" 19 celle su 19 sono rimaste senza valore, la prima è A1).";
        QTest::newRow("missing") << "nonesiste.xls" << ReadError::Kind::CannotOpen
                                 << "Impossibile leggere il file \"nonesiste.xls\": il file o la cartella non esiste.";
    }
    void errors()
    {
        QFETCH(QString, file);
        QFETCH(ReadError::Kind, kind);
        QFETCH(QString, message);
        ReadError error;
        // open returns an empty optional on failure and fills error.
        QVERIFY(!WorkbookReader::open(fixture(file), &error));
        QCOMPARE(error.kind(), kind);
        QCOMPARE(error.message(), message);
    }

    void formatComesFromContent()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The xlsx is copied under a .csv name and the xls under a .txt name, so only the content
        // can tell their formats.
        QVERIFY(QFile::copy(fixture(QStringLiteral("same.xlsx")), dir.filePath(QStringLiteral("clienti.csv"))));
        QVERIFY(QFile::copy(fixture(QStringLiteral("same.xls")), dir.filePath(QStringLiteral("clienti.txt"))));
        auto workbook = WorkbookReader::open(dir.filePath(QStringLiteral("clienti.csv")));
        QVERIFY(workbook);
        QCOMPARE(workbook->format(), WorkbookFormat::Xlsx);
        workbook = WorkbookReader::open(dir.filePath(QStringLiteral("clienti.txt")));
        QVERIFY(workbook);
        QCOMPARE(workbook->format(), WorkbookFormat::Xls);
        // A text file named .xls is read as text, never as a workbook.
        const Workbook text = openFixture(QStringLiteral("text.xls"));
        QCOMPARE(text.format(), WorkbookFormat::Csv);
        QCOMPARE(text.sheet(0).cell(1, 1).text(), QStringLiteral("Forlì"));
    }

    void fromMemoryAsFromDisk_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xls") << "same.xls";
        QTest::newRow("BIFF5") << "biff5.xls";
        QTest::newRow("xlsx") << "same.xlsx";
        QTest::newRow("csv") << "same.csv";
    }
    void fromMemoryAsFromDisk()
    {
        // A compound document and delimited text are read from disk piece by piece, and
        // from memory whole.
        QFETCH(QString, file);
        QFile f(fixture(file));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // fromData gets the bytes and the file name, while the disk copy goes through open.
        const auto inMemory = WorkbookReader::fromData(f.readAll(), file);
        const Workbook onDisk = openFixture(file);
        QVERIFY(inMemory);
        // Beyond the sheet count, only sheet 0 is compared, cell by cell.
        QCOMPARE(inMemory->sheetCount(), onDisk.sheetCount());
        const Sheet a = inMemory->sheet(0);
        const Sheet b = onDisk.sheet(0);
        QCOMPARE(a.name(), b.name());
        QCOMPARE(a.rowCount(), b.rowCount());
        QCOMPARE(a.columnCount(), b.columnCount());
        for (int r = 0; r < a.rowCount(); ++r)
            for (int c = 0; c < a.columnCount(); ++c)
                QCOMPARE(a.cell(r, c), b.cell(r, c));
    }

    void countsInTheFileAreNotTrusted()
    {
        // The string table claims two billion strings and the sheet's last cell sits at the far
        // corner: reading costs what is really there.
        const QByteArray oneString = le<quint16>(3)
            + QByteArray("\x00"
                         "abc",
                         4);
        // The table claims 0x7fffffff strings but holds one. A record with id 0x0200 carries
        // values of 0x7fffffff and 0xffff, and a single label at row 65535, column 255 uses string
        // 0.
        const QByteArray stream =
            biff8(sstOf(0x7fffffff, 0x7fffffff, oneString),
                  record(0x0200, le<quint32, quint32, quint16, quint16, quint16>(0, 0x7fffffff, 0, 0xffff, 0))
                      + labelSst(65535, 255, 0));
        ReadError error;
        const auto workbook = WorkbookReader::fromData(stream, QStringLiteral("grande.xls"), &error);
        QVERIFY2(workbook, qPrintable(error.message() + error.detail()));
        const Sheet sheet = workbook->sheet(0);
        // The extent follows the one real cell: zero-based row 65535 and column 255 give 65536
        // rows and 256 columns, with a cell count of 1.
        QCOMPARE(sheet.rowCount(), 65536);
        QCOMPARE(sheet.columnCount(), 256);
        QCOMPARE(sheet.cellCount(), 1);
        QCOMPARE(sheet.cell(65535, 255).text(), QStringLiteral("abc"));
    }

    void brokenRecordsAreDamage_data()
    {
        QTest::addColumn<QByteArray>("stream");
        const QByteArray abc = le<quint16>(3)
            + QByteArray("\x00"
                         "abc",
                         4);
        // The string claims 500 characters, but only three bytes follow and nothing continues it.
        QTest::newRow("string longer than the table") << biff8(sstOf(1, 1,
                                                                     le<quint16>(500)
                                                                         + QByteArray("\x00"
                                                                                      "abc",
                                                                                      4)),
                                                               {});
        // Index 1 asks for a second string in a table of one.
        QTest::newRow("index beyond the table") << biff8(sstOf(1, 1, abc), labelSst(0, 0, 1));
        // A record with id 0x0203 that holds only the row and the column, four bytes.
        QTest::newRow("cell record too short") << biff8(sstOf(1, 1, abc), record(0x0203, le<quint16, quint16>(0, 0)));
        QByteArray noEof = biff8(sstOf(1, 1, abc), labelSst(0, 0, 0));
        // Chopping four bytes removes the empty record that closes the sheet, which is a header
        // with no payload.
        noEof.chop(4);
        QTest::newRow("sheet without its end") << noEof;
        QByteArray badOffset = biff8(sstOf(1, 1, abc), {});
        // The sheet's position (after the BOF, the SST and a record header) points into nowhere.
        badOffset[12 + 4 + sstOf(1, 1, abc).size() + 4 + 3] = char(0x7f);
        QTest::newRow("sheet position outside the stream") << badOffset;
    }
    void brokenRecordsAreDamage()
    {
        QFETCH(QByteArray, stream);
        ReadError error;
        QVERIFY(!WorkbookReader::fromData(stream, QStringLiteral("rotto.xls"), &error));
        QCOMPARE(error.kind(), ReadError::Kind::Damaged);
    }

    void sstContinuedStrings()
    {
        // A string split across CONTINUE records changes from 8-bit to UTF-16 at the boundary.
        QByteArray sst = sstOf(2, 2,
                               le<quint16>(4)
                                   + QByteArray("\x00"
                                                "ab",
                                                3));
        // The continuation starts with flag 0x01, so the first string's last two characters come
        // as 16-bit units. Then the second string follows: length 2, flag 0, "ok". That makes the
        // two strings the counts in sstOf claim.
        QByteArray cont = QByteArray("\x01", 1) + le<quint16, quint16>(0x00E0, 0x20AC) + le<quint16>(2)
            + QByteArray("\x00"
                         "ok",
                         3);
        const QByteArray cells = labelSst(0, 0, 0) + labelSst(0, 1, 1);
        QByteArray stream = biff8(sst, cells);
        // Splice the CONTINUE record in right after the SST; the sheet moves by its size.
        const qsizetype sstEnd = 12 + 4 + sst.size();
        const QByteArray continueRecord = record(0x003C, cont);
        stream.insert(sstEnd, continueRecord);
        // Adding 4 skips the sheet entry's header to reach its 32-bit offset. Adding the inserted
        // record's size keeps that offset pointing at the sheet's BOF.
        const qsizetype offsetAt = sstEnd + continueRecord.size() + 4;
        qToLittleEndian<quint32>(qFromLittleEndian<quint32>(stream.constData() + offsetAt)
                                     + quint32(continueRecord.size()),
                                 stream.data() + offsetAt);
        ReadError error;
        const auto workbook = WorkbookReader::fromData(stream, QStringLiteral("continua.xls"), &error);
        QVERIFY2(workbook, qPrintable(error.detail()));
        // "ab" from the SST record and the two characters from the continuation join into one
        // string.
        QCOMPARE(workbook->sheet(0).cell(0, 0).text(), QStringLiteral("abà€"));
        QCOMPARE(workbook->sheet(0).cell(0, 1).text(), QStringLiteral("ok"));
    }

    void zipThatClaimsTooMuch()
    {
        // A directory declaring 3 GB of content in a file of a few hundred bytes: refused
        // before anything is unpacked or allocated.
        QByteArray zip("PK\x03\x04", 4);
        zip += QByteArray(26, '\0');
        const qsizetype dirOffset = zip.size();
        for (int i = 0; i < 3; ++i) {
            // Each entry is a signature, 16 zero bytes, two 32-bit sizes of 0x40000000 (1 GiB), a
            // name length of 15 and two zero 16-bit fields, 12 zero bytes, then the 15-character
            // name. Three such entries declare 3 GiB.
            QByteArray entry = le<quint32>(0x02014b50) + QByteArray(16, '\0')
                + le<quint32, quint32>(0x40000000, 0x40000000) + le<quint16, quint16, quint16>(15, 0, 0)
                + QByteArray(12, '\0') + QByteArray("xl/workbook.xml");
            zip += entry;
        }
        const qsizetype dirSize = zip.size() - dirOffset;
        // The closing record gives the entry count 3 twice, the directory's size and offset, and a
        // zero 16-bit field.
        zip += le<quint32>(0x06054b50) + QByteArray(4, '\0') + le<quint16, quint16>(3, 3)
            + le<quint32, quint32>(quint32(dirSize), quint32(dirOffset)) + le<quint16>(0);
        ReadError error;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!WorkbookReader::fromData(zip, QStringLiteral("bomba.xlsx"), &error));
        QCOMPARE(error.kind(), ReadError::Kind::Damaged);
        // Under a second, so the refusal must come from the declared sizes and not from unpacking
        // them.
        QVERIFY(timer.elapsed() < 1000);
    }

    void fuzzRegressions()
    {
        // Inputs that once broke a reader: each must now give a workbook or an error, nothing else.
        const QDir dir(fixture(QStringLiteral("regressions")));
        const QStringList files = dir.entryList(QDir::Files);
        // An empty or missing directory fails the test instead of passing with nothing read.
        if (files.isEmpty())
            QFAIL("no regression inputs");
        for (const QString &name : files) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            ReadError error;
            // Each file is read whole into memory and given to fromData under its bare name.
            const auto workbook = WorkbookReader::fromData(file.readAll(), name, &error);
            // Success and failure both pass, as long as a failure comes with a message; a crash
            // would stop the whole run.
            QVERIFY2(workbook || !error.message().isEmpty(), qPrintable(name));
        }
    }
};

QTEST_GUILESS_MAIN(TestWorkbookReader)
#include "WorkbookReaderTest.moc"
