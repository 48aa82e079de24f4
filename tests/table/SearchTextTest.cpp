/*
 * Tests SearchText's fold, which must give the same result through three entry points: fold() on a
 * QString, foldUtf8() on UTF-8 bytes, and appendFolded(), which appends UTF-8 input to an existing
 * QString. Going by the rows, folding lowercases the text, strips accents whether precomposed or
 * combining, turns a no-break space into a plain space, and drops an apostrophe-like mark that
 * follows a vowel at the end of a word. Apostrophes after a consonant or at the start are kept.
 */
#include "table/SearchText.h"

#include <QTest>

using velmora::table::SearchText;

// The one fold every search uses, on text typed (QString) and on text stored
// (UTF-8, ASCII or not): both roads give the same.
class SearchTextTest : public QObject {
    Q_OBJECT

private slots:
    void folds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("plain") << "forli"
                               << "forli";
        QTest::newRow("capitals") << "FORNO Verdi"
                                  << "forno verdi";
        QTest::newRow("grave accent") << QStringLiteral("FORLÌ") << "forli";
        // The mark after the final vowel stands for an accent and is dropped; a backquote, a
        // typographic apostrophe and a lone acute sign are treated the same way.
        QTest::newRow("apostrophe for the accent") << "FORLI'"
                                                   << "forli";
        QTest::newRow("backquote for the accent") << "CANTU`"
                                                  << "cantu";
        QTest::newRow("typographic apostrophe") << QStringLiteral("Forli\u2019") << "forli";
        QTest::newRow("acute sign") << QStringLiteral("PERCHE\u00B4 NO") << "perche no";
        // The apostrophe after "CA" goes; the one in "D'" follows a consonant and stays.
        QTest::newRow("accent then apostrophe word") << "CA' D'ANDREA"
                                                     << "ca d'andrea";
        QTest::newRow("apostrophe inside a name") << "SANT'ANTONIO"
                                                  << "sant'antonio";
        QTest::newRow("apostrophe after a consonant") << "dell' Alba"
                                                      << "dell' alba";
        QTest::newRow("apostrophe at the start") << "'a"
                                                 << "'a";
        // Both the accent and the apostrophe after it are dropped.
        QTest::newRow("accented apostrophe word, then more") << QStringLiteral("PERCHÈ' E") << "perche e";
        QTest::newRow("acute on a capital") << QStringLiteral("ANTEY-SAINT-ANDRÉ") << "antey-saint-andre";
        QTest::newRow("cedilla and tilde") << QStringLiteral("Façade Ñandú") << "facade nandu";
        QTest::newRow("separate combining accent") << QStringLiteral("Cantu\u0300") << "cantu";
        // Ł stays a letter and is only lowercased, while ó, ź and Ő lose their marks.
        QTest::newRow("letter beyond Latin-1") << QStringLiteral("Łódź Ő") << QStringLiteral("łodz o");
        QTest::newRow("no-break space") << QStringLiteral("a\u00A0b") << "a b";
        QTest::newRow("empty") << ""
                               << "";
    }
    void folds()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(SearchText::fold(text), folded);
        // The byte road must produce the UTF-8 of the same folded text.
        QCOMPARE(SearchText::foldUtf8(text.toUtf8()), folded.toUtf8());
        QString appended = QStringLiteral("x|");
        // Folding appends after the existing "x|" rather than replacing it.
        SearchText::appendFolded(appended, text.toUtf8());
        QCOMPARE(appended, QStringLiteral("x|") + folded);
    }
};

QTEST_GUILESS_MAIN(SearchTextTest)
#include "SearchTextTest.moc"
