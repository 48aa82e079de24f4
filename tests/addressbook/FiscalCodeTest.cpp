/*
 * Table-driven checks of FiscalCode::check, which sorts a code into Empty, Valid or Invalid and
 * gives a problem text only for Invalid. The rows cover blank input, the 16-character personal
 * form in either letter case, the 11-digit company form and one broken variant of each.
 */
#include "addressbook/FiscalCode.h"

#include <QTest>

using velmora::addressbook::FiscalCode;
using Verdict = FiscalCode::Verdict;

class FiscalCodeTest : public QObject {
    Q_OBJECT
private slots:
    void check_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("verdict");
        QTest::newRow("empty") << "" << int(Verdict::Empty);
        // Text that is blank once spaces are ignored counts as Empty, not Invalid.
        QTest::newRow("spaces only") << "   " << int(Verdict::Empty);
        QTest::newRow("person") << "RSSMRA80A01H501U" << int(Verdict::Valid);
        // Letter case does not change the verdict.
        QTest::newRow("person, small letters") << "rssmra80a01h501u" << int(Verdict::Valid);
        // A code given twice: a digit replaced by its stand-in letter (1 -> M).
        QTest::newRow("person, stand-in letter") << "RSSMRA80A01H50MM" << int(Verdict::Valid);
        // Differs from the valid person code only in its last character.
        QTest::newRow("wrong check letter") << "RSSMRA80A01H501A" << int(Verdict::Invalid);
        QTest::newRow("15 characters") << "RSSMRA80A01H501" << int(Verdict::Invalid);
        QTest::newRow("digit in the name part") << "RSSMR080A01H501U" << int(Verdict::Invalid);
        QTest::newRow("no such month") << "RSSMRA80F01H501U" << int(Verdict::Invalid);
        QTest::newRow("letter not a stand-in") << "RSSMRA8ZA01H501U" << int(Verdict::Invalid);
        QTest::newRow("company") << "01234567897" << int(Verdict::Valid);
        QTest::newRow("company 2") << "12345678903" << int(Verdict::Valid);
        // Differs from the valid "company 2" code only in its last digit.
        QTest::newRow("company, wrong digit") << "12345678904" << int(Verdict::Invalid);
        QTest::newRow("10 digits") << "1234567890" << int(Verdict::Invalid);
    }
    void check()
    {
        QFETCH(QString, code);
        QFETCH(int, verdict);
        const FiscalCode::Result r = FiscalCode::check(code);
        QCOMPARE(int(r.verdict), verdict);
        // Ties the message to the verdict: Valid and Empty carry no problem text, Invalid always
        // carries one.
        QCOMPARE(r.problem.isEmpty(), r.verdict != Verdict::Invalid);
    }
    void problemNamesTheExpectedLetter()
    {
        // The problem names, in double quotes, the last character the code should have had: U, as
        // in the valid person row.
        QVERIFY(FiscalCode::check(QStringLiteral("RSSMRA80A01H501A")).problem.contains(QStringLiteral("\"U\"")));
    }
};

QTEST_GUILESS_MAIN(FiscalCodeTest)
#include "FiscalCodeTest.moc"
