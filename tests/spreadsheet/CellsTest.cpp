/*
 * Checks the spreadsheet cell model. Cell builds values from numbers, serial dates, booleans,
 * errors and text, and displayText shows each of them; NumberFormat::classify maps a format code
 * to a cell type; SheetBuilder gathers cells into a Sheet. The data-driven tests pass a value, the
 * expected type and the expected text through QFETCH. The sheet tests check that the last write to
 * a position wins, that empty cells neither count nor extend the size, and that sparse or very
 * large sheets keep column order in each row.
 */
#include "spreadsheet/Cell.h"
#include "spreadsheet/NumberFormat.h"
#include "spreadsheet/SheetBuilder.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace velmora::spreadsheet;

// Registering the two enums lets QTest::addColumn and QFETCH carry them as test data.
Q_DECLARE_METATYPE(velmora::spreadsheet::CellType)
Q_DECLARE_METATYPE(velmora::spreadsheet::DateSystem)

class TestCells : public QObject {
    Q_OBJECT

private slots:
    void numbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<CellType>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 4100.0 << CellType::Integer << "4100";
        QTest::newRow("negative whole") << -3.0 << CellType::Integer << "-3";
        // Negative zero counts as a whole number and shows without its sign.
        QTest::newRow("negative zero") << -0.0 << CellType::Integer << "0";
        QTest::newRow("decimal") << 1234.5 << CellType::Decimal << "1234.5";
        // The text is the shortest form that reads back to the same double, so the rounding error
        // of 0.1 + 0.2 stays visible.
        QTest::newRow("shortest form") << 0.1 + 0.2 << CellType::Decimal << "0.30000000000000004";
        QTest::newRow("no exponent for large") << 1e20 << CellType::Decimal << "100000000000000000000";
        QTest::newRow("no exponent for small") << 1.5e-7 << CellType::Decimal << "0.00000015";
        // A whole value shows with no decimal part: 100, not 100.0.
        QTest::newRow("postcode as number") << 100.0 << CellType::Integer << "100";
    }
    void numbers()
    {
        QFETCH(double, value);
        QFETCH(CellType, type);
        QFETCH(QString, text);
        const Cell cell = Cell::fromNumber(value);
        QCOMPARE(cell.type(), type);
        QVERIFY(cell.isNumber());
        QCOMPARE(cell.displayText(), text);
    }

    void serials_data()
    {
        QTest::addColumn<double>("serial");
        QTest::addColumn<CellType>("kind");
        QTest::addColumn<DateSystem>("system");
        QTest::addColumn<QString>("text");
        QTest::newRow("1900: 1 is 1900-01-01") << 1.0 << CellType::Date << DateSystem::Excel1900 << "1900-01-01";
        // Serials 59 and 61 sit on either side of 60, which the 1900 system gives to 29 February
        // 1900, a day the calendar does not have. Serial 61 must still land on 1 March.
        QTest::newRow("1900: 59 is 1900-02-28") << 59.0 << CellType::Date << DateSystem::Excel1900 << "1900-02-28";
        QTest::newRow("1900: 61 is 1900-03-01") << 61.0 << CellType::Date << DateSystem::Excel1900 << "1900-03-01";
        QTest::newRow("1900: 45366") << 45366.0 << CellType::Date << DateSystem::Excel1900 << "2024-03-15";
        // The 1904 system starts at serial 0, and its serials are 1462 lower for the same day, as
        // 45366 minus 43904 shows.
        QTest::newRow("1904: 0 is 1904-01-01") << 0.0 << CellType::Date << DateSystem::Excel1904 << "1904-01-01";
        QTest::newRow("1904: 43904") << 43904.0 << CellType::Date << DateSystem::Excel1904 << "2024-03-15";
        // The fraction 0.75 of a day is 18 hours.
        QTest::newRow("date-time") << 45366.75 << CellType::DateTime << DateSystem::Excel1900 << "2024-03-15 18:00:00";
        // 11/24 of a day plus 0.4 seconds is 39600.4 seconds, which rounds down to 39600, shown as
        // 11:00:00.
        QTest::newRow("time rounds to the second")
            << (11.0 / 24 + 0.4 / 86400) << CellType::Time << DateSystem::Excel1900 << "11:00:00";
        // 86399.6 seconds rounds up to 86400, which shows as 24:00:00 rather than wrapping to the
        // next day.
        QTest::newRow("time just before midnight rounds up")
            << (86399.6 / 86400) << CellType::Time << DateSystem::Excel1900 << "24:00:00";
        // A Time serial above one day counts hours past 24: 1.5 days is 36 hours.
        QTest::newRow("elapsed hours") << 1.5 << CellType::Time << DateSystem::Excel1900 << "36:00:00";
        // Outside the calendar a serial stays a number rather than a made-up date.
        QTest::newRow("negative") << -5.0 << CellType::Date << DateSystem::Excel1900 << "-5";
        QTest::newRow("after 9999") << 3e6 << CellType::Date << DateSystem::Excel1900 << "3000000";
        // The expected text is whatever a plain number cell shows for 1e300, so a huge serial
        // falls back to number display in the 1904 system too.
        QTest::newRow("huge") << 1e300 << CellType::DateTime << DateSystem::Excel1904
                              << Cell::fromNumber(1e300).displayText();
    }
    void serials()
    {
        QFETCH(double, serial);
        QFETCH(CellType, kind);
        QFETCH(DateSystem, system);
        QFETCH(QString, text);
        QCOMPARE(Cell::fromSerial(serial, kind, system).displayText(), text);
    }

    void dateSystemsMeetOnTheSameDay()
    {
        const Cell a = Cell::fromSerial(45366, CellType::Date, DateSystem::Excel1900);
        const Cell b = Cell::fromSerial(43904, CellType::Date, DateSystem::Excel1904);
        QCOMPARE(a.date(), QDate(2024, 3, 15));
        QCOMPARE(b.date(), QDate(2024, 3, 15));
        // The two cells compare equal although their serials differ, so equality goes by the day
        // and not by the raw serial of each system.
        QCOMPARE(a, b);
        QCOMPARE(Cell::fromDateTime(QDateTime(QDate(2024, 3, 15), QTime(0, 0)), CellType::Date), a);
        // fromDateTime gives 1900-01-01 the 1900-system serial 1.
        QCOMPARE(Cell::fromDateTime(QDateTime(QDate(1900, 1, 1), QTime(0, 0)), CellType::Date).number(), 1.0);
    }

    void otherTypes()
    {
        QCOMPARE(Cell::fromBoolean(true).displayText(), QStringLiteral("VERO"));
        QCOMPARE(Cell::fromBoolean(false).displayText(), QStringLiteral("FALSO"));
        QCOMPARE(Cell::fromError(QStringLiteral("#DIV/0!")).displayText(), QStringLiteral("#DIV/0!"));
        // Text cells keep their leading and trailing spaces as given.
        QCOMPARE(Cell::fromText(QStringLiteral("  Forlì ")).text(), QStringLiteral("  Forlì "));
        QVERIFY(Cell().isEmpty());
        QCOMPARE(Cell::fromNumber(std::numeric_limits<double>::quiet_NaN()).type(), CellType::Decimal);
    }

    void numberFormats_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<CellType>("kind");
        QTest::newRow("General") << "General" << CellType::Decimal;
        QTest::newRow("0.00") << "0.00" << CellType::Decimal;
        QTest::newRow("currency") << "#,##0.00 [$€-410];[Red]-#,##0.00 [$€-410]" << CellType::Decimal;
        QTest::newRow("scientific") << "0.00E+00" << CellType::Decimal;
        // Letters inside quotes or after a backslash are literal text, so the d in these codes
        // does not make them dates.
        QTest::newRow("quoted letters") << "0 \"days\"" << CellType::Decimal;
        QTest::newRow("escaped d") << "0\\d" << CellType::Decimal;
        QTest::newRow("dd/mm/yyyy") << "dd/mm/yyyy" << CellType::Date;
        // Bracketed parts, whether a locale prefix or a colour, do not decide the type; the rest
        // of the code does.
        QTest::newRow("locale prefix") << "[$-410]dddd d mmmm yyyy" << CellType::Date;
        QTest::newRow("month alone") << "mmmm" << CellType::Date;
        QTest::newRow("upper case") << "DD/MM/YYYY" << CellType::Date;
        QTest::newRow("h:mm") << "h:mm" << CellType::Time;
        // mm next to h or ss reads as minutes, while mmmm alone reads as a month.
        QTest::newRow("mm:ss") << "mm:ss" << CellType::Time;
        QTest::newRow("elapsed") << "[h]:mm:ss" << CellType::Time;
        QTest::newRow("am/pm") << "h AM/PM" << CellType::Time;
        QTest::newRow("date and time") << "dd/mm/yyyy hh:mm" << CellType::DateTime;
        QTest::newRow("colour only") << "[Red]0.00" << CellType::Decimal;
        // Only the first section, before the semicolon, decides the type.
        QTest::newRow("second section ignored") << "0.00;dd" << CellType::Decimal;
    }
    void numberFormats()
    {
        QFETCH(QString, code);
        QFETCH(CellType, kind);
        QCOMPARE(NumberFormat::classify(code), kind);
    }

    void sheetKeepsLastValueAndItsSize()
    {
        SheetBuilder builder(QStringLiteral("Foglio"));
        builder.setCell(5, 2, Cell::fromText(QStringLiteral("b")));
        builder.setCell(0, 0, Cell::fromText(QStringLiteral("a")));
        builder.setCell(5, 2, Cell::fromNumber(7)); // the same position again: the last one wins
        builder.setCell(9, 9, Cell()); // empty cells do not count
        const Sheet sheet = builder.build();
        // The counts come from the highest row and column used: row 5 and column 2 give 6 rows and
        // 3 columns. The empty cell at 9,9 changes neither count.
        QCOMPARE(sheet.rowCount(), 6);
        QCOMPARE(sheet.columnCount(), 3);
        QCOMPARE(sheet.cellCount(), 2);
        QCOMPARE(sheet.cell(5, 2), Cell::fromNumber(7));
        QCOMPARE(sheet.cell(0, 0).text(), QStringLiteral("a"));
        QVERIFY(sheet.cell(3, 1).isEmpty());
        // Positions outside the sheet, whether negative or past the last column, read as empty
        // cells.
        QVERIFY(sheet.cell(-1, 0).isEmpty());
        QVERIFY(sheet.cell(0, 100).isEmpty());
        QVERIFY(sheet.isRowEmpty(3));
        QVERIFY(!sheet.isRowEmpty(5));
    }

    void manyCellsKeepOrderAndLastValue()
    {
        // Far more cells than one block of the store holds, with a late cell going back
        // and a position set again a million cells later.
        constexpr quint32 rows = 400000;
        SheetBuilder builder;
        for (quint32 row = 0; row < rows; ++row) {
            builder.setCell(row, 0, Cell::fromNumber(row));
            builder.setCell(row, 2, Cell::fromNumber(-double(row)));
        }
        builder.setCell(5, 1, Cell::fromText(QStringLiteral("tardi")));
        builder.setCell(7, 0, Cell::fromText(QStringLiteral("ultima")));
        const Sheet sheet = builder.build();
        // 400000 rows with two cells each give 800000 cells. The late cell at 5,1 adds one, while
        // setting 7,0 again only replaces a cell.
        QCOMPARE(sheet.cellCount(), qsizetype(2 * rows + 1));
        QCOMPARE(sheet.rowCount(), int(rows));
        QCOMPARE(sheet.cell(5, 1).text(), QStringLiteral("tardi"));
        QCOMPARE(sheet.cell(7, 0).text(), QStringLiteral("ultima"));
        QList<int> columns;
        sheet.forEachCellInRow(5, [&](int column, const Cell &) { columns << column; });
        // Column 1 was set last, yet the row is still visited in column order.
        QCOMPARE(columns, QList<int>({0, 1, 2}));
        QCOMPARE(sheet.cell(int(rows) - 1, 2), Cell::fromNumber(-double(rows - 1)));
    }

    void farAwayCellCostsOneCell()
    {
        SheetBuilder builder;
        builder.setCell(1048575, 16383, Cell::fromText(QStringLiteral("ultima")));
        const Sheet sheet = builder.build();
        // The counts are the last index plus one, so a single cell at 1048575, 16383 gives 1048576
        // rows and 16384 columns while the sheet holds one cell.
        QCOMPARE(sheet.rowCount(), 1048576);
        QCOMPARE(sheet.columnCount(), 16384);
        QCOMPARE(sheet.cellCount(), 1);
        QCOMPARE(sheet.cell(1048575, 16383).text(), QStringLiteral("ultima"));
    }
};

QTEST_GUILESS_MAIN(TestCells)
#include "CellsTest.moc"
