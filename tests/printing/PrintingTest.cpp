/*
 * Exercises the printing layer without any window. It covers the template table that maps a
 * document and letter kind to an .fr3 file, the letter data set that exposes working-set fields to
 * templates, and PrintOperation::run, which takes a held report, a working set and a request and
 * returns an outcome. Most tests build a fresh HeldReport and WorkingSet, open the set, often add
 * the sample letters, and run one request. They then check the outcome, the page set-up left on
 * the held layout and the record the set ends on. Templates come from the shipped folder, or from
 * fixtures copied into a temporary folder under a shipped file name.
 */
#include "printing/HeldReport.h"
#include "printing/LetterDataSet.h"
#include "printing/PrintOperation.h"
#include "printing/SampleLetters.h"
#include "printing/TemplateTable.h"
#include "report/fr3/Fr3Reader.h"
#include "report/layout/ListDataSet.h"
#include "report/layout/ReportPreparer.h"
#include "report/model/ReportErrors.h"
#include "report/paint/PdfExporter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmora;
using letters::LetterKind;
using printing::PrintDocument;
using printing::PrintOperation;
using printing::PrintOutcome;
using printing::PrintRequest;
using report::ReportPage;

namespace {

// Both folders come from compile definitions: kTemplates is the shipped template folder and kData
// holds this test's own fixture layouts.
const QString kTemplates = QStringLiteral(VELMORA_TEMPLATES_DIR);
const QString kData = QStringLiteral(VELMORA_TEST_DATA "/printing");

// Builds a request with its last member value-initialized. The mode arrives as a plain integer and
// is cast to PrintMode, so data rows can list it as 0, 1, 2 or 3; in these tests 1 leads to a
// preview and 2 to a print.
PrintRequest request(PrintDocument document, LetterKind kind, int item, double top, double left, int mode,
                     const QString &folder)
{
    return PrintRequest{document, kind, item, top, left, printing::PrintMode(mode), folder, {}};
}

// Words of a PDF page with their boxes, through pdftotext -bbox.
QString pdfText(const QString &pdf)
{
    QProcess p;
    // The trailing "-" sends the text to standard output, which is read whole once the process has
    // ended; the caller checks first that the tool is on the path.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestPrinting : public QObject {
    Q_OBJECT

private slots:
    // Set once, before any letter is formatted, so dates come out day/month/year as in
    // "14/12/2026", which the shipped templates are checked for below.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy)); }

    // Every template the table names is shipped and reads without errors, with pages to print.
    void everyNamedTemplateReadsCleanly()
    {
        // Collects every file the table names while checking that fileName(d, kind) returns the
        // same file as the entry that lists it, so the two lookups cannot disagree.
        QStringList named;
        for (PrintDocument d :
             {PrintDocument::LetterForm, PrintDocument::SenderReceipt, PrintDocument::RecipientReceipt}) {
            for (const auto &e : printing::TemplateTable::entries(d)) {
                QCOMPARE(printing::TemplateTable::fileName(d, e.kind), e.fileName);
                named << e.fileName;
            }
        }
        for (const QString &f : named)
            QVERIFY2(printing::TemplateTable::shippedFiles().contains(f), qPrintable(f));
        // The reverse direction: every shipped file, whether named or not, must be found, read
        // without errors and hold at least one page.
        for (const QString &f : printing::TemplateTable::shippedFiles()) {
            const report::Fr3ReadResult read = report::Fr3Reader::readFile(kTemplates + QLatin1Char('/') + f);
            QVERIFY2(read.fileFound, qPrintable(f));
            QVERIFY2(read.ok(), qPrintable(f + QLatin1String(": ") + read.errorMessages().join(QLatin1Char('\n'))));
            QVERIFY2(!read.report.pages.isEmpty(), qPrintable(f));
        }
        // A kind the document has no template for loads nothing: the held layout prints.
        QVERIFY(printing::TemplateTable::fileName(PrintDocument::LetterForm, LetterKind::TNT).isEmpty());
        // The deposit list has no template entries at all.
        QVERIFY(printing::TemplateTable::entries(PrintDocument::DepositList).isEmpty());
    }

    // Checks the exact order of the kinds listed for each document; the two receipt halves share
    // one list, which also holds TNT, unlike the letter form.
    void templateTableTriesKindsInOrder()
    {
        auto kinds = [](PrintDocument d) {
            QList<LetterKind> list;
            for (const auto &e : printing::TemplateTable::entries(d))
                list << e.kind;
            return list;
        };
        const QList<LetterKind> form{LetterKind::Raccomanda, LetterKind::Raccomanda1, LetterKind::Internazionale,
                                     LetterKind::StampaGrafica};
        const QList<LetterKind> receipt{LetterKind::Internazionale, LetterKind::Raccomanda, LetterKind::TNT};
        QCOMPARE(kinds(PrintDocument::LetterForm), form);
        QCOMPARE(kinds(PrintDocument::SenderReceipt), receipt);
        QCOMPARE(kinds(PrintDocument::RecipientReceipt), receipt);
    }

    void bindingNamesEveryFieldInOrder()
    {
        letters::WorkingSet letters;
        letters.open();
        printing::LetterDataSet dataSet(letters);
        // The data set must report exactly this name; the editor catalog checked at the end uses
        // the same one.
        QCOMPARE(dataSet.name(), QStringLiteral("frxDBDataset1"));
        const QStringList expected =
            QStringLiteral(
                "RecId NumRaccomandata Destinatario Des_Indirizzo Des_Numero Des_Cap Des_Comune Des_Provincia Mittente "
                "Mit_Indirizzo Mit_Numero Mit_Cap Mit_Comune Mit_Provincia ViaAerea AR Assegno AssegnoEuro "
                "Raccomandata "
                "Pacco Assicurata AssicurataEuro GentileSig Note DataSpedizione UfficioPostale Des_Nazione Mit_Nazione")
                .split(QLatin1Char(' '));
        // All 28 names are compared as one list, so both a missing field and a changed order fail
        // here.
        QCOMPARE(dataSet.fieldNames(), expected);
        QVariant v;
        // An unknown field is reported through a false return, with no value written.
        QVERIFY(!dataSet.value(QStringLiteral("Nessuno"), v));
    }

    // Orientation and margins of a print, on a page with margins l 3, r 5, t 7, b 11.
    void orientationRule_data()
    {
        // Each row gives a fixture layout, the orientation item, the mode and the typed top and
        // left margins, then the landscape flag and six expected page values.
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("left");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QList<double>>("expected"); // width, height, left, right, top, bottom

        // Traced on twopages.fr3 (portrait 210 by 297, margins l 3 r 5 t 7 b 11): item 0 in mode 0
        // keeps the paper and the right 5 and bottom 11, and puts the typed top 20 and left 30 in
        // place.
        QTest::newRow("Orizzontale: resta verticale")
            << "twopages.fr3" << 0 << 0 << 20.0 << 30.0 << false << QList<double>{210, 297, 30, 5, 20, 11};
        // Item 1 turns the page: width and height swap to 297 by 210, the old bottom 11 becomes
        // the right margin and the old left 3 the bottom, while the typed top 20 and left 30 still
        // apply.
        QTest::newRow("Verticale: in orizzontale")
            << "twopages.fr3" << 1 << 0 << 20.0 << 30.0 << true << QList<double>{297, 210, 30, 11, 20, 3};
        // In preview, item 1 keeps the page portrait but turns the typed values: left keeps the
        // page's own 3, the typed top 20 goes to the right margin and the typed left 30 to the
        // top.
        QTest::newRow("anteprima con Verticale: di nuovo verticale")
            << "twopages.fr3" << 1 << 1 << 20.0 << 30.0 << false << QList<double>{210, 297, 3, 20, 30, 11};
        // Item 0 gives the same page in preview as in mode 0.
        QTest::newRow("anteprima con Orizzontale")
            << "twopages.fr3" << 0 << 1 << 20.0 << 30.0 << false << QList<double>{210, 297, 30, 5, 20, 11};
        // A landscape fixture with item 0 is turned to portrait 210 by 297: its old top 7 becomes
        // the right margin and its old right 5 the bottom.
        QTest::newRow("pagina orizzontale, Orizzontale: verticale")
            << "landscape.fr3" << 0 << 0 << 20.0 << 30.0 << false << QList<double>{210, 297, 30, 7, 20, 5};
        // With item 1 the landscape fixture stays as it is, apart from the typed top and left.
        QTest::newRow("pagina orizzontale, Verticale: invariata")
            << "landscape.fr3" << 1 << 0 << 20.0 << 30.0 << true << QList<double>{297, 210, 30, 5, 20, 11};
        // Negative margins pass through unchanged.
        QTest::newRow("margini negativi")
            << "twopages.fr3" << 0 << 0 << -12.5 << -0.5 << false << QList<double>{210, 297, -0.5, 5, -12.5, 11};
        // Values out of range are clamped: top 600 becomes 500 and left -300 becomes -200, the
        // same bounds the window's margin boxes apply when typed.
        QTest::newRow("margini oltre i limiti")
            << "twopages.fr3" << 0 << 0 << 600.0 << -300.0 << false << QList<double>{210, 297, -200, 5, 500, 11};
    }

    void orientationRule()
    {
        QFETCH(QString, fixture);
        QFETCH(int, item);
        QFETCH(int, mode);
        QFETCH(double, top);
        QFETCH(double, left);
        QFETCH(bool, landscape);
        QFETCH(QList<double>, expected);

        // The letter form with "Raccomandata TNT" loads nothing: it works on the held layout.
        printing::HeldReport held;
        QVERIFY(held.load(kData + QLatin1Char('/') + fixture));
        letters::WorkingSet letters;
        letters.open();
        const PrintOutcome outcome = PrintOperation::run(
            held, letters, request(PrintDocument::LetterForm, LetterKind::TNT, item, top, left, mode, kData));
        QVERIFY(!outcome.stopped());
        // Only mode 1 asks the caller for a preview; mode 0 leaves the caller nothing to do.
        QCOMPARE(outcome.next, mode == 1 ? PrintOutcome::Next::Preview : PrintOutcome::Next::Nothing);
        // Pages are numbered from 1; only the first one is checked against the row.
        const ReportPage *page = held.report().page(1);
        QCOMPARE(page->orientation == ReportPage::Orientation::Landscape, landscape);
        const QList<double> got{page->paperWidth,  page->paperHeight, page->leftMargin,
                                page->rightMargin, page->topMargin,   page->bottomMargin};
        QCOMPARE(got, expected);
        // Only the first report page takes the set-up.
        if (const ReportPage *second = held.report().page(2)) {
            QCOMPARE(second->orientation, ReportPage::Orientation::Portrait);
            QCOMPARE(second->topMargin, 7.0);
            QCOMPARE(second->leftMargin, 3.0);
        }
    }

    void setupStaysOnTheHeldLayout()
    {
        printing::HeldReport held;
        letters::WorkingSet letters;
        letters.open();
        // A fresh HeldReport has no file name and holds a built-in layout, recognized here by its
        // width of 140.
        QCOMPARE(held.fileName(), QString());
        QCOMPARE(held.report().page(1)->paperWidth, 140.0); // the built-in letter layout
        // A receipt preview with "Raccomanda 1" loads nothing and leaves the page portrait and turned ...
        PrintOperation::run(held, letters,
                            request(PrintDocument::SenderReceipt, LetterKind::Raccomanda1, 1, 50, 1, 1, kData));
        // ... and a page set-up only run with "Orizzontale" starts from there.
        PrintOperation::run(held, letters,
                            request(PrintDocument::SenderReceipt, LetterKind::Raccomanda1, 0, 2, 4, 3, kData));
        // Traced: the preview turned the typed top 50 into the right margin; the set-up run then
        // puts top 2 and left 4 in place and keeps that right 50, so set-up carries over between
        // runs on one HeldReport.
        const ReportPage *page = held.report().page(1);
        QCOMPARE(page->orientation, ReportPage::Orientation::Portrait);
        QCOMPARE(page->topMargin, 2.0);
        QCOMPARE(page->leftMargin, 4.0);
        QCOMPARE(page->rightMargin, 50.0);
    }

    void preparingWalksEveryLetterAndEndsOnTheLast()
    {
        printing::HeldReport held;
        letters::WorkingSet letters;
        letters.open();
        addSampleLetters(letters);
        // Starting on the first record shows that the walk itself, not where the cursor began,
        // leaves the set on the last record.
        letters.first();
        // A changed new letter is stored by the walk; an untouched one would be dropped.
        letters.newLetter();
        letters.setValue(QStringLiteral("Destinatario"), QStringLiteral("Quarta Lettera"));
        const PrintOutcome outcome =
            PrintOperation::run(held, letters, request(PrintDocument::LetterForm, LetterKind::TNT, 0, 1, 1, 1, kData));
        // Three sample letters plus the stored new one give four prepared pages with the built-in
        // layout.
        QVERIFY(outcome.errors.isEmpty());
        QCOMPARE(outcome.prepared.pages.size(), 4);
        QCOMPARE(letters.recordCount(), 4);
        // After the walk the set is back in Browse on record index 3, the stored new letter, with
        // its value kept and controls not left disabled.
        QCOMPARE(letters.state(), table::Table::State::Browse);
        QCOMPARE(letters.recNo(), 3);
        QCOMPARE(letters.value(QStringLiteral("Destinatario")).toString(), QStringLiteral("Quarta Lettera"));
        QVERIFY(!letters.controlsDisabled());

        letters.newLetter(); // untouched: dropped by the walk
        const PrintOutcome again =
            PrintOperation::run(held, letters, request(PrintDocument::LetterForm, LetterKind::TNT, 0, 1, 1, 2, kData));
        // Mode 2 asks the caller to print.
        QCOMPARE(again.next, PrintOutcome::Next::Print);
        QCOMPARE(again.prepared.pages.size(), 4);
        // The untouched new letter was dropped, so the count stays at four.
        QCOMPARE(letters.recordCount(), 4);
    }

    void builtinLayoutPlacesTheRecipientWithTheMargins()
    {
        printing::HeldReport held;
        letters::WorkingSet letters;
        letters.open();
        addSampleLetters(letters);
        // Print mode with top and left margins of 1 over the three sample letters.
        const PrintOutcome outcome = PrintOperation::run(
            held, letters, request(PrintDocument::LetterForm, LetterKind::TNT, 0, 1.0, 1.0, 2, kData));
        QCOMPARE(outcome.prepared.pages.size(), 3);
        bool found = false;
        // Only the first page is searched; the recipient's text must sit within 0.01 of 15.29 and
        // 53.32.
        for (const report::PreparedItem &item : outcome.prepared.pages.at(0).items) {
            if (item.text == QLatin1String("Mario Rossi")) {
                QVERIFY(qAbs(item.rect.left() - 15.29) < 0.01);
                QVERIFY(qAbs(item.rect.top() - 53.32) < 0.01);
                found = true;
            }
        }
        // Fails the test when no item with that text was on the page at all.
        QVERIFY(found);
    }

    void missingTemplateStopsUntilALoadFindsItsFile()
    {
        QTemporaryDir dir;
        printing::HeldReport held;
        letters::WorkingSet letters;
        letters.open();
        addSampleLetters(letters);
        // The empty temporary folder is the template folder, and Raccomanda needs
        // StampaRaccomandata.fr3, which is not there.
        const PrintOutcome missing = PrintOperation::run(
            held, letters, request(PrintDocument::LetterForm, LetterKind::Raccomanda, 0, 1, 1, 1, dir.path()));
        QVERIFY(missing.stopped());
        // The stop message names the file it looked for, in double quotes.
        QVERIFY(missing.stopMessage.contains(QLatin1String("\"StampaRaccomandata.fr3\"")));
        QCOMPARE(missing.next, PrintOutcome::Next::Nothing);
        QVERIFY(missing.prepared.pages.isEmpty());
        // The failed load leaves the held report with no pages at all, not even the built-in
        // layout, and with no file name.
        QCOMPARE(held.report().pages.size(), 0);
        QCOMPARE(held.fileName(), QString());

        // Loading nothing finds the report still empty: the same error.
        const PrintOutcome next = PrintOperation::run(
            held, letters, request(PrintDocument::LetterForm, LetterKind::TNT, 0, 1, 1, 2, dir.path()));
        QCOMPARE(next.stopMessage, missing.stopMessage);

        // Once the file is in the folder, the same request loads it, prepares three pages and
        // records the full path as the held file name.
        QVERIFY(QFile::copy(kTemplates + QStringLiteral("/StampaRaccomandata.fr3"),
                            dir.filePath(QStringLiteral("StampaRaccomandata.fr3"))));
        const PrintOutcome found = PrintOperation::run(
            held, letters, request(PrintDocument::LetterForm, LetterKind::Raccomanda, 0, 1, 1, 1, dir.path()));
        QVERIFY(!found.stopped());
        QCOMPARE(found.prepared.pages.size(), 3);
        QCOMPARE(held.fileName(), dir.filePath(QStringLiteral("StampaRaccomandata.fr3")));
    }

    void templateErrors_data()
    {
        // Rows with stops set must halt the run; the others must report errors that contain the
        // given text.
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("stops");
        QTest::addColumn<QString>("errorContains");
        // A template without a printable page stops the run, with a message naming the file and
        // saying "pagina di stampa".
        QTest::newRow("senza pagina di stampa") << "nopage.fr3" << true << "";
        // An unknown field or a truncated file is read with errors that are reported while the
        // print still goes on.
        QTest::newRow("campo sconosciuto") << "unknownfield.fr3" << false << "Destinatari";
        QTest::newRow("file troncato") << "broken.fr3" << false << "riga";
    }

    void templateErrors()
    {
        QFETCH(QString, fixture);
        QFETCH(bool, stops);
        QFETCH(QString, errorContains);
        QTemporaryDir dir;
        // Each fixture is copied under the shipped name, so the Raccomanda letter-form request
        // picks it up from the temporary folder.
        QVERIFY(
            QFile::copy(kData + QLatin1Char('/') + fixture, dir.filePath(QStringLiteral("StampaRaccomandata.fr3"))));
        printing::HeldReport held;
        letters::WorkingSet letters;
        letters.open();
        addSampleLetters(letters);
        const PrintOutcome outcome = PrintOperation::run(
            held, letters, request(PrintDocument::LetterForm, LetterKind::Raccomanda, 0, 1, 1, 2, dir.path()));
        if (stops) {
            QVERIFY(outcome.stopped());
            QVERIFY(outcome.stopMessage.contains(QLatin1String("\"StampaRaccomandata.fr3\"")));
            QVERIFY(outcome.stopMessage.contains(QLatin1String("pagina di stampa")));
            return;
        }
        QVERIFY(!outcome.errors.isEmpty());
        // The error message opens with this fixed header before the list of errors.
        QVERIFY(outcome.errorMessage().startsWith(QLatin1String("Si sono verificati i seguenti errori:")));
        QVERIFY2(outcome.errorMessage().contains(errorContains), qPrintable(outcome.errorMessage()));
        // The operation goes on with what was read.
        if (!outcome.stopped())
            QCOMPARE(outcome.next, PrintOutcome::Next::Print);
    }

    // Every shipped template prepares over three letters with the default
    // set-up of its document, in preview and print, without errors.
    void shippedTemplates_data()
    {
        QTest::addColumn<int>("document");
        QTest::addColumn<LetterKind>("kind");
        QTest::addColumn<QStringList>("texts"); // found on the first page
        // Stored as integers because the column is int; shippedTemplates casts them back to
        // PrintDocument.
        const int form = int(PrintDocument::LetterForm);
        const int sender = int(PrintDocument::SenderReceipt);
        const int recipient = int(PrintDocument::RecipientReceipt);
        // Each row lists texts that must appear among the items of the first prepared page.
        QTest::newRow("StampaRaccomandata")
            << form << LetterKind::Raccomanda << QStringList{"Mario Rossi", "Via Roma", "BOLOGNA", "X"};
        QTest::newRow("StampaRaccomandata1") << form << LetterKind::Raccomanda1 << QStringList{"Mario Rossi", "00184"};
        QTest::newRow("RaccomandataInternazionale")
            << form << LetterKind::Internazionale << QStringList{"Mario Rossi", "ITALIA"};
        QTest::newRow("StampaRaccomandata-Grafica")
            << form << LetterKind::StampaGrafica
            << QStringList{"RACCOMANDATA", "DESTINATARIO", "Mario Rossi", "14/12/2026", "RA123456789IT"};
        QTest::newRow("AvvisoRicevimentoMittente")
            << sender << LetterKind::Raccomanda << QStringList{"Spett.le", "Ufficio Legale Verdi", "40121"};
        QTest::newRow("AvvisoRicevimentoDestinatario")
            << recipient << LetterKind::Raccomanda
            << QStringList{"Mario Rossi", "RA123456789IT", "14/12/2026", "Bologna Centro", "X"};
        QTest::newRow("AvvisoRaccomandataInternazionale")
            << sender << LetterKind::Internazionale << QStringList{"Spett.le", "Mario Rossi", "ITALIA"};
        QTest::newRow("AvvisoRaccomandataTNT")
            << recipient << LetterKind::TNT << QStringList{"Spett.le", "Mario Rossi", "ITALIA"};
    }

    void shippedTemplates()
    {
        QFETCH(int, document);
        QFETCH(LetterKind, kind);
        QFETCH(QStringList, texts);
        // The letter form uses item 0 and top 1, the receipts item 1 and top 50; left is 1 for
        // both.
        const bool letterForm = PrintDocument(document) == PrintDocument::LetterForm;
        const int item = letterForm ? 0 : 1;
        const double top = letterForm ? 1.0 : 50.0;
        QTemporaryDir out;
        // When VELMORA_KEEP_PDF names a folder, the PDFs are written there and kept for
        // inspection; otherwise they go to a temporary folder.
        const QString keep = qEnvironmentVariable("VELMORA_KEEP_PDF");

        // Each mode starts from a fresh held report and working set, so the preview run cannot
        // change what the print run starts from.
        for (int mode : {1, 2}) {
            printing::HeldReport held;
            letters::WorkingSet letters;
            letters.open();
            addSampleLetters(letters);
            const PrintOutcome outcome = PrintOperation::run(
                held, letters, request(PrintDocument(document), kind, item, top, 1.0, mode, kTemplates));
            QVERIFY(!outcome.stopped());
            QVERIFY2(outcome.errors.isEmpty(), qPrintable(outcome.errorMessage()));
            QCOMPARE(outcome.prepared.pages.size(), 3);
            const report::PreparedPage &first = outcome.prepared.pages.first();
            // Portrait in the preview; the receipts print landscape by default.
            QCOMPARE(first.width > first.height, mode == 2 && !letterForm);
            QStringList shown;
            for (const report::PreparedItem &i : first.items) {
                shown << i.text;
                // Nothing is placed off the paper.
                QVERIFY2(i.rect.right() <= first.width + 0.01 && i.rect.bottom() <= first.height + 0.01,
                         qPrintable(i.text));
            }
            for (const QString &t : texts)
                QVERIFY2(shown.contains(t), qPrintable(t + QStringLiteral(" in ") + shown.join(QLatin1Char('|'))));

            // Names such as "StampaRaccomandata-anteprima.pdf" are built from the row's data tag
            // and the mode.
            const QString name = QStringLiteral("%1-%2.pdf")
                                     .arg(QString::fromLatin1(QTest::currentDataTag()),
                                          mode == 1 ? QStringLiteral("anteprima") : QStringLiteral("stampa"));
            const QString pdf = keep.isEmpty() ? out.filePath(name) : QDir(keep).filePath(name);
            QString error;
            QVERIFY2(report::PdfExporter::write(outcome.prepared, pdf, &error), qPrintable(error));
            // The text of the written PDF is checked only when pdftotext is installed, and only
            // for the first expected text.
            if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
                QVERIFY(pdfText(pdf).contains(texts.first()));
        }
    }

    void addressListTemplate()
    {
        // The address list template lives in the Stampe subfolder.
        const report::Fr3ReadResult read =
            report::Fr3Reader::readFile(kTemplates + QStringLiteral("/Stampe/ElencoClienti.fr3"));
        QVERIFY2(read.ok(), qPrintable(read.errorMessages().join(QLatin1Char('\n'))));
        // The list data set takes the dataset name the template binds to and seven column names;
        // each appended row gives one value per column, empty strings included.
        report::ListDataSet entries(QStringLiteral("frxDBDataset1"),
                                    {QStringLiteral("Descrizione"), QStringLiteral("Indirizzo"),
                                     QStringLiteral("Citta"), QStringLiteral("Cap"), QStringLiteral("Provincia"),
                                     QStringLiteral("Telefono"), QStringLiteral("Cellulare")});
        entries.appendRow({QStringLiteral("Mario Rossi"), QStringLiteral("Via Roma 12"), QStringLiteral("ROMA"),
                           QStringLiteral("00184"), QStringLiteral("RM"), QStringLiteral("06 1234567"),
                           QStringLiteral("333 1234567")});
        entries.appendRow({QStringLiteral("Jean Dupont"), QStringLiteral("Rue de la Paix 7"), QStringLiteral("PARIS"),
                           QString(), QString(), QString(), QString()});
        entries.appendRow({QStringLiteral("Studio Bianchi & Figli S.r.l."),
                           QStringLiteral("Corso Vittorio Emanuele II"), QStringLiteral("MILANO"),
                           QStringLiteral("20122"), QStringLiteral("MI"), QString(), QStringLiteral("347 7654321")});
        report::ReportPreparer preparer(read.report);
        preparer.addDataSet(&entries);
        // A fixed date and time keep the prepared output independent of when the test runs.
        preparer.setDateTime(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
        const report::PreparedReport prepared = preparer.prepare();
        QVERIFY2(prepared.errors.isEmpty(), qPrintable(prepared.errors.join(QLatin1Char('\n'))));
        // Three rows fit on a single page, which carries the title, the column headings and
        // "Pagina 1".
        QCOMPARE(prepared.pages.size(), 1);
        QStringList shown;
        for (const report::PreparedItem &i : prepared.pages.first().items)
            shown << i.text;
        for (const char *t : {"ELENCO ESECUTORI", "Descrizione", "Cellulare", "Jean Dupont", "Pagina 1"})
            QVERIFY2(shown.contains(QString::fromUtf8(t)), t);
        const QString keep = qEnvironmentVariable("VELMORA_KEEP_PDF");
        QTemporaryDir out;
        QVERIFY(report::PdfExporter::write(
            prepared, (keep.isEmpty() ? out.path() : keep) + QStringLiteral("/ElencoClienti.pdf")));
    }

    void buildCopiesOnlyMissingTemplates()
    {
        // The temporary folder plays the program folder the templates are copied into.
        QTemporaryDir program;
        const QString edited = program.filePath(QStringLiteral("StampaRaccomandata.fr3"));
        {
            QFile f(edited);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("modificato dall'ufficio");
        }
        // Runs CopyMissing.cmake in cmake script mode (-P), passing the source and destination
        // folders as -D definitions; execute returns the process exit code.
        auto copy = [&] {
            return QProcess::execute(QStringLiteral(VELMORA_CMAKE_COMMAND),
                                     {QStringLiteral("-DSOURCE_DIR=") + kTemplates,
                                      QStringLiteral("-DDEST_DIR=") + program.path(), QStringLiteral("-P"),
                                      kTemplates + QStringLiteral("/CopyMissing.cmake")});
        };
        QCOMPARE(copy(), 0);
        // After the copy every shipped template exists in the destination.
        for (const QString &f : printing::TemplateTable::shippedFiles())
            QVERIFY2(QFile::exists(program.filePath(f)), qPrintable(f));
        QFile f(edited);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The edited file is byte for byte unchanged, so only absent files are copied.
        QCOMPARE(f.readAll(), QByteArray("modificato dall'ufficio"));
        f.close();
        // A second run on a complete folder still exits with 0.
        QCOMPARE(copy(), 0); // a second run changes nothing
    }

    // The editor's data panel lists the letters under the name templates use,
    // every field of the table by its own name.
    void letterFieldsForTheEditor()
    {
        // The catalog comes from a static call, without any working set.
        const report::DataCatalog catalog = printing::LetterDataSet::catalog();
        QCOMPARE(catalog.dataSets.size(), 1);
        const report::DataCatalog::DataSet &letters = catalog.dataSets.first();
        QCOMPARE(letters.name, QStringLiteral("frxDBDataset1"));
        // Twenty-eight fields, the same count as the binding's field list.
        QCOMPARE(letters.fields.size(), 28);
        QCOMPARE(letters.fields.at(2).name, QStringLiteral("Destinatario"));
        // Field lengths are checked for two fields: 100 for Destinatario and 5 for Des_Cap.
        QCOMPARE(letters.fields.at(2).length, 100);
        QCOMPARE(letters.fields.at(5).name, QStringLiteral("Des_Cap"));
        QCOMPARE(letters.fields.at(5).length, 5);

        // Three sample letters for the editor's preview, each a whole row
        // that the table itself could hold.
        QCOMPARE(letters.sampleRows.size(), 3);
        // Every sample row holds one value per field, and each value fits its field's length
        // wherever that length is above 0; fields of length 0 are not checked.
        for (const QVariantList &row : letters.sampleRows) {
            QCOMPARE(row.size(), letters.fields.size());
            for (int i = 0; i < row.size(); ++i) {
                const int length = letters.fields.at(i).length;
                if (length > 0)
                    QVERIFY2(row.at(i).toString().size() <= length, qPrintable(letters.fields.at(i).name));
            }
            // Every sample row has a recipient.
            QVERIFY(!row.at(2).toString().isEmpty());
        }
    }
};

QTEST_MAIN(TestPrinting)
#include "PrintingTest.moc"
