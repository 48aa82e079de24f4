/*
 * Checks registered-letter numbers in three ways. RegisteredNumber::s10CheckDigit computes the
 * check digit of an eight-digit serial. RegisteredNumber::check gives each typed number a verdict,
 * a mark flag and a hint. NumberUses counts, over a WorkingSet, which letters share a number or
 * carry a marked one. The duplicate test builds letters through newLetter, setValue and confirm,
 * then edits one and expects the same NumberUses to follow the change.
 */
#include "letters/RegisteredNumber.h"
#include "letters/WorkingSet.h"

#include <QtTest>

using velmora::letters::NumberUses;
using velmora::letters::WorkingSet;
using velmora::letters::RegisteredNumber;
using Verdict = RegisteredNumber::Verdict;

// Registering the enum lets it serve as a QTest data column and be read back with QFETCH in check.
Q_DECLARE_METATYPE(RegisteredNumber::Verdict)

class TestRegisteredNumber : public QObject {
    Q_OBJECT

private:
    // Starts, fills and confirms one letter with the given number and a fixed recipient; the test
    // fails here if the set refuses to store it.
    static void addLetter(WorkingSet &set, const QString &number)
    {
        set.newLetter();
        set.setValue(QStringLiteral("NumRaccomandata"), number);
        set.setValue(QStringLiteral("Destinatario"), QStringLiteral("ROSSI"));
        QVERIFY(set.confirm());
    }

private slots:
    void checkDigit()
    {
        // The standard's own worked example: 4 7 3 1 2 4 8 2 weighted 8 6 4 2 3 5 9 7 gives 200,
        // 200 mod 11 = 2, 11 - 2 = 9.
        QCOMPARE(RegisteredNumber::s10CheckDigit(u"47312482"), 9);
        // Eight zeros give a weighted sum of 0, remainder 0, and 11 - 0 = 11, which is written as
        // 5.
        QCOMPARE(RegisteredNumber::s10CheckDigit(u"00000000"), 5); // 11 -> 5
        // 1 x 8 = 8, 8 mod 11 = 8, 11 - 8 = 3.
        QCOMPARE(RegisteredNumber::s10CheckDigit(u"10000000"), 3);
        QCOMPARE(RegisteredNumber::s10CheckDigit(u"00000008"), 0); // 8*7 = 56, 56 mod 11 = 1: 10 -> 0
        // Seven digits, or a letter among eight characters, yield -1 rather than a digit.
        QCOMPARE(RegisteredNumber::s10CheckDigit(u"1234567"), -1);
        QCOMPARE(RegisteredNumber::s10CheckDigit(u"1234567A"), -1);
    }

    void check_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<Verdict>("verdict");
        QTest::newRow("empty") << QString() << Verdict::Empty;
        QTest::newRow("blank") << QStringLiteral("   ") << Verdict::Empty;
        // Twelve plain digits, with or without spaces, are accepted as a domestic number.
        QTest::newRow("domestic") << QStringLiteral("200123456789") << Verdict::Domestic;
        QTest::newRow("domestic spaced") << QStringLiteral("2001 2345 6789") << Verdict::Domestic;
        QTest::newRow("standard example") << QStringLiteral("RA473124829GB") << Verdict::International;
        QTest::newRow("lower case, spaces") << QStringLiteral("ra 473 124 829 gb") << Verdict::International;
        // These reuse the check digits worked out in checkDigit: 5 for eight zeros and 0 for
        // 00000008.
        QTest::newRow("sum multiple of 11") << QStringLiteral("RR000000005IT") << Verdict::International;
        QTest::newRow("remainder 1") << QStringLiteral("EE000000080IT") << Verdict::International;
        QTest::newRow("wrong check digit") << QStringLiteral("RA473124828GB") << Verdict::WrongCheckDigit;
        // The check position accepts only a digit, so an X there makes the whole number
        // unrecognised rather than a wrong check digit.
        QTest::newRow("10 written as X") << QStringLiteral("EE00000008XIT") << Verdict::Unrecognised;
        // Swapping 7 and 3 gives a weighted sum of 192, 192 mod 11 = 5, check 6, so the written 9
        // no longer matches.
        QTest::newRow("digits swapped") << QStringLiteral("RA437124829GB") << Verdict::WrongCheckDigit;
        // Eleven and thirteen digits miss the twelve-digit domestic form by one and count as wrong
        // length, as does an S10 number with only seven serial digits.
        QTest::newRow("11 digits") << QStringLiteral("20012345678") << Verdict::WrongLength;
        QTest::newRow("13 digits") << QStringLiteral("2001234567890") << Verdict::WrongLength;
        QTest::newRow("S10 one digit short") << QStringLiteral("RA47312482GB") << Verdict::WrongLength;
        // A letter among the digits, or a single leading letter, fits neither form.
        QTest::newRow("letters inside") << QStringLiteral("RA4731A4829GB") << Verdict::Unrecognised;
        QTest::newRow("one letter in front") << QStringLiteral("R473124829GB") << Verdict::Unrecognised;
    }

    void check()
    {
        QFETCH(QString, number);
        QFETCH(Verdict, verdict);
        const RegisteredNumber::Check c = RegisteredNumber::check(number);
        QCOMPARE(c.verdict, verdict);
        const bool good =
            verdict == Verdict::Empty || verdict == Verdict::Domestic || verdict == Verdict::International;
        // Only the three accepted verdicts leave a number unmarked; every other verdict must set
        // isMarked.
        QCOMPARE(c.isMarked(), !good);
    }

    void wrongCheckDigitHintNamesTheRightDigit()
    {
        // The hint should show the corrected number, with 9 in place of the mistyped check digit.
        const QString hint = RegisteredNumber::check(QStringLiteral("RA473124828GB")).hint;
        QVERIFY2(hint.contains(QStringLiteral("RA473124829GB")), qPrintable(hint));
    }

    void duplicatesInTheSet()
    {
        WorkingSet set;
        set.open();
        addLetter(set, QStringLiteral("200123456789"));
        addLetter(set, QStringLiteral("RA473124829GB"));
        addLetter(set, QStringLiteral("2001 2345 6789")); // the first one, typed with spaces
        addLetter(set, QString());
        addLetter(set, QString()); // empty numbers are never duplicates
        // NumberUses reads the letters through the set pointer; the test expects spaces to be
        // ignored, so letters 1 and 3 share a number.
        NumberUses uses(&set);

        // The second argument is the row of the letter asking; the count excludes it, so row 0
        // sees only row 2.
        QCOMPARE(uses.usedElsewhere(QStringLiteral("200123456789"), 0), 1);
        QCOMPARE(uses.usedElsewhere(QStringLiteral("RA473124829GB"), 1), 0);
        QCOMPARE(uses.usedElsewhere(QString(), 3), 0);
        // The hint names the other letter by its record number, 3, not by its row, 2.
        QCOMPARE(uses.duplicateHint(QStringLiteral("200123456789"), 0),
                 QStringLiteral("Numero già usato dalla raccomandata n° 3"));

        // Fixing the third letter clears both marks; the cache follows the change.
        set.moveTo(2);
        set.edit();
        set.setValue(QStringLiteral("NumRaccomandata"), QStringLiteral("200123456790"));
        QVERIFY(set.confirm());
        QCOMPARE(uses.usedElsewhere(QStringLiteral("200123456789"), 0), 0);

        // A new letter takes the international number again, and a wrong one is added.
        addLetter(set, QStringLiteral("ra473124829gb"));
        // Letter 6 repeats letter 2's number in lower case, so both become marked, and letter 7
        // has five digits, a wrong length.
        addLetter(set, QStringLiteral("12345"));
        // Marked letters come in record-number order, each with a reason text.
        const auto marked = uses.markedLetters();
        QCOMPARE(marked.size(), 3);
        QCOMPARE(marked.at(0).recordId, 2);
        QCOMPARE(marked.at(1).recordId, 6);
        QCOMPARE(marked.at(2).recordId, 7);
        QVERIFY(marked.at(2).reason.contains(QStringLiteral("5 cifre")));
        const QString question = NumberUses::printQuestion(marked);
        QVERIFY(question.startsWith(QStringLiteral("3 raccomandate hanno il numero segnalato:")));
        QVERIFY(question.endsWith(QStringLiteral("Stampare comunque?")));
        // With nothing marked there is no question to ask, so the text is empty.
        QVERIFY(NumberUses::printQuestion({}).isEmpty());
    }
};

// The moc file is included because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestRegisteredNumber)
#include "RegisteredNumberTest.moc"
