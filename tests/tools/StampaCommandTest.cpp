/*
 * Runs the velmora-cli executable as a separate process and checks what it produces: the exit
 * code, messages on standard output and standard error, and the words of the PDFs it writes. Those
 * words come from pdfWords, with positions converted from points to millimetres with ptToMm. The
 * run helper starts the program and can point XDG_DATA_HOME at a temporary folder, so the print
 * history lands there instead of in the user's data. Each slot checks one command (stampa,
 * distinta, griglia, modello) or a table of wrong usages. Templates are either built in memory and
 * saved with Fr3Writer, or read back with Fr3Reader so a saved copy can be compared with its
 * source.
 */
#include "common/PdfWords.h"
#include "history/PrintHistory.h"
#include "report/fr3/Fr3Reader.h"
#include "report/fr3/Fr3Writer.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmora::report;

namespace {

// The path is fixed at build time through VELMORA_PROGRAM_DIR, so every test needs the executable
// built into that folder.
const QString cli = QStringLiteral(VELMORA_PROGRAM_DIR "/velmora-cli");

struct Run {
    // -1 marks a run that did not end with a normal exit, such as a crash, so it never equals an
    // expected code of 0, 1 or 2.
    int exitCode = -1;
    QString out;
    QString err;
};

// An empty dataHome leaves the inherited environment untouched. A folder sets XDG_DATA_HOME, and
// stampaRegistraRecordsThePrint relies on this to find the history file under that folder.
Run run(const QStringList &args, const QString &dataHome = {})
{
    QProcess p;
    if (!dataHome.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        p.setProcessEnvironment(env);
    }
    p.start(cli, args);
    // Waits up to 120000 ms. The result is not checked, so a hang shows up as a failing exit code
    // or output check rather than as its own failure.
    p.waitForFinished(120000);
    // Both streams are decoded as UTF-8 so the Italian messages, accents included, compare as
    // written.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

using Word = PdfWord;

} // namespace

class TestCli : public QObject {
    Q_OBJECT

private slots:
    void stampaPlacesTheRecipient();
    void stampaWithTemplateAndLandscape();
    void stampaRegistraRecordsThePrint();
    void stampaWithCalibrationMovesEveryWord();
    void grigliaRulersAndCrosshairs();
    void wrongUsageAndErrors_data();
    void wrongUsageAndErrors();
    void modelloSummaryAndSave();
    void depositListAcrossPages();
};

// Prints the three letters of lettere3.bck with the built-in layout, one letter per page, and
// checks where the words land.
void TestCli::stampaPlacesTheRecipient()
{
    // pdfWords reads the PDF through pdftotext, so without the tool the test fails rather than
    // being skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QFAIL("pdftotext is not installed");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("lettere.pdf"));
    const Run r = run({QStringLiteral("stampa"), QStringLiteral(VELMORA_TEST_DATA "/report/lettere3.bck"),
                       QStringLiteral("--pdf"), pdf});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(QStringLiteral("Stampate 3 raccomandate su 3 pagine")));

    // Each word carries its text, its page counted from 1, and its box in points. The lambda
    // returns the first match on the given page, or null.
    const QList<Word> words = pdfWords(pdf);
    const auto find = [&](const QString &text, int page) -> const Word * {
        for (const Word &w : words)
            if (w.text == text && w.page == page)
                return &w;
        return nullptr;
    };
    const Word *mario = find(QStringLiteral("Mario"), 1);
    QVERIFY(mario);
    // The box starts 15.29 mm from the left and 53.32 mm from the top; the
    // text 0.53 mm right of and 0.26 mm below its corner.
    QVERIFY2(qAbs(mario->xMin * ptToMm - (15.29 + 0.53)) < 0.2, qPrintable(QString::number(mario->xMin * ptToMm)));
    // Expected top is 53.32 + 0.26 = 53.58 mm, within 0.2 mm. The failure message prints the
    // measured value.
    QVERIFY2(qAbs(mario->yMin * ptToMm - (53.32 + 0.26)) < 0.2, qPrintable(QString::number(mario->yMin * ptToMm)));
    QVERIFY(find(QStringLiteral("1.234,50"), 1));
    QVERIFY(find(QStringLiteral("Lucia"), 2));
    // The zero amount of the second letter prints nothing.
    QVERIFY(!find(QStringLiteral("0,00"), 2));
    // The long name of the third letter keeps its first line only.
    QVERIFY(find(QStringLiteral("Amministrazione"), 3));
    // "Agnese" lies past the first line of the long name, so it must be absent.
    QVERIFY(!find(QStringLiteral("Agnese"), 3));
}

// Builds a one-page landscape A4 template (297 × 210 mm) holding a single memo, then prints with
// margins and a requested portrait orientation.
void TestCli::stampaWithTemplateAndLandscape()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QFAIL("pdftotext is not installed");
    // A landscape A4 template: "verticale" keeps it landscape, margins move it.
    Report report;
    ReportPage page;
    page.name = QStringLiteral("Page1");
    page.paperWidth = 297;
    page.paperHeight = 210;
    page.orientation = ReportPage::Orientation::Landscape;
    Band band;
    band.name = QStringLiteral("MasterData1");
    band.height = 20;
    band.width = 277;
    // Both dataSet fields carry the name used in the memo's field reference
    // [frxDBDataset1."Destinatario"], so the field resolves.
    band.dataSet = band.dataSetName = QStringLiteral("frxDBDataset1");
    ReportObject memo;
    memo.name = QStringLiteral("Memo1");
    memo.left = 100;
    memo.top = 10;
    memo.width = 80;
    memo.height = 6;
    memo.text = QStringLiteral("Spett. [frxDBDataset1.\"Destinatario\"]");
    band.objects.append(memo);
    page.bands.append(band);
    report.pages.append(page);
    QTemporaryDir dir;
    const QString fr3 = dir.filePath(QStringLiteral("Avviso.fr3"));
    QVERIFY(Fr3Writer::writeFile(report, fr3));

    const QString pdf = dir.filePath(QStringLiteral("avvisi.pdf"));
    // The left margin "2,5" uses a comma as decimal separator and must be read as 2.5 mm.
    const Run r = run({QStringLiteral("stampa"), QStringLiteral(VELMORA_TEST_DATA "/report/lettere3.bck"),
                       QStringLiteral("--pdf"), pdf, QStringLiteral("--modello"), fr3, QStringLiteral("--orientamento"),
                       QStringLiteral("verticale"), QStringLiteral("--margine-alto"), QStringLiteral("50"),
                       QStringLiteral("--margine-sinistro"), QStringLiteral("2,5")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QList<Word> words = pdfWords(pdf);
    const Word *spett = nullptr;
    for (const Word &w : words)
        if (w.text == QLatin1String("Spett.") && w.page == 1 && !spett)
            spett = &w;
    QVERIFY(spett);
    // Expected left is 2.5 margin + 100 memo offset + 0.53 text inset = 103.03 mm.
    QVERIFY(qAbs(spett->xMin * ptToMm - (2.5 + 100 + 0.53)) < 0.2);
    // Expected top is 50 margin + 10 memo offset + 0.26 inset = 60.26 mm.
    QVERIFY2(qAbs(spett->yMin * ptToMm - (50 + 10 + 0.26)) < 0.2, qPrintable(QString::number(spett->yMin * ptToMm)));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    info.waitForFinished();
    // pdfinfo gives the page size in points. 297 mm is about 841.9 pt, so a width starting 841 or
    // 842 shows the page is landscape.
    QVERIFY(QString::fromUtf8(info.readAllStandardOutput())
                .contains(QRegularExpression(QStringLiteral("Page size:\\s+84[12]"))));
}

// --registra puts the print (or the deposit list) into the program's history, with the template as read and
// the page as set up; without it nothing is recorded.
void TestCli::stampaRegistraRecordsThePrint()
{
    QTemporaryDir dir;
    const QString letters = QStringLiteral(VELMORA_TEST_DATA "/report/lettere3.bck");
    const QString fr3 = QStringLiteral(VELMORA_TEMPLATES_DIR "/StampaRaccomandata.fr3");
    // The history file sits where the program puts it under XDG_DATA_HOME: the Velmora/velmora
    // subfolder of the temporary folder.
    const QString historyFile =
        dir.filePath(QStringLiteral("Velmora/velmora/") + velmora::history::PrintHistory::fileName());
    Run r = run({QStringLiteral("stampa"), letters, QStringLiteral("--pdf"), dir.filePath(QStringLiteral("a.pdf"))},
                dir.path());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The first run has no --registra, so the history file must not exist yet.
    QVERIFY(!QFile::exists(historyFile));

    const QString pdf = dir.filePath(QStringLiteral("b.pdf"));
    r = run({QStringLiteral("stampa"), letters, QStringLiteral("--pdf"), pdf, QStringLiteral("--modello"), fr3,
             QStringLiteral("--margine-alto"), QStringLiteral("7,5"), QStringLiteral("--registra")},
            dir.path());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    velmora::history::PrintHistory history(historyFile);
    // open returns an empty string on success, otherwise the error text.
    QCOMPARE(history.open(), QString());
    const auto prints = history.prints();
    QCOMPARE(prints.size(), 1);
    // When printing to PDF, the printer field holds the absolute path of the PDF.
    QCOMPARE(prints.first().printer, QFileInfo(pdf).absoluteFilePath());
    QCOMPARE(prints.first().templatePath, fr3);
    QFile source(fr3);
    QVERIFY(source.open(QIODevice::ReadOnly));
    // The stored template content must equal the bytes of the file on disk.
    QCOMPARE(prints.first().templateContent, source.readAll());
    // The margin given as "7,5" is recorded as 7.5.
    QCOMPARE(prints.first().topMargin, 7.5);
    QCOMPARE(history.letters(prints.first().id).size(), 3);
    // Filtering by the lowercase "lucia" still finds the print, which holds the letter to Lucia.
    QCOMPARE(history.prints(QStringLiteral("lucia")).size(), 1);

    // The built-in layout has no file: recorded with no template.
    r = run({QStringLiteral("stampa"), letters, QStringLiteral("--pdf"), dir.filePath(QStringLiteral("c.pdf")),
             QStringLiteral("--registra")},
            dir.path());
    // Exit code 0 is not enough here: any mention of the history ("storico") on standard error
    // would mean the recording went wrong.
    QVERIFY2(r.exitCode == 0 && !r.err.contains(QStringLiteral("storico")), qPrintable(r.err));
    QCOMPARE(history.prints().size(), 2);
    // The count grew to 2 and first() is the run just made, so here the newest print is listed
    // first.
    QCOMPARE(history.prints().first().templatePath, QString());

    // The deposit list takes the same road: recorded as a deposit list.
    const QString list = QStringLiteral(VELMORA_TEMPLATES_DIR "/Distinta.fr3");
    r = run({QStringLiteral("distinta"), letters, QStringLiteral("--pdf"), dir.filePath(QStringLiteral("d.pdf")),
             QStringLiteral("--modello"), list, QStringLiteral("--registra")},
            dir.path());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(history.prints().size(), 3);
    // The distinta command records its print as a deposit list, with its template path and its
    // three letters.
    QCOMPARE(history.prints().first().document, velmora::printing::PrintDocument::DepositList);
    QCOMPARE(history.prints().first().templatePath, list);
    QCOMPARE(history.letters(history.prints().first().id).size(), 3);
}

// Every word of every page lands at p × scale + offset of where it lands
// without the calibration.
void TestCli::stampaWithCalibrationMovesEveryWord()
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("senza.pdf"));
    const QString calibrated = dir.filePath(QStringLiteral("con.pdf"));
    const QString bck = QStringLiteral(VELMORA_TEST_DATA "/report/lettere3.bck");
    Run r = run({QStringLiteral("stampa"), bck, QStringLiteral("--pdf"), plain});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The four numbers act as x offset, y offset, x scale and y scale, as wantX and wantY below
    // show.
    r = run({QStringLiteral("stampa"), bck, QStringLiteral("--pdf"), calibrated, QStringLiteral("--calibrazione"),
             QStringLiteral("1.5,-0.5,1.01,1.0")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    const QList<Word> before = pdfWords(plain);
    const QList<Word> after = pdfWords(calibrated);
    // Both PDFs must have the same words in the same order so they can be paired by index.
    // Requiring more than 20 keeps the check from passing on a near-empty page.
    QCOMPARE(after.size(), before.size());
    QVERIFY(before.size() > 20);
    for (int i = 0; i < before.size(); ++i) {
        const Word &b = before.at(i);
        const Word &a = after.at(i);
        QCOMPARE(a.text, b.text);
        // For example, a word at 100 mm moves to 100 × 1.01 + 1.5 = 102.5 mm, checked within 0.05
        // mm.
        const double wantX = b.xMin * ptToMm * 1.01 + 1.5;
        const double wantY = b.yMin * ptToMm * 1.0 - 0.5;
        QVERIFY2(qAbs(a.xMin * ptToMm - wantX) < 0.05 && qAbs(a.yMin * ptToMm - wantY) < 0.05,
                 qPrintable(QStringLiteral("%1: %2/%3 invece di %4/%5")
                                .arg(b.text)
                                .arg(a.xMin * ptToMm)
                                .arg(a.yMin * ptToMm)
                                .arg(wantX)
                                .arg(wantY)));
    }
}

// The calibration sheet's numbers stand beside the ticks they name, so the
// rulers measure true millimetres from the paper's edges.
void TestCli::grigliaRulersAndCrosshairs()
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("griglia.pdf"));
    const Run r = run({QStringLiteral("griglia"), QStringLiteral("--pdf"), pdf});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QList<Word> words = pdfWords(pdf);
    // The generic lambda takes a predicate on the word's position, so the same label can be told
    // apart on the top ruler and on the left ruler.
    const auto find = [&](const QString &text, auto where) -> const Word * {
        for (const Word &w : words)
            if (w.text == text && where(w))
                return &w;
        return nullptr;
    };
    // Top ruler: "100" just right of x = 100 mm, below the base line at 10 mm.
    const Word *top = find(QStringLiteral("100"), [](const Word &w) { return w.yMin * ptToMm < 20; });
    QVERIFY(top);
    // The label sits 0.5 mm right of its tick, within 0.3 mm.
    QVERIFY2(qAbs(top->xMin * ptToMm - 100.5) < 0.3, qPrintable(QString::number(top->xMin * ptToMm)));
    // Left ruler: "250" just below y = 250 mm.
    const Word *left = find(QStringLiteral("250"), [](const Word &w) { return w.xMin * ptToMm < 20; });
    QVERIFY(left);
    // The label's top sits 0.4 mm below its tick, within 0.5 mm.
    QVERIFY2(qAbs(left->yMin * ptToMm - 250.4) < 0.5, qPrintable(QString::number(left->yMin * ptToMm)));
    // The crosshair letters A to E only need to appear somewhere on the sheet.
    for (const char *letter : {"A", "B", "C", "D", "E"})
        QVERIFY2(find(QString::fromLatin1(letter), [](const Word &) { return true; }), letter);
    QVERIFY(find(QStringLiteral("calibrazione"), [](const Word &) { return true; }));
}

// Each row gives the arguments, the expected exit code, and a substring that standard error must
// contain. Usage and value errors end with 2, while file and template failures end with 1.
void TestCli::wrongUsageAndErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    const QString bck = QStringLiteral(VELMORA_TEST_DATA "/report/lettere3.bck");
    // The rows that use this path stop on an argument or input error, as their expected messages
    // show.
    const QString tmpPdf = QDir::tempPath() + QStringLiteral("/velmora-cli-test.pdf");
    QTest::newRow("no pdf") << QStringList{QStringLiteral("stampa"), bck} << 2 << QStringLiteral("Uso:");
    QTest::newRow("bad orientation") << QStringList{QStringLiteral("stampa"),         bck,
                                                    QStringLiteral("--pdf"),          tmpPdf,
                                                    QStringLiteral("--orientamento"), QStringLiteral("storta")}
                                     << 2 << QStringLiteral("Orientamento non valido");
    QTest::newRow("bad margin") << QStringList{QStringLiteral("stampa"),         bck,
                                               QStringLiteral("--pdf"),          tmpPdf,
                                               QStringLiteral("--margine-alto"), QStringLiteral("uno")}
                                << 2 << QStringLiteral("Margine non valido");
    QTest::newRow("missing batch file") << QStringList{QStringLiteral("stampa"), QStringLiteral("/nessuno/lettere.bck"),
                                                       QStringLiteral("--pdf"), tmpPdf}
                                        << 1 << QStringLiteral("lettere.bck");
    QTest::newRow("missing template") << QStringList{QStringLiteral("stampa"),    bck,
                                                     QStringLiteral("--pdf"),     tmpPdf,
                                                     QStringLiteral("--modello"), QStringLiteral("/nessuno/m.fr3")}
                                      << 1 << QStringLiteral("non esiste");
    // A batch file given as a template cannot be read as one, so the reader's error list is
    // printed.
    QTest::newRow("damaged template") << QStringList{QStringLiteral("modello"),
                                                     QStringLiteral(VELMORA_TEST_DATA "/report/lettere3.bck")}
                                      << 1 << QStringLiteral("Si sono verificati i seguenti errori:");
    QTest::newRow("calibration of three numbers") << QStringList{
        QStringLiteral("stampa"),       bck, QStringLiteral("--pdf"), tmpPdf, QStringLiteral("--calibrazione"),
        QStringLiteral("1.5,-0.5,1.01")} << 2 << QStringLiteral("Calibrazione non valida");
    // The scale 1.5 is rejected while four numbers are given, so the message concerns the range
    // and not the count.
    QTest::newRow("calibration scale out of range") << QStringList{
        QStringLiteral("stampa"),   bck, QStringLiteral("--pdf"), tmpPdf, QStringLiteral("--calibrazione"),
        QStringLiteral("0,0,1.5,1")} << 2 << QStringLiteral("la scala deve stare tra");
    QTest::newRow("griglia without pdf") << QStringList{QStringLiteral("griglia")} << 2 << QStringLiteral("Uso:");
    // The temporary folder itself is given as the PDF path, which fails with exit 1.
    QTest::newRow("griglia onto a folder")
        << QStringList{QStringLiteral("griglia"), QStringLiteral("--pdf"), QDir::tempPath()} << 1
        << QStringLiteral("cartella");
    QTest::newRow("modello without file") << QStringList{QStringLiteral("modello")} << 2 << QStringLiteral("Uso:");
}

// Runs each data row through run without a data folder and checks the exit code and the message.
void TestCli::wrongUsageAndErrors()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const Run r = run(args);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

void TestCli::modelloSummaryAndSave()
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copia.fr3"));
    const QString source = QStringLiteral(VELMORA_TEST_DATA "/report/roundtrip.fr3");
    // Summarises roundtrip.fr3 and saves a copy, which must later equal the source byte for byte.
    const Run r = run({QStringLiteral("modello"), source, QStringLiteral("--salva"), copy});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(QStringLiteral("Pagine di stampa: 2")));
    QVERIFY(r.out.contains(QStringLiteral("Bande: 4, oggetti: 8")));
    QVERIFY(r.out.contains(QStringLiteral("Script: presente (conservato, non eseguito)")));
    QVERIFY(r.out.contains(QStringLiteral("TfrxDialogPage (1)")));
    // Barcodes and subreports print; what does not is listed by kind, with counts.
    QVERIFY(!r.out.contains(QStringLiteral("TfrxBarCodeView")));
    QVERIFY(r.out.contains(QStringLiteral("Non stampato o non applicato:\n")));
    QVERIFY(r.out.contains(QStringLiteral("  elemento TfrxDialogPage: 1\n")));
    QVERIFY(r.out.contains(QStringLiteral("  script non eseguito (ScriptText): 1\n")));

    // Printing says the same in one line.
    const QString pdf = dir.filePath(QStringLiteral("stampa.pdf"));
    const Run p = run({QStringLiteral("stampa"), QStringLiteral(VELMORA_TEST_DATA "/report/lettere3.bck"),
                       QStringLiteral("--pdf"), pdf, QStringLiteral("--modello"), source});
    QVERIFY2(p.exitCode == 0, qPrintable(p.err));
    // Printing with the same template must give exactly one stdout line with this prefix.
    const QStringList lines = p.out.split(QLatin1Char('\n')).filter(QStringLiteral("Parti del modello non stampate: "));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QStringLiteral("elemento TfrxDialogPage (1)")), qPrintable(lines.first()));
    QFile a(source), b(copy);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    QCOMPARE(b.readAll(), a.readAll());

    // Every shared sample: saved by the command, it reads back to the same model.
    const QDir samples(QStringLiteral(VELMORA_TEST_DATA "/samples/fr3"));
    const QStringList files = samples.entryList({QStringLiteral("*.fr3")}, QDir::Files);
    // Missing samples fail the test rather than letting the loop pass with nothing checked.
    if (files.isEmpty())
        QFAIL("The shared template samples are not available");
    for (const QString &f : files) {
        const QString out = dir.filePath(f);
        const Run s = run({QStringLiteral("modello"), samples.filePath(f), QStringLiteral("--salva"), out});
        QVERIFY2(s.exitCode == 0, qPrintable(f + QLatin1Char(' ') + s.err));
        const Fr3ReadResult original = Fr3Reader::readFile(samples.filePath(f));
        const Fr3ReadResult saved = Fr3Reader::readFile(out);
        QVERIFY(saved.ok());
        // Both reports are serialised with toData, so this compares the models as written out, not
        // the files' bytes. Only the saved copy is checked with ok().
        QCOMPARE(Fr3Writer::toData(saved.report), Fr3Writer::toData(original.report));
    }
}

void TestCli::depositListAcrossPages()
{
    // Thirty letters, many with names that take two or three lines: the list
    // runs onto a second page under the column headings, with the count and
    // the total of the cash-on-delivery amounts at its end.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("distinta.pdf"));
    // Prints distinta30.bck through the distinta.fr3 template with 10 mm margins on both sides.
    const Run r = run({QStringLiteral("stampa"), QStringLiteral(VELMORA_TEST_DATA "/report/distinta30.bck"),
                       QStringLiteral("--pdf"), pdf, QStringLiteral("--modello"),
                       QStringLiteral(VELMORA_TEST_DATA "/report/distinta.fr3"), QStringLiteral("--margine-alto"),
                       QStringLiteral("10"), QStringLiteral("--margine-sinistro"), QStringLiteral("10")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(QStringLiteral("su 2 pagine")));
    // The output must not report parts of the template left unprinted.
    QVERIFY(!r.out.contains(QStringLiteral("non stampate")));
    const QList<Word> words = pdfWords(pdf);
    // Indexes 1 and 2 hold the words of pages 1 and 2; index 0 stays unused, and words on any
    // other page are ignored.
    QStringList pageText[3];
    for (const Word &w : words)
        if (w.page >= 1 && w.page <= 2)
            pageText[w.page] << w.text;
    QVERIFY(pageText[1].join(' ').contains(QStringLiteral("Pagina 1 di 2")));
    QVERIFY(pageText[2].join(' ').contains(QStringLiteral("Pagina 2 di 2")));
    QVERIFY(pageText[2].join(' ').contains(QStringLiteral("Lettere consegnate: 30")));
    QVERIFY(pageText[2].join(' ').contains(QStringLiteral("Totale contrassegni: 4.598,00 euro")));
    // This matches one whole word, so the column heading must appear on its own on page 2.
    QVERIFY(pageText[2].contains(QStringLiteral("Raccomandata"))); // headings again on page 2
    // The accented town name must survive the trip into the PDF and back.
    QVERIFY(pageText[1].contains(QStringLiteral("FORLÌ")));
    // The third line of the first name sits above the second letter's row.
    const Word *agnese = nullptr, *mario = nullptr;
    for (const Word &w : words) {
        if (w.page == 1 && w.text.contains(QLatin1String("Agnese")) && !agnese)
            agnese = &w;
        if (w.page == 1 && w.text == QLatin1String("Mario") && !mario)
            mario = &w;
    }
    QVERIFY(agnese && mario);
    // The bottom of the wrapped first name must not reach below the top of the second letter's
    // row. "Agnese" is matched with contains in case it joins other characters.
    QVERIFY(agnese->yMax <= mario->yMin);
}

// The test needs no GUI, only processes and files.
QTEST_GUILESS_MAIN(TestCli)
#include "StampaCommandTest.moc"
