/*
 * Checks the conversion between spreadsheet column letters and 1-based column numbers in both
 * directions. Table rows feed lettersToColumn, where any input that is not one to three plain
 * Latin letters, or that lies past XFD, must give 0. roundTrip walks every column up to
 * maxColumnNumber and checks that numbers outside that range give an empty string.
 */
#include "spreadsheet/ColumnLetters.h"

#include <QTest>

using namespace velmora::spreadsheet;

class TestColumnLetters : public QObject {
    Q_OBJECT

private slots:
    void lettersToColumn_data()
    {
        QTest::addColumn<QString>("letters");
        QTest::addColumn<int>("column");
        // Letters count in base 26 with no zero digit: "AZ" is 1×26 + 26 = 52, "ZZ" is 26×26 + 26
        // = 702, and "XFD" is 24×676 + 6×26 + 4 = 16384.
        QTest::newRow("A") << "A" << 1;
        QTest::newRow("Z") << "Z" << 26;
        QTest::newRow("AA") << "AA" << 27;
        QTest::newRow("AZ") << "AZ" << 52;
        QTest::newRow("BA") << "BA" << 53;
        QTest::newRow("ZZ") << "ZZ" << 702;
        QTest::newRow("AAA") << "AAA" << 703;
        QTest::newRow("XFD, the last column") << "XFD" << 16384;
        // Case is ignored, so "ab" is 1×26 + 2 = 28, the same as "aB".
        QTest::newRow("small letters") << "ab" << 28;
        QTest::newRow("mixed case") << "aB" << 28;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("digit") << "A1" << 0;
        QTest::newRow("space inside") << "A B" << 0;
        QTest::newRow("leading space") << " A" << 0;
        QTest::newRow("accented letter") << "À" << 0;
        QTest::newRow("beyond XFD") << "XFE" << 0;
        QTest::newRow("four letters") << "AAAA" << 0;
        QTest::newRow("very long") << QString(40, QLatin1Char('Z')) << 0;
    }
    void lettersToColumn()
    {
        QFETCH(QString, letters);
        QFETCH(int, column);
        QCOMPARE(columnFromLetters(letters), column);
    }

    void roundTrip()
    {
        for (int column = 1; column <= maxColumnNumber; ++column)
            QCOMPARE(columnFromLetters(lettersFromColumn(column)), column);
        QCOMPARE(lettersFromColumn(27), QStringLiteral("AA"));
        QCOMPARE(lettersFromColumn(0), QString());
        QCOMPARE(lettersFromColumn(-5), QString());
        QCOMPARE(lettersFromColumn(maxColumnNumber + 1), QString());
    }
};

QTEST_GUILESS_MAIN(TestColumnLetters)
#include "ColumnLettersTest.moc"
