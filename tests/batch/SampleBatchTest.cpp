/*
 * Imports 200 address-book entries from a sample workbook, drives the automatic-creation window to
 * turn them into 200 letters, then prints those letters through three shipped templates and writes
 * each result as a PDF. FakePrompts answers every message box, so the window's count message is
 * read back from its list. The book and the letter set are opened before the window is built on
 * them.
 */
#include "batch/BatchFixture.h"
#include "common/FakePrompts.h"

#include "addressbook/ClientiImport.h"
#include "batch/Form_CreaAutomatico.h"
#include "letters/WorkingSet.h"
#include "printing/HeldReport.h"
#include "printing/PrintOperation.h"
#include "report/paint/PdfExporter.h"
#include "spreadsheet/WorkbookReader.h"
#include "table/SqliteTableFile.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;

// A mailing of 200 letters: an address book imported from a shared sample workbook,
// every entry ticked with "Seleziona (tutti)", the letters made and printed through the
// shipped letter and receipt templates, 200 pages each.
class SampleBatchTest : public QObject {
    Q_OBJECT
private slots:
    void twoHundredLettersFromASampleWorkbookPrint()
    {
        // Test mode points QStandardPaths at test locations, so the run does not touch the user's
        // real settings and data folders.
        QStandardPaths::setTestModeEnabled(true);
        FakePrompts prompts;
        // An unreadable workbook gives an empty Sheet, so the row count check below fails instead
        // of using a null book.
        auto sheet = [](const char *name) {
            spreadsheet::ReadError error;
            const auto book = spreadsheet::WorkbookReader::open(
                QStringLiteral(VELMORA_TEST_DATA "/samples/xls/") + QLatin1String(name), &error);
            return book ? book->sheet(0) : spreadsheet::Sheet();
        };
        const spreadsheet::Sheet iris = sheet("libxls__iris-excel-xls.xls");
        // 151 rows are a heading row plus the 150 flowers.
        QCOMPARE(iris.rowCount(), 151);

        // The address book comes through the import, as a clerk fills it: all 150 flowers, then
        // the last 50 of them again (from row 102), 200 entries in all.
        table::Table book(QStringLiteral("Clienti"), addressbook::AddressBook::clientiFields());
        book.open();
        const QList<addressbook::ImportColumn> mapping = {
            {QStringLiteral("Descrizione"), QStringLiteral("E"), {}},
            {QStringLiteral("Indirizzo"), QStringLiteral("C"), {}},
            {QStringLiteral("NumeroCivico"), QStringLiteral("A"), {}},
            {QStringLiteral("ImportoEsecutore"), QStringLiteral("B"), {}}};
        // Starting at row 2 skips the heading and takes rows 2 to 151, 150 entries; starting at
        // 102 takes rows 102 to 151, 50 more, 200 in all.
        QCOMPARE(addressbook::ClientiImport::run(book, iris, mapping, 2).added, 150);
        QCOMPARE(addressbook::ClientiImport::run(book, iris, mapping, 102).added, 50);
        QCOMPARE(book.recordCount(), 200);
        letters::WorkingSet letters;
        letters.open();

        // The window works on the book and letter set above, so both are opened before it is
        // built.
        batch::TFormCreaAutomatico window(book, letters);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(window.button(QStringLiteral("Button1")), Qt::LeftButton);
        QTest::mouseClick(
            window.findChild<QWidget *>(QStringLiteral("CheckAR")), Qt::LeftButton, {},
            QPoint(8, window.findChild<QWidget *>(QStringLiteral("CheckAR"))->height() / 2)); // on the box
        QTest::mouseClick(
            window.findChild<QWidget *>(QStringLiteral("CheckImportoEsecutori")), Qt::LeftButton, {},
            QPoint(8,
                   window.findChild<QWidget *>(QStringLiteral("CheckImportoEsecutori"))->height() / 2)); // on the box
        QTest::keyClicks(window.findChild<QWidget *>(QStringLiteral("PDJUfficio")), QStringLiteral("Fidenza"));
        QTest::mouseClick(window.button(QStringLiteral("Button3")), Qt::LeftButton);
        // The creation message must be the only information shown and must name 200, and the set
        // must then hold one letter per entry.
        QCOMPARE(prompts.informations, QStringList{QStringLiteral("Sono stati creati n° 200 raccomandate")});
        QCOMPARE(letters.recordCount(), 200);

        // The folder and its PDFs go when dir leaves scope, unless VELMORA_LOOK_DIR sends them
        // elsewhere.
        QTemporaryDir dir;
        // VELMORA_LOOK_DIR keeps the PDFs for a person to look at.
        const QString folder =
            qEnvironmentVariableIsSet("VELMORA_LOOK_DIR") ? qEnvironmentVariable("VELMORA_LOOK_DIR") : dir.path();
        for (const char *name :
             {"StampaRaccomandata-Grafica", "AvvisoRicevimentoMittente", "AvvisoRicevimentoDestinatario"}) {
            printing::HeldReport held;
            QStringList readErrors;
            QVERIFY(held.load(QStringLiteral(VELMORA_TEMPLATES_DIR "/") + QLatin1String(name) + QStringLiteral(".fr3"),
                              &readErrors));
            printing::PrintRequest request;
            request.mode = printing::PrintMode::Print;
            // Each template runs over the same 200 letters, so each must prepare one page per
            // letter.
            const printing::PrintOutcome outcome = printing::PrintOperation::runOnHeld(held, letters, request);
            // Template read errors and print errors are reported together in one failure message.
            QVERIFY2(outcome.errors.isEmpty() && readErrors.isEmpty(),
                     qPrintable((readErrors + outcome.errors).join('\n')));
            QCOMPARE(outcome.prepared.pages.size(), 200);
            const QString pdf = QDir(folder).filePath(QLatin1String(name) + QStringLiteral(".pdf"));
            QString error;
            QVERIFY2(report::PdfExporter::write(outcome.prepared, pdf, &error), qPrintable(error));
            QVERIFY(QFileInfo(pdf).size() > 0);
        }
        // Only a kept folder also gets the address book, as Clienti.d beside the PDFs.
        if (qEnvironmentVariableIsSet("VELMORA_LOOK_DIR")) // and the book, to open in the program
            QVERIFY(!table::SqliteTableFile(QDir(folder).filePath(QStringLiteral("Clienti.d"))).writeAll(book));
    }
};

// Registers the test under its file name with the folder's test runner.
QTEST_MAIN(SampleBatchTest)
#include "SampleBatchTest.moc"
