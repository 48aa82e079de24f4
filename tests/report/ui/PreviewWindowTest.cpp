/*
 * Tests of the print preview window, driven through its actions, keys, page box, page list and
 * find box. The report comes from the built-in letter layout over three rows held by a Fixture.
 * Before each test, init builds new fake prompts, a new fixture and a new window. It prepares the
 * report once and gives the window a page setup with a callback that prepares again through the
 * same fixture, so a test can count re-preparations in Fixture::prepared. Print tests install a
 * FakePrintDialogs for their own scope. Export tests point SettingsFile at a temporary file and
 * put it back with a scope guard. Tests about long, live or empty reports build their own
 * PreviewWindow and data sets.
 */
#include "report/ui/PreviewWindow.h"
#include "common/FakePrompts.h"
#include "common/ModalBox.h"
#include "report/builtin/BuiltinLayouts.h"
#include "report/layout/ListDataSet.h"
#include "report/layout/ReportPreparer.h"
#include "report/ui/FakePrintDialogs.h"
#include "report/ui/PageSetupDialog.h"
#include "report/ui/PageView.h"
#include "report/ui/ReportPrinter.h"
#include "settings/SettingsFile.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmora;
using reportui::PreviewWindow;

namespace {

// The built-in letter layout over three recipients: three 140 x 140 mm pages.
class Fixture {
public:
    // The data set's name and its two column names are the ones the letter layout is given here;
    // each appended row becomes one recipient.
    Fixture()
        : rows(QStringLiteral("frxDBDataset1"), {QStringLiteral("Destinatario"), QStringLiteral("Des_Comune")})
    {
        layout = report::BuiltinLayouts::letterLayout();
        // Two of the three cities contain "roma" when case is ignored (ROMA, ROMAGNANO) and the
        // third does not, which the find test depends on for exactly two hits.
        rows.appendRow({QStringLiteral("Mario Rossi"), QStringLiteral("ROMA")});
        rows.appendRow({QStringLiteral("Anna Verdi"), QStringLiteral("ROMAGNANO")});
        rows.appendRow({QStringLiteral("Luca Neri"), QStringLiteral("MILANO")});
    }
    // Each call counts itself and runs a new preparer over the current layout and rows, so a test
    // can tell how many times the window asked for a new preparation.
    report::PreparedReport prepare()
    {
        ++prepared;
        report::ReportPreparer preparer(layout);
        preparer.addDataSet(&rows);
        return preparer.prepare();
    }

    report::Report layout;
    report::ListDataSet rows;
    // Incremented by each prepare(): once by init, and once more for each re-preparation the
    // window requests through the page-setup callback.
    int prepared = 0;
};

} // namespace

// Each private slot is a test; Qt Test calls init before it and cleanup after it, so every test
// starts from a new, exposed window on page 1 of 3.
class TestPreview : public QObject {
    Q_OBJECT

    std::unique_ptr<FakePrompts> m_prompts;
    std::unique_ptr<Fixture> m_fixture;
    // The page-setup callback captures this and reaches m_fixture, so the window has to be
    // destroyed before the fixture; cleanup resets them in that order.
    std::unique_ptr<PreviewWindow> m_window;

private slots:
    // The window is shown and waited on until it is exposed, so the scroll area, page view and
    // page list have real sizes before the zoom and list tests measure them.
    void init()
    {
        m_prompts = std::make_unique<FakePrompts>();
        m_fixture = std::make_unique<Fixture>();
        m_window = std::make_unique<PreviewWindow>();
        m_window->setPrepared(m_fixture->prepare());
        m_window->setPageSetup(m_fixture->layout.page(1), [this] { return m_fixture->prepare(); });
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        m_window.reset();
        m_fixture.reset();
        m_prompts.reset();
    }

    // The window starts modal and maximized, titled in Italian, at a zoom of exactly 1.0.
    void opensModalMaximizedAtRealSize()
    {
        QVERIFY(m_window->isModal());
        QVERIFY(m_window->windowState() & Qt::WindowMaximized);
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Anteprima di stampa"));
        QCOMPARE(m_window->zoom(), 1.0);
        // At 100 % a millimetre is a millimetre of the screen.
        reportui::PageView *view = m_window->pageView();
        // Real size: at a logical DPI of 96, a millimetre becomes 96 / 25.4 ≈ 3.78 pixels.
        QCOMPARE(view->pixelsPerMm(), view->logicalDpiX() / 25.4);
        // Every listed action must be found by its name; QVERIFY2 reports the missing name.
        for (const char *name : {"print", "pdf", "setup", "zoomIn", "zoomOut", "zoom100", "pageWidth", "wholePage",
                                 "find", "findNext", "first", "previous", "next", "last"})
            QVERIFY2(m_window->action(QString::fromLatin1(name)), name);
        QCOMPARE(m_window->action(QStringLiteral("print"))->text(), QStringLiteral("Stampa"));
        QCOMPARE(m_window->action(QStringLiteral("pdf"))->text(), QStringLiteral("Esporta in PDF"));
    }

    // currentPage is 0-based, while the page box and its "Pagina N di M" text are 1-based.
    void pagesAndNavigation()
    {
        QCOMPARE(m_window->pageCount(), 3);
        QSpinBox *box = m_window->pageBox();
        QCOMPARE(box->text(), QStringLiteral("Pagina 1 di 3"));
        // On the first page "previous" is disabled; on the last page "next" is disabled.
        QVERIFY(!m_window->action(QStringLiteral("previous"))->isEnabled());
        m_window->action(QStringLiteral("next"))->trigger();
        QCOMPARE(m_window->currentPage(), 1);
        m_window->action(QStringLiteral("last"))->trigger();
        QCOMPARE(box->text(), QStringLiteral("Pagina 3 di 3"));
        QVERIFY(!m_window->action(QStringLiteral("next"))->isEnabled());
        m_window->action(QStringLiteral("first"))->trigger();
        QCOMPARE(m_window->currentPage(), 0);
        // A box value of 2 shows the page with index 1.
        box->setValue(2);
        QCOMPARE(m_window->currentPage(), 1);
        // PageDown moves forward one page, and Ctrl+Home goes back to the first page.
        QTest::keyClick(m_window.get(), Qt::Key_PageDown);
        QCOMPARE(m_window->currentPage(), 2);
        QTest::keyClick(m_window.get(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(m_window->currentPage(), 0);

        // The page list: one thumbnail a page; choosing one shows that page.
        QListView *list = m_window->pageList();
        // One row per page, labelled "Pagina N" and carrying a thumbnail icon as its decoration.
        QCOMPARE(list->model()->rowCount(), 3);
        const QModelIndex third = list->model()->index(2, 0);
        QCOMPARE(third.data().toString(), QStringLiteral("Pagina 3"));
        QVERIFY(!third.data(Qt::DecorationRole).value<QIcon>().isNull());
        // Picking row 2 moves the window to page index 2, and the box follows with the 1-based
        // value 3.
        list->setCurrentIndex(third);
        QCOMPARE(m_window->currentPage(), 2);
        QCOMPARE(box->value(), 3);
    }

    // zoom100 comes before zoomOut, so the zoomOut check starts again from 1.0 rather than from
    // the zoomed-in value.
    void zoom()
    {
        m_window->action(QStringLiteral("zoomIn"))->trigger();
        QVERIFY(m_window->zoom() > 1.0);
        m_window->action(QStringLiteral("zoom100"))->trigger();
        m_window->action(QStringLiteral("zoomOut"))->trigger();
        QVERIFY(m_window->zoom() < 1.0);

        auto *scroll = m_window->findChild<QScrollArea *>();
        // After wholePage the page view fits the viewport's height. After pageWidth its width is
        // within 40 pixels of the viewport's width.
        m_window->action(QStringLiteral("wholePage"))->trigger();
        QVERIFY(m_window->pageView()->height() <= scroll->viewport()->height());
        m_window->action(QStringLiteral("pageWidth"))->trigger();
        QVERIFY(qAbs(m_window->pageView()->width() - scroll->viewport()->width()) < 40);
    }

    // find returns the number of hits and shows the first one. highlightedBoxes holds the hits on
    // the page being shown. currentHit counts from 0, and findNext wraps from the last hit back to
    // the first.
    void findMarksHitsAndSteps()
    {
        // "roma": the city of page 1 and of page 2 ("ROMAGNANO"), not page 3.
        QCOMPARE(m_window->find(QStringLiteral("roma")), 2);
        QCOMPARE(m_window->currentPage(), 0);
        QCOMPARE(m_window->highlightedBoxes().size(), 1);
        QVERIFY(m_window->findNext());
        QCOMPARE(m_window->currentPage(), 1);
        QCOMPARE(m_window->currentHit(), 1);
        QVERIFY(m_window->findNext()); // back to the first
        QCOMPARE(m_window->currentPage(), 0);

        // Typing in the box and pressing Enter; a text not found is said.
        m_window->findEdit()->setText(QStringLiteral("Neri"));
        // Enter in the find box searches for its text. A text with no hits sets the count to 0 and
        // shows one information that names the text.
        QTest::keyClick(m_window->findEdit(), Qt::Key_Return);
        QCOMPARE(m_window->currentPage(), 2);
        m_window->findEdit()->setText(QStringLiteral("Bianchi"));
        QTest::keyClick(m_window->findEdit(), Qt::Key_Return);
        QCOMPARE(m_window->hitCount(), 0);
        QCOMPARE(m_prompts->informations.size(), 1);
        QVERIFY(m_prompts->informations.first().contains(QLatin1String("Bianchi")));
    }

    // Each export here is preceded by queueing one name in fileNames, which answers its file
    // dialog.
    void exportToPdf()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("anteprima.pdf"));
        m_prompts->fileNames << path;
        m_window->action(QStringLiteral("pdf"))->trigger();
        QVERIFY(QFile::exists(path));
        // Cancelled file dialog: nothing written, no error.
        QVERIFY(!m_window->exportPdf());
        QVERIFY(m_prompts->errors.isEmpty());
    }

    // "Esporta in PDF" proposes what the pages are and today's date, in the folder of
    // the last export (home before any, in this window or another), and asks before it
    // writes over a file.
    void exportProposesANameInTheLastFolder()
    {
        // A settings file in a temporary folder makes the remembered export folder start empty.
        // The scope guard puts back the unnamed file even when a QCOMPARE returns early.
        QTemporaryDir dir;
        settings::SettingsFile::useFile(dir.filePath(QStringLiteral("velmora.conf")));
        const auto restore = qScopeGuard([] { settings::SettingsFile::useFile(QString()); });
        // The proposed name is the document name, a space, and today's date in dd-MM-yyyy.
        const QString today = QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy"));
        m_window->setDocumentName(QStringLiteral("Raccomandate"));
        const QString atHome = QDir::home().filePath(QStringLiteral("Raccomandate %1.pdf").arg(today));
        // With no export remembered yet, the proposal lies in the home folder.
        QCOMPARE(m_window->proposedPdfFile(), atHome);

        const QString folder = dir.filePath(QStringLiteral("uscite"));
        QVERIFY(QDir().mkpath(folder));
        const QString file = QDir(folder).filePath(QStringLiteral("prima.pdf"));
        m_prompts->fileNames << file;
        QVERIFY(m_window->exportPdf());
        // The file dialog was given the proposed full path in the home folder.
        QCOMPARE(m_prompts->dialogFolders.last(), atHome);
        // After an export the chosen file's folder is remembered, but the proposed name stays
        // document name plus date, not "prima.pdf".
        QCOMPARE(m_window->proposedPdfFile(), QDir(folder).filePath(QStringLiteral("Raccomandate %1.pdf").arg(today)));
        // The remembered folder is kept in the settings file, so a new window with another
        // document name proposes the same folder.
        PreviewWindow other;
        other.setDocumentName(QStringLiteral("Distinta"));
        QCOMPARE(other.proposedPdfFile(), QDir(folder).filePath(QStringLiteral("Distinta %1.pdf").arg(today)));

        // An existing file: No, or a box closed without an answer, keeps it; Sì replaces it.
        {
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("vecchio");
        }
        const auto content = [&file] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // Both No and a dismissed box make exportPdf return false and leave the old content in
        // place.
        for (FakePrompts::Answer answer : {FakePrompts::Answer::No, FakePrompts::Answer::Dismissed}) {
            m_prompts->fileNames << file;
            m_prompts->answers = {answer};
            QVERIFY(!m_window->exportPdf());
            QCOMPARE(content(), QByteArray("vecchio"));
        }
        // The question quotes only the file's name, not its folder.
        QCOMPARE(m_prompts->asked.last(), QStringLiteral("Il file \"prima.pdf\" esiste già.\nSostituirlo?"));
        m_prompts->fileNames << file;
        m_prompts->answers = {FakePrompts::Answer::Yes};
        QVERIFY(m_window->exportPdf());
        // After Sì the file now holds a PDF, which starts with "%PDF", and no error was shown.
        QVERIFY(content().startsWith("%PDF"));
        QVERIFY(m_prompts->errors.isEmpty());
    }

    // The real save dialog opens in that folder with the proposed name typed in.
    void realDialogShowsTheProposedName()
    {
        QTemporaryDir dir;
        settings::SettingsFile::useFile(dir.filePath(QStringLiteral("velmora.conf")));
        const auto restore = qScopeGuard([] { settings::SettingsFile::useFile(QString()); });
        m_window->setDocumentName(QStringLiteral("Avvisi di ricevimento"));
        m_prompts->fileNames << dir.filePath(QStringLiteral("prima.pdf"));
        QVERIFY(m_window->exportPdf());
        // The first export remembers the temporary folder; dropping the fake prompts lets the next
        // export reach a real QFileDialog.
        m_prompts.reset();

        QString typed;
        QString folder;
        // Once the modal dialog is up, the callback reads the typed name from the child named
        // "fileNameEdit" and the dialog's folder, then rejects it, so exportPdf returns false.
        whenModalShows([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            QVERIFY(dialog);
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            typed = name->text();
            folder = dialog->directory().absolutePath();
            dialog->reject();
        });
        QVERIFY(!m_window->exportPdf());
        QCOMPARE(typed,
                 QStringLiteral("Avvisi di ricevimento %1.pdf")
                     .arg(QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy"))));
        // The folder is the one remembered from the export made before the prompts were dropped.
        QCOMPARE(folder, QDir(dir.path()).absolutePath());
    }

    // The fake dialogs stay installed until this function ends; with pdfFile still empty, the
    // first print is cancelled after one question about 3 pages.
    void printThroughTheDialog()
    {
        FakePrintDialogs dialogs;
        QVERIFY(!m_window->printPages()); // cancelled
        QCOMPARE(dialogs.asked, 1);
        QCOMPARE(dialogs.lastPageCount, 3);

        QTemporaryDir dir;
        dialogs.pdfFile = dir.filePath(QStringLiteral("stampa.pdf"));
        dialogs.fromPage = 2;
        dialogs.toPage = 3;
        QVERIFY(m_window->printPages());
        QVERIFY(QFile::exists(dialogs.pdfFile));
        // The check runs only when pdfinfo is on the PATH; otherwise the test stops at the file's
        // existence.
        if (!QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) {
            QProcess info;
            info.start(QStringLiteral("pdfinfo"), {dialogs.pdfFile});
            info.waitForFinished();
            const QString out = QString::fromUtf8(info.readAllStandardOutput());
            // Pages 2 to 3 give 2 pages, and each page is 140 mm square, which is 140 / 25.4 × 72
            // ≈ 396.85 points.
            QVERIFY2(out.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))), qPrintable(out));
            // 140 x 140 mm exactly: a PDF chosen in the print dialog is written like an export.
            QVERIFY2(out.contains(QLatin1String("396.85 x 396.85 pts")), qPrintable(out));
        }
    }

    // pages holds 0-based indexes chosen out of 4 pages; current is -1 in the rows that print no
    // current page.
    void pageRanges_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<int>>("pages");
        QTest::newRow("tutte") << int(QPrinter::AllPages) << 0 << 0 << -1 << QList<int>{0, 1, 2, 3};
        // Pages 2 to 3 (1-based) give indexes 1 and 2, and a range of 3 to 9 is cut at the fourth
        // page, giving indexes 2 and 3.
        QTest::newRow("da 2 a 3") << int(QPrinter::PageRange) << 2 << 3 << -1 << QList<int>{1, 2};
        QTest::newRow("oltre la fine") << int(QPrinter::PageRange) << 3 << 9 << -1 << QList<int>{2, 3};
        QTest::newRow("pagina corrente") << int(QPrinter::CurrentPage) << 0 << 0 << 1 << QList<int>{1};
    }

    void pageRanges()
    {
        QFETCH(int, range);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, current);
        QFETCH(QList<int>, pages);
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPrintRange(QPrinter::PrintRange(range));
        // 0 means no range in the data, so setFromTo is called only for rows that give one.
        if (from > 0)
            printer.setFromTo(from, to);
        QCOMPARE(reportui::ReportPrinter::pagesToPrint(printer, 4, current), pages);
    }

    // The setup change goes through applyPageSetup, so the window prepares again through the
    // fixture's callback exactly once.
    void pageSetupPreparesAgain()
    {
        const int before = m_fixture->prepared;
        const double topBefore = m_window->prepared().pages.at(0).items.at(0).rect.top();
        m_window->goToPage(1);
        m_window->applyPageSetup([](report::ReportPage &page) {
            page.topMargin = 3;
            page.paperWidth = 150;
        });
        QCOMPARE(m_fixture->prepared, before + 1);
        QCOMPARE(m_window->prepared().pages.at(0).width, 150.0);
        // The first item moves down by the 3 mm the new top margin adds, and the width follows the
        // 150 mm paper.
        QCOMPARE(m_window->prepared().pages.at(0).items.at(0).rect.top(), topBefore + 3);
        // The page being shown (index 1) is kept across the re-preparation.
        QCOMPARE(m_window->currentPage(), 1);
    }

    // A landscape A4 page stored as 297 × 210 is shown in the dialog as upright 210 × 297, with
    // the width box disabled for a named paper.
    void pageSetupDialog()
    {
        report::ReportPage page;
        page.paperWidth = 297;
        page.paperHeight = 210;
        page.orientation = report::ReportPage::Orientation::Landscape;
        page.leftMargin = 4;
        reportui::PageSetupDialog dialog(page);
        // The paper is shown upright, recognised as A4.
        QCOMPARE(dialog.paperWidth()->value(), 210.0);
        QCOMPARE(dialog.paperHeight()->value(), 297.0);
        QCOMPARE(dialog.paper()->currentIndex(), 0);
        QVERIFY(dialog.landscape()->isChecked());
        QVERIFY(!dialog.paperWidth()->isEnabled());

        dialog.portrait()->setChecked(true);
        dialog.margin(QStringLiteral("top"))->setValue(-12.5);
        // Switching to portrait with index 1 writes 148 × 210 and paperSize 11, keeps the negative
        // top margin as typed, and leaves the untouched left margin at 4.
        dialog.paper()->setCurrentIndex(1); // A5
        dialog.applyTo(page);
        QCOMPARE(page.orientation, report::ReportPage::Orientation::Portrait);
        QCOMPARE(page.paperWidth, 148.0);
        QCOMPARE(page.paperHeight, 210.0);
        QCOMPARE(page.paperSize, 11);
        QCOMPARE(page.topMargin, -12.5);
        QCOMPARE(page.leftMargin, 4.0);

        // A custom label wider than high stays as it is in portrait.
        report::ReportPage label;
        // paperSize 256 with 95 × 15 keeps the width editable, and applyTo leaves the sizes as
        // they are rather than turning them upright.
        label.paperWidth = 95;
        label.paperHeight = 15;
        label.paperSize = 256;
        reportui::PageSetupDialog custom(label);
        QVERIFY(custom.paperWidth()->isEnabled());
        custom.applyTo(label);
        QCOMPARE(label.paperWidth, 95.0);
        QCOMPARE(label.paperHeight, 15.0);
    }

    // A long report: a page typed in the page box, the page keys and the page
    // list all show the very page asked for.
    void largeReportShowsThePageAsked()
    {
        const int count = 3000;
        // Zero-padding to five digits keeps one name from containing another: without it "Cliente
        // 234" would be found inside "Cliente 2345".
        const auto name = [](int i) { return QStringLiteral("Cliente %1").arg(i, 5, 10, QLatin1Char('0')); };
        report::ListDataSet many(QStringLiteral("frxDBDataset1"), {QStringLiteral("Destinatario")});
        for (int i = 1; i <= count; ++i)
            many.appendRow({name(i)});
        report::ReportPreparer preparer(m_fixture->layout);
        preparer.addDataSet(&many);
        m_window->setPrepared(preparer.prepare());
        QCOMPARE(m_window->pageCount(), count);
        // shows checks that the page view, currentPage and the 1-based box agree, and that the
        // page shown carries the recipient with that number, one recipient per page.
        const auto shows = [&](int number) {
            const int page = m_window->pageView()->page();
            if (page != m_window->currentPage() || m_window->pageBox()->value() != page + 1)
                return false;
            for (const report::PreparedItem &item : m_window->prepared().pages.at(page).items) {
                if (item.text.contains(name(number)))
                    return true;
            }
            return false;
        };
        QListView *list = m_window->pageList();
        // The list follows when its current row is the current page and that row is at least
        // partly inside the viewport.
        const auto listFollows = [&] {
            const QModelIndex current = list->currentIndex();
            return current.row() == m_window->currentPage()
                && list->viewport()->rect().intersects(list->visualRect(current));
        };

        QSpinBox *box = m_window->pageBox();
        // Ctrl+A selects the box's text, so the typed digits replace it; Return commits the value.
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QStringLiteral("2345"));
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(shows(2345));
        QVERIFY(listFollows());
        QCOMPARE(box->text(), QStringLiteral("Pagina 2345 di 3000"));

        QTest::keyClick(m_window.get(), Qt::Key_PageDown);
        QVERIFY(shows(2346));
        QTest::keyClick(m_window.get(), Qt::Key_End, Qt::ControlModifier);
        QVERIFY(shows(count));
        QVERIFY(listFollows());

        // In the list: to the top, a click on the second page, then to the end.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Home);
        QVERIFY(shows(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
        QVERIFY(shows(2));
        // How far three PageDowns move depends on how many rows fit the viewport, so the check
        // only asks that it passed page 3 and that everything agrees.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(list, Qt::Key_PageDown);
        QVERIFY(m_window->currentPage() > 2);
        QVERIFY(shows(m_window->currentPage() + 1));
        QVERIFY(listFollows());
        QTest::keyClick(list, Qt::Key_End);
        QVERIFY(shows(count));
    }

    // A long report opens on its first pages while the rest is prepared; the
    // page count grows, printing waits for the end, and "Annulla" stops it.
    void showsPagesWhilePreparing()
    {
        report::ListDataSet many(QStringLiteral("frxDBDataset1"), {QStringLiteral("Destinatario")});
        for (int i = 1; i <= 1000; ++i)
            many.appendRow({QStringLiteral("Cliente %1").arg(i)});
        PreviewWindow live;
        QList<int> counts;
        int calls = 0;
        bool shownWhilePreparing = false;
        report::ReportPreparer preparer(m_fixture->layout);
        preparer.addDataSet(&many);
        preparer.setPagesSoFar([&](const report::PreparedReport &soFar) {
            const bool goOn = live.showPagesSoFar(soFar);
            ++calls;
            counts << live.pageCount();
            // isVisible becomes true only through showPagesSoFar. During preparation printing is
            // disabled, the cancel button is visible, and the label starts with the Italian
            // preparing text.
            shownWhilePreparing = shownWhilePreparing
                || (live.isVisible() && live.preparing() && !live.action(QStringLiteral("print"))->isEnabled()
                    && live.cancelButton()->isVisible()
                    && live.preparingLabel()->text().startsWith(QLatin1String("Preparazione delle pagine")));
            if (calls == 2) {
                QTest::keyClick(&live, Qt::Key_PageDown); // looked at while it grows
                QTest::qWait(250); // long enough for the count to be taken again
            }
            return goOn;
        });
        report::PreparedReport done = preparer.prepare();
        QVERIFY(shownWhilePreparing);
        // The first partial report holds 64 pages; later ones grow, and the last one still falls
        // short of the 1000 rows, which arrive only through setPrepared.
        QCOMPARE(counts.first(), 64);
        QVERIFY(counts.last() > counts.first());
        QVERIFY(counts.last() < 1000);
        live.setPrepared(std::move(done));
        QCOMPARE(live.pageCount(), 1000);
        QVERIFY(!live.preparing());
        // setPrepared keeps the page reached by the PageDown made during preparation, index 1,
        // instead of going back to the first page.
        QCOMPARE(live.currentPage(), 1); // where the clerk went
        QVERIFY(live.action(QStringLiteral("print"))->isEnabled());
        QVERIFY(!live.cancelButton()->isVisible());
        live.hide();

        // Again, with "Annulla" pressed: the preparation stops, the window closes.
        PreviewWindow again;
        calls = 0;
        report::ReportPreparer second(m_fixture->layout);
        second.addDataSet(&many);
        // goOn is taken before the click, so the third call still answers true; the fourth call's
        // showPagesSoFar answers false, and prepare returns a cancelled, empty report.
        second.setPagesSoFar([&](const report::PreparedReport &soFar) {
            const bool goOn = again.showPagesSoFar(soFar);
            if (++calls == 3)
                QTest::mouseClick(again.cancelButton(), Qt::LeftButton);
            return goOn;
        });
        const report::PreparedReport stopped = second.prepare();
        QVERIFY(stopped.cancelled);
        QVERIFY(stopped.pages.isEmpty());
        QVERIFY(again.cancelled());
        QVERIFY(!again.isVisible());
        QCOMPARE(calls, 4); // told once more, and that answer stopped it
    }

    // A report with no pages shows "Pagina 0 di 0", disables printing and page setup, and finds
    // nothing.
    void emptyPreview()
    {
        PreviewWindow empty;
        empty.setPrepared({});
        QCOMPARE(empty.pageBox()->text(), QStringLiteral("Pagina 0 di 0"));
        QVERIFY(!empty.action(QStringLiteral("print"))->isEnabled());
        QVERIFY(!empty.action(QStringLiteral("setup"))->isEnabled());
        QCOMPARE(empty.find(QStringLiteral("x")), 0);
    }
};

QTEST_MAIN(TestPreview)
#include "PreviewWindowTest.moc"
