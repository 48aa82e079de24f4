// The check that holds an .xlsx sheet against its worksheet. A false alarm refuses a good file,
// so the cases are mostly forms of worksheet XML that hold no value, or hold it where expected.
#include "spreadsheet/WorksheetValues.h"
#include "spreadsheet/SheetBuilder.h"

#include <QTest>

using namespace velmora::spreadsheet;

namespace {

// A worksheet around the given rows, in the default namespace or with a prefix.
QByteArray worksheet(const QByteArray &rows, const QByteArray &prefix = QByteArray())
{
    // When a prefix is given, every "<" first becomes "<prefix:", which also hits closing tags and
    // the XML declaration, so the next two replacements undo those: "</row>" goes to "<x:/row>"
    // and then to "</x:row>", and "<?xml" comes back unchanged.
    QByteArray xml =
        "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<sheetData>"
        + rows + "</sheetData></worksheet>";
    if (!prefix.isEmpty()) {
        xml.replace("<", "<" + prefix + ":");
        xml.replace("<" + prefix + ":/", "</" + prefix + ":");
        xml.replace("<" + prefix + ":?", "<?");
        // The namespace declaration is rebound to the prefix, so the prefixed elements stay in the
        // spreadsheetml namespace and no default namespace is left.
        xml.replace("xmlns=", "xmlns:" + prefix + "=");
    }
    return xml;
}

} // namespace

class TestWorksheetValues : public QObject {
    Q_OBJECT

private slots:
    // Columns: withValue is how many worksheet cells carry a value, lost is how many of those have
    // no value at the same position in the sheet built in check(), and firstLost is the 0-based
    // row,column of the first lost one.
    void check_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<int>("withValue");
        QTest::addColumn<int>("lost");
        QTest::addColumn<QString>("firstLost"); // row,column, 0-based

        // The sheet below holds A1 (number), B1 (text) and A3 (number), nothing else.
        QTest::newRow("all there") << QByteArray(
            "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
            "<row r=\"3\"><c r=\"A3\" t=\"n\"><v>2</v></c></row>")
                                   << QByteArray() << 3 << 0 << "";
        // A1 matches the built sheet, while B2 (row 1, column 1) holds nothing there, so it is the
        // one cell lost.
        QTest::newRow("prefixed elements")
            << QByteArray("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"B2\"><v>5</v></c></row>")
            << QByteArray("x") << 2 << 1 << "1,1";
        // Cells without a reference take their place from order: the rows become rows 0, 1 and 2,
        // so the last two cells are A3 and B3. Only B3 is lost; B1's "b" against "testo" and A3's
        // 3 against 2 are not, because a cell counts as lost only where the sheet has no value.
        QTest::newRow("positions without references")
            << QByteArray("<row><c><v>1</v></c><c "
                          "t=\"inlineStr\"><is><t>b</t></is></c></row><row/><row><c><v>3</v></c><c><v>4</v></c></row>")
            << QByteArray() << 4 << 1 << "2,1";
        // None of these counts: an empty element, a style alone, an empty or blank value, shared
        // string 0 (the empty entry set up in check()), an empty inline string, and an inline
        // string whose only text is phonetic.
        QTest::newRow("cells that hold nothing")
            << QByteArray("<row r=\"2\"><c r=\"A2\"/><c r=\"B2\" s=\"3\"></c><c r=\"C2\"><v></v></c><c r=\"D2\" "
                          "t=\"str\"><f>\"\"</f><v> </v></c>"
                          "<c r=\"E2\" t=\"s\"><v>0</v></c><c r=\"F2\" t=\"inlineStr\"><is><t/></is></c>"
                          "<c r=\"G2\" t=\"inlineStr\"><is><rPh><t>yomi</t></rPh></is></c></row>")
            << QByteArray() << 0 << 0 << "";
        QTest::newRow("error cells are not values")
            << QByteArray("<row r=\"2\"><c r=\"A2\" t=\"e\"><v>#N/A</v></c></row>") << QByteArray() << 0 << 0 << "";
        // The CDATA text counts as a value, and C2 is at 1,2, where the sheet is empty.
        QTest::newRow("a value in CDATA")
            << QByteArray("<row r=\"2\"><c r=\"C2\" t=\"str\"><v><![CDATA[x]]></v></c></row>") << QByteArray() << 1 << 1
            << "1,2";
        // Neither the commented-out cell nor the "<c" and ">" inside attribute values may be taken
        // as markup, so only A1 is seen.
        QTest::newRow("markup in comments and attributes") << QByteArray(
            "<!-- <c r=\"B2\"><v>1</v></c> --><row r=\"1\" x=\"a>b\"><c r=\"A1\" y='<c r=\"Z9\">'><v>1</v></c></row>")
                                                           << QByteArray() << 1 << 0 << "";
        // Boolean, date, rich inline and shared-string cells each count, and all four sit in row
        // 3, which the sheet leaves empty; the first is B4, at 3,1.
        QTest::newRow("every kind lost") << QByteArray(
            "<row r=\"4\"><c r=\"B4\" t=\"b\"><v>0</v></c><c r=\"C4\" t=\"d\"><v>2024-03-15</v></c>"
            "<c r=\"D4\" t=\"inlineStr\"><is><r><t>a</t></r></is></c><c r=\"E4\" t=\"s\"><v>1</v></c></row>")
                                         << QByteArray() << 4 << 4 << "3,1";
    }
    void check()
    {
        QFETCH(QByteArray, rows);
        QFETCH(QByteArray, prefix);
        QFETCH(int, withValue);
        QFETCH(int, lost);
        QFETCH(QString, firstLost);
        // Index 0 is an empty string and index 1 is "testo"; the builder and check() read the same
        // list.
        auto strings = std::make_shared<std::vector<QString>>(std::vector<QString>{QString(), QStringLiteral("testo")});
        SheetBuilder builder(QStringLiteral("Foglio"));
        builder.setSharedStrings(strings);
        // These three calls fill A1, B1 (shared string 1) and A3, the cells the comment in
        // check_data describes.
        builder.setCell(0, 0, Cell::fromNumber(1));
        builder.setSharedText(0, 1, 1);
        builder.setCell(2, 0, Cell::fromNumber(2));
        const Sheet sheet = builder.build();

        const WorksheetValues::Result result = WorksheetValues::check(worksheet(rows, prefix), sheet, *strings);
        QCOMPARE(result.cellsWithValue, qint64(withValue));
        QCOMPARE(result.lost, qint64(lost));
        // firstLost is compared only when something was lost; rows with nothing lost leave it "".
        if (lost > 0)
            QCOMPARE(QStringLiteral("%1,%2").arg(result.firstLostRow).arg(result.firstLostColumn), firstLost);
    }
};

QTEST_GUILESS_MAIN(TestWorksheetValues)
#include "WorksheetValuesTest.moc"
