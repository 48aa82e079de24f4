/*
 * Drives the main window as a clerk would and checks that its buttons and keys reach the same
 * print operation the library tests use. Each test gets a fresh window whose template folder is a
 * temporary folder refilled with the shipped templates, and whose working set holds the sample
 * letters. Fake prompts and fake print dialogs record errors, notices, proposed file names and
 * print requests instead of showing anything. withPreview watches for a preview while a click
 * runs, lets the test look at it and closes it. Printed output is compared word by word, through
 * pdftotext's word boxes, with the PDF export and with the command-line program.
 */
#include "app/Form_Principale.h"
#include "app/MarginEdit.h"
#include "app/OrientationGroup.h"
#include "common/FakePrompts.h"
#include "letters/LetterFile.h"
#include "printing/HeldReport.h"
#include "printing/PrintOperation.h"
#include "printing/SampleLetters.h"
#include "report/fr3/Fr3Writer.h"
#include "report/paint/PdfExporter.h"
#include "report/ui/FakePrintDialogs.h"
#include "report/ui/PreviewWindow.h"
#include "ui/BoundLineEdit.h"
#include "ui/RecordNavigator.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace velmora;
using app::TFormPrincipale;
using letters::LetterKind;
using reportui::PreviewWindow;

namespace {

// The shipped template folder, from a compile definition.
const QString kTemplates = QStringLiteral(VELMORA_TEMPLATES_DIR);

// One word of pdftotext -bbox output, with the top-left corner of its box in points.
struct Word {
    QString text;
    double x;
    double y;
};

// The words of every page of a PDF with their top-left corners in points.
QList<Word> pdfWords(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished();
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // Matches each word element, capturing xMin, yMin and the text; xMax and yMax are matched but
    // not kept. Static, so it is compiled only once.
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"[\\d.]+\">([^<]*)</word>"));
    QList<Word> words;
    // Words from every page are collected in document order; the page is not recorded, so
    // comparisons rely on order alone.
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        words.append({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return words;
}

// The same words in the same order, each within 0.2 mm of its place.
void comparePlaces(const QList<Word> &actual, const QList<Word> &expected)
{
    // Sizes are compared first, so an extra or missing word fails before the loop indexes past
    // either list.
    QCOMPARE(actual.size(), expected.size());
    // 0.2 mm in points: 0.2 × 72 / 25.4 ≈ 0.567.
    const double tolerance = 0.2 * 72 / 25.4;
    for (int i = 0; i < actual.size(); ++i) {
        QCOMPARE(actual.at(i).text, expected.at(i).text);
        QVERIFY2(qAbs(actual.at(i).x - expected.at(i).x) < tolerance
                     && qAbs(actual.at(i).y - expected.at(i).y) < tolerance,
                 qPrintable(expected.at(i).text));
    }
}

} // namespace

class TestPrintingWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TFormPrincipale> m_form;
    // Created before each window and destroyed after it, so the window never outlives the prompts
    // it reports to.
    std::unique_ptr<FakePrompts> m_prompts;
    // One temporary folder for the whole run, used as the window's template folder and emptied and
    // refilled by init.
    QTemporaryDir m_program;

    // Runs `trigger`; while a preview window is open, `inspect` looks at it
    // and the preview is closed. Returns whether a preview was shown.
    bool withPreview(const std::function<void()> &trigger, const std::function<void(PreviewWindow *)> &inspect)
    {
        bool shown = false;
        QTimer poll;
        // Polls every 10 ms. The timer fires only while trigger runs an event loop, so a trigger
        // that returns without opening a preview leaves shown false.
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *preview = qobject_cast<PreviewWindow *>(w);
                // The shown flag and the stop before inspect make inspect run once, even when
                // inspect spins the event loop itself, as screenshot does.
                if (preview && preview->isVisible() && !shown) {
                    shown = true;
                    poll.stop();
                    inspect(preview);
                    // Rejecting closes the preview, so that trigger can return.
                    preview->reject();
                }
            }
        });
        poll.start();
        trigger();
        poll.stop();
        return shown;
    }

    void screenshot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        // Waits 700 ms so the window has painted before the whole screen is grabbed into the named
        // file.
        QTest::qWait(700);
        QProcess::execute(QStringLiteral("import"),
                          {QStringLiteral("-window"), QStringLiteral("root"), QDir(dir).filePath(name)});
    }

    void copyTemplates()
    {
        // Creates the Stampe subfolder and copies only the top-level .fr3 files; QFile::copy does
        // not overwrite, which is why init removes the old files first.
        QDir(m_program.path()).mkpath(QStringLiteral("Stampe"));
        QDir source(kTemplates);
        for (const QString &f : source.entryList({QStringLiteral("*.fr3")}, QDir::Files))
            QFile::copy(source.filePath(f), m_program.filePath(f));
    }

private slots:
    void initTestCase()
    {
        // Test mode points QStandardPaths at test locations and, with the test organization and
        // application names, the settings cleared here belong to this test only.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("VelmoraTest"));
        QCoreApplication::setApplicationName(QStringLiteral("test_printing_window"));
        QSettings().clear();
        // The Italian locale makes typed margins such as "3,5" read with a decimal comma.
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    }

    void init()
    {
        m_prompts = std::make_unique<FakePrompts>();
        m_form = std::make_unique<TFormPrincipale>();
        // The folder is set before its files are refreshed below; the window reads templates from
        // it when printing.
        m_form->setTemplateFolder(m_program.path());
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // Files left by the previous test are removed and the shipped templates copied fresh, so a
        // test that deletes or rewrites one cannot affect the next.
        for (const QString &f : QDir(m_program.path()).entryList(QDir::Files))
            QFile::remove(m_program.filePath(f));
        copyTemplates();
        addSampleLetters(*m_form->workingSet());
    }

    void cleanup()
    {
        // Clearing WA_DeleteOnClose leaves the reset as the only deletion of the window, then the
        // prompts go after it.
        m_form->setAttribute(Qt::WA_DeleteOnClose, false);
        m_form.reset();
        m_prompts.reset();
    }

    void previewShowsTheLettersAndEndsOnTheLast()
    {
        m_form->radio(LetterKind::Raccomanda)->click();
        // Starts on the first letter; the preview's walk must leave the set on the last, index 2,
        // shown as "3".
        m_form->workingSet()->first();
        int pages = 0;
        bool maximized = false;
        double zoom = 0;
        const bool shown = withPreview([&] { m_form->button(QStringLiteral("TeButton4"))->click(); },
                                       [&](PreviewWindow *w) {
                                           // Values are captured while the preview is open,
                                           // because it is closed before the checks below run.
                                           pages = w->pageCount();
                                           maximized = w->windowState() & Qt::WindowMaximized;
                                           zoom = w->zoom();
                                           screenshot(QStringLiteral("anteprima.png"));
                                           // The search is made only for the second screenshot.
                                           w->find(QStringLiteral("Rossi"));
                                           screenshot(QStringLiteral("anteprima-trova.png"));
                                       });
        QVERIFY(shown);
        QCOMPARE(pages, 3);
        QVERIFY(maximized);
        QCOMPARE(zoom, 1.0);
        QVERIFY(m_prompts->errors.isEmpty());
        QCOMPARE(m_form->workingSet()->recNo(), 2);
        QCOMPARE(m_form->recordNumber()->text(), QStringLiteral("3"));
        // Raccomanda loads a template for the letter form, so the held report now has a file name.
        QVERIFY(!m_form->heldReport().fileName().isEmpty());
    }

    // The receipt's preview with "Verticale": a portrait template ends portrait
    // with the top margin of the "Margine superiore mm" row and the right margin
    // of the "Margine destro mm" row.
    void receiptPreviewTurnsTheMargins()
    {
        m_form->radio(LetterKind::Raccomanda)->click();
        // Choosing Raccomanda selects item 1 for the recipient's orientation.
        QCOMPARE(m_form->recipientOrientation()->itemIndex(), 1);
        m_form->recipientTopMargin()->setValue(42.0);
        m_form->recipientLeftMargin()->setValue(3.5);
        QVERIFY(withPreview([&] { m_form->button(QStringLiteral("TeButton8"))->click(); },
                            [&](PreviewWindow *w) {
                                QCOMPARE(w->pageCount(), 3);
                                w->zoomWholePage();
                                screenshot(QStringLiteral("anteprima-avviso.png"));
                            }));
        // Traced as in the library's preview rule: the typed top 42 moves to the right margin and
        // the typed left 3.5 to the top, while the page stays portrait and 210 wide.
        const report::ReportPage *page = m_form->heldReport().report().page(1);
        QCOMPARE(page->orientation, report::ReportPage::Orientation::Portrait);
        QCOMPARE(page->topMargin, 3.5);
        QCOMPARE(page->rightMargin, 42.0);
        QCOMPARE(page->paperWidth, 210.0);
    }

    void missingTemplateGivesAnErrorAndNoPreview()
    {
        // Removes the copy that init just made.
        QFile::remove(m_program.filePath(QStringLiteral("StampaRaccomandata.fr3")));
        m_form->radio(LetterKind::Raccomanda)->click();
        QVERIFY(!withPreview([&] { m_form->button(QStringLiteral("TeButton4"))->click(); }, [](PreviewWindow *) {}));
        QCOMPARE(m_prompts->errors.size(), 1);
        QVERIFY(m_prompts->errors.first().contains(QLatin1String("StampaRaccomandata.fr3")));

        // "Raccomandata TNT" loads nothing for the letter form: the same error.
        FakePrintDialogs dialogs;
        m_form->radio(LetterKind::TNT)->click();
        // TNT loads no letter-form template, so with the held report emptied by the failed load
        // the print stops before any print dialog is asked.
        m_form->button(QStringLiteral("TeButton3"))->click();
        QCOMPARE(m_prompts->errors.size(), 2);
        QCOMPARE(m_prompts->errors.at(1), m_prompts->errors.at(0));
        QCOMPARE(dialogs.asked, 0);

        // A receipt that finds its template works again.
        QVERIFY(withPreview([&] { m_form->button(QStringLiteral("TeButton6"))->click(); }, [](PreviewWindow *) {}));
        // No new error is added: the receipt half loads its own file.
        QCOMPARE(m_prompts->errors.size(), 2);
    }

    // Ctrl+P previews, and Ctrl+Maiusc+P prints, the document the clerk is typing on:
    // the letter form on the letter tab, the half of the card with the focus on the other.
    // "Esporta in PDF" in the preview proposes a name that says what the pages are,
    // with today's date.
    void exportProposesWhatIsPrinted_data()
    {
        // Each row names the button that opens the preview and the words the proposed export name
        // must begin with.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("name");
        QTest::newRow("letter form") << "TeButton4"
                                     << "Raccomandate";
        QTest::newRow("receipt, sender half") << "TeButton6"
                                              << "Avvisi di ricevimento";
        QTest::newRow("receipt, recipient half") << "TeButton8"
                                                 << "Avvisi di ricevimento";
        QTest::newRow("deposit list") << "DistintaButton"
                                      << "Distinta";
    }

    void exportProposesWhatIsPrinted()
    {
        QFETCH(QString, button);
        QFETCH(QString, name);
        m_form->radio(LetterKind::Raccomanda)->click();
        auto *preview = m_form->findChild<QPushButton *>(button);
        QVERIFY(preview);
        QTemporaryDir out;
        bool exported = false;
        QVERIFY(withPreview([&] { preview->click(); },
                            [&](PreviewWindow *w) {
                                // The fake answers the save prompt with this path, while
                                // dialogFolders records what the window proposed.
                                m_prompts->fileNames = {out.filePath(QStringLiteral("esportata.pdf"))};
                                exported = w->exportPdf();
                            }));
        QVERIFY(exported);
        QVERIFY(m_prompts->errors.isEmpty());
        // The proposed name is the row's words, a space and today's date as dd-MM-yyyy, followed
        // by ".pdf".
        QCOMPARE(QFileInfo(m_prompts->dialogFolders.last()).fileName(),
                 QStringLiteral("%1 %2.pdf").arg(name, QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy"))));
    }

    void printKeysFollowTheFocus()
    {
        // The window must be active for the key shortcuts to reach the focused box.
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        m_form->radio(LetterKind::Raccomanda)->click();
        // Each case pairs a widget to focus with the template that Ctrl+P must load; the last two
        // both belong to the recipient half.
        const QList<QPair<QWidget *, QString>> cases = {
            {m_form->letterEdit(QStringLiteral("Destinatario")), QStringLiteral("StampaRaccomandata.fr3")},
            {m_form->receiptEdit(QStringLiteral("GentileSig")), QStringLiteral("AvvisoRicevimentoMittente.fr3")},
            {m_form->receiptEdit(QStringLiteral("UfficioPostale")),
             QStringLiteral("AvvisoRicevimentoDestinatario.fr3")},
            {m_form->recipientTopMargin(), QStringLiteral("AvvisoRicevimentoDestinatario.fr3")}};
        for (const auto &[box, file] : cases) {
            // The first case is on tab 0, the letter tab; every other case is on tab 1.
            m_form->pages()->setCurrentIndex(box == cases.first().first ? 0 : 1);
            m_form->activateWindow(); // back from the previous preview
            QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
            box->setFocus();
            // The focus widget is taken outside the lambda, so the key goes to the box chosen for
            // this case.
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(
                withPreview([&] { QTest::keyClick(focus, Qt::Key_P, Qt::ControlModifier); }, [](PreviewWindow *) {}));
            // The held file name shows which template the shortcut printed.
            QCOMPARE(QFileInfo(m_form->heldReport().fileName()).fileName(), file);
        }
        FakePrintDialogs dialogs;
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        m_form->receiptEdit(QStringLiteral("Mittente"))->setFocus();
        // Ctrl+Shift+P prints: the print dialog is asked once and the sender half's template is
        // loaded.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(dialogs.asked, 1);
        QCOMPARE(QFileInfo(m_form->heldReport().fileName()).fileName(),
                 QStringLiteral("AvvisoRicevimentoMittente.fr3"));
        QVERIFY(m_prompts->errors.isEmpty());
    }

    void printDialogCancelledPrintsNothing()
    {
        FakePrintDialogs dialogs; // no file: cancelled
        m_form->radio(LetterKind::StampaGrafica)->click();
        m_form->button(QStringLiteral("TeButton3"))->click();
        QCOMPARE(dialogs.asked, 1);
        // Three letters reach the print dialog as three pages.
        QCOMPARE(dialogs.lastPageCount, 3);
        QVERIFY(m_prompts->errors.isEmpty());
        // Even a cancelled print leaves the set on the last letter, index 2.
        QCOMPARE(m_form->workingSet()->recNo(), 2);
    }

    void emptyWorkingSetIsNotPrinted()
    {
        FakePrintDialogs dialogs;
        // Set so that any print would write this file; its absence below proves nothing was
        // printed.
        dialogs.pdfFile = m_program.filePath(QStringLiteral("vuoto.pdf"));
        m_form->workingSet()->clearAll();
        m_form->button(QStringLiteral("TeButton7"))->click();
        // With no letters, the print stops before the dialog and shows a single notice.
        QCOMPARE(dialogs.asked, 0);
        QCOMPARE(m_prompts->informations, QStringList{QStringLiteral("Non ci sono raccomandate da stampare.")});
        QVERIFY(!QFile::exists(dialogs.pdfFile));
        // The preview still opens, on the empty page.
        QVERIFY(withPreview([&] { m_form->button(QStringLiteral("TeButton8"))->click(); }, [](PreviewWindow *) {}));
    }

    void marginsAreClampedToTheirBounds()
    {
        m_form->letterTopMargin()->selectAll();
        // Values beyond the bounds are typed and committed with interpretText, which clamps them
        // to 500 and -200.
        QTest::keyClicks(m_form->letterTopMargin(), QStringLiteral("600"));
        m_form->letterTopMargin()->interpretText();
        m_form->letterLeftMargin()->selectAll();
        QTest::keyClicks(m_form->letterLeftMargin(), QStringLiteral("-300"));
        m_form->letterLeftMargin()->interpretText();
        QCOMPARE(m_form->letterTopMargin()->value(), 500.0);
        QCOMPARE(m_form->letterLeftMargin()->value(), -200.0);
        m_form->radio(LetterKind::TNT)->click();
        // With TNT the letter form loads nothing, so the set-up-only run applies the clamped
        // values to the held layout.
        m_form->StampaModuloRaccomandata(printing::PrintMode::SetupOnly);
        const report::ReportPage *page = m_form->heldReport().report().page(1);
        QCOMPARE(page->topMargin, 500.0);
        QCOMPARE(page->leftMargin, -200.0);
    }

    // Printing to a PDF printer puts every word where the PDF export does.
    void printerPositionsMatchTheExport_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<LetterKind>("kind");
        QTest::newRow("modulo") << "TeButton3" << LetterKind::Raccomanda;
        QTest::newRow("carta comune") << "TeButton3" << LetterKind::StampaGrafica;
        QTest::newRow("avviso orizzontale") << "TeButton5" << LetterKind::TNT;
    }

    void printerPositionsMatchTheExport()
    {
        // Missing pdftotext fails the test rather than skipping it.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QFAIL("pdftotext non disponibile");
        QFETCH(QString, button);
        QFETCH(LetterKind, kind);
        QTemporaryDir out;
        FakePrintDialogs dialogs;
        dialogs.pdfFile = out.filePath(QStringLiteral("stampante.pdf"));
        m_form->radio(kind)->click();
        // These margins reach only the letter form; the receipt request below uses item 1, top 50
        // and left 1 instead.
        m_form->letterTopMargin()->setValue(1.7);
        m_form->letterLeftMargin()->setValue(2.3);
        m_form->button(button)->click();
        QVERIFY(m_prompts->errors.isEmpty());
        QVERIFY(QFile::exists(dialogs.pdfFile));

        const bool letterForm = button == QLatin1String("TeButton3");
        printing::HeldReport held;
        // Rebuilds by hand the request the window makes for this button and runs it on the
        // window's working set, so the exported PDF can serve as the reference.
        const printing::PrintRequest request{letterForm ? printing::PrintDocument::LetterForm
                                                        : printing::PrintDocument::SenderReceipt,
                                             kind,
                                             letterForm ? 0 : 1,
                                             letterForm ? 1.7 : 50.0,
                                             letterForm ? 2.3 : 1.0,
                                             printing::PrintMode::Print,
                                             m_program.path(),
                                             {}};
        const printing::PrintOutcome outcome = printing::PrintOperation::run(held, *m_form->workingSet(), request);
        const QString exported = out.filePath(QStringLiteral("esportato.pdf"));
        QVERIFY(report::PdfExporter::write(outcome.prepared, exported));

        const QList<Word> printed = pdfWords(dialogs.pdfFile);
        // More than ten words, so the comparison cannot pass on a nearly empty page.
        QVERIFY(printed.size() > 10);
        comparePlaces(printed, pdfWords(exported));
    }

    // The command line prints through the window's print operation: the same
    // letters and template give the same words in the same places, and an
    // empty set gives the same outcome.
    void commandLineAndWindowAgree_data()
    {
        // Rows set whether the set keeps its letters, whether the template is the letterless
        // layout built below, the notice both sides must give and the summary the command line
        // must print.
        QTest::addColumn<bool>("letters");
        QTest::addColumn<bool>("staticTemplate");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("summary");
        QTest::newRow("three letters") << true << false << ""
                                       << "Stampate 3 raccomandate su 3 pagine";
        QTest::newRow("no letters") << false << false << "Non ci sono raccomandate da stampare."
                                    << "";
        // A layout that walks no letters prints its page whatever the set holds.
        QTest::newRow("no letters, no letter band") << false << true << ""
                                                    << "Stampate 1 pagine";
    }

    void commandLineAndWindowAgree()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QFAIL("pdftotext non disponibile");
        QFETCH(bool, letters);
        QFETCH(bool, staticTemplate);
        QFETCH(QString, notice);
        QFETCH(QString, summary);

        // The template the window loads for a Raccomanda letter form, also passed to the command
        // line by path.
        const QString templatePath = m_program.filePath(QStringLiteral("StampaRaccomandata.fr3"));
        if (staticTemplate) {
            // One page with one title band holding one text object and no band over the letters,
            // so it prints once whatever the set holds.
            report::Report layout;
            report::ReportPage page;
            page.name = QStringLiteral("Page1");
            report::Band title;
            title.kind = report::Band::Kind::ReportTitle;
            title.className = QStringLiteral("TfrxReportTitle");
            title.name = QStringLiteral("ReportTitle1");
            title.width = 190;
            title.height = 30;
            report::ReportObject memo;
            memo.name = QStringLiteral("Memo1");
            memo.left = 40;
            memo.top = 12;
            memo.width = 100;
            memo.height = 6;
            memo.text = QStringLiteral("Modulo senza raccomandate");
            title.objects.append(memo);
            page.bands.append(title);
            layout.pages.append(page);
            // The shipped file is replaced by this layout under the same name.
            QFile::remove(templatePath);
            QVERIFY(report::Fr3Writer::writeFile(layout, templatePath));
        }
        if (!letters)
            m_form->workingSet()->clearAll();
        QTemporaryDir out;
        // The working set is saved to this file, which is what the command line reads.
        const QString bck = out.filePath(QStringLiteral("lettere.bck"));
        QVERIFY(letters::LetterFile::save(*m_form->workingSet(), bck).ok);

        // The window: letter form, kind "Raccomanda", margins typed as a clerk does.
        FakePrintDialogs dialogs;
        dialogs.pdfFile = out.filePath(QStringLiteral("finestra.pdf"));
        m_form->radio(LetterKind::Raccomanda)->click();
        // Both margins are typed with a decimal comma, read through the Italian locale.
        for (app::MarginEdit *edit : {m_form->letterTopMargin(), m_form->letterLeftMargin()}) {
            edit->selectAll();
            QTest::keyClicks(edit, edit == m_form->letterTopMargin() ? QStringLiteral("3,5") : QStringLiteral("-1,5"));
            edit->interpretText();
        }
        m_form->button(QStringLiteral("TeButton3"))->click();
        QVERIFY(m_prompts->errors.isEmpty());

        // The command line on the same letters and template.
        const QString cliPdf = out.filePath(QStringLiteral("riga.pdf"));
        QProcess cli;
        // The arguments mirror the window's choices: the same template, the orientation
        // "orizzontale" and the same margin text.
        cli.start(QStringLiteral(VELMORA_PROGRAM_DIR "/velmora-cli"),
                  {QStringLiteral("stampa"), bck, QStringLiteral("--pdf"), cliPdf, QStringLiteral("--modello"),
                   templatePath, QStringLiteral("--orientamento"), QStringLiteral("orizzontale"),
                   QStringLiteral("--margine-alto"), QStringLiteral("3,5"), QStringLiteral("--margine-sinistro"),
                   QStringLiteral("-1,5")});
        // The command line may take up to 120 seconds.
        QVERIFY(cli.waitForFinished(120000));
        const QString cliOut = QString::fromUtf8(cli.readAllStandardOutput());
        const QString cliErr = QString::fromUtf8(cli.readAllStandardError());

        // With an empty set both sides refuse: the window shows the notice without a dialog, and
        // the command line exits with 1, writes the notice as its last error line and no PDF.
        if (!notice.isEmpty()) {
            QCOMPARE(m_prompts->informations, QStringList{notice});
            QCOMPARE(dialogs.asked, 0);
            QVERIFY(!QFile::exists(dialogs.pdfFile));
            QCOMPARE(cli.exitCode(), 1);
            QCOMPARE(cliErr.trimmed().split(QLatin1Char('\n')).last(), notice);
            QVERIFY(!QFile::exists(cliPdf));
            return;
        }
        QVERIFY(m_prompts->informations.isEmpty());
        QCOMPARE(dialogs.asked, 1);
        QVERIFY2(cli.exitCode() == 0, qPrintable(cliErr));
        // The summary is checked as the start of standard output, and the error output is shown on
        // failure.
        QVERIFY2(cliOut.startsWith(summary), qPrintable(cliOut));

        const QList<Word> window = pdfWords(dialogs.pdfFile);
        QVERIFY(!window.isEmpty());
        // The command line's PDF must hold the window's words in the same places, within 0.2 mm.
        comparePlaces(pdfWords(cliPdf), window);
    }
};

QTEST_MAIN(TestPrintingWindow)
#include "PrintingWindowTest.moc"
