#include "batch/BatchFixture.h"
#include "common/FakePrompts.h"

#include "batch/Form_CreaAutomatico.h"
#include "letters/Raccomanda.h"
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

// A mailing of 200 letters: an address book filled from two shared sample workbooks
// (the 150 rows of the iris table and the first 50 long strings of another), every
// entry ticked with "Seleziona (tutti)", the letters made and printed through a
// shipped template to a PDF of 200 pages.
class SampleBatchTest : public QObject {
    Q_OBJECT
private slots:
    void twoHundredLettersFromASampleWorkbookPrint()
    {
        QStandardPaths::setTestModeEnabled(true);
        FakePrompts prompts;
        auto sheet = [](const char *name) {
            spreadsheet::ReadError error;
            const auto book = spreadsheet::WorkbookReader::open(
                QStringLiteral(VELMORA_TEST_DATA "/samples/xls/") + QLatin1String(name), &error);
            return book ? book->sheet(0) : spreadsheet::Sheet();
        };
        const spreadsheet::Sheet iris = sheet("libxls__iris-excel-xls.xls");
        const spreadsheet::Sheet strings = sheet("calamine__sst_continue.xls");
        QCOMPARE(iris.rowCount(), 151);
        QVERIFY(strings.rowCount() >= 50);

        QList<batchfixture::Entry> entries;
        for (int r = 1; r < iris.rowCount(); ++r) // the first row holds the titles
            entries.append({{QStringLiteral("Numero"), QStringLiteral("RR%1IT").arg(r, 9, 10, QLatin1Char('0'))},
                            {QStringLiteral("Descrizione"), iris.cell(r, 4).displayText() + QStringLiteral(" n° ") + QString::number(r)},
                            {QStringLiteral("Indirizzo"), QStringLiteral("Via dei Petali ") + iris.cell(r, 2).displayText()},
                            {QStringLiteral("NumeroCivico"), iris.cell(r, 0).displayText()},
                            {QStringLiteral("Cap"), QStringLiteral("43036")},
                            {QStringLiteral("Citta"), QStringLiteral("FIDENZA")},
                            {QStringLiteral("Provincia"), QStringLiteral("PR")},
                            {QStringLiteral("ImportoEsecutore"), iris.cell(r, 1).number()}});
        for (int r = 0; r < 50; ++r)
            entries.append({{QStringLiteral("Descrizione"), strings.cell(r, 0).displayText()},
                            {QStringLiteral("Citta"), QStringLiteral("PARMA")}});
        table::Table book(QStringLiteral("Clienti"), addressbook::TDataModule1::clientiFields());
        batchfixture::fillBook(book, entries);
        letters::Raccomanda letters;
        letters.open();

        batch::TFormCreaAutomatico window(book, letters);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(window.button(QStringLiteral("Button1")), Qt::LeftButton);
        QTest::mouseClick(window.findChild<QWidget *>(QStringLiteral("CheckAR")), Qt::LeftButton, {}, QPoint(8, window.findChild<QWidget *>(QStringLiteral("CheckAR"))->height() / 2)); // on the box
        QTest::mouseClick(window.findChild<QWidget *>(QStringLiteral("CheckImportoEsecutori")), Qt::LeftButton, {}, QPoint(8, window.findChild<QWidget *>(QStringLiteral("CheckImportoEsecutori"))->height() / 2)); // on the box
        QTest::keyClicks(window.findChild<QWidget *>(QStringLiteral("PDJUfficio")), QStringLiteral("Fidenza"));
        QTest::mouseClick(window.button(QStringLiteral("Button3")), Qt::LeftButton);
        QCOMPARE(prompts.informations, QStringList{QStringLiteral("Sono stati creati n° 200 raccomandate")});
        QCOMPARE(letters.recordCount(), 200);

        printing::HeldReport held;
        QStringList readErrors;
        QVERIFY(held.load(QStringLiteral(VELMORA_TEMPLATES_DIR "/StampaRaccomandata-Grafica.fr3"), &readErrors));
        printing::PrintRequest request;
        request.mode = printing::PrintMode::Print;
        const printing::PrintOutcome outcome = printing::PrintOperation::runOnHeld(held, letters, request);
        QVERIFY2(outcome.errors.isEmpty() && readErrors.isEmpty(), qPrintable((readErrors + outcome.errors).join('\n')));
        QCOMPARE(outcome.prepared.pages.size(), 200);

        QTemporaryDir dir;
        // VELMORA_LOOK_DIR keeps the PDF for a person to look at.
        const QString folder = qEnvironmentVariableIsSet("VELMORA_LOOK_DIR") ? qEnvironmentVariable("VELMORA_LOOK_DIR")
                                                                             : dir.path();
        const QString pdf = QDir(folder).filePath(QStringLiteral("lotto200.pdf"));
        QString error;
        QVERIFY2(report::PdfExporter::write(outcome.prepared, pdf, &error), qPrintable(error));
        QVERIFY(QFileInfo(pdf).size() > 0);
        if (qEnvironmentVariableIsSet("VELMORA_LOOK_DIR")) // and the book, to open in the program
            QVERIFY(!table::SqliteTableFile(QDir(folder).filePath(QStringLiteral("Clienti.d"))).writeAll(book));
    }
};

QTEST_MAIN(SampleBatchTest)
#include "SampleBatchTest.moc"
