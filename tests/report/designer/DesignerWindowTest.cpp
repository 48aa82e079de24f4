#include "report/designer/DesignerWindow.h"
#include "common/FakePrompts.h"
#include "common/FileBytes.h"
#include "common/ModalBox.h"
#include "common/PdfWords.h"
#include "common/ReportElements.h"
#include "report/designer/DataPanel.h"
#include "report/designer/DesignCanvas.h"
#include "report/designer/Measures.h"
#include "report/designer/PropertyPanel.h"
#include "report/designer/TextEditorDialog.h"
#include "report/fr3/Fr3Reader.h"
#include "report/fr3/Fr3Writer.h"
#include "report/layout/ListDataSet.h"
#include "report/layout/ReportPreparer.h"
#include "report/paint/Barcode.h"
#include "report/ui/PreviewWindow.h"
#include "table/ProgramLocale.h"
#include "ui/QtPrompts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>

using namespace velmora::report;
using velmora::reportdesigner::DesignCanvas;
using velmora::reportdesigner::DesignerWindow;

namespace {

const QString templates = QStringLiteral(VELMORA_TEST_DATA "/../../data/templates");

// A copy of a shipped template in a temporary folder, opened in a document.
struct Opened {
    QTemporaryDir dir;
    QString path;
    ReportDocument doc;
    QByteArray original;

    explicit Opened(const QString &name)
    {
        path = dir.filePath(name);
        QFile::copy(templates + QLatin1Char('/') + name, path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        original = fileBytes(path);
        doc.setReport(Fr3Reader::readFile(path).report);
    }
};

void clickObject(DesignCanvas *canvas, const ReportDocument &doc, quint32 id,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPoint centre = canvas->toWidget(doc.paperRect(id)).center().toPoint();
    QTest::mouseClick(canvas, Qt::LeftButton, modifiers, centre);
}

using Word = PdfWord;

QList<Word> printWithCli(const QString &templatePath, const QString &pdf, const QStringList &options = {})
{
    QProcess p;
    p.start(QStringLiteral(VELMORA_PROGRAM_DIR "/velmora-cli"),
            QStringList{QStringLiteral("stampa"), QStringLiteral(VELMORA_TEST_DATA "/report/lettere3.bck"),
                        QStringLiteral("--pdf"), pdf, QStringLiteral("--modello"), templatePath}
                + options);
    p.waitForFinished(120000);
    if (p.exitCode() != 0)
        qWarning() << p.readAllStandardError();
    return pdfWords(pdf);
}

} // namespace

class TestDesignerWindow : public QObject {
    Q_OBJECT

private slots:
    void arrowKeysMoveAndUndoKeysUndo();
    void dragWithTheMouseIsOneStep();
    void rubberBandAndShiftClickSelect();
    void panelAndCanvasFollowEachOther();
    void closeAsksAboutChanges();
    void saveWithoutFileNameAsks();
    void saveAsAsksBeforeReplacing();
    void saveAsReplaceQuestionInARealBox();
    void newLayout();
    void realBoxOnClose();
    void openAsksAboutChangesFirst_data();
    void openAsksAboutChangesFirst();
    void openRefusesABrokenTemplate();
    void realBoxOnOpen();
    void previewDatesAsTheCommandLinePrints();
    void zoomKeepsThePointerStill();
    void pagesAsTabs();
    void emptyReportGetsABlankPage();
    void movedThreeMillimetresOnPaper();
    void fieldDroppedOntoABandAndTextEdited();
    void insertFromTheMenuAndTabThroughObjects();
    void clipboardBetweenTwoWindows();
    void previewShowsTheLayoutAsItStands();
    void templateFromNothingPrintsTheLetters();
    void namesAndFontsTypedInThePanel();
    void barcodeIsAnObjectLikeTheOthers();
    void labelWithABarcodeFromNothing();
    void statusBarFollowsUndoAndAgreesWithThePanel();
    void emptyTextBoxStaysInSight();
    void picturePanel();
};

void TestDesignerWindow::arrowKeysMoveAndUndoKeysUndo()
{
    Opened t(QStringLiteral("AvvisoRicevimentoMittente.fr3"));
    DesignerWindow window(&t.doc);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const quint32 memo = elementNamed(t.doc, QStringLiteral("Memo2"));
    const double left = t.doc.object(memo)->left;
    const double top = t.doc.object(memo)->top;
    clickObject(window.canvas(), t.doc, memo);
    QCOMPARE(window.session()->selection(), QList<quint32>{memo});
    QVERIFY(t.doc.undoStack()->count() == 0); // a click moves nothing

    QTest::keyClick(window.canvas(), Qt::Key_Right); // one grid step
    QTest::keyClick(window.canvas(), Qt::Key_Down, Qt::ControlModifier); // a tenth
    QTest::keyClick(window.canvas(), Qt::Key_Down, Qt::ControlModifier);
    QVERIFY(std::abs(t.doc.object(memo)->left - (left + 1.0)) < 1e-9);
    QVERIFY(std::abs(t.doc.object(memo)->top - (top + 0.2)) < 1e-9);
    QCOMPARE(t.doc.undoStack()->count(), 1);
    QVERIFY(window.findChild<QLabel *>(QStringLiteral("geometryLabel"))->text().startsWith(QLatin1String("Sinistra")));
    QVERIFY(window.windowTitle().contains(QLatin1String("AvvisoRicevimentoMittente.fr3")));

    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Fr3Writer::toData(t.doc.report()), t.original);
    QTest::keyClick(&window, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(std::abs(t.doc.object(memo)->left - (left + 1.0)) < 1e-9);

    // Shift+arrow makes it wider; Delete takes it away, undo brings it back.
    const double width = t.doc.object(memo)->width;
    QTest::keyClick(window.canvas(), Qt::Key_Right, Qt::ShiftModifier);
    QVERIFY(std::abs(t.doc.object(memo)->width - (width + 1.0)) < 1e-9);
    QTest::keyClick(window.canvas(), Qt::Key_Delete);
    QVERIFY(!t.doc.object(memo));
    while (t.doc.undoStack()->canUndo())
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Fr3Writer::toData(t.doc.report()), t.original);
    FakePrompts prompts; // closing an unchanged editor asks nothing
    window.close();
    QVERIFY(prompts.asked.isEmpty());
}

void TestDesignerWindow::dragWithTheMouseIsOneStep()
{
    Opened t(QStringLiteral("AvvisoRicevimentoMittente.fr3"));
    DesignerWindow window(&t.doc);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    DesignCanvas *canvas = window.canvas();
    const quint32 memo = elementNamed(t.doc, QStringLiteral("Memo3"));
    const ReportObject start = *t.doc.object(memo);
    const QPoint from = canvas->toWidget(t.doc.paperRect(memo)).center().toPoint();
    const double perMm = canvas->pixelsPerMm();
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 5; ++i)
        QTest::mouseMove(canvas, from + QPoint(int(i * 2.6 * perMm), int(i * 0.9 * perMm)));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, from + QPoint(int(13 * perMm), int(4.5 * perMm)));
    // Snapped to the 1 mm grid.
    const ReportObject &moved = *t.doc.object(memo);
    QCOMPARE(moved.left, std::round(start.left + 13));
    QCOMPARE(moved.top, std::round(start.top + 4.5));
    QCOMPARE(t.doc.undoStack()->count(), 1);

    // A band's lower edge, dragged, sets its height.
    const quint32 band = t.doc.report().pages.at(0).bands.at(0).id;
    const double height = t.doc.band(band)->height;
    const QRectF bandBox = canvas->toWidget(t.doc.paperRect(band));
    const QPoint edge(int(bandBox.center().x()), int(bandBox.bottom()));
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, edge);
    QTest::mouseMove(canvas, edge + QPoint(0, int(5 * perMm)));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, edge + QPoint(0, int(10 * perMm)));
    QVERIFY2(std::abs(t.doc.band(band)->height - std::round(height + 10)) < 1.01,
             qPrintable(QString::number(t.doc.band(band)->height)));
    QCOMPARE(t.doc.undoStack()->count(), 2);
    t.doc.undoStack()->undo();
    t.doc.undoStack()->undo();
    QCOMPARE(Fr3Writer::toData(t.doc.report()), t.original);
    FakePrompts prompts;
    window.close();
}

void TestDesignerWindow::rubberBandAndShiftClickSelect()
{
    Opened t(QStringLiteral("AvvisoRicevimentoMittente.fr3"));
    DesignerWindow window(&t.doc);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    DesignCanvas *canvas = window.canvas();
    const quint32 memo2 = elementNamed(t.doc, QStringLiteral("Memo2"));
    const quint32 memo3 = elementNamed(t.doc, QStringLiteral("Memo3"));
    clickObject(canvas, t.doc, memo2);
    clickObject(canvas, t.doc, memo3, Qt::ShiftModifier);
    QCOMPARE(window.session()->selection(), (QList<quint32>{memo2, memo3}));
    clickObject(canvas, t.doc, memo2, Qt::ControlModifier);
    QCOMPARE(window.session()->selection(), QList<quint32>{memo3});

    // A frame drawn around both picks both.
    const QRectF both = t.doc.paperRect(memo2).united(t.doc.paperRect(memo3)).adjusted(-2, -1, 2, 1);
    const QPoint a = canvas->toWidget(both.topLeft()).toPoint();
    const QPoint b = canvas->toWidget(both.bottomRight()).toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, a);
    QTest::mouseMove(canvas, (a + b) / 2);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, b);
    QVERIFY(window.session()->isSelected(memo2));
    QVERIFY(window.session()->isSelected(memo3));
    QVERIFY(t.doc.undoStack()->count() == 0);
    FakePrompts prompts;
    window.close();
}

void TestDesignerWindow::panelAndCanvasFollowEachOther()
{
    Opened t(QStringLiteral("AvvisoRicevimentoMittente.fr3"));
    DesignerWindow window(&t.doc);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const quint32 memo = elementNamed(t.doc, QStringLiteral("Memo2"));
    clickObject(window.canvas(), t.doc, memo);
    auto *left = window.panel()->findChild<QDoubleSpinBox *>(QStringLiteral("leftEdit"));
    QVERIFY(left && left->isVisible());
    QCOMPARE(left->value(), std::round(t.doc.object(memo)->left * 10) / 10);

    // Typed as a clerk types it, with the decimal comma.
    QLineEdit *line = left->findChild<QLineEdit *>();
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("25,5"));
    QTest::keyClick(line, Qt::Key_Return);
    QVERIFY2(std::abs(t.doc.object(memo)->left - 25.5) < 1e-9, qPrintable(QString::number(t.doc.object(memo)->left)));
    QCOMPARE(t.doc.undoStack()->count(), 1);

    // Moved on the canvas, the panel shows it.
    QTest::keyClick(window.canvas(), Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(left->value(), 25.6);

    // Text and font from the panel reach the object.
    auto *italic = window.panel()->findChild<QAbstractButton *>(QStringLiteral("italic"));
    // The panel scrolls when the window is small: bring the box into sight first.
    auto *panelArea = qobject_cast<QScrollArea *>(window.panel()->parentWidget()->parentWidget());
    QVERIFY(panelArea);
    panelArea->ensureWidgetVisible(italic);
    const bool wasItalic = t.doc.object(memo)->font.italic();
    QCOMPARE(italic->isChecked(), wasItalic);
    QTest::mouseClick(italic, Qt::LeftButton);
    QCOMPARE(t.doc.object(memo)->font.italic(), !wasItalic);
    QVERIFY(!t.doc.object(memo)->parentFont);

    // A band chosen on the canvas shows the band's height.
    const quint32 band = t.doc.report().pages.at(0).bands.at(0).id;
    const QRectF bandBox = window.canvas()->toWidget(t.doc.paperRect(band));
    QTest::mouseClick(window.canvas(), Qt::LeftButton, Qt::NoModifier,
                      (bandBox.bottomRight() - QPointF(3, 8)).toPoint());
    QCOMPARE(window.session()->current(), band);
    auto *height = window.panel()->findChild<QDoubleSpinBox *>(QStringLiteral("bandHeight"));
    QVERIFY(height->isVisible());
    QCOMPARE(height->value(), std::round(t.doc.band(band)->height * 10) / 10);
    FakePrompts prompts;
    prompts.answers = {FakePrompts::Answer::No};
    window.close();
}

void TestDesignerWindow::closeAsksAboutChanges()
{
    Opened t(QStringLiteral("AvvisoRicevimentoMittente.fr3"));
    FakePrompts prompts;
    DesignerWindow window(&t.doc);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.session()->select({elementNamed(t.doc, QStringLiteral("Memo2"))});
    QTest::keyClick(window.canvas(), Qt::Key_Right, Qt::ControlModifier);
    const QByteArray edited = Fr3Writer::toData(t.doc.report());

    prompts.answers = {FakePrompts::Answer::Cancel};
    window.close();
    QVERIFY(window.isVisible());
    QCOMPARE(prompts.asked, QStringList{QStringLiteral("Salvare le modifiche in AvvisoRicevimentoMittente.fr3?")});

    prompts.answers = {FakePrompts::Answer::No};
    window.close();
    QVERIFY(!window.isVisible());
    QCOMPARE(fileBytes(t.path), t.original); // not saved, the layout keeps the change
    QCOMPARE(Fr3Writer::toData(t.doc.report()), edited);

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    prompts.answers = {FakePrompts::Answer::Yes};
    window.close();
    QVERIFY(!window.isVisible());
    QCOMPARE(fileBytes(t.path), edited);
    QVERIFY(prompts.dialogFolders.isEmpty()); // "Salva" of a named layout asks nothing
    QVERIFY(!t.doc.isModified());

    // A second save of the edited layout equals the first.
    QVERIFY(window.save());
    QCOMPARE(fileBytes(t.path), edited);

    // A value typed in the panel and not yet confirmed is saved with Ctrl+S.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    auto *top = window.panel()->findChild<QDoubleSpinBox *>(QStringLiteral("topEdit"));
    QLineEdit *line = top->findChild<QLineEdit *>();
    top->setFocus();
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("33,3"));
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!t.doc.isModified());
    QVERIFY(std::abs(Fr3Reader::readFile(t.path).report.pages.at(0).bands.at(0).objects.at(1).top - 33.3) < 1e-9);
    window.close();
}

void TestDesignerWindow::saveWithoutFileNameAsks()
{
    QTemporaryDir dir;
    FakePrompts prompts;
    ReportDocument doc;
    doc.setReport(DesignerWindow::blankLayout());
    DesignerWindow window(&doc);
    QVERIFY(window.windowTitle().contains(QLatin1String("Untitled.fr3")));

    prompts.fileNames = {QString()}; // the dialog cancelled
    QVERIFY(!window.save());
    prompts.fileNames = {dir.filePath(QStringLiteral("Nuovo"))};
    QVERIFY(window.save());
    const QString saved = dir.filePath(QStringLiteral("Nuovo.fr3"));
    QCOMPARE(doc.fileName(), saved);
    QVERIFY(window.windowTitle().contains(QLatin1String("Nuovo.fr3")));
    const Fr3ReadResult back = Fr3Reader::readFile(saved);
    QVERIFY(back.ok());
    QCOMPARE(back.report.pages.at(0).name, QStringLiteral("Page1"));
    QCOMPARE(back.report.pages.at(0).leftMargin, 10.0);
    QCOMPARE(back.report.pageCount(), 2); // the data page and Page1

    // "Salva con nome" asks even with a name, and the new name sticks.
    prompts.fileNames = {dir.filePath(QStringLiteral("Altro.fr3"))};
    QVERIFY(window.saveAs());
    QCOMPARE(doc.fileName(), dir.filePath(QStringLiteral("Altro.fr3")));
    QCOMPARE(prompts.dialogFolders.size(), 3);
}

// "Salva con nome" onto a file that exists asks first: No, or a box closed
// without an answer, leaves the file and the layout's name as they were.
void TestDesignerWindow::saveAsAsksBeforeReplacing()
{
    Opened t(QStringLiteral("StampaRaccomandata.fr3"));
    const QString other = t.dir.filePath(QStringLiteral("AvvisoRicevimentoMittente.fr3"));
    QFile::copy(templates + QStringLiteral("/AvvisoRicevimentoMittente.fr3"), other);
    const QByteArray otherBefore = fileBytes(other);
    FakePrompts prompts;
    DesignerWindow window(&t.doc);
    for (FakePrompts::Answer answer : {FakePrompts::Answer::No, FakePrompts::Answer::Dismissed}) {
        prompts.fileNames = {other};
        prompts.answers = {answer};
        QVERIFY(!window.saveAs());
        QCOMPARE(fileBytes(other), otherBefore);
        QCOMPARE(t.doc.fileName(), t.path);
    }
    QCOMPARE(prompts.asked,
             QStringList(2, QStringLiteral("Il file \"AvvisoRicevimentoMittente.fr3\" esiste già.\nSostituirlo?")));
    // Typed without its extension, the same file is meant and asked for.
    prompts.fileNames = {t.dir.filePath(QStringLiteral("AvvisoRicevimentoMittente"))};
    prompts.answers = {FakePrompts::Answer::No};
    QVERIFY(!window.saveAs());
    QCOMPARE(prompts.asked.size(), 3);
    QCOMPARE(fileBytes(other), otherBefore);

    prompts.fileNames = {other};
    prompts.answers = {FakePrompts::Answer::Yes};
    QVERIFY(window.saveAs());
    QCOMPARE(t.doc.fileName(), other);
    QVERIFY(fileBytes(other) != otherBefore); // the letter form under the receipt's name
    QVERIFY(Fr3Reader::readFile(other).ok());

    // A new name is not asked about.
    prompts.fileNames = {t.dir.filePath(QStringLiteral("Nuovo.fr3"))};
    QVERIFY(window.saveAs());
    QCOMPARE(prompts.asked.size(), 4);
}

void TestDesignerWindow::saveAsReplaceQuestionInARealBox()
{
    Opened t(QStringLiteral("StampaRaccomandata.fr3"));
    const QString other = t.dir.filePath(QStringLiteral("Altro.fr3"));
    {
        QFile f(other);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<TfrxReport/>");
    }
    // The file dialog answered by the fake, the question by the real box.
    struct RealQuestions : FakePrompts {
        Answer confirm(QWidget *parent, const QString &text, Stakes stakes) override
        {
            return velmora::ui::QtPrompts().confirm(parent, text, stakes);
        }
    } prompts;
    DesignerWindow window(&t.doc);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (const bool byEscape : {true, false}) {
        QString shown;
        whenModalShows<QMessageBox>([&shown, byEscape](QMessageBox *box) {
            shown = box->text();
            if (byEscape) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton *b : box->buttons()) {
                if (b->text() == QLatin1String("&No"))
                    b->click();
            }
        });
        prompts.fileNames = {other};
        QVERIFY(!window.saveAs());
        QCOMPARE(shown, QStringLiteral("Il file \"Altro.fr3\" esiste già.\nSostituirlo?"));
        QCOMPARE(fileBytes(other), QByteArray("<TfrxReport/>"));
    }
    whenModalShows<QMessageBox>([](QMessageBox *box) {
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == QStringLiteral("&Sì"))
                b->click();
        }
    });
    prompts.fileNames = {other};
    QVERIFY(window.saveAs());
    QVERIFY(Fr3Reader::readFile(other).ok());
    QCOMPARE(t.doc.fileName(), other);
    window.close();
}

void TestDesignerWindow::newLayout()
{
    Opened t(QStringLiteral("StampaRaccomandata.fr3"));
    FakePrompts prompts;
    DesignerWindow window(&t.doc);
    window.session()->select({elementNamed(t.doc, QStringLiteral("Memo1"))});
    window.session()->nudge(1, 0, false);
    prompts.answers = {FakePrompts::Answer::Cancel};
    window.newLayout();
    QCOMPARE(t.doc.fileName(), t.path); // kept
    prompts.answers = {FakePrompts::Answer::No};
    window.newLayout();
    QVERIFY(t.doc.fileName().isEmpty());
    const Report &r = t.doc.report();
    QCOMPARE(r.attributes.value(QStringLiteral("ScriptLanguage")), QStringLiteral("PascalScript"));
    QCOMPARE(r.pages.size(), 1);
    QCOMPARE(r.pages.at(0).paperSize, 9);
    QCOMPARE(r.pages.at(0).paperWidth, 210.0);
    QCOMPARE(r.pages.at(0).paperHeight, 297.0);
    QCOMPARE(r.pages.at(0).orientation, ReportPage::Orientation::Portrait);
    QCOMPARE(r.pages.at(0).topMargin, 10.0);
    QVERIFY(!t.doc.isModified());
    QCOMPARE(fileBytes(t.path), t.original);
}

void TestDesignerWindow::realBoxOnClose()
{
    Opened t(QStringLiteral("AvvisoRicevimentoDestinatario.fr3"));
    DesignerWindow window(&t.doc);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.session()->select({elementNamed(t.doc, QStringLiteral("Memo2"))});
    window.session()->nudge(0, 1, true);
    QString shown;
    NextModal<QMessageBox> question([&shown](QMessageBox *box) {
        shown = box->text();
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == QLatin1String("Annulla"))
                b->click();
        }
    });
    window.close();
    QVERIFY(question.seen());
    QCOMPARE(shown, QStringLiteral("Salvare le modifiche in AvvisoRicevimentoDestinatario.fr3?"));
    QVERIFY(window.isVisible());
    FakePrompts prompts;
    prompts.answers = {FakePrompts::Answer::No};
    window.close();
    QVERIFY(!window.isVisible());
}

void TestDesignerWindow::openAsksAboutChangesFirst_data()
{
    QTest::addColumn<FakePrompts::Answer>("answer");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("saved");
    QTest::newRow("yes: saved, then opened") << FakePrompts::Answer::Yes << true << true;
    QTest::newRow("no: opened, the file untouched") << FakePrompts::Answer::No << true << false;
    QTest::newRow("cancel: nothing") << FakePrompts::Answer::Cancel << false << false;
    QTest::newRow("box closed: nothing") << FakePrompts::Answer::Dismissed << false << false;
}

// "Apri..." from the real menu and from Ctrl+O: the question of "Chiudi" first,
// then the file dialog in the template's folder.
void TestDesignerWindow::openAsksAboutChangesFirst()
{
    QFETCH(FakePrompts::Answer, answer);
    QFETCH(bool, opened);
    QFETCH(bool, saved);
    Opened t(QStringLiteral("StampaRaccomandata.fr3"));
    const QString other = t.dir.filePath(QStringLiteral("AvvisoRicevimentoMittente.fr3"));
    QVERIFY(QFile::copy(templates + QStringLiteral("/AvvisoRicevimentoMittente.fr3"), other));
    FakePrompts prompts;
    DesignerWindow window(&t.doc);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The File menu holds it after "Nuovo", with its key.
    QMenu *fileMenu = nullptr;
    for (QAction *a : window.findChild<QMenuBar *>()->actions())
        if (a->text() == QLatin1String("&File"))
            fileMenu = a->menu();
    QVERIFY(fileMenu);
    QAction *openItem = fileMenu->actions().value(1);
    QVERIFY(openItem);
    QCOMPARE(openItem->text(), QStringLiteral("Apri..."));
    QCOMPARE(openItem->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));

    window.session()->select({elementNamed(t.doc, QStringLiteral("Memo1"))});
    QTest::keyClick(window.canvas(), Qt::Key_Right, Qt::ControlModifier);
    QVERIFY(t.doc.isModified());
    const QByteArray edited = Fr3Writer::toData(t.doc.report());

    prompts.answers = {answer};
    prompts.fileNames = {other};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(prompts.asked, QStringList{QStringLiteral("Salvare le modifiche in StampaRaccomandata.fr3?")});
    QCOMPARE(fileBytes(t.path), saved ? edited : t.original);
    QCOMPARE(t.doc.fileName(), opened ? other : t.path);
    if (!opened) {
        QVERIFY(prompts.dialogFolders.isEmpty()); // no file dialog after Cancel
        QCOMPARE(Fr3Writer::toData(t.doc.report()), edited);
        QVERIFY(t.doc.isModified());
        prompts.answers = {FakePrompts::Answer::No};
        window.close();
        return;
    }
    QCOMPARE(prompts.dialogFolders, QStringList{t.dir.path()});
    QVERIFY(!t.doc.isModified());
    QVERIFY(window.windowTitle().contains(QLatin1String("AvvisoRicevimentoMittente.fr3")));
    QVERIFY(elementNamed(t.doc, QStringLiteral("Memo2")) != 0);

    // Nothing changed since: the menu item goes straight to the dialog, and a
    // cancelled dialog keeps the template.
    prompts.asked.clear();
    fileMenu->popup(window.mapToGlobal(QPoint(10, 10)));
    QVERIFY(QTest::qWaitForWindowExposed(fileMenu));
    fileMenu->setActiveAction(openItem);
    QTest::keyClick(fileMenu, Qt::Key_Return);
    QVERIFY(prompts.asked.isEmpty());
    QCOMPARE(prompts.dialogFolders.size(), 2);
    QCOMPARE(t.doc.fileName(), other);
    window.close();
}

// A file that is missing or not a template is said, and the open layout stays.
void TestDesignerWindow::openRefusesABrokenTemplate()
{
    Opened t(QStringLiteral("StampaRaccomandata.fr3"));
    const QString broken = t.dir.filePath(QStringLiteral("Rotto.fr3"));
    QFile f(broken);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\"?><TfrxReport><TfrxReportPage Name=\"Page1\"");
    f.close();
    FakePrompts prompts;
    DesignerWindow window(&t.doc);
    const QByteArray before = Fr3Writer::toData(t.doc.report());
    for (const QString &path : {broken, t.dir.filePath(QStringLiteral("Manca.fr3"))}) {
        prompts.errors.clear();
        prompts.fileNames = {path};
        QVERIFY(!window.openTemplate());
        QCOMPARE(prompts.errors.size(), 1);
        QCOMPARE(t.doc.fileName(), t.path);
        QCOMPARE(Fr3Writer::toData(t.doc.report()), before);
    }
    QVERIFY(prompts.errors.constFirst().contains(QLatin1String("Manca.fr3")));
    QVERIFY(prompts.asked.isEmpty());
}

void TestDesignerWindow::realBoxOnOpen()
{
    Opened t(QStringLiteral("StampaRaccomandata.fr3"));
    DesignerWindow window(&t.doc);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.session()->select({elementNamed(t.doc, QStringLiteral("Memo1"))});
    window.session()->nudge(0, 1, true);
    QString shown;
    whenModalShows<QMessageBox>([&shown](QMessageBox *box) {
        shown = box->text();
        for (QAbstractButton *b : box->buttons())
            if (b->text() == QLatin1String("Annulla"))
                b->click();
    });
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(shown, QStringLiteral("Salvare le modifiche in StampaRaccomandata.fr3?"));
    QCOMPARE(t.doc.fileName(), t.path);
    QVERIFY(t.doc.isModified());
    FakePrompts prompts;
    prompts.answers = {FakePrompts::Answer::No};
    window.close();
}

// The editor's preview writes dates as the command line prints them: the
// programs' own start-up settings, whatever the machine's language (the tests
// run in the C locale).
void TestDesignerWindow::previewDatesAsTheCommandLinePrints()
{
    velmora::table::ProgramLocale::install();
    QTemporaryDir dir;
    Report layout;
    ReportPage page;
    page.name = QStringLiteral("Page1");
    Band title;
    title.kind = Band::Kind::ReportTitle;
    title.className = QStringLiteral("TfrxReportTitle");
    title.name = QStringLiteral("ReportTitle1");
    title.width = 190;
    title.height = 40;
    const QStringList texts = {QStringLiteral("Roma, [Date]"),
                               QStringLiteral("[FormatDateTime('dddd d mmmm yyyy', Date)]")};
    for (int i = 0; i < texts.size(); ++i) {
        ReportObject memo;
        memo.name = QStringLiteral("Memo%1").arg(i + 1);
        memo.left = 10;
        memo.top = 5 + 10 * i;
        memo.width = 150;
        memo.height = 6;
        memo.text = texts.at(i);
        title.objects.append(memo);
    }
    page.bands.append(title);
    layout.pages.append(page);
    const QString path = dir.filePath(QStringLiteral("Data.fr3"));
    QVERIFY(Fr3Writer::writeFile(layout, path));

    ReportDocument doc;
    doc.setReport(Fr3Reader::readFile(path).report);
    DesignerWindow window(&doc);
    QStringList shown;
    for (const PreparedPage &p : window.preparePreview(false).pages)
        for (const PreparedItem &item : p.items)
            shown << item.text;
    const QDate today = QDate::currentDate();
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    QCOMPARE(shown,
             (QStringList{QStringLiteral("Roma, ") + today.toString(QStringLiteral("dd/MM/yyyy")),
                          italian.dayName(today.dayOfWeek()) + QLatin1Char(' ') + QString::number(today.day())
                              + QLatin1Char(' ') + italian.monthName(today.month()) + QLatin1Char(' ')
                              + QString::number(today.year())}));

    QStringList printed;
    for (const Word &w : printWithCli(path, dir.filePath(QStringLiteral("data.pdf"))))
        if (w.page == 1)
            printed << w.text;
    QCOMPARE(printed.join(QLatin1Char(' ')), shown.join(QLatin1Char(' ')));
}

void TestDesignerWindow::zoomKeepsThePointerStill()
{
    Opened t(QStringLiteral("AvvisoRicevimentoMittente.fr3"));
    DesignerWindow window(&t.doc);
    window.resize(900, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    DesignCanvas *canvas = window.canvas();
    QWidget *viewport = canvas->parentWidget();
    const QPointF paperPoint(60, 40);
    const QPoint pointer = canvas->toWidget(paperPoint).toPoint();
    const QPoint onScreen = canvas->mapTo(viewport, pointer);
    auto wheel = [&](int steps) {
        const QPoint at = canvas->mapFrom(viewport, onScreen);
        QWheelEvent event(at, canvas->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas, &event);
    };
    wheel(2);
    QVERIFY(canvas->zoom() > 1.5);
    // The paper under the pointer is the same, within a pixel.
    const QPointF under = canvas->toMm(canvas->mapFrom(viewport, onScreen));
    QVERIFY2(QLineF(under, paperPoint).length() < 1.0 / canvas->pixelsPerMm() + 1e-9,
             qPrintable(QStringLiteral("%1 %2").arg(under.x()).arg(under.y())));
    wheel(30);
    QCOMPARE(canvas->zoom(), DesignCanvas::maxZoom);
    wheel(-60);
    QCOMPARE(canvas->zoom(), DesignCanvas::minZoom);
    // "100 %" from the menu.
    window.findChild<QAction *>(QStringLiteral("zoom100Action"))->trigger();
    QCOMPARE(canvas->zoom(), 1.0);
    QVERIFY(t.doc.undoStack()->count() == 0);
}

void TestDesignerWindow::pagesAsTabs()
{
    ReportDocument doc;
    doc.setReport(
        Fr3Reader::readFile(QStringLiteral(VELMORA_TEST_DATA "/samples/fr3/acbr__DANFeRetrato_Basic.fr3")).report);
    DesignerWindow window(&doc);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *tabs = window.findChild<QTabBar *>(QStringLiteral("pageTabs"));
    QVERIFY(tabs->isVisible());
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(1), doc.report().pages.at(1).name);
    QCOMPARE(window.canvas()->pageId(), doc.report().pages.at(0).id);
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
    QCOMPARE(window.canvas()->pageId(), doc.report().pages.at(1).id);
    QCOMPARE(window.session()->current(), doc.report().pages.at(1).id);
}

void TestDesignerWindow::emptyReportGetsABlankPage()
{
    Report empty;
    NextModal<DesignerWindow> editor([](DesignerWindow *window) {
        QVERIFY(window->windowTitle().contains(QLatin1String("Untitled.fr3")));
        window->close();
    });
    DesignerWindow::edit(empty, nullptr);
    QVERIFY(editor.seen());
    QCOMPARE(empty.pages.size(), 1);
    QCOMPARE(empty.pages.at(0).name, QStringLiteral("Page1"));
    QCOMPARE(empty.pages.at(0).rightMargin, 10.0);
    QVERIFY(!empty.dataPage.name.isEmpty());
    QVERIFY(empty.pages.at(0).paperWidth > 0);
}

void TestDesignerWindow::movedThreeMillimetresOnPaper()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(), "pdftotext is not installed");
    Opened t(QStringLiteral("AvvisoRicevimentoMittente.fr3"));
    const QList<Word> before = printWithCli(t.path, t.dir.filePath(QStringLiteral("prima.pdf")));
    QVERIFY(!before.isEmpty());

    // The addressee of this card is the sender: "Studio Bianchi S.r.l.".
    FakePrompts prompts;
    DesignerWindow window(&t.doc);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    clickObject(window.canvas(), t.doc, elementNamed(t.doc, QStringLiteral("Memo2")));
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(window.canvas(), Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!t.doc.isModified());
    window.close();
    QVERIFY(prompts.asked.isEmpty());

    const QList<Word> after = printWithCli(t.path, t.dir.filePath(QStringLiteral("dopo.pdf")));
    QCOMPARE(after.size(), before.size());
    int moved = 0;
    for (int i = 0; i < before.size(); ++i) {
        QCOMPARE(after.at(i).text, before.at(i).text);
        const double dx = (after.at(i).xMin - before.at(i).xMin) * ptToMm;
        const double dy = (after.at(i).yMin - before.at(i).yMin) * ptToMm;
        QVERIFY(std::abs(dy) < 0.05);
        const bool isName = after.at(i).text == QLatin1String("Studio") || after.at(i).text == QLatin1String("Bianchi")
            || after.at(i).text == QLatin1String("S.r.l.");
        if (isName) {
            QVERIFY2(std::abs(dx - 3.0) <= 0.1,
                     qPrintable(QStringLiteral("%1 moved %2 mm").arg(after.at(i).text).arg(dx)));
            ++moved;
        } else {
            QVERIFY2(std::abs(dx) < 0.05, qPrintable(after.at(i).text));
        }
    }
    QVERIFY(moved >= 3);
}

void TestDesignerWindow::fieldDroppedOntoABandAndTextEdited()
{
    Opened t(QStringLiteral("AvvisoRicevimentoMittente.fr3"));
    DesignerWindow window(&t.doc);
    DataCatalog catalog;
    catalog.dataSets.append(
        {QStringLiteral("frxDBDataset1"), {{QStringLiteral("Destinatario"), 100}, {QStringLiteral("Des_Cap"), 5}}, {}});
    window.setDataCatalog(catalog);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    FakePrompts prompts;

    // The panel's own drag data for "Des_Cap", dropped inside the first band.
    const QList<QTreeWidgetItem *> found =
        window.dataPanel()->findItems(QStringLiteral("Des_Cap"), Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(found.size(), 1);
    const QModelIndex index = window.dataPanel()->model()->index(1, 0, window.dataPanel()->model()->index(0, 0));
    QCOMPARE(index.data().toString(), QStringLiteral("Des_Cap"));
    std::unique_ptr<QMimeData> mime(window.dataPanel()->model()->mimeData({index}));
    QVERIFY(mime);
    const Band &band = t.doc.report().pages.first().bands.first();
    const QRectF bandBox = t.doc.paperRect(band.id);
    const QPoint at = window.canvas()->toWidget(bandBox.topLeft() + QPointF(12.2, 1.1)).toPoint();
    QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.canvas(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.canvas(), &drop);
    QCOMPARE(window.session()->selection().size(), 1);
    const quint32 memo = window.session()->selection().first();
    QCOMPARE(t.doc.object(memo)->text, QStringLiteral("[frxDBDataset1.\"Des_Cap\"]"));
    QCOMPARE(t.doc.bandOf(memo)->id, band.id);
    QVERIFY(std::abs(t.doc.object(memo)->left - 12.0) < 0.51);

    // Enter opens the text editor; a broken expression is refused with its
    // place, the editor stays open; a good one is taken.
    bool refused = false;
    whenModalShows<velmora::reportdesigner::TextEditorDialog>([&](velmora::reportdesigner::TextEditorDialog *dialog) {
        QPlainTextEdit *edit = dialog->editor();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("CAP [1 +]"));
        QPushButton *ok = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        refused = dialog->isVisible() && prompts.errors.size() == 1
            && prompts.errors.first().contains(QLatin1String("carattere 5"));
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("CAP "));
        // Double-clicking a value of the list puts it where the cursor is.
        const QList<QTreeWidgetItem *> cap =
            dialog->dataPanel()->findItems(QStringLiteral("Des_Cap"), Qt::MatchExactly | Qt::MatchRecursive);
        emit dialog->dataPanel()->itemDoubleClicked(cap.first(), 0);
        QTest::mouseClick(ok, Qt::LeftButton);
        if (dialog->isVisible())
            dialog->reject(); // never leave the test waiting on it
    });
    QTest::keyClick(window.canvas(), Qt::Key_Return);
    QVERIFY(refused);
    QCOMPARE(t.doc.object(memo)->text, QStringLiteral("CAP [frxDBDataset1.\"Des_Cap\"]"));
    QCOMPARE(t.doc.undoStack()->count(), 2);
    while (t.doc.undoStack()->canUndo())
        t.doc.undoStack()->undo();
    QCOMPARE(Fr3Writer::toData(t.doc.report()), t.original);
}

void TestDesignerWindow::insertFromTheMenuAndTabThroughObjects()
{
    Opened t(QStringLiteral("AvvisoRicevimentoMittente.fr3"));
    DesignerWindow window(&t.doc);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    FakePrompts prompts;
    const quint32 first = elementNamed(t.doc, QStringLiteral("Memo2"));
    clickObject(window.canvas(), t.doc, first);
    const int before = t.doc.page(window.canvas()->pageId())->objectCount();
    window.findChild<QAction *>(QStringLiteral("insertRectangleAction"))->trigger();
    QCOMPARE(t.doc.page(window.canvas()->pageId())->objectCount(), before + 1);
    const quint32 shape = window.session()->selection().first();
    QCOMPARE(t.doc.object(shape)->className, QStringLiteral("TfrxShapeView"));
    QCOMPARE(t.doc.bandOf(shape)->id, t.doc.bandOf(first)->id);
    // It lands where the clerk clicked (on the 1 mm grid, the click itself
    // within a pixel), not in the band's corner.
    const QPointF clicked = t.doc.paperRect(first).center();
    const QPointF landed = t.doc.paperRect(shape).topLeft();
    QVERIFY2(
        std::abs(landed.x() - clicked.x()) <= 0.8 && std::abs(landed.y() - clicked.y()) <= 0.8,
        qPrintable(QStringLiteral("%1,%2 %3,%4").arg(landed.x()).arg(landed.y()).arg(clicked.x()).arg(clicked.y())));
    QTest::keyClick(window.canvas(), Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(t.doc.object(window.session()->selection().first())->className, QStringLiteral("TfrxMemoView"));

    // Tab walks the objects in order and comes round; Shift+Tab goes back.
    QList<quint32> order;
    for (const Band &b : t.doc.page(window.canvas()->pageId())->bands)
        for (const ReportObject &o : b.objects)
            order << o.id;
    for (const ReportObject &o : t.doc.page(window.canvas()->pageId())->objects)
        order << o.id;
    window.session()->clearSelection();
    QTest::keyClick(window.canvas(), Qt::Key_Tab);
    QCOMPARE(window.session()->selection().first(), order.first());
    QTest::keyClick(window.canvas(), Qt::Key_Tab);
    QCOMPARE(window.session()->selection().first(), order.at(1));
    QTest::keyClick(window.canvas(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(window.canvas(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(window.session()->selection().first(), order.last());
    QVERIFY(window.canvas()->hasFocus());
    while (t.doc.undoStack()->canUndo())
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Fr3Writer::toData(t.doc.report()), t.original);
}

void TestDesignerWindow::clipboardBetweenTwoWindows()
{
    // Copied in one editor with Ctrl+C, pasted in another with Ctrl+V
    // through the system clipboard; Ctrl+X and Ctrl+D in the first.
    Opened a(QStringLiteral("AvvisoRicevimentoMittente.fr3"));
    Opened b(QStringLiteral("AvvisoRicevimentoDestinatario.fr3"));
    DesignerWindow first(&a.doc);
    DesignerWindow second(&b.doc);
    first.show();
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(&first));
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    FakePrompts prompts;

    const quint32 memo = elementNamed(a.doc, QStringLiteral("Memo2"));
    const ReportObject copied = *a.doc.object(memo);
    // Shortcuts go to the active window, as for the clerk.
    auto activate = [](QWidget *w) {
        QApplication::setActiveWindow(w);
        return QTest::qWaitForWindowActive(w);
    };
    QVERIFY(activate(&first));
    clickObject(first.canvas(), a.doc, memo);
    QTest::keyClick(first.canvas(), Qt::Key_C, Qt::ControlModifier);
    QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("<TfrxMemoView")));
    QCOMPARE(a.doc.undoStack()->count(), 0);

    const quint32 target = elementNamed(b.doc, QStringLiteral("Memo2"));
    QVERIFY(activate(&second));
    clickObject(second.canvas(), b.doc, target);
    const int before = b.doc.page(second.canvas()->pageId())->objectCount();
    QTest::keyClick(second.canvas(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(b.doc.page(second.canvas()->pageId())->objectCount(), before + 1);
    const ReportObject &pasted = *b.doc.object(second.session()->selection().first());
    QCOMPARE(pasted.text, copied.text);
    QCOMPARE(b.doc.bandOf(pasted.id)->id, b.doc.bandOf(target)->id);
    QVERIFY(pasted.name != QStringLiteral("Memo2"));
    QCOMPARE(b.doc.undoStack()->count(), 1);

    // Text from elsewhere: nothing pasted, and the clerk is told so.
    QGuiApplication::clipboard()->setText(QStringLiteral("Mario Rossi, Via Roma 1"));
    QTest::keyClick(second.canvas(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(b.doc.undoStack()->count(), 1);
    QCOMPARE(prompts.informations.size(), 1);
    QVERIFY(prompts.informations.first().contains(QStringLiteral("non è stato incollato nulla")));

    QVERIFY(activate(&first));
    clickObject(first.canvas(), a.doc, memo);
    QTest::keyClick(first.canvas(), Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(a.doc.undoStack()->count(), 1);
    QCOMPARE(a.doc.object(first.session()->selection().first())->text, copied.text);
    QTest::keyClick(first.canvas(), Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(a.doc.undoStack()->count(), 2);
    QVERIFY(first.session()->selection().isEmpty());
    while (a.doc.undoStack()->canUndo())
        QTest::keyClick(&first, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Fr3Writer::toData(a.doc.report()), a.original);
    prompts.answers = {FakePrompts::Answer::No};
}

void TestDesignerWindow::previewShowsTheLayoutAsItStands()
{
    QFile file(QStringLiteral(VELMORA_TEST_DATA "/report/document.fr3"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    ReportDocument doc;
    doc.setReport(Fr3Reader::readData(file.readAll()).report);
    DesignerWindow window(&doc);
    DataCatalog catalog;
    DataCatalog::DataSet letters{QStringLiteral("frxDBDataset1"), {{QStringLiteral("Destinatario"), 100}}, {}};
    letters.sampleRows = {{QStringLiteral("Anna")}, {QStringLiteral("Bruno")}, {QStringLiteral("Carla")}};
    catalog.dataSets << letters;
    window.setDataCatalog(catalog);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    FakePrompts prompts;

    auto texts = [](const PreparedReport &prepared) {
        QStringList out;
        for (const PreparedPage &page : prepared.pages)
            for (const PreparedItem &item : page.items)
                out << item.text;
        return out;
    };
    auto pictures = [](const PreparedReport &prepared) {
        int count = 0;
        for (const PreparedPage &page : prepared.pages)
            for (const PreparedItem &item : page.items)
                count += prepared.objectOf(item).type == ReportObject::Type::Picture;
        return count;
    };

    // An unsaved edit shows; without letters of its own, the sample rows.
    const quint32 memo3 = elementNamed(doc, QStringLiteral("Memo3"));
    ReportObject changed = *doc.object(memo3);
    changed.text = QStringLiteral("Per [frxDBDataset1.\"Destinatario\"]");
    doc.setObject(changed, QStringLiteral("test"));
    QStringList shown = texts(window.preparePreview(false));
    for (const char *name : {"Per Anna", "Per Bruno", "Per Carla"})
        QVERIFY2(shown.contains(QLatin1String(name)), qPrintable(shown.join(QLatin1Char('|'))));

    // With the working set's letters, those.
    window.setPreviewPreparer([](const Report &layout, PreparedReport *out) {
        ListDataSet rows(QStringLiteral("frxDBDataset1"), {QStringLiteral("Destinatario")});
        rows.setRows({{QStringLiteral("Dario")}});
        ReportPreparer preparer(layout);
        preparer.addDataSet(&rows);
        *out = preparer.prepare();
        return true;
    });
    shown = texts(window.preparePreview(false));
    QVERIFY(shown.contains(QStringLiteral("Per Dario")));
    QVERIFY(!shown.contains(QStringLiteral("Per Anna")));

    // The scan behind the page: in the preview only when asked for; the
    // layout itself still does not print it.
    QImage scan(40, 40, QImage::Format_RGB32);
    scan.fill(Qt::yellow);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    scan.save(&buffer, "PNG");
    QVERIFY(window.session()->setBackground(doc.pageIds().first(), png));
    QVERIFY(window.canvas()->hasBackground());
    QCOMPARE(pictures(window.preparePreview(false)), 0);
    QCOMPARE(pictures(window.preparePreview(true)), 1);
    QVERIFY(!doc.report().pages.first().background.printed);

    // "Anteprima" opens the preview window over those pages.
    int pagesShown = -1;
    whenModalShows<velmora::reportui::PreviewWindow>([&](velmora::reportui::PreviewWindow *preview) {
        pagesShown = preview->pageCount();
        preview->accept();
    });
    QTest::keyClick(window.canvas(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(pagesShown, 1);
    QVERIFY(prompts.errors.isEmpty());
    prompts.answers = {FakePrompts::Answer::No};
}

void TestDesignerWindow::templateFromNothingPrintsTheLetters()
{
    // "Nuovo", a 140 x 140 mm page, a data band on the letters as tall as
    // the form, the recipient's fields, a frame and a date; saved, then
    // printed by velmora-cli on three letters: each on its own page, every
    // field where the editor placed it.
    QTemporaryDir dir;
    ReportDocument doc;
    doc.setReport(DesignerWindow::blankLayout());
    DesignerWindow window(&doc);
    DataCatalog catalog;
    DataCatalog::DataSet letters{QStringLiteral("frxDBDataset1"), {}, {}};
    for (const char *field : {"Destinatario", "Des_Indirizzo", "Des_Cap", "Des_Comune", "Des_Provincia"})
        letters.fields.append({QLatin1String(field), 40});
    catalog.dataSets << letters;
    window.setDataCatalog(catalog);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    FakePrompts prompts;
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(window.canvas(), Qt::Key_N, Qt::ControlModifier);
    QVERIFY(doc.report().datasets.isEmpty());
    QCOMPARE(doc.page(doc.pageIds().first())->leftMargin, 10.0);

    const quint32 pageId = doc.pageIds().first();
    ReportPage page = *doc.page(pageId);
    page.paperWidth = page.paperHeight = 140;
    page.paperSize = 256;
    doc.setPage(page, QStringLiteral("Pagina"));
    whenModalShows<QInputDialog>([](QInputDialog *dialog) { dialog->accept(); });
    const quint32 band = window.addBand(Band::Kind::MasterData);
    QVERIFY(band);
    Band tall = *doc.band(band);
    tall.height = 120;
    doc.setBand(tall, QStringLiteral("Altezza"));

    DesignSession *session = window.session();
    const QList<QPair<const char *, QPointF>> fields = {{"Destinatario", {10, 20}},
                                                        {"Des_Indirizzo", {10, 27}},
                                                        {"Des_Cap", {10, 34}},
                                                        {"Des_Comune", {30, 34}},
                                                        {"Des_Provincia", {90, 34}}};
    QList<quint32> placed;
    for (const auto &[field, at] : fields)
        placed << session->dropField(band, at, QStringLiteral("frxDBDataset1"), QLatin1String(field), 20);
    session->insert(band, DesignSession::Insert::Rectangle, QPointF(5, 15));
    const quint32 date =
        session->insert(band, DesignSession::Insert::SystemText, QPointF(80, 5), QStringLiteral("[Date]"));
    QVERIFY(date);
    placed << date;

    // The scan of the form behind the page: a guide, not printed.
    QImage scan(420, 420, QImage::Format_RGB32);
    scan.fill(QColor(250, 220, 200));
    const QString scanPath = dir.filePath(QStringLiteral("modulo.png"));
    QVERIFY(scan.save(scanPath));
    prompts.fileNames = {scanPath};
    QVERIFY(window.chooseBackground());

    const QString path = dir.filePath(QStringLiteral("Busta.fr3"));
    prompts.fileNames = {path};
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(QFile::exists(path));
    QVERIFY(!doc.isModified());

    // The margins the page was designed with, instead of the office's 1 mm.
    const QList<Word> words = printWithCli(path, dir.filePath(QStringLiteral("busta.pdf")),
                                           {QStringLiteral("--margine-alto"), QStringLiteral("10"),
                                            QStringLiteral("--margine-sinistro"), QStringLiteral("10")});
    // The first word of each box, on each of the three pages.
    const QStringList firstWords = {QStringLiteral("Mario"), QStringLiteral("Via"), QStringLiteral("00184"),
                                    QStringLiteral("ROMA"), QStringLiteral("RM")};
    int pages = 0;
    for (const Word &w : words)
        pages = std::max(pages, w.page);
    QCOMPARE(pages, 3);
    for (int i = 0; i < firstWords.size(); ++i) {
        const QRectF box = doc.paperRect(placed.at(i));
        const ReportObject &o = *doc.object(placed.at(i));
        const auto it = std::find_if(words.cbegin(), words.cend(),
                                     [&](const Word &w) { return w.page == 1 && w.text == firstWords.at(i); });
        QVERIFY2(it != words.cend(), qPrintable(firstWords.at(i)));
        const double x = it->xMin * ptToMm - (box.left() + o.gapX);
        QVERIFY2(std::abs(x) <= 0.2, qPrintable(QStringLiteral("%1 off by %2 mm").arg(firstWords.at(i)).arg(x)));
        const double y = it->yMin * ptToMm - (box.top() + o.gapY);
        QVERIFY2(std::abs(y) <= 0.2, qPrintable(QStringLiteral("%1 off by %2 mm").arg(firstWords.at(i)).arg(y)));
    }
    // The third letter's recipient on the third page.
    QVERIFY(std::any_of(words.cbegin(), words.cend(), [](const Word &w) { return w.page == 3; }));
    // No picture in the PDF: the background stayed on screen.
    QProcess images;
    images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), dir.filePath(QStringLiteral("busta.pdf"))});
    QVERIFY(images.waitForFinished(60000));
    const QStringList listed =
        QString::fromUtf8(images.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(listed.size(), 2); // the two heading lines only
    // Saved and read again, the background is there.
    QVERIFY(!Fr3Reader::readFile(path).report.pages.first().background.isEmpty());
}

// Names typed in the panel are checked (a word, unique in the template); a family typed into
// the font box is kept as typed; Ctrl+V in a box pastes text into the box, never objects.
void TestDesignerWindow::namesAndFontsTypedInThePanel()
{
    Opened t(QStringLiteral("AvvisoRicevimentoMittente.fr3"));
    DesignerWindow window(&t.doc);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    FakePrompts prompts;
    const quint32 memo = elementNamed(t.doc, QStringLiteral("Memo2"));
    clickObject(window.canvas(), t.doc, memo);
    auto *panelArea = qobject_cast<QScrollArea *>(window.panel()->parentWidget()->parentWidget());
    QVERIFY(panelArea);
    auto *name = window.panel()->findChild<QLineEdit *>(QStringLiteral("objectName"));
    QVERIFY(name);
    const auto typeName = [&](const QString &text) {
        panelArea->ensureWidgetVisible(name);
        name->setFocus();
        name->selectAll();
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(name, c.toLatin1());
            else // a key of the Italian keyboard (à, è, ...), with its text
                QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        QTest::keyClick(name, Qt::Key_Return);
    };

    struct Case {
        QString typed;
        QString said; // empty: taken
    };
    const QList<Case> cases = {
        {QStringLiteral("due parole"), QStringLiteral("non è valido")},
        {QStringLiteral("Città"), QStringLiteral("non è valido")},
        {QStringLiteral("1Memo"), QStringLiteral("non è valido")},
        {QStringLiteral("memo1"), QStringLiteral("già usato")},
        {QStringLiteral("MasterData1"), QStringLiteral("già usato")},
        {QStringLiteral("Destinatario_2"), QString()},
    };
    for (const Case &c : cases) {
        const QString before = t.doc.object(memo)->name;
        prompts.errors.clear();
        typeName(c.typed);
        if (c.said.isEmpty()) {
            QCOMPARE(t.doc.object(memo)->name, c.typed);
            QVERIFY(prompts.errors.isEmpty());
        } else {
            QCOMPARE(t.doc.object(memo)->name, before);
            QCOMPARE(name->text(), before);
            QCOMPARE(prompts.errors.size(), 1);
            QVERIFY2(prompts.errors.first().contains(c.said), qPrintable(prompts.errors.first()));
        }
    }

    // Objects copied, then Ctrl+V with the name box focused: the box gets the text (refused
    // as a name), the page gets no object.
    clickObject(window.canvas(), t.doc, memo);
    QTest::keyClick(window.canvas(), Qt::Key_C, Qt::ControlModifier);
    QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("<TfrxMemoView")));
    const int objects = t.doc.page(window.canvas()->pageId())->objectCount();
    prompts.errors.clear();
    panelArea->ensureWidgetVisible(name);
    name->setFocus();
    name->selectAll();
    QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(name->text().contains(QStringLiteral("TfrxMemoView")));
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(t.doc.page(window.canvas()->pageId())->objectCount(), objects);
    QCOMPARE(t.doc.object(memo)->name, QStringLiteral("Destinatario_2"));
    QCOMPARE(prompts.errors.size(), 1);

    // A family typed key by key, spaces and all.
    auto *font = window.panel()->findChild<QComboBox *>(QStringLiteral("fontName"));
    QVERIFY(font && font->lineEdit());
    panelArea->ensureWidgetVisible(font);
    font->lineEdit()->setFocus();
    font->lineEdit()->selectAll();
    QTest::keyClicks(font->lineEdit(), QStringLiteral("DejaVu Sans Mono"));
    QTest::keyClick(font->lineEdit(), Qt::Key_Return);
    QCOMPARE(t.doc.object(memo)->font.name, QStringLiteral("DejaVu Sans Mono"));
    QCOMPARE(font->currentText(), QStringLiteral("DejaVu Sans Mono"));
}

// A barcode is drawn as it prints and handled like any object: a click picks it (not the
// band or frame behind it), an arrow moves it, and saving changes only its Left.
void TestDesignerWindow::barcodeIsAnObjectLikeTheOthers()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("barcodes.fr3"));
    QVERIFY(QFile::copy(QStringLiteral(VELMORA_TEST_DATA "/report/barcodes.fr3"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray original = fileBytes(path);
    ReportDocument doc;
    doc.setReport(Fr3Reader::readFile(path).report);
    DesignerWindow window(&doc);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    FakePrompts prompts;

    const quint32 code = elementNamed(doc, QStringLiteral("Code128"));
    const QRect box = window.canvas()->toWidget(doc.paperRect(code)).toRect();
    // Bars are drawn in the box: dark pixels where the placeholder was a flat beige.
    const QImage shown = window.canvas()->grab(box).toImage();
    int dark = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x)
            dark += qGray(shown.pixel(x, y)) < 80;
    }
    QVERIFY2(dark > shown.width() * shown.height() / 10, qPrintable(QString::number(dark)));

    clickObject(window.canvas(), doc, code);
    QCOMPARE(window.session()->selection(), QList<quint32>{code});
    const double left = doc.object(code)->left;
    QTest::keyClick(window.canvas(), Qt::Key_Right);
    QVERIFY(std::abs(doc.object(code)->left - (left + 1.0)) < 1e-9);
    QVERIFY(window.save());
    const QList<QByteArray> before = original.split('\n');
    const QList<QByteArray> after = fileBytes(path).split('\n');
    QCOMPARE(after.size(), before.size());
    for (int i = 0; i < before.size(); ++i) {
        if (before.at(i) == after.at(i))
            continue;
        QVERIFY2(before.at(i).contains("Name=\"Code128\""), before.at(i).constData());
        QByteArray was = before.at(i);
        QByteArray now = after.at(i);
        static const QRegularExpression leftAttribute(QStringLiteral(" Left=\"[^\"]*\""));
        QCOMPARE(QString::fromUtf8(now).remove(leftAttribute), QString::fromUtf8(was).remove(leftAttribute));
    }
    QVERIFY(original != fileBytes(path));

    // Deleted with the key, back with undo.
    QTest::keyClick(window.canvas(), Qt::Key_Delete);
    QVERIFY(!doc.object(code));
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(doc.object(elementNamed(doc, QStringLiteral("Code128"))));
}

// An address label of 100 x 50 mm made from nothing: the recipient's fields, a Code 128 chosen
// from "Inserisci" and pointed at the registered number by typing in the panel; saved, then
// printed by velmora-cli on thirty letters: every label's barcode reads back as its number.
void TestDesignerWindow::labelWithABarcodeFromNothing()
{
    QTemporaryDir dir;
    ReportDocument doc;
    doc.setReport(DesignerWindow::blankLayout());
    DesignerWindow window(&doc);
    DataCatalog catalog;
    DataCatalog::DataSet letters{QStringLiteral("frxDBDataset1"), {}, {}};
    for (const char *field : {"NumRaccomandata", "Destinatario", "Des_Indirizzo", "Des_Cap", "Des_Comune"})
        letters.fields.append({QLatin1String(field), 40});
    catalog.dataSets << letters;
    window.setDataCatalog(catalog);
    window.resize(1200, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    FakePrompts prompts;
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(window.canvas(), Qt::Key_N, Qt::ControlModifier);

    ReportPage page = *doc.page(doc.pageIds().first());
    page.paperWidth = 100;
    page.paperHeight = 50;
    page.paperSize = 256;
    page.leftMargin = page.rightMargin = page.topMargin = page.bottomMargin = 3;
    doc.setPage(page, QStringLiteral("Pagina"));
    whenModalShows<QInputDialog>([](QInputDialog *dialog) { dialog->accept(); });
    const quint32 band = window.addBand(Band::Kind::MasterData);
    QVERIFY(band);
    Band tall = *doc.band(band);
    tall.height = 44;
    doc.setBand(tall, QStringLiteral("Altezza"));
    DesignSession *session = window.session();
    session->dropField(band, QPointF(2, 2), QStringLiteral("frxDBDataset1"), QStringLiteral("Destinatario"), 40);
    session->dropField(band, QPointF(2, 8), QStringLiteral("frxDBDataset1"), QStringLiteral("Des_Indirizzo"), 40);

    // The band chosen, then "Inserisci > Codice a barre > Code 128".
    session->select({band});
    auto *code128 = window.findChild<QAction *>(QStringLiteral("insertBarcode_bcCode128"));
    QVERIFY(code128);
    code128->trigger();
    QCOMPARE(session->selection().size(), 1);
    const quint32 barcode = session->selection().first();
    QVERIFY(Barcode::isBarcode(*doc.object(barcode)));
    ReportObject placed = *doc.object(barcode);
    placed.left = 2;
    placed.top = 18;
    placed.width = 80;
    placed.height = 20;
    doc.setObject(placed, QStringLiteral("Sposta"));

    // Pointed at the registered number, typed in the panel as the clerk types it.
    auto *panelArea = qobject_cast<QScrollArea *>(window.panel()->parentWidget()->parentWidget());
    auto *data = window.panel()->findChild<QLineEdit *>(QStringLiteral("barcodeData"));
    QVERIFY(panelArea && data && data->isVisibleTo(window.panel()));
    panelArea->ensureWidgetVisible(data);
    data->setFocus();
    data->selectAll();
    QTest::keyClicks(data, QStringLiteral("[frxDBDataset1.\"NumRaccomandata\"]"));
    QTest::keyClick(data, Qt::Key_Return);
    QCOMPARE(doc.object(barcode)->attributes.value(QStringLiteral("DataField")), QStringLiteral("NumRaccomandata"));
    QCOMPARE(Barcode::dataSource(*doc.object(barcode)), QStringLiteral("[frxDBDataset1.\"NumRaccomandata\"]"));

    const QString path = dir.filePath(QStringLiteral("Etichetta.fr3"));
    prompts.fileNames = {path};
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(QFile::exists(path));

    const QString pdf = dir.filePath(QStringLiteral("etichette.pdf"));
    QProcess cli;
    cli.start(QStringLiteral(VELMORA_PROGRAM_DIR "/velmora-cli"),
              {QStringLiteral("stampa"), QStringLiteral(VELMORA_TEST_DATA "/report/distinta30.bck"),
               QStringLiteral("--pdf"), pdf, QStringLiteral("--modello"), path});
    QVERIFY(cli.waitForFinished(120000));
    QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
    const QString png = dir.filePath(QStringLiteral("etichetta"));
    QCOMPARE(QProcess::execute(QStringLiteral("pdftoppm"),
                               {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("300"), pdf, png}),
             0);
    QStringList pages = QDir(dir.path()).entryList({QStringLiteral("etichetta-*.png")}, QDir::Files, QDir::Name);
    QCOMPARE(pages.size(), 30);
    QStringList decoded;
    for (const QString &name : std::as_const(pages)) {
        QProcess zbar;
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), dir.filePath(name)});
        QVERIFY(zbar.waitForFinished(30000));
        decoded << QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
    }
    QStringList expected;
    QFile letterFile(QStringLiteral(VELMORA_TEST_DATA "/report/distinta30.bck"));
    QVERIFY(letterFile.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = letterFile.readAll().split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        if (!lines.at(i).trimmed().isEmpty())
            expected << QStringLiteral("CODE-128:") + QString::fromLatin1(lines.at(i).split('\t').first());
    }
    decoded.sort();
    expected.sort();
    QCOMPARE(decoded, expected);
}

// The status bar shows what the panel shows (the current object, relative to its band), after
// a move, after undo, and with several objects selected.
void TestDesignerWindow::statusBarFollowsUndoAndAgreesWithThePanel()
{
    Opened t(QStringLiteral("AvvisoRicevimentoMittente.fr3"));
    DesignerWindow window(&t.doc);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *status = window.findChild<QLabel *>(QStringLiteral("geometryLabel"));
    QVERIFY(status);
    const auto shownFor = [&](quint32 id) {
        const ReportObject &o = *t.doc.object(id);
        return velmora::reportdesigner::Measures::geometryStatus(QRectF(o.left, o.top, o.width, o.height));
    };
    const quint32 memo = elementNamed(t.doc, QStringLiteral("Memo2"));
    const quint32 other = elementNamed(t.doc, QStringLiteral("Memo1"));
    clickObject(window.canvas(), t.doc, memo);
    const QString before = shownFor(memo);
    QCOMPARE(status->text(), before);
    QTest::keyClick(window.canvas(), Qt::Key_Right);
    QCOMPARE(status->text(), shownFor(memo));
    QVERIFY(status->text() != before);
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(status->text(), before);
    QTest::keyClick(&window, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(status->text(), shownFor(memo));

    clickObject(window.canvas(), t.doc, other, Qt::ShiftModifier);
    QCOMPARE(window.session()->selection().size(), 2);
    const quint32 current = window.session()->current();
    QVERIFY(status->text().startsWith(shownFor(current)));
    QVERIFY(status->text().contains(QLatin1String("2 oggetti selezionati")));
    auto *left = window.panel()->findChild<QDoubleSpinBox *>(QStringLiteral("leftEdit"));
    QCOMPARE(left->value(), std::round(t.doc.object(current)->left * 10) / 10);
}

// A new text box with nothing in it is still seen once another object is chosen: its outline
// is drawn (in the editor only; nothing prints).
void TestDesignerWindow::emptyTextBoxStaysInSight()
{
    Opened t(QStringLiteral("AvvisoRicevimentoMittente.fr3"));
    DesignerWindow window(&t.doc);
    window.resize(1200, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const quint32 band = t.doc.report().pages.at(0).bands.at(0).id;
    const quint32 empty = window.session()->insert(band, DesignSession::Insert::Text, QPointF(60, 2));
    QVERIFY(empty);
    window.session()->select({elementNamed(t.doc, QStringLiteral("Memo2"))});
    const QRect box = window.canvas()->toWidget(t.doc.paperRect(empty)).toRect();
    const QImage shown = window.canvas()->grab(box.adjusted(-1, -1, 1, 1)).toImage();
    int outline = 0;
    for (int x = 0; x < shown.width(); ++x) {
        for (const int y : {0, 1, shown.height() - 2, shown.height() - 1})
            outline += qGray(shown.pixel(x, y)) < 150;
    }
    QVERIFY2(outline > shown.width() / 2, qPrintable(QString::number(outline)));
}

// A picture has a panel of its own: how it fits its box, where its image comes from when
// printing, and "Cambia immagine..." through the file dialog.
void TestDesignerWindow::picturePanel()
{
    QTemporaryDir dir;
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage blue(30, 30, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    const QString redPath = dir.filePath(QStringLiteral("rosso.png"));
    const QString bluePath = dir.filePath(QStringLiteral("blu.jpg"));
    QVERIFY(red.save(redPath) && blue.save(bluePath));
    Opened t(QStringLiteral("AvvisoRicevimentoMittente.fr3"));
    DesignerWindow window(&t.doc);
    window.resize(1200, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    FakePrompts prompts;
    prompts.fileNames = {redPath};
    const quint32 picture = window.insertPicture();
    QVERIFY(picture);
    auto *panelArea = qobject_cast<QScrollArea *>(window.panel()->parentWidget()->parentWidget());
    auto *fit = window.panel()->findChild<QComboBox *>(QStringLiteral("pictureFit"));
    auto *source = window.panel()->findChild<QLineEdit *>(QStringLiteral("pictureSource"));
    auto *change = window.panel()->findChild<QPushButton *>(QStringLiteral("changePicture"));
    QVERIFY(fit && source && change && fit->isVisibleTo(window.panel()));
    QVERIFY(!window.panel()->findChild<QPlainTextEdit *>(QStringLiteral("textEdit"))->isVisibleTo(window.panel()));

    fit->setCurrentIndex(2);
    QVERIFY(!t.doc.object(picture)->pictureStretched);
    fit->setCurrentIndex(1);
    QVERIFY(t.doc.object(picture)->pictureStretched && !t.doc.object(picture)->pictureKeepAspectRatio);

    panelArea->ensureWidgetVisible(source);
    source->setFocus();
    QTest::keyClicks(source, QStringLiteral("[frxDBDataset1.\"Logo\"]"));
    QTest::keyClick(source, Qt::Key_Return);
    QCOMPARE(t.doc.object(picture)->dataField, QStringLiteral("Logo"));
    QCOMPARE(t.doc.object(picture)->attributes.value(QStringLiteral("DataSetName")), QStringLiteral("frxDBDataset1"));

    // Another image: kept as PNG, one undo step.
    const QByteArray before = t.doc.object(picture)->pictureData;
    prompts.fileNames = {bluePath};
    panelArea->ensureWidgetVisible(change);
    QTest::mouseClick(change, Qt::LeftButton);
    const QByteArray after = t.doc.object(picture)->pictureData;
    QVERIFY(after.startsWith("\x89PNG") && after != before);
    QCOMPARE(QImage::fromData(after).size(), QSize(30, 30));
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(t.doc.object(picture)->pictureData, before);
    // Not an image: said, nothing changes.
    const QString notImage = dir.filePath(QStringLiteral("testo.png"));
    QFile f(notImage);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("non sono un'immagine");
    f.close();
    prompts.fileNames = {notImage};
    prompts.errors.clear();
    QVERIFY(!window.changePicture());
    QCOMPARE(prompts.errors.size(), 1);
    QCOMPARE(t.doc.object(picture)->pictureData, before);
}

QTEST_MAIN(TestDesignerWindow)
#include "DesignerWindowTest.moc"
