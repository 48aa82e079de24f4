// The deposit list: 45 letters addressed from a shared sample workbook, through the shipped
// template, on two A4 pages with the counts and totals of each page and of the whole list;
// the same list from velmora-cli.
#include "letters/LetterFile.h"
#include "letters/Raccomanda.h"
#include "printing/DepositList.h"
#include "report/paint/PdfExporter.h"
#include "spreadsheet/WorkbookReader.h"

#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmora;

class TestDepositList : public QObject {
    Q_OBJECT

    letters::Raccomanda m_letters;
    double m_cashTotal = 0;
    double m_insuredTotal = 0;

    static QString euro(double v) { return QLocale(QLocale::Italian, QLocale::Italy).toString(v, 'f', 2); }

    // Every text of a prepared page, one string.
    static QString pageText(const report::PreparedPage &page)
    {
        QStringList texts;
        for (const report::PreparedItem &item : page.items)
            texts << item.text;
        return texts.join(QLatin1Char('\n'));
    }
    static int captured(const QString &text, const QString &pattern)
    {
        const QRegularExpressionMatch m = QRegularExpression(pattern).match(text);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        spreadsheet::ReadError error;
        const auto book = spreadsheet::WorkbookReader::open(
            QStringLiteral(VELMORA_TEST_DATA "/samples/xls/libxls__iris-excel-xls.xls"), &error);
        QVERIFY(book);
        const spreadsheet::Sheet sheet = book->sheet(0);
        m_letters.open();
        // Rows 2-46 of the sheet: the flower's name is the recipient, its measures the house
        // number and the amounts; every third letter is cash on delivery, every fifth insured.
        for (int row = 1; row <= 45; ++row) {
            m_letters.newLetter();
            auto set = [this](const char *field, const QVariant &v) { m_letters.setValue(QLatin1String(field), v); };
            const QString species = sheet.cell(row, 4).text();
            set("NumRaccomandata", QStringLiteral("6100%1").arg(row, 8, 10, QLatin1Char('0')));
            set("Destinatario", QStringLiteral("Vivaio %1 n. %2").arg(species).arg(row)
                                    + (row % 7 == 0 ? QStringLiteral(" - Società Agricola Cooperativa dei Giardini") : QString()));
            set("Des_Indirizzo", QStringLiteral("Via dei Giardini"));
            set("Des_Numero", QString::number(sheet.cell(row, 0).number()).replace(QLatin1Char('.'), QLatin1Char('/')));
            set("Des_Cap", QStringLiteral("43036"));
            set("Des_Comune", row % 2 ? QStringLiteral("FIDENZA") : QStringLiteral("SALSOMAGGIORE TERME"));
            set("Des_Provincia", QStringLiteral("PR"));
            set("Mittente", QStringLiteral("Studio Esempio S.r.l."));
            set("Mit_Indirizzo", QStringLiteral("Via Roma"));
            set("Mit_Numero", QStringLiteral("1"));
            set("Mit_Cap", QStringLiteral("43036"));
            set("Mit_Comune", QStringLiteral("FIDENZA"));
            set("Mit_Provincia", QStringLiteral("PR"));
            set("UfficioPostale", QStringLiteral("Fidenza Centro"));
            set("AR", row % 2 == 0);
            if (row % 3 == 0) {
                const double amount = sheet.cell(row, 0).number() * 10;
                set("Assegno", true);
                set("AssegnoEuro", amount);
                m_cashTotal += amount;
            }
            if (row % 5 == 0) {
                const double amount = sheet.cell(row, 1).number() * 100;
                set("Assicurata", true);
                set("AssicurataEuro", amount);
                m_insuredTotal += amount;
            }
            QVERIFY(m_letters.confirm());
        }
        QCOMPARE(m_letters.recordCount(), 45);
    }

    void twoPagesWithTheirCountsAndTotals()
    {
        printing::HeldReport held;
        const printing::PrintOutcome outcome =
            printing::DepositList::run(held, m_letters, QStringLiteral(VELMORA_TEMPLATES_DIR "/Distinta.fr3"),
                                       printing::PrintMode::Print);
        QVERIFY2(outcome.errors.isEmpty(), qPrintable(outcome.errorMessage()));
        QCOMPARE(outcome.next, printing::PrintOutcome::Next::Print);
        // VELMORA_LOOK_DIR keeps the PDF for a person to look at.
        QTemporaryDir dir;
        const QString folder = qEnvironmentVariableIsSet("VELMORA_LOOK_DIR") ? qEnvironmentVariable("VELMORA_LOOK_DIR")
                                                                             : dir.path();
        QString error;
        QVERIFY2(report::PdfExporter::write(outcome.prepared, QDir(folder).filePath(QStringLiteral("distinta.pdf")), &error),
                 qPrintable(error));
        QCOMPARE(outcome.prepared.pages.size(), 2);
        const QString first = pageText(outcome.prepared.pages.at(0));
        const QString second = pageText(outcome.prepared.pages.at(1));

        QVERIFY(first.contains(QStringLiteral("Studio Esempio S.r.l.")));
        QVERIFY(first.contains(QStringLiteral("Fidenza Centro")));
        QVERIFY(first.contains(QStringLiteral("Pagina 1 di 2")));
        QVERIFY(second.contains(QStringLiteral("Pagina 2 di 2")));

        // The rows are numbered 1 to 45 across the pages, each page counts its own.
        const int onFirst = captured(first, QStringLiteral("In questa pagina: (\\d+) raccomandate"));
        const int onSecond = captured(second, QStringLiteral("In questa pagina: (\\d+) raccomandate"));
        QVERIFY2(onFirst > 20 && onSecond > 0, qPrintable(first + QStringLiteral("\n----\n") + second));
        QCOMPARE(onFirst + onSecond, 45);
        QVERIFY(first.contains(QStringLiteral("6100%1").arg(onFirst, 8, 10, QLatin1Char('0'))));
        QVERIFY(!first.contains(QStringLiteral("6100%1").arg(onFirst + 1, 8, 10, QLatin1Char('0'))));
        QVERIFY(second.contains(QStringLiteral("6100%1").arg(onFirst + 1, 8, 10, QLatin1Char('0'))));
        QVERIFY(second.contains(QStringLiteral("610000000045")));
        QCOMPARE(captured(second, QStringLiteral("Totale raccomandate: (\\d+)")), 45);
        QVERIFY(!first.contains(QStringLiteral("Totale raccomandate")));

        // Page totals add up to the final ones, which match the letters.
        double cashFirst = 0;
        for (int row = 0; row < onFirst; ++row)
            cashFirst += m_letters.rowValue(row, m_letters.fieldIndex(QStringLiteral("AssegnoEuro"))).toDouble();
        QVERIFY2(first.contains(QStringLiteral("Contrassegni € ") + euro(cashFirst)), qPrintable(first));
        QVERIFY2(second.contains(QStringLiteral("Contrassegni € ") + euro(m_cashTotal - cashFirst)), qPrintable(second));
        QVERIFY(second.contains(QStringLiteral("Contrassegni € ") + euro(m_cashTotal)));
        QVERIFY(second.contains(QStringLiteral("Assicurate € ") + euro(m_insuredTotal)));

    }

    void emptySetAndMissingTemplate()
    {
        letters::Raccomanda empty;
        empty.open();
        printing::HeldReport held;
        printing::PrintOutcome outcome = printing::DepositList::run(
            held, empty, QStringLiteral(VELMORA_TEMPLATES_DIR "/Distinta.fr3"), printing::PrintMode::Preview);
        QCOMPARE(outcome.next, printing::PrintOutcome::Next::Nothing);
        QCOMPARE(outcome.notice, QStringLiteral("Non ci sono raccomandate da mettere in distinta."));

        outcome = printing::DepositList::run(held, m_letters, QStringLiteral("/nessuna/cartella/Distinta.fr3"),
                                             printing::PrintMode::Preview);
        QVERIFY(outcome.stopped());
        QVERIFY(outcome.stopMessage.contains(QStringLiteral("\"Distinta.fr3\" non è stato trovato")));
    }

    void commandLineMakesTheSameList()
    {
        QTemporaryDir dir;
        const QString bck = dir.filePath(QStringLiteral("lettere.bck"));
        QVERIFY(letters::LetterFile::save(m_letters, bck).ok);
        const QString pdf = dir.filePath(QStringLiteral("distinta.pdf"));
        QProcess cli;
        cli.start(QStringLiteral(VELMORA_PROGRAM_DIR "/velmora-cli"),
                  {QStringLiteral("distinta"), bck, QStringLiteral("--pdf"), pdf, QStringLiteral("--modello"),
                   QStringLiteral(VELMORA_TEMPLATES_DIR "/Distinta.fr3")});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()).trimmed(),
                 QStringLiteral("Distinta di 45 raccomandate su 2 pagine in distinta.pdf"));
        QVERIFY(QFileInfo(pdf).size() > 1000);

        // Without letters there is nothing to hand in, and no file.
        letters::Raccomanda empty;
        empty.open();
        const QString emptyBck = dir.filePath(QStringLiteral("vuoto.bck"));
        QVERIFY(letters::LetterFile::save(empty, emptyBck).ok);
        cli.start(QStringLiteral(VELMORA_PROGRAM_DIR "/velmora-cli"),
                  {QStringLiteral("distinta"), emptyBck, QStringLiteral("--pdf"), dir.filePath(QStringLiteral("vuoto.pdf")),
                   QStringLiteral("--modello"), QStringLiteral(VELMORA_TEMPLATES_DIR "/Distinta.fr3")});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 1);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("vuoto.pdf"))));
    }
};

QTEST_MAIN(TestDepositList)
#include "DepositListTest.moc"
