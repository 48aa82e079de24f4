/*
 * Tests the municipality list that Comuni loads into a table with a name in column 1, a province
 * in column 2 and a postcode in column 3. A municipality with several postcodes has several rows.
 * It checks the list's size and some known postcodes, and compares Rome's postcodes with the
 * source text file. It then tests the name key used for matching, where findStart opens the lookup
 * for a letter's city, province and postcode, and what the typing search finds. The table is
 * filled once in initTestCase and shared by every test.
 */
#include "municipalities/Comuni.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>

using namespace velmora;
using municipalities::Comuni;

// The list installed in the program folder by the build.
class ComuniDataTest : public QObject {
    Q_OBJECT

    table::Table m_comuni{Comuni::tableName(), Comuni::fields()};

    // Collects the postcodes of every row whose name and province match exactly, as stored in
    // upper case with accents; the set drops repeated postcodes.
    QSet<QString> postcodesOf(const QString &name, const QString &province)
    {
        QSet<QString> out;
        for (int r = 0; r < m_comuni.recordCount(); ++r) {
            if (m_comuni.rowValue(r, 1).toString() == name && m_comuni.rowValue(r, 2).toString() == province)
                out.insert(m_comuni.rowValue(r, 3).toString());
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        // Fills the shared table from the program folder; every later test reads it, and the
        // message names the file expected there.
        QVERIFY2(!Comuni::open(m_comuni, QStringLiteral(VELMORA_PROGRAM_DIR)), "Comuni.d nella cartella del programma");
    }
    void everyMunicipality()
    {
        QSet<QString> distinct;
        // Joining name and province with a bar counts each municipality once however many
        // postcodes it has, and keeps same-named places in different provinces apart.
        for (int r = 0; r < m_comuni.recordCount(); ++r)
            distinct.insert(m_comuni.rowValue(r, 1).toString() + QLatin1Char('|') + m_comuni.rowValue(r, 2).toString());
        QVERIFY2(distinct.size() >= 7900, qPrintable(QString::number(distinct.size())));
        QCOMPARE(postcodesOf(QStringLiteral("BUSSETO"), QStringLiteral("PR")), QSet<QString>({"43011"}));
        QCOMPARE(postcodesOf(QStringLiteral("CANTÙ"), QStringLiteral("CO")), QSet<QString>({"22063"}));
        // Forlì has two postcodes, 47121 and 47122, which the findStart cases rely on.
        QCOMPARE(postcodesOf(QStringLiteral("FORLÌ"), QStringLiteral("FC")).size(), 2);
    }
    // Rome offers every postcode from 00118 to 00199 that the source lists.
    void romeHasEveryPostcodeOfTheSource()
    {
        // The source is read as tab-separated lines of name, province and postcode; lines with any
        // other number of cells are skipped.
        QFile tsv(QStringLiteral(VELMORA_COMUNI_TSV));
        QVERIFY(tsv.open(QIODevice::ReadOnly));
        QSet<QString> listed;
        while (!tsv.atEnd()) {
            const QStringList cells = QString::fromUtf8(tsv.readLine()).trimmed().split(QLatin1Char('\t'));
            if (cells.size() == 3 && cells.at(0) == QLatin1String("ROMA") && cells.at(1) == QLatin1String("RM"))
                listed.insert(cells.at(2));
        }
        const QSet<QString> rome = postcodesOf(QStringLiteral("ROMA"), QStringLiteral("RM"));
        // The table must hold exactly the source's Rome postcodes, no more and no fewer.
        QCOMPARE(rome, listed);
        QVERIFY(rome.contains(QStringLiteral("00118")));
        QVERIFY(rome.contains(QStringLiteral("00199")));
        // The range 00118 to 00199 spans 82 codes; at least 80 must be present.
        QVERIFY(rome.size() >= 80);
    }

    // Names as the lookup compares them: case, accents and an accent written as an
    // apostrophe do not count; an apostrophe inside a name does.
    void namesReadAlike_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("accent") << "FORLÌ"
                                << "forli";
        QTest::newRow("apostrophe for the accent") << "FORLI'"
                                                   << "forli";
        // The right single quotation mark counts like the plain apostrophe.
        QTest::newRow("typewriter quote") << QString::fromUtf8("Forli\u2019") << "forli";
        QTest::newRow("plain") << "forli"
                               << "forli";
        QTest::newRow("inside a name") << "SANT'ANTONIO"
                                       << "sant'antonio";
        QTest::newRow("before a word") << "BORGO D'ALE"
                                       << "borgo d'ale";
        // Only the apostrophe that ends a word is dropped: CA' loses it, D'ANDREA keeps it.
        QTest::newRow("accented word then more") << "CA' D'ANDREA"
                                                 << "ca d'andrea";
        // Accents beyond the Ì and Ù cases, such as É, are stripped as well.
        QTest::newRow("other accents") << QString::fromUtf8("ANTEY-SAINT-ANDRÉ") << "antey-saint-andre";
    }
    void namesReadAlike()
    {
        QFETCH(QString, name);
        QFETCH(QString, key);
        QCOMPARE(Comuni::matchKey(name), key);
    }

    // Where the lookup opens for an entry's city, province and postcode, on the list
    // shipped with the program: the whole name before the longer names that begin with
    // it, then the entry's postcode, then its province.
    void opensOnTheEntrysMunicipality_data()
    {
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("province");
        QTest::addColumn<QString>("postcode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expectedPostcode");
        // With no province or postcode, Forlì opens on its first postcode, 47121.
        QTest::newRow("Forlì") << QString::fromUtf8("Forlì") << ""
                               << "" << QString::fromUtf8("FORLÌ") << "47121";
        QTest::newRow("FORLI'") << "FORLI'"
                                << "FC"
                                << "" << QString::fromUtf8("FORLÌ") << "47121";
        // A postcode that belongs to the municipality picks that row.
        QTest::newRow("forli, second postcode") << "forli"
                                                << "FC"
                                                << "47122" << QString::fromUtf8("FORLÌ") << "47122";
        QTest::newRow("Rome with its postcode") << "Roma"
                                                << "RM"
                                                << "00184"
                                                << "ROMA"
                                                << "00184";
        // The postcode alone is enough when the province is empty.
        QTest::newRow("Rome without province") << "ROMA"
                                               << ""
                                               << "00184"
                                               << "ROMA"
                                               << "00184";
        // A postcode listed for another place is ignored, and the lookup falls back to Rome's row
        // with 00118.
        QTest::newRow("Rome, postcode not Rome's") << "Roma"
                                                   << "RM"
                                                   << "20121"
                                                   << "ROMA"
                                                   << "00118";
        // A beginning of a name with no whole match opens on the name that starts with it.
        QTest::newRow("a beginning") << "forlimp"
                                     << ""
                                     << ""
                                     << "FORLIMPOPOLI"
                                     << "47034";
        // A longer whole name typed in full wins over the shorter FORLÌ that it starts with.
        QTest::newRow("longer whole name") << QString::fromUtf8("Forlì del Sannio") << ""
                                           << "" << QString::fromUtf8("FORLÌ DEL SANNIO") << "86084";
        // The province narrows a beginning to the municipality in that province.
        QTest::newRow("beginning in the province") << "busse"
                                                   << "PR"
                                                   << ""
                                                   << "BUSSETO"
                                                   << "43011";
        // The name typed without its accent matches CANTÙ through matchKey.
        QTest::newRow("Cantu") << "Cantu"
                               << ""
                               << "" << QString::fromUtf8("CANTÙ") << "22063";
    }
    void opensOnTheEntrysMunicipality()
    {
        QFETCH(QString, city);
        QFETCH(QString, province);
        QFETCH(QString, postcode);
        QFETCH(QString, name);
        QFETCH(QString, expectedPostcode);
        const int row = Comuni::findStart(m_comuni, city, province, postcode);
        // A negative row means nothing was found.
        QVERIFY(row >= 0);
        QCOMPARE(m_comuni.rowValue(row, 1).toString(), name);
        QCOMPARE(m_comuni.rowValue(row, 3).toString(), expectedPostcode);
    }

    // The typing search of the name column: from the first row, typed with or without the
    // accent, or with an apostrophe for it.
    void typingFindsTheWholeNameFirst_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::newRow("forli") << "forli" << QString::fromUtf8("FORLÌ");
        QTest::newRow("forlì") << QString::fromUtf8("forlì") << QString::fromUtf8("FORLÌ");
        QTest::newRow("forli'") << "forli'" << QString::fromUtf8("FORLÌ");
        // With only a beginning typed, the search lands on FORLIMPOPOLI, not on FORLÌ.
        QTest::newRow("forl") << "forl"
                              << "FORLIMPOPOLI";
        QTest::newRow("cantu") << "cantu" << QString::fromUtf8("CANTÙ");
        QTest::newRow("roma") << "roma"
                              << "ROMA";
        // An apostrophe inside a name is part of the typed text and is matched as such.
        QTest::newRow("sant'an") << "sant'an"
                                 << "SANT'ANASTASIA";
    }
    void typingFindsTheWholeNameFirst()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        // Searches column 1 from row 0 for the typed text; the result is -1 when no row matches,
        // as for xqz.
        const int row = Comuni::search(m_comuni, 1, typed, 0);
        QVERIFY(row >= 0);
        QCOMPARE(m_comuni.rowValue(row, 1).toString(), name);
        QCOMPARE(Comuni::search(m_comuni, 1, QStringLiteral("xqz"), 0), -1);
    }
};

QTEST_GUILESS_MAIN(ComuniDataTest)
#include "ComuniDataTest.moc"
