// The deposit list: 45 letters addressed from a shared sample workbook, through the shipped
// template, on two A4 pages with the counts and totals of each page and of the whole list;
// the same list from velmora-cli. Letters of several senders and post offices give one list
// for each, with its own heading, page numbering and totals, in the prepared pages and on
// the PDF the command line writes.
#include "printing/DepositList.h"
#include "common/PdfWords.h"
#include "letters/LetterFile.h"
#include "letters/WorkingSet.h"
#include "report/paint/PdfExporter.h"
#include "spreadsheet/WorkbookReader.h"

#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmora;

// Each slot after initTestCase reads the 45 letters built there into m_letters, with their running
// totals; the two four-sender slots build their own working set through fourSenders, so they never
// touch it.
class TestDepositList : public QObject {
    Q_OBJECT

    letters::WorkingSet m_letters;
    // Sum of every cash-on-delivery amount set in initTestCase; the last page's "Contrassegni"
    // total must match it.
    double m_cashTotal = 0;
    // Sum of every insured amount set in initTestCase, matched against the "Assicurate" total on
    // the last page.
    double m_insuredTotal = 0;

    // Formats an amount the way the checks expect it on the page: Italian locale, two decimals, so
    // 7.5 becomes "7,50".
    static QString euro(double v) { return QLocale(QLocale::Italian, QLocale::Italy).toString(v, 'f', 2); }

    // Every text of a prepared page, one string.
    static QString pageText(const report::PreparedPage &page)
    {
        // Items are joined with newlines, so one contains() or regex runs across the whole page,
        // whatever order the items come in.
        QStringList texts;
        for (const report::PreparedItem &item : page.items)
            texts << item.text;
        return texts.join(QLatin1Char('\n'));
    }
    static int captured(const QString &text, const QString &pattern)
    {
        // Only the first match and its first group are read; the patterns passed in capture a
        // single number.
        const QRegularExpressionMatch m = QRegularExpression(pattern).match(text);
        // Returns -1 when the pattern is absent, so a page missing its count fails the "onFirst >
        // 20 && onSecond > 0" check instead of reading as zero.
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

    // One sender and post office, as the heading of a list shows them.
    struct Sender {
        // Name and office as typed for the heading; checkLists looks for both on the first page of
        // the list.
        QString name, office;
        // How many letters this sender gets; fourSenders stops giving it letters once the round
        // reaches this count.
        int letters;
        // Filled by fourSenders as each letter is made; checkLists requires every number in its
        // own list and in no other.
        QStringList numbers; // the registered numbers of its letters
        // Running sum of this sender's cash amounts, compared with the "Contrassegni" total at the
        // end of its list.
        double cash = 0;
    };

    // Four lists: "Studio Alfa" at two post offices, another sender, and a sender whose
    // name is typed two ways (capitals, spaces) that the counter reads as one. The
    // letters are mixed, as they are typed in a day.
    static QList<Sender> fourSenders(letters::WorkingSet &set)
    {
        // Counts 45 + 6 + 4 + 5 make the 60 letters the command line reports; checkLists pairs the
        // i-th list it finds with the i-th entry here.
        QList<Sender> senders = {{QStringLiteral("Studio Alfa"), QStringLiteral("Fidenza Centro"), 45, {}},
                                 {QStringLiteral("Beta Costruzioni"), QStringLiteral("Salsomaggiore"), 6, {}},
                                 {QStringLiteral("Studio Alfa"), QStringLiteral("Parma Centro"), 4, {}},
                                 {QStringLiteral("Gamma Servizi"), QStringLiteral("Fidenza Centro"), 5, {}}};
        // The set must be open before newLetter can add records.
        set.open();
        // One counter across all senders, so registered numbers and cash amounts are unique over
        // the whole set.
        int number = 0;
        // Rounds interleave the senders: round 0 gives each one letter in list order, rounds 1 to
        // 5 add to those not yet full, and from round 6 only the 45-letter sender is left.
        for (int round = 0; round < 45; ++round) {
            for (Sender &s : senders) {
                // A sender past its count is skipped, but the others still get their letter in
                // this round.
                if (round >= s.letters)
                    continue;
                ++number;
                set.newLetter();
                auto put = [&set](const char *field, const QVariant &v) { set.setValue(QLatin1String(field), v); };
                // The counter padded to eight digits after "7700": letter 7 gets "770000000007",
                // so no number is a substring of another.
                const QString registered = QStringLiteral("7700%1").arg(number, 8, 10, QLatin1Char('0'));
                s.numbers << registered;
                put("NumRaccomandata", registered);
                put("Destinatario", QStringLiteral("Destinatario numero %1").arg(number));
                put("Des_Indirizzo", QStringLiteral("Via Verdi"));
                put("Des_Comune", QStringLiteral("PARMA"));
                // Gamma Servizi's letters in rounds 1 and 3 carry the odd spelling, rounds 0, 2
                // and 4 the plain one, so both forms reach the same list.
                const bool otherSpelling = s.name == QLatin1String("Gamma Servizi") && round % 2;
                put("Mittente", otherSpelling ? QStringLiteral("  GAMMA   servizi ") : s.name);
                put("Mit_Indirizzo", QStringLiteral("Via Roma"));
                put("Mit_Numero", QStringLiteral("1"));
                put("Mit_Cap", QStringLiteral("43036"));
                put("Mit_Comune", QStringLiteral("FIDENZA"));
                put("Mit_Provincia", QStringLiteral("PR"));
                put("UfficioPostale", s.office);
                // Every even-numbered letter is cash on delivery for number × 1.5: letter 2 adds
                // 3.0 and letter 4 adds 6.0 to its own sender's total.
                if (number % 2 == 0) {
                    put("Assegno", true);
                    put("AssegnoEuro", number * 1.5);
                    s.cash += number * 1.5;
                }
                // A refused letter returns an empty list, which the callers' four-sender checks
                // then reject.
                if (!set.confirm())
                    return {};
            }
        }
        return senders;
    }

    // "Pagina k di n" of each page, as (k, n).
    static QList<QPair<int, int>> pageNumbers(const QStringList &pages)
    {
        // Static, so the pattern is compiled once for every call.
        static const QRegularExpression numbering(QStringLiteral("Pagina (\\d+) di (\\d+)"));
        QList<QPair<int, int>> numbers;
        for (const QString &page : pages) {
            const QRegularExpressionMatch m = numbering.match(page);
            // A page without numbering gets (0, 0), which checkLists rejects with the page text as
            // its message.
            numbers.append(m.hasMatch() ? qMakePair(m.captured(1).toInt(), m.captured(2).toInt()) : qMakePair(0, 0));
        }
        return numbers;
    }

    // The pages, one text each, cut into lists where the numbering starts again; checks
    // each list against its sender.
    static void checkLists(const QStringList &pages, const QList<Sender> &senders)
    {
        const QList<QPair<int, int>> numbers = pageNumbers(pages);
        QList<QStringList> lists;
        // Splitting rule: page number 1 opens a new list, and any other page must be one more than
        // the pages already in the current list; numbering 1, 2, 1, 1, 1 gives lists of 2, 1, 1
        // and 1 pages.
        for (int p = 0; p < pages.size(); ++p) {
            QVERIFY2(numbers.at(p).first > 0, qPrintable(pages.at(p)));
            if (numbers.at(p).first == 1)
                lists.append(QStringList());
            // Stops a first page numbered above 1 before lists.last() is read on an empty list.
            QVERIFY(!lists.isEmpty());
            // The cast matches QCOMPARE's int on the left with the qsizetype that size() returns.
            QCOMPARE(numbers.at(p).first, int(lists.last().size()) + 1);
            lists.last().append(pages.at(p));
        }
        QCOMPARE(lists.size(), senders.size());
        for (int i = 0; i < lists.size(); ++i) {
            const Sender &s = senders.at(i);
            const QStringList &list = lists.at(i);
            const QString all = list.join(QLatin1Char('\n'));
            // Failure message: the sender and office, then all of the list's text.
            const QString what = s.name + QStringLiteral(" / ") + s.office + QLatin1Char('\n') + all;
            // Every page says "of n" with n the pages of this list alone.
            for (int p = 0; p < list.size(); ++p)
                QVERIFY2(list.at(p).contains(QStringLiteral("Pagina %1 di %2").arg(p + 1).arg(list.size())),
                         qPrintable(what));
            // Its own sender and post office at its top, and no other's.
            QVERIFY2(list.first().contains(s.name) && list.first().contains(s.office), qPrintable(what));
            // Names are compared exactly, so the two Studio Alfa lists skip the name check and are
            // told apart by office alone; Gamma Servizi and the Fidenza Studio Alfa share an
            // office and differ by name.
            for (const Sender &other : senders) {
                if (other.name != s.name)
                    QVERIFY2(!all.contains(other.name), qPrintable(what));
                if (other.office != s.office)
                    QVERIFY2(!all.contains(other.office), qPrintable(what));
            }
            // Its own letters, all of them, and its own totals.
            for (const Sender &other : senders) {
                // The address comparison picks out the very Sender entry being checked, since two
                // entries share a name.
                for (const QString &number : other.numbers)
                    QVERIFY2(all.contains(number) == (&other == &s), qPrintable(number + QLatin1Char(' ') + what));
            }
            // Grand totals are looked for on the list's last page only.
            QVERIFY2(list.last().contains(QStringLiteral("Totale raccomandate: %1").arg(s.letters)), qPrintable(what));
            QVERIFY2(list.last().contains(QStringLiteral("Contrassegni € ") + euro(s.cash)), qPrintable(what));
        }
        // The 45-letter list comes first and must run over more than one page, so the numbering
        // across pages is exercised.
        QVERIFY(lists.first().size() >= 2); // the long list keeps its page numbering across pages
    }

private slots:
    void initTestCase()
    {
        // Italian locale for the whole run, so amounts print with a decimal comma, matching
        // euro().
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        spreadsheet::ReadError error;
        const auto book = spreadsheet::WorkbookReader::open(
            QStringLiteral(VELMORA_TEST_DATA "/samples/xls/libxls__iris-excel-xls.xls"), &error);
        QVERIFY(book);
        // Only the first sheet is read; row 0 is skipped by the loop below, so data rows 1 to 45
        // become letters 1 to 45.
        const spreadsheet::Sheet sheet = book->sheet(0);
        m_letters.open();
        // Rows 2-46 of the sheet: the flower's name is the recipient, its measures the house
        // number and the amounts; every third letter is cash on delivery, every fifth insured.
        for (int row = 1; row <= 45; ++row) {
            m_letters.newLetter();
            auto set = [this](const char *field, const QVariant &v) { m_letters.setValue(QLatin1String(field), v); };
            // Column 4 supplies the text put into the recipient's name, and columns 0 and 1 the
            // numbers used below.
            const QString species = sheet.cell(row, 4).text();
            set("NumRaccomandata", QStringLiteral("6100%1").arg(row, 8, 10, QLatin1Char('0')));
            set("Destinatario",
                QStringLiteral("Vivaio %1 n. %2").arg(species).arg(row)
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
            // Every third row (3, 6, …, 45, fifteen letters) is cash on delivery for ten times the
            // column-0 value.
            if (row % 3 == 0) {
                const double amount = sheet.cell(row, 0).number() * 10;
                set("Assegno", true);
                set("AssegnoEuro", amount);
                m_cashTotal += amount;
            }
            // Every fifth row (nine letters) is insured for a hundred times the column-1 value.
            if (row % 5 == 0) {
                const double amount = sheet.cell(row, 1).number() * 100;
                set("Assicurata", true);
                set("AssicurataEuro", amount);
                m_insuredTotal += amount;
            }
            QVERIFY(m_letters.confirm());
        }
        // All 45 confirms must have kept a record.
        QCOMPARE(m_letters.recordCount(), 45);
    }

    void twoPagesWithTheirCountsAndTotals()
    {
        printing::HeldReport held;
        const printing::PrintOutcome outcome = printing::DepositList::run(
            held, m_letters, QStringLiteral(VELMORA_TEMPLATES_DIR "/Distinta.fr3"), printing::PrintMode::Print);
        QVERIFY2(outcome.errors.isEmpty(), qPrintable(outcome.errorMessage()));
        QCOMPARE(outcome.next, printing::PrintOutcome::Next::Print);
        // VELMORA_LOOK_DIR keeps the PDF for a person to look at.
        QTemporaryDir dir;
        // By default the PDF goes into a temporary folder removed when the slot ends.
        const QString folder =
            qEnvironmentVariableIsSet("VELMORA_LOOK_DIR") ? qEnvironmentVariable("VELMORA_LOOK_DIR") : dir.path();
        QString error;
        // The PDF is written before the page checks, so a failing run still leaves a file to look
        // at.
        QVERIFY2(
            report::PdfExporter::write(outcome.prepared, QDir(folder).filePath(QStringLiteral("distinta.pdf")), &error),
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
        // Pattern shared with onFirst: the count each page shows for itself.
        const int onSecond = captured(second, QStringLiteral("In questa pagina: (\\d+) raccomandate"));
        // The first page must carry more than 20 rows and the second at least one; both texts are
        // printed on failure.
        QVERIFY2(onFirst > 20 && onSecond > 0, qPrintable(first + QStringLiteral("\n----\n") + second));
        QCOMPARE(onFirst + onSecond, 45);
        // Letter k has number "6100" + k padded, so with onFirst = 30 the first page ends at
        // "610000000030" and the second starts at "610000000031".
        QVERIFY(first.contains(QStringLiteral("6100%1").arg(onFirst, 8, 10, QLatin1Char('0'))));
        QVERIFY(!first.contains(QStringLiteral("6100%1").arg(onFirst + 1, 8, 10, QLatin1Char('0'))));
        QVERIFY(second.contains(QStringLiteral("6100%1").arg(onFirst + 1, 8, 10, QLatin1Char('0'))));
        // The last letter must be on the second page.
        QVERIFY(second.contains(QStringLiteral("610000000045")));
        QCOMPARE(captured(second, QStringLiteral("Totale raccomandate: (\\d+)")), 45);
        // The grand total appears only once, at the end of the list.
        QVERIFY(!first.contains(QStringLiteral("Totale raccomandate")));

        // Page totals add up to the final ones, which match the letters.
        double cashFirst = 0;
        for (int row = 0; row < onFirst; ++row)
            cashFirst += m_letters.rowValue(row, m_letters.fieldIndex(QStringLiteral("AssegnoEuro"))).toDouble();
        QVERIFY2(first.contains(QStringLiteral("Contrassegni € ") + euro(cashFirst)), qPrintable(first));
        // The second page's own cash total is the remainder, so page totals must add up to the
        // final one.
        QVERIFY2(second.contains(QStringLiteral("Contrassegni € ") + euro(m_cashTotal - cashFirst)),
                 qPrintable(second));
        QVERIFY(second.contains(QStringLiteral("Contrassegni € ") + euro(m_cashTotal)));
        QVERIFY(second.contains(QStringLiteral("Assicurate € ") + euro(m_insuredTotal)));
    }

    void fourSendersGiveFourLists()
    {
        letters::WorkingSet set;
        const QList<Sender> senders = fourSenders(set);
        QCOMPARE(senders.size(), 4);
        // Moves away from the last letter so the check below shows the print itself makes the last
        // one current.
        set.moveTo(3);
        printing::HeldReport held;
        int lists = 0;
        const printing::PrintOutcome outcome = printing::DepositList::run(
            held, set, QStringLiteral(VELMORA_TEMPLATES_DIR "/Distinta.fr3"), printing::PrintMode::Print, &lists);
        QVERIFY2(outcome.errors.isEmpty(), qPrintable(outcome.errorMessage()));
        QCOMPARE(outcome.next, printing::PrintOutcome::Next::Print);
        QCOMPARE(outcome.document, printing::PrintDocument::DepositList);
        QCOMPARE(lists, 4);
        QStringList pages;
        for (const report::PreparedPage &page : outcome.prepared.pages)
            pages << pageText(page);
        checkLists(pages, senders);
        // checkLists' failed checks only return from the helper, so the slot stops here instead of
        // running on.
        if (QTest::currentTestFailed())
            return;
        // As after any print, the last letter is current.
        QCOMPARE(set.value(QStringLiteral("RecId")).toInt(), set.recordCount());
    }

    // End to end: velmora-cli writes the four lists into one PDF.
    void fourSendersOnThePdf()
    {
        // pdfWords needs pdftotext to read the PDF back.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QFAIL("pdftotext non disponibile");
        letters::WorkingSet set;
        const QList<Sender> senders = fourSenders(set);
        QTemporaryDir dir;
        const QString bck = dir.filePath(QStringLiteral("quattro.bck"));
        // The command line reads the letters from this saved file, not from the in-memory set.
        QVERIFY(letters::LetterFile::save(set, bck).ok);
        const QString folder =
            qEnvironmentVariableIsSet("VELMORA_LOOK_DIR") ? qEnvironmentVariable("VELMORA_LOOK_DIR") : dir.path();
        const QString pdf = QDir(folder).filePath(QStringLiteral("distinte.pdf"));
        QProcess cli;
        cli.start(QStringLiteral(VELMORA_PROGRAM_DIR "/velmora-cli"),
                  {QStringLiteral("distinta"), bck, QStringLiteral("--pdf"), pdf, QStringLiteral("--modello"),
                   QStringLiteral(VELMORA_TEMPLATES_DIR "/Distinta.fr3")});
        // Waits up to 60 seconds; a slower run fails the test.
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);
        QStringList pages;
        for (const PdfWord &w : pdfWords(pdf)) {
            // Pages with no words stay empty strings, so the page count still matches the PDF's
            // pages.
            while (pages.size() < w.page)
                pages.append(QString());
            pages[w.page - 1] += w.text + QLatin1Char(' ');
        }
        // 60 is the sum of the four senders' letters; the page count comes from the PDF itself.
        QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()).trimmed(),
                 QStringLiteral("4 distinte, una per mittente e ufficio postale: 60 raccomandate su %1 pagine in "
                                "distinte.pdf")
                     .arg(pages.size()));
        // A word at a time: "Studio Alfa" reads "Studio Alfa " on the page.
        checkLists(pages, senders);
        if (QTest::currentTestFailed())
            return;
    }

    // Both cases use Preview, so no PDF is written.
    void emptySetAndMissingTemplate()
    {
        letters::WorkingSet empty;
        empty.open();
        printing::HeldReport held;
        printing::PrintOutcome outcome = printing::DepositList::run(
            held, empty, QStringLiteral(VELMORA_TEMPLATES_DIR "/Distinta.fr3"), printing::PrintMode::Preview);
        QCOMPARE(outcome.next, printing::PrintOutcome::Next::Nothing);
        // An empty set ends with Nothing and a notice, not an error.
        QCOMPARE(outcome.notice, QStringLiteral("Non ci sono raccomandate da mettere in distinta."));

        // A template path that cannot exist must stop the run and name the missing file.
        outcome = printing::DepositList::run(held, m_letters, QStringLiteral("/nessuna/cartella/Distinta.fr3"),
                                             printing::PrintMode::Preview);
        QVERIFY(outcome.stopped());
        QVERIFY(outcome.stopMessage.contains(QStringLiteral("\"Distinta.fr3\" non è stato trovato")));
    }

    // The 45 letters from initTestCase, saved and passed to velmora-cli.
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
        // Size above 1000 bytes shows the file holds more than an empty shell.
        QVERIFY(QFileInfo(pdf).size() > 1000);

        // Without letters there is nothing to hand in, and no file.
        letters::WorkingSet empty;
        empty.open();
        const QString emptyBck = dir.filePath(QStringLiteral("vuoto.bck"));
        QVERIFY(letters::LetterFile::save(empty, emptyBck).ok);
        cli.start(QStringLiteral(VELMORA_PROGRAM_DIR "/velmora-cli"),
                  {QStringLiteral("distinta"), emptyBck, QStringLiteral("--pdf"),
                   dir.filePath(QStringLiteral("vuoto.pdf")), QStringLiteral("--modello"),
                   QStringLiteral(VELMORA_TEMPLATES_DIR "/Distinta.fr3")});
        QVERIFY(cli.waitForFinished(60000));
        // Exit code 1 for an empty set, and the check below requires that no PDF was left behind.
        QCOMPARE(cli.exitCode(), 1);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("vuoto.pdf"))));
    }
};

// Creates the application object and runs every private slot in order.
QTEST_MAIN(TestDepositList)
#include "DepositListTest.moc"
