/*
 * Tests LetterFile, which turns a WorkingSet of letters into tab-separated text and back. The text
 * has a fixed 27-column header and CR LF line ends, and is written as Windows-1252 unless some
 * character needs UTF-8 with a BOM. Each test fills a WorkingSet through addLetter, then goes
 * either through a file with save/load or through memory with toBytes/fromBytes. It checks the
 * LetterFileResult fields (ok, error, line, letters) and compares sets row by row with dump.
 * Several tests change the default QLocale, and cleanupTestCase puts back the C locale. All files
 * go into one QTemporaryDir owned by the test object.
 */
#include "letters/LetterFile.h"
#include "letters/WorkingSet.h"
#include "table/Cp1252.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using velmora::letters::LetterFile;
using velmora::letters::LetterFileResult;
using velmora::letters::WorkingSet;
using velmora::table::Table;

namespace {

using Values = QList<QPair<QString, QVariant>>;

// Appends a record, sets each named field and posts it, so an empty list posts a letter with no
// value set. A failing QVERIFY inside this helper only leaves the helper, but the test is still
// marked failed.
void addLetter(WorkingSet &set, const Values &values)
{
    set.append();
    for (const auto &v : values)
        set.setValue(v.first, v.second);
    QVERIFY(set.post());
}

// Every stored value of every letter, as comparable text.
QStringList dump(const WorkingSet &set)
{
    QStringList out;
    // Walks every field, RecId included, so comparing two dumps also compares the numbering. An
    // invalid value gives an empty cell while an empty string gives "Name=", which keeps "no
    // value" apart from "empty text".
    for (int r = 0; r < set.recordCount(); ++r) {
        QStringList row;
        for (int f = 0; f < set.fieldCount(); ++f) {
            const QVariant v = set.rowValue(r, f);
            row.append(v.isValid() ? QStringLiteral("%1=%2").arg(set.field(f).name, v.toString()) : QString());
        }
        out.append(row.join(u'|'));
    }
    return out;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // Returns empty bytes when the file cannot be opened, so a missing file compares equal to an
    // empty one.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // The QFile closes, and so flushes, when it goes out of scope at the end of the helper.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The 27 column names joined by 26 TABs and ended by CR LF. This is the exact first line a save
// writes; RecId is not among the columns.
const QByteArray kHeader =
    QByteArrayLiteral("NumRaccomandata\tDestinatario\tDes_Indirizzo\tDes_Numero\tDes_Cap\tDes_Comune\tDes_Provincia\t"
                      "Mittente\tMit_Indirizzo\tMit_Numero\tMit_Cap\tMit_Comune\tMit_Provincia\tViaAerea\tAR\tAssegno\t"
                      "AssegnoEuro\tRaccomandata\tPacco\tAssicurata\tAssicurataEuro\tGentileSig\tNote\tDataSpedizione\t"
                      "UfficioPostale\tDes_Nazione\tMit_Nazione\r\n");

// A working set holding every type and its edge values.
void fillEdgeLetters(WorkingSet &set)
{
    // First letter fills every column. Its accented letters and the euro sign must still fit
    // Windows-1252, since roundTrip expects no BOM for the non-Arabic locales. It also carries a
    // negative amount, a zero amount and a 1949 date.
    addLetter(set,
              {
                  {"NumRaccomandata", "RR123456789IT"},
                  {"Destinatario", "Società Cooperativa «La Città» d'Aosta"},
                  {"Des_Indirizzo", "Via Garibaldi"},
                  {"Des_Numero", "12/B"},
                  {"Des_Cap", "11100"},
                  {"Des_Comune", "Aosta"},
                  {"Des_Provincia", "AO"},
                  {"Mittente", "Studio Rossi & Figli"},
                  {"Mit_Indirizzo", "Corso Italia"},
                  {"Mit_Numero", "1"},
                  {"Mit_Cap", "00100"},
                  {"Mit_Comune", "Roma"},
                  {"Mit_Provincia", "RM"},
                  {"ViaAerea", true},
                  {"AR", false},
                  {"Assegno", true},
                  {"AssegnoEuro", -12.5},
                  {"Raccomandata", true},
                  {"Pacco", false},
                  {"Assicurata", true},
                  {"AssicurataEuro", 0.0},
                  {"GentileSig", "Gentile Sig. Bianchi"},
                  {"Note", "Spese 10 € già pagate"},
                  {"DataSpedizione", QDate(1949, 12, 31)},
                  {"UfficioPostale", "Roma 12"},
                  {"Des_Nazione", "Italia"},
                  {"Mit_Nazione", "Italia"},
              });
    // Second letter has no value at all, so its line must still carry all 26 TABs.
    addLetter(set, {}); // every field empty
    // Third letter uses further characters that Windows-1252 holds, a seven-digit amount, a tiny
    // negative amount and the earliest date in the set.
    addLetter(set,
              {
                  {"Destinatario", "Ä Ö Ü ñ ç œ Œ Š ž Ÿ ‰ …"},
                  {"AssegnoEuro", 1234567.89},
                  {"AssicurataEuro", -0.01},
                  {"DataSpedizione", QDate(1900, 1, 1)},
                  {"Pacco", true},
              });
    // Fourth letter sets only a date and a half-euro amount, leaving the rest invalid.
    addLetter(set, {{"DataSpedizione", QDate(2026, 12, 13)}, {"AssegnoEuro", 0.5}});
}

} // namespace

// Qt Test object whose private slots run in declaration order. Each `_data` slot supplies rows for
// the slot of the same name.
class TestLetterFile : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function and stops it at once if the temporary directory could not be
    // made.
    void init() { QVERIFY(m_dir.isValid()); }
    // Tests call QLocale::setDefault, so the default goes back to C after the last one.
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }

    void roundTrip_data();
    void roundTrip();
    void lineFormat_data();
    void lineFormat();
    void utf8WhenNeeded();
    void breaksInsideValues();
    void loading_data();
    void loading();
    void noLineLeavesSetUnchanged_data();
    void noLineLeavesSetUnchanged();
    void loadErrors_data();
    void loadErrors();
    void loadInPieces_data();
    void loadInPieces();
    void saveSettlesPending_data();
    void saveSettlesPending();
    void fileErrors();
    void saveRefusedWhilePendingCannotBeStored();
    void displayFrozen();
    void typedTextNotCarriedIntoLoad();

private:
    // Every file a test writes lands in the shared temporary directory, so names must differ where
    // a test relies on a file being fresh.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestLetterFile::roundTrip_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("utf8"); // the locale's own digits are not in Windows-1252
    QTest::newRow("italiano") << "it_IT" << false;
    QTest::newRow("inglese") << "en_US" << false;
    QTest::newRow("tedesco") << "de_DE" << false;
    // Only the Arabic row expects a BOM. The letters are the same in every row, so the switch can
    // only come from how the locale writes numbers or dates.
    QTest::newRow("arabo") << "ar_EG" << true;
}

// Saved and loaded under the same settings, the letters come back unchanged and
// a second save writes the same bytes.
void TestLetterFile::roundTrip()
{
    QFETCH(QString, locale);
    QFETCH(bool, utf8);
    const QLocale loc(locale);
    QLocale::setDefault(loc);

    WorkingSet set;
    set.open();
    fillEdgeLetters(set);
    // A current record other than the first, so the test can check at 175 that save returns to it.
    set.moveTo(1);

    const QString file = path(locale + ".bck");
    // The locale is passed explicitly and also made the default above, so both settings agree.
    const LetterFileResult saved = LetterFile::save(set, file, loc);
    QVERIFY2(saved.ok, qPrintable(saved.error));
    QCOMPARE(saved.letters, 4);
    QCOMPARE(set.recNo(), 1);

    const QByteArray bytes = readAll(file);
    if (utf8) {
        // UTF-8 BOM immediately followed by the same header bytes as the Windows-1252 case.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF" + kHeader));
    } else {
        QVERIFY(bytes.startsWith(kHeader));
        QVERIFY(bytes.contains("10 \x80 gi\xE0")); // Windows-1252
    }
    const QList<QByteArray> lines = bytes.split('\n');
    // Splitting on LF: five CR LF-ended lines give five parts plus an empty sixth after the final
    // LF.
    QCOMPARE(lines.size(), 6); // header, 4 letters, nothing after the last CR LF
    QVERIFY(lines.last().isEmpty());
    for (int i = 0; i < 5; ++i) {
        QVERIFY(lines.at(i).endsWith('\r'));
        // 26 TABs means 27 columns on every line, the all-empty letter included.
        QCOMPARE(lines.at(i).count('\t'), 26);
    }

    WorkingSet back;
    back.open();
    // The target already holds two letters, so passing shows that load replaces the set rather
    // than adding to it. Equal dumps also prove RecId restarts at 1.
    addLetter(back, {{"Destinatario", "da sostituire"}});
    addLetter(back, {{"Destinatario", "da sostituire"}});
    const LetterFileResult loaded = LetterFile::load(back, file, loc);
    QVERIFY2(loaded.ok, qPrintable(loaded.error));
    QCOMPARE(loaded.letters, 4);
    QCOMPARE(dump(back), dump(set));
    // After a load the first letter is current and nothing is pending.
    QCOMPARE(back.recNo(), 0);
    QCOMPARE(back.state(), Table::State::Browse);

    const QString again = path(locale + "-2.bck");
    QVERIFY(LetterFile::save(back, again, loc).ok);
    // Saving what was loaded yields the very same bytes, so formatting and parsing invert each
    // other under one locale.
    QCOMPARE(readAll(again), bytes);
}

void TestLetterFile::lineFormat_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("italiano") << "it_IT"
                              << "dd/MM/yyyy"
                              << QByteArray("\t\t\t\t\t\t\t\t\t\t\t\t\tTrue\tFalse\t\t-1234567,50\t\t\t\t0,00"
                                            "\t\t\t05/03/1949\t\t\t\r\n");
    QTest::newRow("inglese") << "en_US"
                             << "M/d/yyyy"
                             << QByteArray("\t\t\t\t\t\t\t\t\t\t\t\t\tTrue\tFalse\t\t-1234567.50\t\t\t\t0.00"
                                           "\t\t\t3/5/1949\t\t\t\r\n");
}

// Flags, amounts (two decimals, no grouping, no sign for zero) and dates with a
// four-digit year.
void TestLetterFile::lineFormat()
{
    QFETCH(QString, locale);
    QFETCH(QString, pattern);
    QFETCH(QByteArray, line);
    const QLocale loc(locale);
    QLocale::setDefault(loc);
    // The date pattern is derived from the locale and checked on its own, before it is used in the
    // line.
    QCOMPARE(LetterFile::datePattern(loc), pattern);

    WorkingSet set;
    set.open();
    addLetter(set,
              {{"ViaAerea", true},
               {"AR", false},
               {"AssegnoEuro", -1234567.5},
               {"AssicurataEuro", -0.001},
               {"DataSpedizione", QDate(1949, 3, 5)}});
    QByteArray bytes;
    // toBytes fills a byte array with what save would write to disk, so no file is needed.
    QVERIFY(LetterFile::toBytes(set, bytes, loc).ok);
    // Whole output is exactly the header plus one line, with the trailing CR LF and no extra
    // bytes.
    QCOMPARE(bytes, kHeader + line);
}

// A character Windows-1252 cannot carry makes the whole file UTF-8 with a BOM.
void TestLetterFile::utf8WhenNeeded()
{
    const QLocale loc(QLocale::Italian, QLocale::Italy);
    WorkingSet set;
    set.open();
    // "Città" fits Windows-1252, yet at 265 it must appear as UTF-8 bytes, showing that the text
    // already encoded is not kept.
    addLetter(set, {{"Destinatario", "Città"}});
    // Over a megabyte of Windows-1252 is already in the file when the letter
    // that needs UTF-8 comes: the file is begun again, nothing of it kept.
    for (int i = 0; i < 5000; ++i)
        addLetter(set, {{"Note", QString(200, u'à')}});
    // The last letter holds characters outside Windows-1252, so the need for UTF-8 is found only
    // at the very end.
    addLetter(set, {{"Destinatario", "Łódź"}, {"Note", "→ 5 €"}});

    const QString file = path("utf8.bck");
    QVERIFY(LetterFile::save(set, file, loc).ok);
    const QByteArray bytes = readAll(file);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"
                             "NumRaccomandata\t"));
    // The first letter, reached well before the switch, is written in UTF-8.
    QVERIFY(bytes.contains("Citt\xC3\xA0"));

    WorkingSet back;
    back.open();
    QVERIFY(LetterFile::load(back, file, loc).ok);
    QCOMPARE(dump(back), dump(set));
    QByteArray again;
    QVERIFY(LetterFile::toBytes(back, again, loc).ok);
    // The in-memory form of the reloaded set matches the file byte for byte.
    QCOMPARE(again, bytes);
}

// TAB and line breaks cannot be carried: each becomes one space and the line
// keeps its 26 TABs.
void TestLetterFile::breaksInsideValues()
{
    const QLocale loc(QLocale::Italian, QLocale::Italy);
    WorkingSet set;
    set.open();
    // CR LF counts as two breaks. The Note "riga uno\r\nriga due\tfine\rx\ny" therefore becomes
    // "riga uno  riga due fine x y", with two spaces after "uno".
    addLetter(set, {{"Note", "riga uno\r\nriga due\tfine\rx\ny"}, {"Mittente", "A\tB"}});

    QByteArray bytes;
    QVERIFY(LetterFile::toBytes(set, bytes, loc).ok);
    const QList<QByteArray> lines = bytes.split('\n');
    // Three parts, header, letter and the empty tail, mean no break inside a value survived to
    // split the line.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(1).count('\t'), 26);

    WorkingSet back;
    back.open();
    QVERIFY(LetterFile::fromBytes(back, bytes, loc).ok);
    QCOMPARE(back.recordCount(), 1);
    QCOMPARE(back.rowValue(0, back.fieldIndex("Note")).toString(), QStringLiteral("riga uno  riga due fine x y"));
    QCOMPARE(back.rowValue(0, back.fieldIndex("Mittente")).toString(), QStringLiteral("A B"));
}

void TestLetterFile::loading_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("letters");
    // "row:Field=value" (value as QVariant::toString, dates ISO; nothing after '=' for no value)
    QTest::addColumn<QStringList>("checks");

    // Columns are matched by name in any order. RecId comes from file order: the second line gets
    // 2.
    QTest::newRow("intestazione in altro ordine")
        << "it_IT" << QByteArray("Destinatario\tNumRaccomandata\r\nRossi\t123\r\nVerdi\t456\r\n") << 2
        << QStringList{"0:Destinatario=Rossi", "0:NumRaccomandata=123", "1:Destinatario=Verdi", "1:RecId=2"};
    // Header names match regardless of case, and the Italian dd/MM/yyyy pattern reads "01/02/2024"
    // as 1 February.
    QTest::newRow("intestazione in altre maiuscole")
        << "it_IT" << QByteArray("DESTINATARIO\tar\tdataspedizione\r\nRossi\tTRUE\t01/02/2024\r\n") << 1
        << QStringList{"0:Destinatario=Rossi", "0:AR=true", "0:DataSpedizione=2024-02-01"};
    // A RecId column in the file is ignored (57 becomes 1), and the unknown Foo column is skipped
    // with its value.
    QTest::newRow("colonne sconosciute e RecId saltate")
        << "it_IT" << QByteArray("RecId\tFoo\tDestinatario\r\n57\tx\tBianchi\r\n") << 1
        << QStringList{"0:RecId=1", "0:Destinatario=Bianchi"};
    // Fields missing from the header stay without value, text, flag and amount alike.
    QTest::newRow("colonna mancante") << "it_IT" << QByteArray("Destinatario\r\nRossi\r\n") << 1
                                      << QStringList{"0:Destinatario=Rossi",
                                                     "0:Mittente=", "0:ViaAerea=", "0:AssegnoEuro="};
    // A line shorter than the header leaves the remaining fields without value. An empty value
    // after a final TAB likewise gives no value for AR.
    QTest::newRow("meno valori dell'intestazione")
        << "it_IT" << QByteArray("Destinatario\tMittente\tAR\r\nRossi\r\nVerdi\tBianchi\t\r\n") << 2
        << QStringList{"0:Destinatario=Rossi", "0:Mittente=", "0:AR=", "1:Mittente=Bianchi", "1:AR="};
    // After A come a blank CR LF, a lone LF and a lone CR, all skipped. B still gets RecId 2, so
    // blank lines take no number.
    QTest::newRow("righe vuote saltate") << "it_IT" << QByteArray("Destinatario\r\nA\r\n\r\n\n\rB\r\n\r\n") << 2
                                         << QStringList{"0:Destinatario=A", "1:Destinatario=B", "1:RecId=2"};
    // Booleans in any case are accepted, as are the shortened forms shown here ("t", "F", "fA").
    QTest::newRow("valori logici") << "it_IT"
                                   << QByteArray("ViaAerea\tAR\tAssegno\tPacco\tAssicurata\r\nTRUE\tt\tF\tfA\ttrUE\r\n")
                                   << 1
                                   << QStringList{"0:ViaAerea=true", "0:AR=true", "0:Assegno=false", "0:Pacco=false",
                                                  "0:Assicurata=true"};
    // The last line has no line end and is still read as a letter.
    QTest::newRow("fine riga LF, CR e CR LF, ultima senza fine")
        << "it_IT" << QByteArray("Destinatario\nA\rB\r\nC") << 3
        << QStringList{"0:Destinatario=A", "1:Destinatario=B", "2:Destinatario=C"};
    // A file that starts with bare LF and later uses CR LF and CR gives five letters, not fewer.
    QTest::newRow("solo LF, poi un CR LF più avanti")
        << "it_IT" << QByteArray("Destinatario\nA\nB\nC\r\nD\rE\n") << 5
        << QStringList{"0:Destinatario=A", "2:Destinatario=C", "3:Destinatario=D", "4:Destinatario=E"};
    // A trailing CR ends the last line without adding an empty letter.
    QTest::newRow("solo CR") << "it_IT" << QByteArray("Destinatario\rA\rB\r") << 2
                             << QStringList{"0:Destinatario=A", "1:Destinatario=B"};
    // Text longer than the field is cut: Des_Provincia keeps 2 characters and Des_Cap keeps 5.
    QTest::newRow("testo tagliato alla lunghezza del campo")
        << "it_IT" << QByteArray("Des_Provincia\tDes_Cap\r\nROMA\t001001\r\n") << 1
        << QStringList{"0:Des_Provincia=RO", "0:Des_Cap=00100"};
    // Italian comma decimals work, and surrounding spaces and a leading plus sign are accepted.
    QTest::newRow("importi italiani") << "it_IT"
                                      << QByteArray("AssegnoEuro\tAssicurataEuro\r\n1234,5\t-0,01\r\n 7 \t+3\r\n") << 2
                                      << QStringList{"0:AssegnoEuro=1234.5", "0:AssicurataEuro=-0.01",
                                                     "1:AssegnoEuro=7", "1:AssicurataEuro=3"};
    QTest::newRow("importi inglesi") << "en_US" << QByteArray("AssegnoEuro\r\n1234.5\r\n") << 1
                                     << QStringList{"0:AssegnoEuro=1234.5"};
    // A two-digit year "05" becomes 2005, and one-digit day and month are accepted.
    QTest::newRow("date con anno a due e quattro cifre")
        << "it_IT" << QByteArray("DataSpedizione\r\n05/03/05\r\n1/2/1949\r\n") << 2
        << QStringList{"0:DataSpedizione=2005-03-05", "1:DataSpedizione=1949-02-01"};
    QTest::newRow("date inglesi") << "en_US" << QByteArray("DataSpedizione\r\n3/5/1949\r\n12/31/05\r\n") << 2
                                  << QStringList{"0:DataSpedizione=1949-03-05", "1:DataSpedizione=2005-12-31"};
    // Without a BOM and with bytes that are not valid UTF-8, the text is read as Windows-1252.
    QTest::newRow("Windows-1252") << "it_IT" << QByteArray("Note\r\nCitt\xE0 \x80 5\r\n") << 1
                                  << QStringList{"0:Note=Città € 5"};
    // Cutting counts characters, not bytes: three single-byte characters become the first two.
    QTest::newRow("Windows-1252 tagliato alla lunghezza del campo")
        << "it_IT"
        << QByteArray("Des_Provincia\tDes_Cap\r\n\xC0\x80\xC8\t\x8A\x9C"
                      "abcd\r\n")
        << 1 << QStringList{"0:Des_Provincia=À€", "0:Des_Cap=Šœabc"};
    // Also cut by characters in UTF-8: seven bytes holding three characters keep the first two
    // whole characters.
    QTest::newRow("UTF-8 tagliato alla lunghezza del campo")
        << "it_IT"
        << QByteArray("\xEF\xBB\xBF"
                      "Des_Provincia\r\n\xC3\x80\xE2\x82\xAC\xC3\x88\r\n")
        << 1 << QStringList{"0:Des_Provincia=À€"};
    QTest::newRow("UTF-8 con BOM") << "it_IT"
                                   << QByteArray("\xEF\xBB\xBF"
                                                 "Destinatario\r\n\xC5\x81\xC3\xB3"
                                                 "d\xC5\xBA\r\n")
                                   << 1 << QStringList{"0:Destinatario=Łódź"};
    // A final TAB after the last value, in header and line alike, adds no column.
    QTest::newRow("TAB finale senza valore") << "it_IT" << QByteArray("Destinatario\tMittente\t\r\nA\tB\t\r\n") << 1
                                             << QStringList{"0:Destinatario=A", "0:Mittente=B"};
    // A header alone is a valid file with zero letters.
    QTest::newRow("solo intestazione") << "it_IT" << QByteArray("Destinatario\r\n") << 0 << QStringList{};
    // Saved again by an editor as UTF-8 without the mark: read as UTF-8.
    QTest::newRow("UTF-8 senza BOM") << "it_IT"
                                     << QByteArray(
                                            "Destinatario\tMittente\r\nNiccol\xC3\xB2\tCaff\xC3\xA8 \xE2\x82\xAC\r\n")
                                     << 1 << QStringList{"0:Destinatario=Niccolò", "0:Mittente=Caffè €"};
    // Windows-1252 whose accents happen to follow each other is not valid UTF-8.
    QTest::newRow("Windows-1252 con accenti vicini")
        << "it_IT" << QByteArray("Destinatario\r\nCaff\xE8\xE0\r\n") << 1 << QStringList{"0:Destinatario=Caffèà"};
}

// Loading replaces the working set: letters numbered from 1 in file order, the
// first letter current.
void TestLetterFile::loading()
{
    QFETCH(QString, locale);
    QFETCH(QByteArray, content);
    QFETCH(int, letters);
    QFETCH(QStringList, checks);
    const QLocale loc(locale);
    QLocale::setDefault(loc);

    WorkingSet set;
    set.open();
    // The set holds two posted letters plus one being inserted with unposted text. The load must
    // discard all three and leave Browse state.
    addLetter(set, {{"Destinatario", "vecchia"}});
    addLetter(set, {{"Destinatario", "vecchia"}});
    set.append();
    set.setValue("Destinatario", "in corso");

    const QString file = path("carica.bck");
    writeAll(file, content);
    const LetterFileResult r = LetterFile::load(set, file, loc);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.letters, letters);
    QCOMPARE(set.recordCount(), letters);
    QCOMPARE(set.state(), Table::State::Browse);
    // With no letters there is no current record, shown as -1.
    QCOMPARE(set.recNo(), letters > 0 ? 0 : -1);
    for (int row = 0; row < letters; ++row)
        QCOMPARE(set.rowValue(row, 0).toInt(), row + 1);
    for (const QString &check : checks) {
        // Each check "row:Field=value" is split at the first ':' and '='. For example "1:RecId=2"
        // gives row 1, field RecId, expected "2".
        const int colon = int(check.indexOf(u':'));
        const int eq = int(check.indexOf(u'='));
        const int row = check.left(colon).toInt();
        const QString field = check.mid(colon + 1, eq - colon - 1);
        const QVariant v = set.rowValue(row, set.fieldIndex(field));
        // Dates are compared in ISO form so the expected text does not depend on the locale.
        const QString actual = v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString();
        QCOMPARE(QStringLiteral("%1:%2=%3").arg(row).arg(field, actual), check);
    }
    // Appending after a load continues the numbering of the file.
    set.append();
    // A letter appended after the load gets the next number, letters + 1.
    QCOMPARE(set.value("RecId").toInt(), letters + 1);
}

void TestLetterFile::noLineLeavesSetUnchanged_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("refused"); // no letter file at all: said so
    // An empty file loads as ok with no letters and no message, and the set is left as it was.
    QTest::newRow("file vuoto") << QByteArray() << false;
    QTest::newRow("solo BOM") << QByteArray("\xEF\xBB\xBF") << false;
    // Only blank lines: the file is refused with the message checked at 458.
    QTest::newRow("riga vuota sola") << QByteArray("\r\n\r\n") << true;
    // UTF-16 little-endian text built by putting a zero byte after each ASCII byte behind the FF
    // FE mark. Its header therefore names no known field.
    QByteArray utf16("\xFF\xFE");
    for (const char c : QByteArray("Destinatario\tMittente\r\nA\tB\r\n"))
        utf16.append(c).append('\0');
    QTest::newRow("UTF-16") << utf16 << true;
    QByteArray junk;
    // Deterministic bytes from a fixed formula, so every run tests the same content.
    for (int i = 0; i < 4096; ++i)
        junk.append(char((i * 7919 + 13) % 251));
    QTest::newRow("byte a caso") << junk << true;
    QTest::newRow("altro testo") << QByteArray("Caro Mario,\r\nti scrivo\tper\r\n") << true;
}

void TestLetterFile::noLineLeavesSetUnchanged()
{
    QFETCH(QByteArray, content);
    const QLocale loc(QLocale::Italian, QLocale::Italy);
    WorkingSet set;
    set.open();
    addLetter(set, {{"Destinatario", "A"}});
    addLetter(set, {{"Destinatario", "B"}});
    // Current record 1, checked again at 464 to prove the refused or empty load did not move it.
    set.moveTo(1);
    const QStringList before = dump(set);

    const QString file = path("vuoto.bck");
    writeAll(file, content);
    QFETCH(bool, refused);
    const LetterFileResult r = LetterFile::load(set, file, loc);
    // ok is true exactly for the rows that are not refused.
    QCOMPARE(r.ok, !refused);
    if (refused) {
        QCOMPARE(r.error,
                 "Il file non contiene raccomandate salvate: la prima riga non nomina alcun campo della "
                 "raccomandata");
    }
    QCOMPARE(r.letters, 0);
    QCOMPARE(dump(set), before);
    QCOMPARE(set.recNo(), 1);
}

void TestLetterFile::loadErrors_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("kept");

    QTest::newRow("valore logico") << "it_IT"
                                   << QByteArray("Destinatario\tViaAerea\r\nA\tTrue\r\nB\tsi\r\nC\tFalse\r\n") << 3
                                   << "'si' is not a valid boolean value for field 'Via Aerea' (riga 3)" << 1;
    // A grouping separator makes the amount invalid even in the locale that uses it.
    QTest::newRow("importo con separatore delle migliaia")
        << "it_IT" << QByteArray("AssegnoEuro\r\n1.234,50\r\n") << 2
        << "'1.234,50' is not a valid floating point value for field 'Importo Assegno' (riga 2)" << 0;
    QTest::newRow("importo con due separatori")
        << "it_IT" << QByteArray("Destinatario\tAssicurataEuro\r\nA\t1\r\nB\t2\r\nC\t1,2,3\r\n") << 4
        << "'1,2,3' is not a valid floating point value for field 'Importo Assicurata' (riga 4)" << 2;
    QTest::newRow("importo italiano letto in inglese")
        << "en_US" << QByteArray("AssegnoEuro\r\n12,50\r\n") << 2
        << "'12,50' is not a valid floating point value for field 'Importo Assegno' (riga 2)" << 0;
    // 28/02 loads and 31/02 does not, so days are checked against the real month.
    QTest::newRow("data inesistente") << "it_IT" << QByteArray("DataSpedizione\r\n28/02/2023\r\n31/02/2023\r\n") << 3
                                      << "'31/02/2023' is not a valid date (riga 3)" << 1;
    // Under Italian order 31 lands in the month position and the date is rejected.
    QTest::newRow("data inglese letta in italiano") << "it_IT" << QByteArray("DataSpedizione\r\n12/31/2023\r\n") << 2
                                                    << "'12/31/2023' is not a valid date (riga 2)" << 0;
    // Only two- or four-digit years are read, so a three-digit year is an error.
    QTest::newRow("anno a tre cifre") << "it_IT" << QByteArray("DataSpedizione\r\n01/01/123\r\n") << 2
                                      << "'01/01/123' is not a valid date (riga 2)" << 0;
    // Unlike a short line, which is accepted, a line with more values than the header has columns
    // is an error.
    QTest::newRow("più valori dell'intestazione")
        << "it_IT" << QByteArray("Destinatario\tMittente\r\nA\tB\r\nA\tB\tC\r\nD\tE\r\n") << 3
        << "La riga contiene 3 valori, ma l'intestazione ha solo 2 colonne (riga 3)" << 1;
}

// A bad value stops the load with its line; the letters before it stay and the
// working set is usable.
void TestLetterFile::loadErrors()
{
    QFETCH(QString, locale);
    QFETCH(QByteArray, content);
    QFETCH(int, line);
    QFETCH(QString, error);
    QFETCH(int, kept);
    const QLocale loc(locale);
    QLocale::setDefault(loc);

    WorkingSet set;
    set.open();
    // This earlier letter is gone after the failed load: only the kept letters remain.
    addLetter(set, {{"Destinatario", "vecchia"}});
    const QString file = path("errore.bck");
    writeAll(file, content);
    const LetterFileResult r = LetterFile::load(set, file, loc);
    QVERIFY(!r.ok);
    QCOMPARE(r.error, error);
    QCOMPARE(r.line, line);
    QCOMPARE(r.letters, kept);
    QCOMPARE(set.recordCount(), kept);
    QCOMPARE(set.state(), Table::State::Browse);
    // Controls are enabled again after a failed load, so the user can go on editing.
    QVERIFY(!set.controlsDisabled());
    QCOMPARE(set.recNo(), kept > 0 ? 0 : -1);
    set.append();
    // Numbering continues from the kept letters, not from the failed line.
    QCOMPARE(set.value("RecId").toInt(), kept + 1);
}

void TestLetterFile::loadInPieces_data()
{
    QTest::addColumn<QByteArray>("content");
    // "row:Field=value" checks on the result, beside the comparison with the whole text
    QTest::addColumn<QStringList>("checks");

    // Twelve lines L0 to L11, each "Ln\tM" with CR LF.
    QByteArray plain; // ASCII letters, long enough to span many pieces
    for (int i = 0; i < 12; ++i)
        plain += QByteArray("L") + QByteArray::number(i) + "\tM\r\n";
    const QByteArray header("Destinatario\tMittente\r\n");

    QTest::newRow("fine riga miste e righe vuote")
        << header + "A\tB\r\n\r\nC\tD\nE\tF\rG\tH\r\n\n\rI\tJ" << QStringList{"4:Destinatario=I", "4:RecId=5"};
    // The first byte above 127 comes well after the first piece, and the whole
    // file must be looked at before deciding.
    QTest::newRow("UTF-8 senza BOM, accenti tardi") << header + plain + "Niccol\xC3\xB2\tCaff\xC3\xA8\r\n"
                                                    << QStringList{"12:Destinatario=Niccolò", "12:Mittente=Caffè"};
    // One byte that is invalid in UTF-8 at the very end makes the whole file Windows-1252. The
    // earlier two-byte sequence at row 12 is then read as two characters, while row 25 holds
    // Caffè.
    QTest::newRow("UTF-8 valido fino all'ultima riga in Windows-1252") << header + plain + "Niccol\xC3\xB2\tx\r\n"
            + plain + "Caff\xE8\tx\r\n" << QStringList{"12:Destinatario=NiccolÃ²", "25:Destinatario=Caffè"};
    QTest::newRow("UTF-8 con BOM") << QByteArray("\xEF\xBB\xBF") + header + plain
            + "\xC5\x81\xC3\xB3"
              "d\xC5\xBA\r\n" << QStringList{"12:Destinatario=Łódź"};
    QTest::newRow("errore tardi") << QByteArray("Destinatario\tMittente\tAR\r\n") + plain + "X\tY\tsi\r\nZ\tW\tTrue\r\n"
                                  << QStringList{"11:Destinatario=L11"};
    // One line of 401 bytes, longer than every piece size except the largest.
    QTest::newRow("riga più lunga del pezzo")
        << header + QByteArray(100, 'x') + "\t" + QByteArray(300, 'y') + "\r\nZ\tW" << QStringList{"1:Destinatario=Z"};
}

// A file read a piece at a time gives what the whole text gives, wherever the
// pieces cut the lines, the line ends and the characters.
void TestLetterFile::loadInPieces()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, checks);
    const QLocale loc(QLocale::Italian, QLocale::Italy);
    WorkingSet whole;
    whole.open();
    // Reference result from the whole text in memory; the checks below first confirm that the
    // reference itself is right.
    const LetterFileResult expected = LetterFile::fromBytes(whole, content, loc);
    for (const QString &check : checks) {
        const int colon = int(check.indexOf(u':'));
        const int eq = int(check.indexOf(u'='));
        const int row = check.left(colon).toInt();
        const QString field = check.mid(colon + 1, eq - colon - 1);
        QCOMPARE(
            QStringLiteral("%1:%2=%3").arg(row).arg(field, whole.rowValue(row, whole.fieldIndex(field)).toString()),
            check);
    }

    const QString file = path("pezzi.bck");
    writeAll(file, content);
    // Small sizes cut through CR LF pairs and multi-byte characters, while 1<<20 exceeds every
    // content here and reads it in one piece.
    for (const qsizetype piece : {4, 5, 7, 16, 61, 1 << 20}) {
        WorkingSet set;
        set.open();
        // The fourth argument sets how many bytes each read takes.
        const LetterFileResult r = LetterFile::load(set, file, loc, piece);
        QCOMPARE(r.ok, expected.ok);
        QCOMPARE(r.error, expected.error);
        QCOMPARE(r.line, expected.line);
        QCOMPARE(r.letters, expected.letters);
        QCOMPARE(dump(set), dump(whole));
    }
}

void TestLetterFile::saveSettlesPending_data()
{
    QTest::addColumn<QString>("pending"); // "nuova scritta", "nuova intatta", "modificata"
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("currentAfter");
    // A new letter with data is posted by the save, so 3 are written and that new letter (row 2)
    // is current afterwards.
    QTest::newRow("nuova con dati") << "nuova scritta" << 3 << 2;
    // A new letter left untouched is dropped rather than saved, so 2 are written and row 1 is
    // current afterwards.
    QTest::newRow("nuova intatta") << "nuova intatta" << 2 << 1;
    // An edit of the first letter is posted and saved, and row 0 stays current.
    QTest::newRow("modifica della prima") << "modificata" << 2 << 0;
}

// Saving settles a pending letter first and then returns to the remembered one.
void TestLetterFile::saveSettlesPending()
{
    QFETCH(QString, pending);
    QFETCH(int, written);
    QFETCH(int, currentAfter);
    const QLocale loc(QLocale::Italian, QLocale::Italy);

    WorkingSet set;
    set.open();
    addLetter(set, {{"Destinatario", "A"}});
    addLetter(set, {{"Destinatario", "B"}});
    if (pending == "nuova scritta") {
        set.newLetter();
        set.setValue("Destinatario", "C");
    } else if (pending == "nuova intatta") {
        set.moveTo(0);
        set.newLetter();
    } else {
        set.moveTo(0);
        set.setValue("Destinatario", "A2");
    }

    const QString file = path("pendente.bck");
    const LetterFileResult r = LetterFile::save(set, file, loc);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.letters, written);
    QCOMPARE(set.recordCount(), written);
    QCOMPARE(set.state(), Table::State::Browse);
    QCOMPARE(set.recNo(), currentAfter);
    QVERIFY(!set.controlsDisabled());

    const QList<QByteArray> lines = readAll(file).split('\n');
    // Header, the written letters and the empty part after the final LF.
    QCOMPARE(lines.size(), written + 2);
    if (pending == "nuova scritta")
        QVERIFY(lines.at(3).startsWith("\tC\t"));
    if (pending == "modificata")
        QVERIFY(lines.at(1).startsWith("\tA2\t"));
}

// A file that cannot be read or created gives an Italian message naming it and
// changes nothing.
void TestLetterFile::fileErrors()
{
    const QLocale loc(QLocale::Italian, QLocale::Italy);
    WorkingSet set;
    set.open();
    addLetter(set, {{"Destinatario", "A"}});
    const QStringList before = dump(set);

    const QString missing = path("manca.bck");
    LetterFileResult r = LetterFile::load(set, missing, loc);
    QVERIFY(!r.ok);
    // The message names the path with native separators and ends with the Italian reason checked
    // next.
    QVERIFY2(r.error.startsWith(
                 QStringLiteral("Impossibile aprire il file \"%1\": ").arg(QDir::toNativeSeparators(missing))),
             qPrintable(r.error));
    QVERIFY2(r.error.endsWith(": il file o la cartella non esiste"), qPrintable(r.error));
    QCOMPARE(dump(set), before);

    // Only a regular file is read: a FIFO with no writer must not hold the load,
    // and a link to an endless device must not be read.
    const QString fifo = path("coda.bck");
    // A POSIX named pipe with no writer: opening it for reading would wait, so load must refuse it
    // before reading.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = path("zero.bck");
    // Symbolic link to a device that never ends; load must see past the link and refuse it.
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), zero));
    for (const QString &special : {fifo, zero}) {
        r = LetterFile::load(set, special, loc);
        QVERIFY(!r.ok);
        QVERIFY2(r.error.endsWith(": non è un file ordinario (dispositivo, pipe o socket)"), qPrintable(r.error));
        QCOMPARE(dump(set), before);
    }

    const QString noFolder = path("nessuna/cartella.bck");
    r = LetterFile::save(set, noFolder, loc);
    QVERIFY(!r.ok);
    QVERIFY2(r.error.startsWith(
                 QStringLiteral("Impossibile creare il file \"%1\": ").arg(QDir::toNativeSeparators(noFolder))),
             qPrintable(r.error));
    // A failed create leaves no file behind.
    QVERIFY(!QFile::exists(noFolder));
    QCOMPARE(dump(set), before);

    // A folder in place of the file: the save fails and the folder is left alone.
    const QString folder = path("cartella.bck");
    // A directory with the target name sits where the file would go.
    QVERIFY(QDir(m_dir.path()).mkdir("cartella.bck"));
    r = LetterFile::save(set, folder, loc);
    QVERIFY2(!r.ok, "saving over a folder must fail");
    QVERIFY(QFileInfo(folder).isDir());

    // Replacing a good file leaves no temporary file beside it.
    const QString good = path("buono.bck");
    // An existing file with other content, to be replaced by the save.
    writeAll(good, "vecchio");
    QVERIFY(LetterFile::save(set, good, loc).ok);
    QVERIFY(readAll(good).startsWith(kHeader));
    // Only .bck names may remain in the directory afterwards, which shows no temporary file was
    // left beside the target.
    const QStringList entries = QDir(m_dir.path()).entryList(QDir::Files);
    for (const QString &e : entries)
        QVERIFY2(e.endsWith(".bck"), qPrintable(e));
}

// A pending letter that a bound control will not let go (its typed text does not
// convert) stops the save before anything is written.
void TestLetterFile::saveRefusedWhilePendingCannotBeStored()
{
    const QLocale loc(QLocale::Italian, QLocale::Italy);
    WorkingSet set;
    set.open();
    addLetter(set, {{"Destinatario", "A"}});
    set.newLetter();
    set.setValue("Destinatario", "B");
    // This flush always refuses, as a control whose typed text cannot be converted would.
    set.addEditorFlush([] { return false; });

    const QString file = path("rifiutato.bck");
    const LetterFileResult r = LetterFile::save(set, file, loc);
    QVERIFY(!r.ok);
    QVERIFY(!r.error.isEmpty());
    // Refused before anything is written: the file does not even exist.
    QVERIFY(!QFile::exists(file));
    // The pending letter stays in Insert state, so the typed data is not lost.
    QCOMPARE(set.state(), Table::State::Insert);
    QVERIFY(!set.controlsDisabled());
}

// Bound controls are not refreshed letter by letter, only once at the end.
void TestLetterFile::displayFrozen()
{
    const QLocale loc(QLocale::Italian, QLocale::Italy);
    WorkingSet set;
    set.open();
    for (int i = 0; i < 5; ++i)
        addLetter(set, {{"Destinatario", QStringLiteral("L%1").arg(i)}});
    set.moveTo(2);

    // Spies count signals emitted from here on, the ones from filling the set excluded.
    QSignalSpy records(&set, &Table::recordChanged);
    QSignalSpy inserted(&set, &Table::rowInserted);
    QByteArray bytes;
    QVERIFY(LetterFile::toBytes(set, bytes, loc).ok);
    // Saving walks every letter yet refreshes bound controls once, and returns to row 2.
    QCOMPARE(records.count(), 1);
    QCOMPARE(set.recNo(), 2);

    records.clear();
    QVERIFY(LetterFile::fromBytes(set, bytes, loc).ok);
    QCOMPARE(set.recordCount(), 5);
    // Rows loaded into the set raise no per-row insertion signal.
    QCOMPARE(inserted.count(), 0);
    QVERIFY(records.count() <= 3); // the emptying, then one refresh at the end
}

// A control holding typed text that it has not handed over yet must not pour it
// into the first letter read from the file.
void TestLetterFile::typedTextNotCarriedIntoLoad()
{
    const QLocale loc(QLocale::Italian, QLocale::Italy);
    WorkingSet set;
    set.open();
    addLetter(set, {{"Destinatario", "A"}});

    // Behaves as a bound edit: keeps typed text until asked, forgets it when the
    // set is reloaded.
    QString typed = QStringLiteral("scritto a metà");
    // Like a bound edit, the typed text is dropped when the rows are reset or the current record
    // changes.
    connect(&set, &Table::rowsReset, this, [&typed] { typed.clear(); });
    connect(&set, &Table::recordChanged, this, [&typed] { typed.clear(); });
    // The flush writes any typed text into the current record and always agrees to let go.
    set.addEditorFlush([&set, &typed] {
        if (!typed.isEmpty())
            set.setValue("Destinatario", typed);
        typed.clear();
        return true;
    });

    // The first loaded letter has an empty Destinatario. If the flush ran after loading began, the
    // typed text would fill that field.
    QVERIFY(LetterFile::fromBytes(set, "Destinatario\tMittente\r\n\tM\r\nB\t\r\n", loc).ok);
    QCOMPARE(set.recordCount(), 2);
    // Destinatario of the first loaded letter stays without value, so the typed text went nowhere.
    QVERIFY(!set.rowValue(0, set.fieldIndex("Destinatario")).isValid());
    QCOMPARE(set.rowValue(1, set.fieldIndex("Destinatario")).toString(), QStringLiteral("B"));
}

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestLetterFile)
#include "LetterFileTest.moc"
