#include "app/Form_Principale.h"
#include "common/FakePrompts.h"
#include "common/ModalBox.h"
#include "common/PdfWords.h"
#include "printing/CalibrationDialog.h"
#include "printing/CalibrationSheet.h"
#include "printing/SampleLetters.h"
#include "report/ui/FakePrintDialogs.h"
#include "settings/PrinterProfiles.h"
#include "settings/SettingsFile.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace velmora;
using app::TFormPrincipale;
using letters::LetterKind;
using printing::CalibrationDialog;

namespace {

// The words of the first page with their top-left corners in mm.
QList<QPair<QString, QPointF>> firstPage(const QString &pdf)
{
    QList<QPair<QString, QPointF>> words;
    for (const PdfWord &w : pdfWords(pdf)) {
        if (w.page == 1)
            words.append({w.text, QPointF(w.xMin * ptToMm, w.yMin * ptToMm)});
    }
    return words;
}

void typeInto(QWidget *box, const QString &text)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
}

} // namespace

class TestCalibrationWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<FakePrompts> m_prompts;
    std::unique_ptr<TFormPrincipale> m_form;

    QString printLetterForm(FakePrintDialogs &dialogs, const QString &name)
    {
        dialogs.pdfFile = m_dir.filePath(name);
        m_form->button(QStringLiteral("TeButton3"))->click();
        return dialogs.pdfFile;
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QFAIL("pdftotext non disponibile");
    }

    void init()
    {
        QFile::remove(m_dir.filePath(QStringLiteral("velmora.ini")));
        settings::SettingsFile::useFile(m_dir.filePath(QStringLiteral("velmora.ini")));
        m_prompts = std::make_unique<FakePrompts>();
        m_form = std::make_unique<TFormPrincipale>();
        m_form->setTemplateFolder(m_dir.path()); // no templates: the letter form keeps the built-in layout
        addSampleLetters(*m_form->workingSet());
        // "Raccomandata TNT" loads no letter template: the built-in letter layout prints.
        m_form->radio(LetterKind::TNT)->click();
    }

    void cleanup()
    {
        m_form.reset();
        m_prompts.reset();
        settings::SettingsFile::useFile(QString());
    }

    // The profile of the printer picked in the print dialog moves every
    // printed point p to p × scale + offset; a file, another printer, or the
    // clerk's "Stampa senza calibrazione" leave the page as laid out.
    void profileMovesThePrintedPage_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<bool>("without");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<QString>("offered");
        QTest::newRow("printer with a profile") << "Ufficio" << false << true << "Ufficio A4";
        QTest::newRow("printed without it") << "Ufficio" << true << false << "Ufficio A4";
        QTest::newRow("other printer") << "Magazzino" << false << false << "";
        QTest::newRow("pdf file") << "" << false << false << "";
    }

    void profileMovesThePrintedPage()
    {
        QFETCH(QString, printer);
        QFETCH(bool, without);
        QFETCH(bool, moved);
        QFETCH(QString, offered);
        FakePrintDialogs dialogs;
        const auto plain = firstPage(printLetterForm(dialogs, QStringLiteral("senza.pdf")));
        QVERIFY(plain.size() > 5);

        settings::PrinterProfile profile;
        profile.printer = QStringLiteral("Ufficio");
        profile.name = QStringLiteral("Ufficio A4");
        profile.offsetX = 1.5;
        profile.offsetY = -0.5;
        profile.scaleX = 1.01;
        profile.scaleY = 1.0;
        QVERIFY(settings::PrinterProfiles::store(profile));

        dialogs.printerName = printer;
        dialogs.withoutProfile = without;
        const auto printed = firstPage(printLetterForm(dialogs, QStringLiteral("con.pdf")));
        QVERIFY(m_prompts->errors.isEmpty());
        QCOMPARE(dialogs.offeredProfile, offered);
        QCOMPARE(printed.size(), plain.size());
        bool sawRecipient = false;
        for (int i = 0; i < plain.size(); ++i) {
            QCOMPARE(printed.at(i).first, plain.at(i).first);
            const QPointF p = plain.at(i).second;
            const QPointF want = moved ? QPointF(p.x() * 1.01 + 1.5, p.y() * 1.0 - 0.5) : p;
            const QPointF got = printed.at(i).second;
            QVERIFY2(qAbs(got.x() - want.x()) < 0.05 && qAbs(got.y() - want.y()) < 0.05,
                     qPrintable(QStringLiteral("%1 a %2/%3 invece di %4/%5")
                                    .arg(plain.at(i).first)
                                    .arg(got.x())
                                    .arg(got.y())
                                    .arg(want.x())
                                    .arg(want.y())));
            sawRecipient = sawRecipient || plain.at(i).first == QLatin1String("Mario");
        }
        QVERIFY(sawRecipient);
    }

    // "Calibra stampante…" by keyboard: the clerk names the printer, types
    // where the crosshairs landed, names the profile and saves it; the kept
    // profile puts the crosshairs back on their places.
    void measuringDialogByKeyboard()
    {
        const double dx = 1.0, dy = -0.6, sx = 1.005, sy = 0.995;
        bool driven = false;
        NextModal<CalibrationDialog> measuring([&](CalibrationDialog *dialog) {
            // Closed however the checks end, so a failure cannot hang the test.
            const auto close = qScopeGuard([dialog] { dialog->reject(); });
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            typeInto(dialog->printerBox(), QStringLiteral("Ufficio"));
            const auto crosshairs = printing::CalibrationSheet::crosshairs();
            const QLocale italian(QLocale::Italian, QLocale::Italy);
            for (int i = 0; i < crosshairs.size(); ++i) {
                const QPointF at = crosshairs.at(i).at;
                // Alt+letter reaches the crosshair's first box, Tab the second.
                QTest::keyClick(dialog, crosshairs.at(i).letter.at(0).toLatin1(), Qt::AltModifier);
                QCOMPARE(QApplication::focusWidget(), dialog->measureX(i));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(QApplication::focusWidget(), italian.toString(at.x() * sx + dx, 'f', 1));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget(), dialog->measureY(i));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(QApplication::focusWidget(), italian.toString(at.y() * sy + dy, 'f', 1));
            }
            QVERIFY2(dialog->resultLabel()->text().contains(QLatin1String("Errore residuo")),
                     qPrintable(dialog->resultLabel()->text()));
            typeInto(dialog->nameEdit(), QStringLiteral("Ufficio cassetto 1"));
            QTest::keyClick(dialog, 's', Qt::AltModifier);
            // A mnemonic clicks its button a moment later, as a click shows.
            QTRY_COMPARE(m_prompts->informations.size(), 1);

            // A reading that lost a digit is refused; the kept profile stays.
            QTest::keyClick(dialog, 'b', Qt::AltModifier);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("19,1"));
            QTest::keyClick(dialog, 's', Qt::AltModifier);
            QTRY_COMPARE(m_prompts->errors.size(), 1);
            QVERIFY2(m_prompts->errors.first().contains(QLatin1String("non sembrano corrette")),
                     qPrintable(m_prompts->errors.first()));

            // Replacing a kept profile is asked; No keeps it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("191,5"));
            m_prompts->answers = {ui::Prompts::Answer::No};
            QTest::keyClick(dialog, 's', Qt::AltModifier);
            QTRY_COMPARE(m_prompts->asked.size(), 1);
            QVERIFY(m_prompts->asked.first().contains(QLatin1String("Ufficio cassetto 1")));
            QTest::keyClick(dialog, Qt::Key_Escape);
            QVERIFY(!dialog->isVisible());
            driven = true;
        });
        QTest::mouseClick(m_form->calibrateButton(), Qt::LeftButton);
        QVERIFY(driven);

        const auto kept = settings::PrinterProfiles::find(QStringLiteral("Ufficio"));
        QVERIFY(kept);
        QCOMPARE(kept->name, QStringLiteral("Ufficio cassetto 1"));
        // Readings to 0.1 mm: the corrected crosshairs land within 0.1 mm.
        for (const auto &c : printing::CalibrationSheet::crosshairs()) {
            const QPointF sent(c.at.x() * kept->scaleX + kept->offsetX, c.at.y() * kept->scaleY + kept->offsetY);
            const QPointF landed(sent.x() * sx + dx, sent.y() * sy + dy);
            QVERIFY2(QLineF(landed, c.at).length() < 0.1, qPrintable(c.letter));
        }
    }

    // A reading typed with the keypad's dot is a decimal, not a thousands
    // separator that would turn 19.6 mm into 196 mm.
    void readingTakesDotOrComma_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("read");
        QTest::newRow("comma") << "19,6" << 19.6;
        QTest::newRow("keypad dot") << "19.6" << 19.6;
        QTest::newRow("dot, three digits") << "191.4" << 191.4;
        QTest::newRow("whole") << "21" << 21.0;
    }

    void readingTakesDotOrComma()
    {
        QFETCH(QString, typed);
        QFETCH(double, read);
        CalibrationDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        typeInto(dialog.measureY(0), typed);
        QTest::keyClick(dialog.measureY(0), Qt::Key_Tab);
        QCOMPARE(dialog.measureY(0)->value(), read);
    }

    // The profile's name offers the whole printer name as it is typed, and a
    // name the clerk typed stays when the printer changes.
    void profileNameFollowsPrinterUntilTyped()
    {
        CalibrationDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        typeInto(dialog.printerBox(), QStringLiteral("Ufficio"));
        QCOMPARE(dialog.nameEdit()->text(), QStringLiteral("Ufficio"));
        typeInto(dialog.nameEdit(), QStringLiteral("Cassetto 2"));
        typeInto(dialog.printerBox(), QStringLiteral("Magazzino"));
        QCOMPARE(dialog.nameEdit()->text(), QStringLiteral("Cassetto 2"));
    }

    // "Prova su modulo" prints the first letter only, through the same print dialog.
    void trialOnFormPrintsTheFirstLetter()
    {
        FakePrintDialogs dialogs;
        dialogs.pdfFile = m_dir.filePath(QStringLiteral("prova.pdf"));
        QTest::mouseClick(m_form->trialButton(), Qt::LeftButton);
        QCOMPARE(dialogs.asked, 1);
        QCOMPARE(dialogs.lastPageCount, 1);
        QStringList texts;
        for (const PdfWord &w : pdfWords(dialogs.pdfFile))
            texts << w.text;
        QVERIFY(texts.contains(QStringLiteral("Mario")));
        QVERIFY(!texts.contains(QStringLiteral("Dupont")));
        QVERIFY(m_prompts->errors.isEmpty());
    }
};

QTEST_MAIN(TestCalibrationWindow)
#include "CalibrationWindowTest.moc"
