#include "app/Form_Principale.h"
#include "common/FakePrompts.h"
#include "history/PrintHistory.h"
#include "history/PrintRecorder.h"
#include "history/TStoricoStampe.h"
#include "printing/SampleLetters.h"
#include "report/ui/FakePrintDialogs.h"
#include "report/ui/PreviewWindow.h"
#include "settings/SettingsFile.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace velmora;
using history::PrintHistory;
using history::PrintRecorder;
using history::TStoricoStampe;

// Two prints from the main window into PDF files (with "registra" on), then the
// history window reprints one letter of the first print: the same page comes out.
class TestReprint : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    static QImage page(const QString &pdf, int number)
    {
        const QString prefix = pdf + QStringLiteral("-p%1").arg(number);
        QProcess p;
        p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-f"),
                                             QString::number(number), QStringLiteral("-l"), QString::number(number),
                                             QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, prefix});
        p.waitForFinished(60000);
        return QImage(prefix + QStringLiteral(".png"));
    }

    // A program folder with the shipped templates.
    QString programFolder()
    {
        const QString program = m_dir.filePath(QStringLiteral("programma"));
        QDir().mkpath(program);
        QDir source(QStringLiteral(VELMORA_TEMPLATES_DIR));
        for (const QString &f : source.entryList({QStringLiteral("*.fr3")}, QDir::Files))
            QFile::copy(source.filePath(f), QDir(program).filePath(f));
        return program;
    }

    static void clickItem(QTreeWidget *tree, QTreeWidgetItem *item)
    {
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

        PrintHistory printHistory(m_dir.filePath(PrintHistory::fileName()));
        QCOMPARE(printHistory.open(), QString());
        PrintRecorder::install(&printHistory);
        PrintRecorder::setRecordFilePrints(true);

        app::TFormPrincipale form;
        form.setTemplateFolder(program);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        letters::Raccomanda &set = *form.workingSet();
        addSampleLetters(set);
        form.radio(letters::LetterKind::Raccomanda)->click();

        const QString first = m_dir.filePath(QStringLiteral("prima.pdf"));
        dialogs.pdfFile = first;
        form.button(QStringLiteral("TeButton3"))->click();

        // The second letter changes before the second print.
        set.moveTo(1);
        set.edit();
        set.setValue(QStringLiteral("Destinatario"), QStringLiteral("Pierre Martin"));
        QVERIFY(set.confirm());
        const QString second = m_dir.filePath(QStringLiteral("seconda.pdf"));
        dialogs.pdfFile = second;
        form.button(QStringLiteral("TeButton3"))->click();

        // Without "registra" a print to a file is not recorded.
        PrintRecorder::setRecordFilePrints(false);
        dialogs.pdfFile = m_dir.filePath(QStringLiteral("non-registrata.pdf"));
        form.button(QStringLiteral("TeButton3"))->click();
        PrintRecorder::setRecordFilePrints(true);
        QCOMPARE(printHistory.prints().size(), 2);
        QVERIFY(prompts.errors.isEmpty());

        TStoricoStampe window(printHistory, set, &form);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTreeWidget *prints = window.printList();
        QCOMPARE(prints->topLevelItemCount(), 1); // one day
        QTreeWidgetItem *today = prints->topLevelItem(0);
        QCOMPARE(today->childCount(), 2);
        clickItem(prints, today->child(1)); // the older print, listed second
        QTableWidget *letterList = window.letterList();
        QCOMPARE(letterList->rowCount(), 3);
        QCOMPARE(letterList->item(1, 2)->text(), QStringLiteral("Jean Dupont"));
        QTest::mouseClick(letterList->viewport(), Qt::LeftButton, {},
                          letterList->visualItemRect(letterList->item(1, 2)).center());
        QCOMPARE(letterList->currentRow(), 1);

        const QString again = m_dir.filePath(QStringLiteral("ristampa.pdf"));
        dialogs.pdfFile = again;
        QTest::mouseClick(window.reprintLetterButton(), Qt::LeftButton);
        QVERIFY(prompts.errors.isEmpty());

        const QImage original = page(first, 2);
        const QImage reprinted = page(again, 1);
        QVERIFY(!original.isNull());
        QCOMPARE(reprinted.size(), original.size());
        QVERIFY(reprinted == original);
        QVERIFY(page(second, 2) != original); // the pages do tell letters apart
        QVERIFY(page(again, 2).isNull());     // one letter, one page

        // The reprint went into the history too; searching finds it and the first print.
        QCOMPARE(printHistory.prints().size(), 3);
        QTest::keyClicks(window.searchEdit(), QStringLiteral("dupont"));
        QCOMPARE(prints->topLevelItem(0)->childCount(), 2);

        // Loading the first print's letters adds them after the letters in progress.
        clickItem(prints, prints->topLevelItem(0)->child(1));
        QTest::mouseClick(window.loadButton(), Qt::LeftButton);
        QCOMPARE(set.recordCount(), 6);
        set.last();
        QCOMPARE(set.value(QStringLiteral("RecId")).toInt(), 6);
        QCOMPARE(set.value(QStringLiteral("Destinatario")).toString(), QStringLiteral("Studio Bianchi & Figli S.r.l."));
        PrintRecorder::install(nullptr);
    }

    // From the preview: a print to a printer is recorded; to a PDF file, or a PDF
    // export, only with "registra".
    void previewPrintsFollowTheSameRule()
    {
        FakePrompts prompts;
        FakePrintDialogs dialogs;
        PrintHistory printHistory(m_dir.filePath(QStringLiteral("anteprima.sqlite")));
        PrintRecorder::install(&printHistory);
        PrintRecorder::setRecordFilePrints(false);
        app::TFormPrincipale form;
        form.setTemplateFolder(programFolder());
        form.show();
        addSampleLetters(*form.workingSet());

        const auto inPreview = [&](const std::function<void(reportui::PreviewWindow *)> &act) {
            bool shown = false;
            QTimer poll;
            poll.setInterval(10);
            connect(&poll, &QTimer::timeout, this, [&] {
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    auto *preview = qobject_cast<reportui::PreviewWindow *>(w);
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
        dialogs.pdfFile = m_dir.filePath(QStringLiteral("anteprima-1.pdf"));
        prompts.fileNames = {m_dir.filePath(QStringLiteral("esportata-1.pdf"))};
        inPreview([](reportui::PreviewWindow *preview) {
            QVERIFY(preview->printPages());
            QVERIFY(preview->exportPdf());
        });
        QCOMPARE(printHistory.prints().size(), 0);

        PrintRecorder::setRecordFilePrints(true);
        dialogs.pdfFile = m_dir.filePath(QStringLiteral("anteprima-2.pdf"));
        prompts.fileNames = {m_dir.filePath(QStringLiteral("esportata-2.pdf"))};
        inPreview([](reportui::PreviewWindow *preview) {
            QVERIFY(preview->printPages());
            QVERIFY(preview->exportPdf());
        });
        const auto prints = printHistory.prints();
        QCOMPARE(prints.size(), 2);
        QCOMPARE(prints.first().printer, m_dir.filePath(QStringLiteral("esportata-2.pdf")));
        QCOMPARE(prints.first().letterCount, 3);
        QVERIFY(!prints.first().landscape); // a preview is portrait, and so was what it printed
        QVERIFY(prompts.errors.isEmpty());
        PrintRecorder::setRecordFilePrints(false);
        PrintRecorder::install(nullptr);
    }
};

QTEST_MAIN(TestReprint)
#include "ReprintTest.moc"
