// Reads real-world workbooks and compares them with what python3-xlrd reads from the same files
// (the expected values are kept beside the fixtures, written by xlrd_expected.py).
#include "spreadsheet/WorkbookReader.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cmath>

using namespace velmora::spreadsheet;

namespace {

// Undoes the backslash escapes in the expected files: \t, \n and \r become the control characters,
// and any other escaped character stands for itself, so "\\" gives "\". A backslash at the very
// end is kept as it is.
QString unescape(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i) == QLatin1Char('\\') && i + 1 < s.size()) {
            const QChar next = s.at(++i);
            out += next == QLatin1Char('t') ? QChar(u'\t')
                : next == QLatin1Char('n')  ? QChar(u'\n')
                : next == QLatin1Char('r')  ? QChar(u'\r')
                                            : next;
        } else {
            out += s.at(i);
        }
    }
    return out;
}

} // namespace

class TestXlrdSamples : public QObject {
    Q_OBJECT

private slots:
    void sameAsXlrd_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("expected");
        const QDir samples(QStringLiteral(VELMORA_TEST_DATA "/samples/xls"));
        // Without the samples directory no rows are added.
        if (!samples.exists())
            return;
        const QDir expectedDir(QStringLiteral(VELMORA_TEST_DATA "/spreadsheet/xlrd"));
        for (const QString &name : samples.entryList({QStringLiteral("*.xls")}, QDir::Files, QDir::Name)) {
            // Only samples that have an expected file named after them with ".txt" added become
            // rows.
            const QString expected = expectedDir.filePath(name + QStringLiteral(".txt"));
            if (QFile::exists(expected))
                QTest::newRow(qPrintable(name)) << samples.filePath(name) << expected;
        }
    }
    void sameAsXlrd()
    {
        // If the samples are missing, the row fails rather than passes.
        if (!QDir(QStringLiteral(VELMORA_TEST_DATA "/samples/xls")).exists())
            QFAIL("shared samples not available");
        QFETCH(QString, sample);
        QFETCH(QString, expected);

        QFile file(expected);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        // Each line is a record of tab-separated fields, and the first field names its kind:
        // error, datemode, sheet or cell.
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);

        ReadError error;
        const std::optional<Workbook> workbook = WorkbookReader::open(sample, &error);
        // A first line that starts with "error" means xlrd refused the file.
        if (lines.value(0).startsWith(QLatin1String("error\t"))) {
            // xlrd refuses it: we refuse it too, or read it as the plain text it is.
            QVERIFY2(!workbook || workbook->format() == WorkbookFormat::Csv,
                     "a file xlrd cannot read was taken for a workbook");
            // A refusal has to carry a message.
            if (!workbook)
                QVERIFY(!error.message().isEmpty());
            return;
        }
        QVERIFY2(workbook, qPrintable(error.message() + QLatin1Char(' ') + error.detail()));
        QCOMPARE(workbook->format(), WorkbookFormat::Xls);

        // The counter starts at -1 so that the first "sheet" record steps it to 0; each "cell"
        // record applies to the sheet of the latest "sheet" record.
        int sheetIndex = -1;
        Sheet sheet;
        int checkedCells = 0;
        for (const QString &line : lines) {
            const QStringList f = line.split(QLatin1Char('\t'));
            if (f.at(0) == QLatin1String("datemode")) {
                // A datemode field of "1" must match the 1904 date system.
                QCOMPARE(workbook->dateSystem() == DateSystem::Excel1904, f.at(1) == QLatin1String("1"));
            } else if (f.at(0) == QLatin1String("sheet")) {
                sheet = workbook->sheet(++sheetIndex);
                QVERIFY2(sheetIndex < workbook->sheetCount(), "fewer sheets than xlrd");
                // Files of one worksheet have no sheet name; xlrd calls it "Sheet 1", we use the file name.
                if (workbook->biffVersion() >= 5)
                    QCOMPARE(sheet.name(), unescape(f.at(1)));
                // Fields 2 and 3 of a sheet record are its row and column counts.
                QCOMPARE(sheet.rowCount(), f.at(2).toInt());
                QCOMPARE(sheet.columnCount(), f.at(3).toInt());
            } else if (f.at(0) == QLatin1String("cell")) {
                // Row and column are 0-based and are shown 1-based in the message below. Fields
                // from the fifth on are joined back with tabs, so a value split at a literal tab
                // is whole again.
                const int row = f.at(1).toInt();
                const int column = f.at(2).toInt();
                const QString &kind = f.at(3);
                const QString value = unescape(f.mid(4).join(QLatin1Char('\t')));
                const Cell cell = sheet.cell(row, column);
                const QByteArray where = QStringLiteral("%1!R%2C%3: %4 %5, read %6")
                                             .arg(sheet.name())
                                             .arg(row + 1)
                                             .arg(column + 1)
                                             .arg(kind, value, cell.displayText())
                                             .toUtf8();
                if (kind == QLatin1String("text")) {
                    QVERIFY2(cell.type() == CellType::Text && cell.text() == value, where);
                } else if (kind == QLatin1String("number")) {
                    // Numbers must match xlrd's exactly, with no tolerance.
                    QVERIFY2(cell.isNumber() && cell.number() == value.toDouble(), where);
                } else if (kind == QLatin1String("date")) {
                    // Our serials are always in the 1900 system.
                    double serial = value.toDouble();
                    if (workbook->dateSystem() == DateSystem::Excel1904)
                        serial += 1462;
                    QVERIFY2(cell.isTemporal() && std::fabs(cell.number() - serial) < 1e-9, where);
                } else if (kind == QLatin1String("bool")) {
                    QVERIFY2(cell.type() == CellType::Boolean && cell.boolean() == (value == QLatin1String("1")),
                             where);
                } else if (kind == QLatin1String("error")) {
                    // Error cells are compared by their text.
                    QVERIFY2(cell.type() == CellType::Error && cell.text() == value, where);
                } else {
                    // A record kind not listed above fails the row and shows where it happened.
                    QFAIL(where.constData());
                }
                ++checkedCells;
            }
        }
        // There must be as many sheets as "sheet" records.
        QCOMPARE(workbook->sheetCount(), sheetIndex + 1);
        // Every non-empty cell we read was one xlrd read too.
        qsizetype ours = 0;
        for (const Sheet &s : workbook->sheets())
            ours += s.cellCount();
        // Together with the per-cell checks above, equal totals mean the reader found no cell
        // beyond those xlrd listed.
        QCOMPARE(ours, qsizetype(checkedCells));
    }
};

QTEST_GUILESS_MAIN(TestXlrdSamples)
#include "XlrdSamplesTest.moc"
