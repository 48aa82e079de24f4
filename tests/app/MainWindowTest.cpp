#include "app/Form_Principale.h"
#include "app/MarginEdit.h"
#include "app/OrientationGroup.h"
#include "common/FakePrompts.h"
#include "ui/BoundCheckBox.h"
#include "ui/BoundDateEdit.h"
#include "ui/BoundLineEdit.h"
#include "ui/RecordNavigator.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmora;
using app::TFormPrincipale;
using letters::LetterKind;
using Answer = ui::Prompts::Answer;
using State = table::Table::State;

class TestMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TFormPrincipale> m_form;
    std::unique_ptr<FakePrompts> m_prompts;

    void typeInto(QWidget *w, const QString &text)
    {
        w->setFocus();
        QTest::keyClicks(w, text);
    }
    int recordNumberShown() const { return m_form->recordNumber()->text().toInt(); }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("VelmoraTest"));
        QCoreApplication::setApplicationName(QStringLiteral("test_app_mainwindow"));
        QSettings().clear();
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    }

    void init()
    {
        m_prompts = std::make_unique<FakePrompts>();
        m_form = std::make_unique<TFormPrincipale>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_form->activateWindow();
    }

    void cleanup()
    {
        m_form->setAttribute(Qt::WA_DeleteOnClose, false);
        m_form.reset();
        m_prompts.reset();
    }

    void startsAsDesigned()
    {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Programma per la stampa delle Raccomandate"));
        QCOMPARE(m_form->pages()->currentIndex(), 0);
        QCOMPARE(m_form->pages()->tabText(0), QStringLiteral("Stampa Raccomandata"));
        QCOMPARE(m_form->pages()->tabText(1), QStringLiteral("Avviso di ricevimento"));
        QCOMPARE(m_form->pages()->tabPosition(), QTabWidget::South);
        QVERIFY(m_form->Raccomanda()->isEmpty());
        QVERIFY(m_form->recordNumber()->text().isEmpty());
        QCOMPARE(m_form->letterKind(), LetterKind::StampaGrafica);
        QVERIFY(!m_form->letterEdit(QStringLiteral("Des_Nazione"))->isVisible());
        QVERIFY(!(m_form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(m_form->size(), TFormPrincipale::designedSize(m_form->logicalDpiY()));
        QCOMPARE(TFormPrincipale::designedSize(106), QSize(847, 656));
        QCOMPARE(m_form->MarTopMittente->value(), 50.0);
        QCOMPARE(m_form->TeRadioSistematoMittente->itemIndex(), 1);
        QCOMPARE(m_form->TeRadioRaccomandata->itemIndex(), 0);
    }

    void typingIntoAnEmptySetStartsLetterOne()
    {
        typeInto(m_form->letterEdit(QStringLiteral("Destinatario")), QStringLiteral("Rossi Mario"));
        QCOMPARE(m_form->Raccomanda()->state(), State::Insert);
        QCOMPARE(recordNumberShown(), 1);
        QTest::mouseClick(m_form->tefxSpeedButton3(), Qt::LeftButton); // "Conferma"
        QCOMPARE(m_form->Raccomanda()->recordCount(), 1);
        QCOMPARE(m_form->Raccomanda()->value(QStringLiteral("Destinatario")).toString(), QStringLiteral("Rossi Mario"));
    }

    void numberingThroughTheButtons()
    {
        auto *nuova = m_form->tefxSpeedButton4();
        for (const char *name : {"A", "B", "C"}) {
            QTest::mouseClick(nuova, Qt::LeftButton);
            typeInto(m_form->letterEdit(QStringLiteral("Destinatario")), QLatin1String(name));
        }
        QTest::mouseClick(m_form->tefxSpeedButton3(), Qt::LeftButton);
        QCOMPARE(recordNumberShown(), 3);
        // Delete the third, answering OK.
        m_prompts->answers = {Answer::Yes};
        QTest::mouseClick(m_form->cxDBNavigator1()->button(ui::RecordNavigator::Delete), Qt::LeftButton);
        QCOMPARE(m_prompts->asked.last(), QStringLiteral("Delete record?"));
        QCOMPARE(m_form->Raccomanda()->recordCount(), 2);
        QTest::mouseClick(nuova, Qt::LeftButton);
        QCOMPARE(recordNumberShown(), 4);
        // "Nuova" twice without typing leaves one new letter.
        QTest::mouseClick(nuova, Qt::LeftButton);
        QCOMPARE(recordNumberShown(), 4);
        QCOMPARE(m_form->Raccomanda()->recordCount(), 2);
        // Cancel gives the number back.
        QTest::mouseClick(m_form->cxDBNavigator1()->button(ui::RecordNavigator::Cancel), Qt::LeftButton);
        QCOMPARE(m_form->Raccomanda()->recordCount(), 2);
        QTest::mouseClick(nuova, Qt::LeftButton);
        QCOMPARE(recordNumberShown(), 4);
    }

    void deleteAnsweredCancelOrDismissedKeepsTheLetter()
    {
        QTest::mouseClick(m_form->tefxSpeedButton4(), Qt::LeftButton);
        typeInto(m_form->letterEdit(QStringLiteral("Mittente")), QStringLiteral("X"));
        QTest::mouseClick(m_form->tefxSpeedButton3(), Qt::LeftButton);
        m_prompts->answers = {Answer::Cancel, Answer::Dismissed};
        auto *del = m_form->cxDBNavigator1()->button(ui::RecordNavigator::Delete);
        QTest::mouseClick(del, Qt::LeftButton);
        QTest::mouseClick(del, Qt::LeftButton);
        QCOMPARE(m_form->Raccomanda()->recordCount(), 1);
    }

    void clearConfirmation_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("No") << int(Answer::No) << false;
        QTest::newRow("Yes") << int(Answer::Yes) << true;
        QTest::newRow("dismissed") << int(Answer::Dismissed) << true;
    }

    void clearConfirmation()
    {
        QFETCH(int, answer);
        QFETCH(bool, cleared);
        for (int i = 0; i < 2; ++i) {
            QTest::mouseClick(m_form->tefxSpeedButton4(), Qt::LeftButton);
            typeInto(m_form->letterEdit(QStringLiteral("Destinatario")), QStringLiteral("N"));
        }
        m_prompts->answers = {Answer(answer)};
        m_form->ApriCartellaconelencoModellicreati1()->trigger();
        QCOMPARE(m_prompts->asked.last(), QStringLiteral("Sei sicuro di azzeare tutte le raccomandate create?"));
        QCOMPARE(m_form->Raccomanda()->isEmpty(), cleared);
        if (cleared) {
            QVERIFY(m_form->recordNumber()->text().isEmpty());
            QTest::mouseClick(m_form->tefxSpeedButton4(), Qt::LeftButton);
            QCOMPARE(recordNumberShown(), 1);
        }
    }

    void closeConfirmation_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("No") << int(Answer::No) << false;
        QTest::newRow("Yes") << int(Answer::Yes) << true;
        QTest::newRow("dismissed") << int(Answer::Dismissed) << true;
    }

    void closeConfirmation()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        typeInto(m_form->letterEdit(QStringLiteral("Destinatario")), QStringLiteral("Tenuta"));
        m_prompts->answers = {Answer(answer)};
        QTest::mouseClick(m_form->button(QStringLiteral("PDJGradButton1")), Qt::LeftButton);
        QCOMPARE(m_prompts->asked.last(),
                 QStringLiteral("Sei sicuro di chiudere il programma?\n"
                                "Attenzione tutte le raccomandate non salvate andranno perdute."));
        QCOMPARE(!m_form->isVisible(), closed);
        if (!closed)
            QCOMPARE(m_form->letterEdit(QStringLiteral("Destinatario"))->text(), QStringLiteral("Tenuta"));
    }

    void nameTypingLimitOnBothTabs()
    {
        const QString sixty(60, QLatin1Char('a'));
        const QList<QPair<int, ui::BoundLineEdit *>> edits = {
            {0, m_form->letterEdit(QStringLiteral("Destinatario"))},
            {0, m_form->letterEdit(QStringLiteral("Mittente"))},
            {1, m_form->receiptEdit(QStringLiteral("Destinatario"))},
            {1, m_form->receiptEdit(QStringLiteral("Mittente"))}};
        for (const auto &[tab, e] : edits) {
            m_form->pages()->setCurrentIndex(tab);
            e->setFocus();
            e->selectAll();
            QTest::keyClick(e, Qt::Key_Delete);
            QTest::keyClicks(e, sixty + QStringLiteral("b"));
            QCOMPARE(e->text(), sixty);
            QVERIFY(m_form->Raccomanda()->isEditing());
            QVERIFY(e->flush());
        }
        QVERIFY(m_prompts->beeps >= 4);
        // A 100-character name set by the program stays whole.
        const QString hundred(100, QLatin1Char('Z'));
        m_form->Raccomanda()->setValue(QStringLiteral("Destinatario"), hundred);
        QCOMPARE(m_form->letterEdit(QStringLiteral("Destinatario"))->text(), hundred);
        QVERIFY(m_form->Raccomanda()->confirm());
        QCOMPARE(m_form->Raccomanda()->value(QStringLiteral("Destinatario")).toString(), hundred);
        QCOMPARE(m_form->receiptEdit(QStringLiteral("Destinatario"))->text(), hundred);
    }

    void capitalsAndEscape()
    {
        auto *comune = m_form->letterEdit(QStringLiteral("Des_Comune"));
        typeInto(comune, QStringLiteral("milano"));
        QCOMPARE(comune->text(), QStringLiteral("MILANO"));
        QTest::keyClick(comune, Qt::Key_Return); // hands the text over and moves on
        QCOMPARE(m_form->Raccomanda()->value(QStringLiteral("Des_Comune")).toString(), QStringLiteral("MILANO"));
        QCOMPARE(QApplication::focusWidget(), m_form->letterEdit(QStringLiteral("Des_Provincia")));
        typeInto(comune, QStringLiteral("xx"));
        QTest::keyClick(comune, Qt::Key_Escape);
        QCOMPARE(comune->text(), QStringLiteral("MILANO"));
        // Des_Numero takes capitals on the receipt tab only.
        typeInto(m_form->letterEdit(QStringLiteral("Des_Numero")), QStringLiteral("12b"));
        QCOMPARE(m_form->letterEdit(QStringLiteral("Des_Numero"))->text(), QStringLiteral("12b"));
        QVERIFY(m_form->receiptEdit(QStringLiteral("Des_Numero")));
    }

    void receiptEditShowsOnTheLetterTab()
    {
        m_form->pages()->setCurrentIndex(1);
        auto *receipt = m_form->receiptEdit(QStringLiteral("Destinatario"));
        typeInto(receipt, QStringLiteral("Bianchi"));
        QTest::keyClick(receipt, Qt::Key_Return);
        m_form->pages()->setCurrentIndex(0);
        QCOMPARE(m_form->letterEdit(QStringLiteral("Destinatario"))->text(), QStringLiteral("Bianchi"));
        // A check box on one tab and the date edit write the same letter.
        m_form->pages()->setCurrentIndex(1);
        QTest::mouseClick(m_form->receiptCheck(QStringLiteral("Pacco")), Qt::LeftButton);
        QCOMPARE(m_form->Raccomanda()->value(QStringLiteral("Pacco")).toBool(), true);
        m_form->dataSpedizione()->setDate(QDate(2026, 12, 11));
        QVERIFY(m_form->Raccomanda()->confirm());
        QCOMPARE(m_form->Raccomanda()->value(QStringLiteral("DataSpedizione")).toDate(), QDate(2026, 12, 11));
    }

    void countryFieldsFollowTheKind()
    {
        QTest::mouseClick(m_form->radio(LetterKind::Internazionale), Qt::LeftButton);
        QCOMPARE(m_form->letterKind(), LetterKind::Internazionale);
        auto *country = m_form->letterEdit(QStringLiteral("Des_Nazione"));
        QVERIFY(country->isVisible());
        QVERIFY(m_form->letterEdit(QStringLiteral("Mit_Nazione"))->isVisible());
        QVERIFY(m_form->countryWidget(QStringLiteral("Label_Des_Nazione"))->isVisible());
        typeInto(country, QStringLiteral("francia"));
        QVERIFY(m_form->Raccomanda()->confirm());
        QTest::mouseClick(m_form->radio(LetterKind::TNT), Qt::LeftButton);
        QVERIFY(!country->isVisible());
        QVERIFY(!m_form->countryWidget(QStringLiteral("Label_Mit_Nazione"))->isVisible());
        QCOMPARE(m_form->Raccomanda()->value(QStringLiteral("Des_Nazione")).toString(), QStringLiteral("FRANCIA"));
        QTest::mouseClick(m_form->radio(LetterKind::Internazionale), Qt::LeftButton);
        QCOMPARE(country->text(), QStringLiteral("FRANCIA"));
    }

    void amountConversionError()
    {
        auto *amount = m_form->letterEdit(QStringLiteral("AssegnoEuro"));
        typeInto(amount, QStringLiteral("12,5"));
        QTest::keyClick(amount, Qt::Key_Return);
        QCOMPARE(m_form->Raccomanda()->value(QStringLiteral("AssegnoEuro")).toDouble(), 12.5);
        // Letters are refused with a beep.
        const int beeps = m_prompts->beeps;
        typeInto(amount, QStringLiteral("x"));
        QCOMPARE(m_prompts->beeps, beeps + 1);
        amount->setFocus();
        amount->selectAll();
        QTest::keyClicks(amount, QStringLiteral("1,2,3"));
        QVERIFY(!amount->flush());
        QCOMPARE(m_prompts->errors.last(),
                 QStringLiteral("'1,2,3' is not a valid floating point value for field 'Importo Assegno'"));
        QCOMPARE(amount->selectedText(), QStringLiteral("1,2,3"));
        QCOMPARE(m_form->Raccomanda()->value(QStringLiteral("AssegnoEuro")).toDouble(), 12.5);
        // The letter cannot be confirmed until the amount is mended.
        QVERIFY(!m_form->Raccomanda()->confirm());
        QTest::keyClick(amount, Qt::Key_Escape);
        QVERIFY(m_form->Raccomanda()->confirm());
        // Shown in the currency format when not focused.
        m_form->letterEdit(QStringLiteral("Destinatario"))->setFocus();
        QCOMPARE(amount->text(), QLocale().toCurrencyString(12.5));
    }

    void calendarOffersToday()
    {
        auto *cal = m_form->dataSpedizione()->letterCalendar();
        QCOMPARE(cal->firstDayOfWeek(), Qt::Sunday);
        QVERIFY(cal->todayButton()->text().startsWith(QStringLiteral("Oggi: ")));
        QVERIFY(!m_form->dataSpedizione()->shownDate().isValid()); // empty set: blank date
    }

    void saveAndLoadThroughTheDialogs()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const char *name : {"Rossi", "Bianchi"}) {
            QTest::mouseClick(m_form->tefxSpeedButton4(), Qt::LeftButton);
            typeInto(m_form->letterEdit(QStringLiteral("Destinatario")), QLatin1String(name));
        }
        // A name without extension gets ".bck"; the pending letter is confirmed by the save.
        m_prompts->fileNames = {dir.filePath(QStringLiteral("lettere"))};
        QTest::mouseClick(m_form->button(QStringLiteral("TeButton9")), Qt::LeftButton);
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("lettere.bck"))));
        QCOMPARE(m_form->Raccomanda()->recordCount(), 2);

        // Cancelled dialogs change nothing.
        QTest::mouseClick(m_form->button(QStringLiteral("TeButton10")), Qt::LeftButton);
        QCOMPARE(m_form->Raccomanda()->recordCount(), 2);

        m_prompts->answers = {Answer::Yes};
        m_form->ApriCartellaconelencoModellicreati1()->trigger();
        QVERIFY(m_form->Raccomanda()->isEmpty());
        m_prompts->fileNames = {dir.filePath(QStringLiteral("lettere.bck"))};
        QTest::mouseClick(m_form->button(QStringLiteral("TeButton10")), Qt::LeftButton);
        QCOMPARE(m_form->Raccomanda()->recordCount(), 2);
        QCOMPARE(recordNumberShown(), 1);
        QCOMPARE(m_form->letterEdit(QStringLiteral("Destinatario"))->text(), QStringLiteral("Rossi"));

        // A file that cannot be read: an Italian error naming it, letters unchanged.
        const QString missing = dir.filePath(QStringLiteral("manca.bck"));
        m_prompts->fileNames = {missing};
        QTest::mouseClick(m_form->button(QStringLiteral("TeButton10")), Qt::LeftButton);
        QVERIFY(!m_prompts->errors.isEmpty());
        QVERIFY(m_prompts->errors.last().contains(QStringLiteral("manca.bck")));
        QCOMPARE(m_form->Raccomanda()->recordCount(), 2);

        // Each dialog opens in the folder last used with it, also in a new window.
        m_form.reset();
        m_form = std::make_unique<TFormPrincipale>();
        m_prompts->dialogFolders.clear();
        QTest::mouseClick(m_form->button(QStringLiteral("TeButton9")), Qt::LeftButton);
        QTest::mouseClick(m_form->button(QStringLiteral("TeButton10")), Qt::LeftButton);
        QCOMPARE(m_prompts->dialogFolders, QStringList({dir.path(), dir.path()}));
    }

    void marginsAreClamped()
    {
        auto *m = m_form->MarTop;
        auto *line = m->findChild<QLineEdit *>();
        m->setFocus();
        line->selectAll();
        QTest::keyClicks(line, QStringLiteral("900"));
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(m->value(), 500.0);
        line->selectAll();
        QTest::keyClicks(line, QStringLiteral("-250,5"));
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(m->value(), -200.0);
        QCOMPARE(m->text(), QStringLiteral("-200,0"));
    }
};

QTEST_MAIN(TestMainWindow)
#include "MainWindowTest.moc"
