#include "files/Utf8Check.h"

#include <QTest>

using velmora::files::Utf8Check;

// The one UTF-8 check the letter files and delimited text use to tell UTF-8
// from Windows-1252: each text whole, and cut at every place into two pieces
// (a character may be split between the blocks of a file).
class Utf8CheckTest : public QObject {
    Q_OBJECT

private slots:
    void check_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("ASCII, longer than a word") << QByteArray("Via Roma 1, Forli") << true;
        QTest::newRow("two bytes") << QByteArray("Forl\xC3\xAC") << true;
        QTest::newRow("three bytes") << QByteArray("\xE2\x82\xAC 10") << true;
        QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x93\xAE") << true;
        QTest::newRow("last character") << QByteArray("\xF4\x8F\xBF\xBF") << true;
        QTest::newRow("Windows-1252 accent") << QByteArray("caff\xE8 e t\xE8") << false;
        QTest::newRow("stray continuation") << QByteArray("a\x80") << false;
        QTest::newRow("overlong two bytes") << QByteArray("\xC0\xAF") << false;
        QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF") << false;
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false;
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
        QTest::newRow("cut off at the end") << QByteArray("abc\xE2\x82") << false;
        QTest::newRow("lead byte where a continuation goes") << QByteArray("\xC3\xC3\xAC") << false;
    }
    void check()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
            Utf8Check check;
            const bool first = check.feed(QByteArrayView(bytes).first(cut));
            const bool second = check.feed(QByteArrayView(bytes).sliced(cut));
            QCOMPARE(check.valid(), valid);
            if (valid)
                QVERIFY(first && second);
        }
    }
};

QTEST_GUILESS_MAIN(Utf8CheckTest)
#include "Utf8CheckTest.moc"
