/*
 * Checks that CsvReader turns delimited text into a sheet of text cells, covering separator
 * choice, quoting, line ends, encodings and stray quotes. readInBlocks parses each case ten times,
 * from a byte array and from a QBuffer at five block sizes. Every result must match the same
 * expectation, so a fault tied to where a block ends shows up. Another test sends a read sheet
 * through ContainedReader's serialize and deserialize and checks that the text survives.
 */
#include "spreadsheet/CsvReader.h"
#include "spreadsheet/CodePage.h"
#include "spreadsheet/ContainedReader.h"

#include <QBuffer>
#include <QStringDecoder>
#include <QTest>

using namespace velmora::spreadsheet;

namespace {

// Rows joined by "\n", cells by "|", for compact expectations.
QString flatten(const Sheet &sheet)
{
    QStringList rows;
    for (int r = 0; r < sheet.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < sheet.columnCount(); ++c) {
            const Cell cell = sheet.cell(r, c);
            // Typed cells print a placeholder that no expectation contains, so a cell parsed as a
            // number or a date fails the comparison. Empty cells give empty text.
            if (!cell.isEmpty() && cell.type() != CellType::Text)
                cells << QStringLiteral("<not text>");
            else
                cells << cell.text();
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char('\n'));
}

// The text is read in blocks: tiny ones put a block boundary at every byte, inside quoted
// fields, doubled quotes, CRLF pairs and multi-byte characters. Each reads from memory and
// from a device, which goes back when a quote is never closed.
const QList<qsizetype> blockSizes = {CsvReader::defaultBlockSize, 1, 2, 3, 5};

// Gives ten sheets in block-size order, memory before device for each size. A device read that
// fails becomes an empty Sheet, which then fails every non-empty expectation.
QList<Sheet> readInBlocks(const QByteArray &data)
{
    QList<Sheet> sheets;
    for (const qsizetype blockSize : blockSizes) {
        sheets << CsvReader::read(data, QString(), blockSize);
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        sheets << CsvReader::read(buffer, QString(), nullptr, blockSize).value_or(Sheet());
    }
    return sheets;
}

} // namespace

class TestCsvReader : public QObject {
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("expected");

        QTest::newRow("semicolon, as Italian Excel writes")
            << QByteArray("Nome;Cap\nRossi;00100\n") << "Nome|Cap\nRossi|00100";
        QTest::newRow("comma") << QByteArray("a,b,c\n1,2,3\n") << "a|b|c\n1|2|3";
        // With tabs as the separator, the comma and the semicolon stay inside their cells.
        QTest::newRow("tab") << QByteArray("a\tb\n1,5\t2;3\n") << "a|b\n1,5|2;3";
        // Every line has one semicolon and the data lines also have a decimal comma; the semicolon
        // must win so the amounts stay whole.
        QTest::newRow("comma in decimals does not beat semicolons")
            << QByteArray("Importo;Nome\n1,50;Rossi\n2,75;Bianchi\n") << "Importo|Nome\n1,50|Rossi\n2,75|Bianchi";
        QTest::newRow("quoted separator and quotes")
            << QByteArray("\"Rossi; Mario\";\"detto \"\"il Rosso\"\"\"\n") << "Rossi; Mario|detto \"il Rosso\"";
        QTest::newRow("quoted line break")
            << QByteArray("a;\"riga uno\r\nriga due\";c\nd;e;f\n") << "a|riga uno\r\nriga due|c\nd|e|f";
        QTest::newRow("CRLF and CR line ends") << QByteArray("a;b\r\nc;d\re;f") << "a|b\nc|d\ne|f";
        QTest::newRow("no final line end") << QByteArray("a;b\nc;d") << "a|b\nc|d";
        QTest::newRow("empty lines stay as empty rows") << QByteArray("a;b\n\n\nc;d\n") << "a|b\n|\n|\nc|d";
        // Shorter rows are padded to the widest row, so "d" becomes three cells, two of them
        // empty.
        QTest::newRow("ragged rows") << QByteArray("a;b;c\nd\n") << "a|b|c\nd||";
        QTest::newRow("spaces are kept") << QByteArray(" a ; b \n") << " a | b ";
        QTest::newRow("empty quoted field") << QByteArray("\"\";x\n") << "|x";
        // After a closing quote, the rest of the field is kept as plain text and joined on.
        QTest::newRow("text after closing quote") << QByteArray("\"ab\"cd;e\n") << "abcd|e";
        QTest::newRow("quote inside unquoted field") << QByteArray("5\" floppy;x\n") << "5\" floppy|x";
        // An opening quote that is never closed is a plain character, not the rest of the file.
        QTest::newRow("unterminated quote") << QByteArray("\"aperta;b\nc;d\n") << "\"aperta|b\nc|d";
        QTest::newRow("unterminated quote before a closed empty one")
            << QByteArray("\"aperta;\"\";e\n") << "\"aperta||e";
        // The doubled quote stands for a literal quote, so no closing quote follows and the
        // opening one is kept as text.
        QTest::newRow("doubled quote at the very end leaves it open") << QByteArray("a;\"b\"\"") << "a|\"b\"\"";
        QTest::newRow("quote closing at the very end") << QByteArray("a;\"b\"") << "a|b";
        // The sep= line picks the separator and is not itself a row, so the semicolon in "a;b" is
        // text.
        QTest::newRow("sep= line") << QByteArray("sep=,\na;b,c\n") << "a;b|c";
        QTest::newRow("single column") << QByteArray("uno\ndue\n") << "uno\ndue";
        // No bytes give zero rows, which flatten renders as an empty string.
        QTest::newRow("empty file") << QByteArray() << "";
    }
    void parse()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, expected);
        for (const Sheet &sheet : readInBlocks(data))
            QCOMPARE(flatten(sheet), expected);
    }

    void encodings_data()
    {
        QTest::addColumn<QByteArray>("data");
        const QString expected = QStringLiteral("Città;Perché € 5");
        QTest::newRow("UTF-8") << expected.toUtf8();
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + expected.toUtf8();
        // The same text as single bytes in Windows-1252, with no marker; this is not valid UTF-8.
        QTest::newRow("Windows-1252") << QByteArray("Citt\xE0;Perch\xE9 \x80 5");
        // UTF-16 little-endian: an FF FE mark, then each QChar with its low byte first. This works
        // because every character of the text fits in one QChar.
        QByteArray utf16("\xFF\xFE");
        for (const QChar ch : expected) {
            utf16.append(char(ch.unicode() & 0xFF));
            utf16.append(char(ch.unicode() >> 8));
        }
        QTest::newRow("UTF-16 with BOM") << utf16;
    }
    void encodings()
    {
        QFETCH(QByteArray, data);
        for (const Sheet &sheet : readInBlocks(data)) {
            QCOMPARE(sheet.columnCount(), 2);
            QCOMPARE(sheet.cell(0, 0).text(), QStringLiteral("Città"));
            QCOMPARE(sheet.cell(0, 1).text(), QStringLiteral("Perché € 5"));
        }
    }

    // Text that is not valid UTF-8 in every byte is Windows-1252, as the UTF-8 decoder judges it.
    void utf8OrWindows1252_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80");
        QTest::newRow("noncharacter") << QByteArray("\xEF\xBF\xBF");
        QTest::newRow("last code point") << QByteArray("\xF4\x8F\xBF\xBF");
        QTest::newRow("overlong two") << QByteArray("\xC0\x80");
        QTest::newRow("overlong three") << QByteArray("\xE0\x80\x80");
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80");
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80");
        QTest::newRow("F5 lead") << QByteArray("\xF5\x80\x80\x80");
        QTest::newRow("lone continuation") << QByteArray("ab\x80");
        QTest::newRow("short sequence") << QByteArray("\xE2\x82;");
        QTest::newRow("cut off at the end") << QByteArray("\xE2\x82");
    }
    void utf8OrWindows1252()
    {
        QFETCH(QByteArray, bytes);
        // The "x;" prefix puts the tested bytes in the second field, so the check reads column 1.
        const QByteArray data = "x;" + bytes;
        // The first three rows are valid UTF-8 and must decode as such. The others make this
        // decoder report an error, so the whole line is expected in Windows-1252.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QString text = utf8.decode(data);
        if (utf8.hasError())
            text = CodePage::decodeWindows1252(data.constData(), data.size());
        const QStringList fields = text.split(QLatin1Char(';'));
        for (const Sheet &sheet : readInBlocks(data))
            QCOMPARE(sheet.cell(0, 1).text(), fields.at(1));
    }

    void textCrossesProcesses_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("UTF-8") << QStringLiteral("Città;Perché € 5").toUtf8();
        QTest::newRow("Windows-1252") << QByteArray("Citt\xE0;Perch\xE9 \x80 5");
    }
    void textCrossesProcesses()
    {
        // What a reader in a child process sends back keeps the text and how to decode it.
        QFETCH(QByteArray, data);
        // A Csv workbook with the 1900 date system and one sheet is serialized and read back.
        // deserialize returning false fails the test before any cell is read.
        ReadResult sent;
        sent.workbook = Workbook(WorkbookFormat::Csv, DateSystem::Excel1900, {CsvReader::read(data)});
        ReadResult received;
        QVERIFY(ContainedReader::deserialize(ContainedReader::serialize(sent), received));
        const Sheet sheet = received.workbook.sheet(0);
        QCOMPARE(sheet.cell(0, 0).text(), QStringLiteral("Città"));
        QCOMPARE(sheet.cell(0, 1).text(), QStringLiteral("Perché € 5"));
    }

    void strayQuoteLosesNothing()
    {
        // One quote opened at the top and never closed must not swallow the thousands of rows below.
        QByteArray data("\"aperta;b\n");
        // 100000 "c;d" lines follow the open quote, which makes 100001 rows in all, with the last
        // at index 100000.
        for (int i = 0; i < 100000; ++i)
            data += "c;d\n";
        const Sheet sheet = CsvReader::read(data);
        QCOMPARE(sheet.rowCount(), 100001);
        QCOMPARE(sheet.cell(0, 0).text(), QStringLiteral("\"aperta"));
        QCOMPARE(sheet.cell(100000, 1).text(), QStringLiteral("d"));
    }
};

QTEST_GUILESS_MAIN(TestCsvReader)
#include "CsvReaderTest.moc"
