/*
 * Drives the main window and the history window end to end. Prints go through fake print dialogs
 * into PDF files and are recorded in a PrintHistory, then reprinted or loaded back from the
 * history window. Pages are compared as images rendered by the pdftoppm program, and word
 * positions through pdfWords, so a reprint must match its first print on paper. FakePrompts stands
 * in for message boxes and choices, except in one case that drives the real question box through
 * whenModalShows. initTestCase runs first: it puts standard paths in test mode, sets an Italian
 * locale and points settings at a file in the temporary folder.
 */
#include "app/Form_Principale.h"
#include "common/FakePrompts.h"
#include "common/ModalBox.h"
#include "common/PdfWords.h"
#include "history/PrintHistory.h"
#include "history/TStoricoStampe.h"
#include "printing/HeldReport.h"
#include "printing/PrintJob.h"
#include "printing/PrintRoad.h"
#include "printing/SampleLetters.h"
#include "report/ui/FakePrintDialogs.h"
#include "report/ui/PreviewWindow.h"
#include "settings/PrinterProfiles.h"
#include "settings/SettingsFile.h"
#include "ui/QtPrompts.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace velmora;
using history::PrintHistory;
using history::TStoricoStampe;

// Two prints from the main window into PDF files (with "registra" on), then the
// history window reprints one letter of the first print: the same page comes out.
class TestReprint : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // The program's print road, into this history, as the program hands it to the window.
    static TStoricoStampe::Print road(history::PrintHistory &printHistory)
    {
        // The lambda keeps a reference to the history, so the history must outlive the window that
        // holds this road.
        return [&printHistory](QWidget *parent, printing::PrintJob job) {
            // Passing the history lets the road record each reprint, as it does for prints from
            // the main window.
            return printing::PrintRoad::print(parent, std::move(job), &printHistory);
        };
    }

    static QImage page(const QString &pdf, int number)
    {
        // The output name is the PDF name plus -p and the page number; with -singlefile, pdftoppm
        // adds only .png.
        const QString prefix = pdf + QStringLiteral("-p%1").arg(number);
        QProcess p;
        p.start(QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-f"), QString::number(number),
                 QStringLiteral("-l"), QString::number(number), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                 pdf, prefix});
        // If pdftoppm fails, times out or the page does not exist, no PNG is written and the
        // returned image is null. The test uses this to show there is no second page.
        p.waitForFinished(60000);
        return QImage(prefix + QStringLiteral(".png"));
    }

    // A program folder with the shipped templates.
    QString programFolder()
    {
        // Copies the .fr3 templates into a folder of their own. On later calls QFile::copy leaves
        // the files already there as they are.
        const QString program = m_dir.filePath(QStringLiteral("programma"));
        QDir().mkpath(program);
        QDir source(QStringLiteral(VELMORA_TEMPLATES_DIR));
        for (const QString &f : source.entryList({QStringLiteral("*.fr3")}, QDir::Files))
            QFile::copy(source.filePath(f), QDir(program).filePath(f));
        return program;
    }

    static void clickItem(QTreeWidget *tree, QTreeWidgetItem *item)
    {
        // Scrolls first so the item's rectangle is inside the viewport before the click.
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        settings::SettingsFile::useFile(m_dir.filePath(QStringLiteral("velmora.conf")));
    }

    void reprintedLetterMatchesItsFirstPage()
    {
        FakePrompts prompts;
        FakePrintDialogs dialogs;
        const QString program = programFolder();

        // fileName() gives the history's own file name, placed in the temporary folder.
        PrintHistory printHistory(m_dir.filePath(PrintHistory::fileName()));
        QCOMPARE(printHistory.open(), QString());
        printHistory.setRecordsFilePrints(true);

        app::TFormPrincipale form;
        form.setPrintSink(&printHistory);
        form.setTemplateFolder(program);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        letters::WorkingSet &set = *form.workingSet();
        addSampleLetters(set);
        form.radio(letters::LetterKind::Raccomanda)->click();

        const QString first = m_dir.filePath(QStringLiteral("prima.pdf"));
        // FakePrintDialogs writes the print to the file named here.
        dialogs.pdfFile = first;
        form.button(QStringLiteral("TeButton3"))->click();
        // The printer's queue names the job after the document and the day.
        QVERIFY2(dialogs.lastDocName.startsWith(QStringLiteral("Velmora - Raccomandata - ")
                                                + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))),
                 qPrintable(dialogs.lastDocName));

        // The second letter changes before the second print.
        set.moveTo(1);
        // Editing row 1 changes the second letter's recipient, so that letter's page differs
        // between the two PDFs.
        set.edit();
        set.setValue(QStringLiteral("Destinatario"), QStringLiteral("Pierre Martin"));
        QVERIFY(set.confirm());
        const QString second = m_dir.filePath(QStringLiteral("seconda.pdf"));
        dialogs.pdfFile = second;
        form.button(QStringLiteral("TeButton3"))->click();

        // Without "registra" a print to a file is not recorded.
        printHistory.setRecordsFilePrints(false);
        dialogs.pdfFile = m_dir.filePath(QStringLiteral("non-registrata.pdf"));
        form.button(QStringLiteral("TeButton3"))->click();
        // Turned back on so the reprint below is recorded.
        printHistory.setRecordsFilePrints(true);
        // Two, not three: the print made with recording off left no entry.
        QCOMPARE(printHistory.prints().size(), 2);
        QVERIFY(prompts.errors.isEmpty());

        TStoricoStampe window(printHistory, set, road(printHistory), &form);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTreeWidget *prints = window.printList();
        // All prints so far fall on today, so the tree has one day node with the prints under it.
        QCOMPARE(prints->topLevelItemCount(), 1); // one day
        QTreeWidgetItem *today = prints->topLevelItem(0);
        QCOMPARE(today->childCount(), 2);
        clickItem(prints, today->child(1)); // the older print, listed second
        QTableWidget *letterList = window.letterList();
        // The older print holds three letters; column 2 shows the recipient of the still unchanged
        // second letter.
        QCOMPARE(letterList->rowCount(), 3);
        QCOMPARE(letterList->item(1, 2)->text(), QStringLiteral("Jean Dupont"));
        // Clicking the recipient cell selects row 1, the letter to reprint.
        QTest::mouseClick(letterList->viewport(), Qt::LeftButton, {},
                          letterList->visualItemRect(letterList->item(1, 2)).center());
        QCOMPARE(letterList->currentRow(), 1);

        const QString again = m_dir.filePath(QStringLiteral("ristampa.pdf"));
        dialogs.pdfFile = again;
        QTest::mouseClick(window.reprintLetterButton(), Qt::LeftButton);
        QVERIFY(prompts.errors.isEmpty());

        // Page 2 of the first print is that letter's page, and page 1 of the reprint must equal it
        // pixel for pixel.
        const QImage original = page(first, 2);
        const QImage reprinted = page(again, 1);
        QVERIFY(!original.isNull());
        QCOMPARE(reprinted.size(), original.size());
        QVERIFY(reprinted == original);
        QVERIFY(page(second, 2) != original); // the pages do tell letters apart
        QVERIFY(page(again, 2).isNull()); // one letter, one page

        // The reprint went into the history too; searching finds it and the first print.
        QCOMPARE(printHistory.prints().size(), 3);
        // Typing filters the tree. Two prints hold the searched name: the first print and the
        // reprint, because the second print had that letter changed.
        QTest::keyClicks(window.searchEdit(), QStringLiteral("dupont"));
        QCOMPARE(prints->topLevelItem(0)->childCount(), 2);

        // Loading the first print's letters adds them after the letters in progress.
        clickItem(prints, prints->topLevelItem(0)->child(1));
        QTest::mouseClick(window.loadButton(), Qt::LeftButton);
        // Three letters in progress plus the first print's three make six, numbered on, so the
        // last has RecId 6.
        QCOMPARE(set.recordCount(), 6);
        set.last();
        QCOMPARE(set.value(QStringLiteral("RecId")).toInt(), 6);
        // The last loaded letter is the third letter of the first print.
        QCOMPARE(set.value(QStringLiteral("Destinatario")).toString(), QStringLiteral("Studio Bianchi & Figli S.r.l."));
    }

    // A reprint goes through the printer's calibration as the first print did: the
    // same words land on the same places of the paper.
    void reprintUsesThePrintersCalibration()
    {
        FakePrompts prompts;
        FakePrintDialogs dialogs;
        PrintHistory printHistory(m_dir.filePath(QStringLiteral("calibrata.sqlite")));
        QCOMPARE(printHistory.open(), QString());
        printHistory.setRecordsFilePrints(true); // the fake printer writes a file
        // Removes the profile when the test ends, even after an early failure, so it does not
        // reach other cases.
        const auto forget = qScopeGuard([] { settings::PrinterProfiles::remove(QStringLiteral("Ufficio")); });
        settings::PrinterProfile profile;
        profile.printer = QStringLiteral("Ufficio");
        profile.name = QStringLiteral("Ufficio A4");
        // The X offset is the one the check without calibration measures below.
        profile.offsetX = 2.0;
        profile.offsetY = -1.0;
        profile.scaleX = 1.01;
        profile.scaleY = 1.0;
        QVERIFY(settings::PrinterProfiles::store(profile));

        app::TFormPrincipale form;
        form.setPrintSink(&printHistory);
        form.setTemplateFolder(programFolder());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        addSampleLetters(*form.workingSet());
        form.radio(letters::LetterKind::Raccomanda)->click();
        // The fake dialog picks the printer named like the profile, so its calibration is offered.
        dialogs.printerName = QStringLiteral("Ufficio");
        dialogs.pdfFile = m_dir.filePath(QStringLiteral("calibrata.pdf"));
        form.button(QStringLiteral("TeButton3"))->click();
        QCOMPARE(dialogs.offeredProfile, QStringLiteral("Ufficio A4"));
        QCOMPARE(printHistory.prints().size(), 1);

        TStoricoStampe window(printHistory, *form.workingSet(), road(printHistory), &form);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Each reprint clears what the dialog was offered, prints with or without the profile, and
        // returns the words of the PDF it wrote.
        const auto reprint = [&](const QString &name, bool withoutProfile) {
            dialogs.offeredProfile.clear();
            dialogs.withoutProfile = withoutProfile;
            dialogs.pdfFile = m_dir.filePath(name);
            QTest::mouseClick(window.reprintAllButton(), Qt::LeftButton);
            return pdfWords(dialogs.pdfFile);
        };
        const QList<PdfWord> first = pdfWords(m_dir.filePath(QStringLiteral("calibrata.pdf")));
        const QList<PdfWord> again = reprint(QStringLiteral("ristampa-calibrata.pdf"), false);
        QCOMPARE(dialogs.offeredProfile, QStringLiteral("Ufficio A4"));
        QVERIFY(prompts.errors.isEmpty());
        // More than 20 words, so the position check covers a real page.
        QVERIFY(first.size() > 20);
        QCOMPARE(again.size(), first.size());
        for (int i = 0; i < first.size(); ++i) {
            QCOMPARE(again.at(i).text, first.at(i).text);
            QCOMPARE(again.at(i).page, first.at(i).page);
            // Positions must agree within 0.1 point.
            QVERIFY2(qAbs(again.at(i).xMin - first.at(i).xMin) < 0.1 && qAbs(again.at(i).yMin - first.at(i).yMin) < 0.1,
                     qPrintable(first.at(i).text));
        }
        // The calibration is what puts them there: without it the words land 2 mm further left.
        const QList<PdfWord> plain = reprint(QStringLiteral("ristampa-senza.pdf"), true);
        QCOMPARE(plain.size(), first.size());
        // Word positions are in points and are converted to millimetres; 1.9 leaves room for
        // rounding below the 2 mm offset.
        QVERIFY(first.at(0).xMin * ptToMm - plain.at(0).xMin * ptToMm > 1.9);

        // And it is recorded as the first print was: the same document, template,
        // page set-up and letters; only where it went differs.
        const QList<history::PrintEntry> prints = printHistory.prints();
        // Three entries, newest first: the original is last and the first reprint is in the
        // middle.
        QCOMPARE(prints.size(), 3);
        const history::PrintEntry &original = prints.last();
        const history::PrintEntry &firstReprint = prints.at(1);
        // A reprint's printer field holds the PDF path, because the fake printer writes a file.
        QCOMPARE(firstReprint.printer, m_dir.filePath(QStringLiteral("ristampa-calibrata.pdf")));
        QVERIFY(!original.templatePath.isEmpty());
        QVERIFY(!original.templateContent.isEmpty());
        // Both reprints, with and without calibration, must match the original in everything but
        // where they went.
        for (const history::PrintEntry &e : {firstReprint, prints.first()}) {
            QCOMPARE(e.document, original.document);
            QCOMPARE(e.templatePath, original.templatePath);
            QCOMPARE(e.templateHash, original.templateHash);
            QCOMPARE(e.templateContent, original.templateContent);
            QCOMPARE(e.landscape, original.landscape);
            QCOMPARE(e.paperWidth, original.paperWidth);
            QCOMPARE(e.paperHeight, original.paperHeight);
            QCOMPARE(e.topMargin, original.topMargin);
            QCOMPARE(e.leftMargin, original.leftMargin);
            QCOMPARE(e.letterCount, original.letterCount);
            QCOMPARE(printHistory.letters(e.id), printHistory.letters(original.id));
        }
    }

    // "Carica nelle raccomandate" over letters in progress asks whether the print's
    // letters replace them or go after them; "Annulla" or a box closed without an
    // answer changes nothing. Into an empty set they go without a question.
    void loadAsksToReplaceOrAdd()
    {
        FakePrompts prompts;
        PrintHistory printHistory(m_dir.filePath(QStringLiteral("carica.sqlite")));
        QCOMPARE(printHistory.open(), QString());
        {
            letters::WorkingSet printed;
            printed.open();
            addSampleLetters(printed);
            printing::PrintJob job =
                printing::PrintJob::of(printing::PrintDocument::LetterForm, printing::HeldReport(), printed);
            job.target = QStringLiteral("Ufficio");
            QCOMPARE(printHistory.printed(job), QString());
        }
        letters::WorkingSet set;
        set.open();
        set.newLetter();
        set.setValue(QStringLiteral("Destinatario"), QStringLiteral("In corso"));
        QVERIFY(set.confirm());
        // Reads the recipient of every row, in order, to see what loading did.
        const auto recipients = [&set] {
            QStringList names;
            for (int row = 0; row < set.recordCount(); ++row)
                names << set.rowValue(row, set.fieldIndex(QStringLiteral("Destinatario"))).toString();
            return names;
        };
        const QStringList fromPrint = {QStringLiteral("Mario Rossi"), QStringLiteral("Jean Dupont"),
                                       QStringLiteral("Studio Bianchi & Figli S.r.l.")};

        TStoricoStampe window(printHistory, set, road(printHistory));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Each answer gets its own click: -1 is a box closed with no answer and 2 is the third
        // button. After each one the set must still hold only the letter in progress.
        for (int answer : {-1, 2}) {
            prompts.choices = {answer};
            QTest::mouseClick(window.loadButton(), Qt::LeftButton);
            QCOMPARE(recipients(), QStringList{QStringLiteral("In corso")});
        }
        // Both refused loads still asked, each offering the same three buttons.
        QCOMPARE(prompts.offered.size(), 2);
        QCOMPARE(prompts.offered.last(),
                 (QStringList{QStringLiteral("Sostituire"), QStringLiteral("Aggiungere"), QStringLiteral("Annulla")}));
        QCOMPARE(prompts.asked.last(),
                 QStringLiteral("C'è già una raccomandata in corso.\nLe raccomandate di questa stampa (3) devono "
                                "sostituirla o essere aggiunte dopo?\nSostituendo, le raccomandate non salvate "
                                "andranno perdute."));
        // Nothing was loaded, so no notice followed.
        QVERIFY(prompts.informations.isEmpty());

        prompts.choices = {1}; // "Aggiungere"
        QTest::mouseClick(window.loadButton(), Qt::LeftButton);
        // Added after: the letter in progress, then the print's three.
        QCOMPARE(recipients(), QStringList{QStringLiteral("In corso")} + fromPrint);

        prompts.choices = {0}; // "Sostituire"
        QTest::mouseClick(window.loadButton(), Qt::LeftButton);
        QCOMPARE(recipients(), fromPrint);
        QCOMPARE(set.rowValue(0, set.fieldIndex(QStringLiteral("RecId"))).toInt(), 1); // numbered anew
        // The question counts what is there now: one letter plus the three loaded.
        QVERIFY(prompts.asked.last().startsWith(QStringLiteral("Ci sono già 4 raccomandate in corso.")));

        // With the set emptied, the load goes through with no question, so the count of questions
        // asked stays the same.
        set.clearAll();
        const qsizetype asked = prompts.asked.size();
        QTest::mouseClick(window.loadButton(), Qt::LeftButton);
        QCOMPARE(recipients(), fromPrint);
        QCOMPARE(prompts.asked.size(), asked);
    }

    // The same question in the real box: its three buttons in order, Enter on
    // "Aggiungere"; Esc closes it and changes nothing, "Sostituire" replaces.
    void loadQuestionInARealBox()
    {
        // The real question box; the notice after loading is taken by the fake.
        struct RealQuestion : FakePrompts {
            // Overrides only choose, so the question goes to a real QMessageBox while the other
            // prompts stay fake.
            int choose(QWidget *parent, const QString &text, const QStringList &buttons, int defaultButton) override
            {
                return ui::QtPrompts().choose(parent, text, buttons, defaultButton);
            }
        } prompts;
        PrintHistory printHistory(m_dir.filePath(QStringLiteral("carica-vera.sqlite")));
        QCOMPARE(printHistory.open(), QString());
        letters::WorkingSet set;
        set.open();
        addSampleLetters(set);
        printing::PrintJob job =
            printing::PrintJob::of(printing::PrintDocument::LetterForm, printing::HeldReport(), set);
        job.target = QStringLiteral("Ufficio");
        QCOMPARE(printHistory.printed(job), QString());
        // The set is emptied after recording, so the window later has a letter in progress to ask
        // about.
        set.clearAll();
        set.newLetter();
        set.setValue(QStringLiteral("Destinatario"), QStringLiteral("In corso"));
        QVERIFY(set.confirm());

        TStoricoStampe window(printHistory, set, road(printHistory));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList captions;
        QString defaultCaption;
        // Registered before the click, because the click does not return while the box is open.
        whenModalShows([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            QList<QAbstractButton *> buttons = box->buttons();
            // Sorted by x so the order is the one seen on screen, not the order buttons() returns.
            std::sort(buttons.begin(), buttons.end(),
                      [](QAbstractButton *a, QAbstractButton *b) { return a->x() < b->x(); });
            for (QAbstractButton *b : buttons)
                captions << b->text();
            defaultCaption = box->defaultButton() ? box->defaultButton()->text() : QString();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        QTest::mouseClick(window.loadButton(), Qt::LeftButton);
        QCOMPARE(captions,
                 (QStringList{QStringLiteral("Sostituire"), QStringLiteral("Aggiungere"), QStringLiteral("Annulla")}));
        QCOMPARE(defaultCaption, QStringLiteral("Aggiungere"));
        // Esc left the single letter in progress.
        QCOMPARE(set.recordCount(), 1);

        whenModalShows([](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            for (QAbstractButton *b : box->buttons()) {
                if (b->text() == QLatin1String("Sostituire"))
                    QTest::mouseClick(b, Qt::LeftButton);
            }
        });
        QTest::mouseClick(window.loadButton(), Qt::LeftButton);
        // Replacing removed the letter in progress and left the print's three.
        QCOMPARE(set.recordCount(), 3);
        QCOMPARE(set.rowValue(0, set.fieldIndex(QStringLiteral("Destinatario"))).toString(),
                 QStringLiteral("Mario Rossi"));
    }

    // From the preview: a print to a printer is recorded; to a PDF file, or a PDF
    // export, only with "registra".
    void previewPrintsFollowTheSameRule()
    {
        FakePrompts prompts;
        FakePrintDialogs dialogs;
        // open() is not called in this case, and the prints are recorded all the same.
        PrintHistory printHistory(m_dir.filePath(QStringLiteral("anteprima.sqlite")));
        app::TFormPrincipale form;
        form.setPrintSink(&printHistory);
        form.setTemplateFolder(programFolder());
        form.show();
        addSampleLetters(*form.workingSet());

        // The click opens the preview and returns only after it closes. A 10 ms timer therefore
        // finds the visible PreviewWindow, acts on it once and rejects it.
        const auto inPreview = [&](const std::function<void(reportui::PreviewWindow *)> &act) {
            bool shown = false;
            QTimer poll;
            poll.setInterval(10);
            connect(&poll, &QTimer::timeout, this, [&] {
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    auto *preview = qobject_cast<reportui::PreviewWindow *>(w);
                    // shown keeps the action from running twice if the timer fires again.
                    if (preview && preview->isVisible() && !shown) {
                        shown = true;
                        poll.stop();
                        act(preview);
                        preview->reject();
                    }
                }
            });
            poll.start();
            form.button(QStringLiteral("TeButton4"))->click(); // "Anteprima"
            QVERIFY(shown);
        };
        // printPages writes to the fake dialog's PDF file and exportPdf to the name FakePrompts
        // hands out.
        dialogs.pdfFile = m_dir.filePath(QStringLiteral("anteprima-1.pdf"));
        prompts.fileNames = {m_dir.filePath(QStringLiteral("esportata-1.pdf"))};
        inPreview([](reportui::PreviewWindow *preview) {
            QVERIFY(preview->printPages());
            QVERIFY(preview->exportPdf());
        });
        // Both were prints to files, so with recording off neither was kept.
        QCOMPARE(printHistory.prints().size(), 0);

        printHistory.setRecordsFilePrints(true);
        dialogs.pdfFile = m_dir.filePath(QStringLiteral("anteprima-2.pdf"));
        prompts.fileNames = {m_dir.filePath(QStringLiteral("esportata-2.pdf"))};
        inPreview([](reportui::PreviewWindow *preview) {
            QVERIFY(preview->printPages());
            QVERIFY(preview->exportPdf());
        });
        const auto prints = printHistory.prints();
        // With recording on, the print and the export are both kept, and the export is the newest.
        QCOMPARE(prints.size(), 2);
        QCOMPARE(prints.first().printer, m_dir.filePath(QStringLiteral("esportata-2.pdf")));
        // All three sample letters went into the export.
        QCOMPARE(prints.first().letterCount, 3);
        QVERIFY(!prints.first().landscape); // a preview is portrait, and so was what it printed
        QVERIFY(prompts.errors.isEmpty());
    }
};

QTEST_MAIN(TestReprint)
#include "ReprintTest.moc"
