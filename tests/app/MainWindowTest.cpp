/*
 * Drives the main letter-entry window with mouse clicks and real key presses and checks the
 * results. It looks at the working set of letters, the boxes on both tabs, the questions and
 * errors raised, the window title, and the files saved and loaded. Every test starts from a fresh
 * settings file in its own temporary folder, a FakePrompts that supplies queued answers and file
 * names and records questions, errors and beeps, and a shown TFormPrincipale. cleanup() turns off
 * delete-on-close before resetting, so the form is deleted only once. The keyboard helpers send
 * keys to whatever widget has the focus, so the tests follow the form's real Tab order.
 * readLines() reads a saved .bck file back as tab-separated fields, header first.
 */
#include "app/Form_Principale.h"
#include "app/MarginEdit.h"
#include "app/OrientationGroup.h"
#include "common/FakePrompts.h"
#include "common/FullDisk.h"
#include "common/ModalBox.h"
#include "letters/LetterFile.h"
#include "settings/RememberedFolder.h"
#include "settings/SettingsFile.h"
#include "ui/BoundCheckBox.h"
#include "ui/BoundDateEdit.h"
#include "ui/BoundLineEdit.h"
#include "ui/RecordNavigator.h"

#include <QCalendarWidget>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <functional>

using namespace velmora;
using app::TFormPrincipale;
using letters::LetterKind;
using Answer = ui::Prompts::Answer;
using State = table::Table::State;

class TestMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TFormPrincipale> m_form;
    // While set, questions, errors, beeps and file dialogs go through this fake; tests that reset
    // it get the real boxes.
    std::unique_ptr<FakePrompts> m_prompts;
    std::unique_ptr<QTemporaryDir> m_settingsDir; // each test keeps its settings apart

    void typeInto(QWidget *w, const QString &text)
    {
        w->setFocus();
        QTest::keyClicks(w, text);
    }
    // The number box parsed as an integer; an empty box gives 0.
    int recordNumberShown() const { return m_form->recordNumber()->text().toInt(); }
    letters::WorkingSet *letters() const { return m_form->workingSet(); }
    // Reads the value stored in the working set, not the text a box shows.
    QString stored(const char *field) const { return letters()->value(QLatin1String(field)).toString(); }

    // Presses Tab (or Shift+Tab) on whatever has the focus until `target` has it.
    static void tabTo(QWidget *target, bool back = false)
    {
        // Capped at 80 presses, so a target outside the Tab chain ends in a failed compare instead
        // of an endless loop.
        for (int i = 0; i < 80 && QApplication::focusWidget() != target; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(QApplication::focusWidget(), target);
    }
    // Keys go to the widget that has the focus, wherever a previous key moved it.
    static void keys(const QString &text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    static void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), k, m);
    }
    // The letters of a saved file, one list of values per line (header first).
    static QList<QStringList> readLines(const QString &path)
    {
        // A missing or unreadable file gives an empty list.
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QList<QStringList> lines;
        // Split on '\n' with every '\r' dropped, so CRLF files read the same; empty lines,
        // including the one after the final newline, are skipped.
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (!line.isEmpty())
                lines.append(QString::fromLatin1(line).remove(QLatin1Char('\r')).split(QLatin1Char('\t')));
        }
        return lines;
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("VelmoraTest"));
        QCoreApplication::setApplicationName(QStringLiteral("test_app_mainwindow"));
        // Clears the default QSettings for this organisation and application name, so values from
        // an earlier run do not carry over.
        QSettings().clear();
        // Italian as the default locale makes the comma the decimal separator in the amounts,
        // margins and currency texts checked below.
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    }

    void init()
    {
        m_settingsDir = std::make_unique<QTemporaryDir>();
        settings::SettingsFile::useFile(m_settingsDir->filePath(QStringLiteral("velmora.conf")));
        m_prompts = std::make_unique<FakePrompts>();
        m_form = std::make_unique<TFormPrincipale>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_form->activateWindow();
    }

    void cleanup()
    {
        // Some tests close the window; clearing the attribute first keeps that close from deleting
        // the form that m_form still owns.
        m_form->setAttribute(Qt::WA_DeleteOnClose, false);
        m_form.reset();
        m_prompts.reset();
        settings::SettingsFile::useFile(QString());
        m_settingsDir.reset();
    }

    void startsAsDesigned()
    {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Programma per la stampa delle Raccomandate"));
        QCOMPARE(m_form->pages()->currentIndex(), 0);
        QCOMPARE(m_form->pages()->tabText(0), QStringLiteral("Stampa Raccomandata"));
        QCOMPARE(m_form->pages()->tabText(1), QStringLiteral("Avviso di ricevimento"));
        QCOMPARE(m_form->pages()->tabPosition(), QTabWidget::South);
        QVERIFY(m_form->workingSet()->isEmpty());
        QVERIFY(m_form->recordNumber()->text().isEmpty());
        QCOMPARE(m_form->letterKind(), LetterKind::StampaGrafica);
        QVERIFY(!m_form->letterEdit(QStringLiteral("Des_Nazione"))->isVisible());
        QVERIFY(!(m_form->windowFlags() & Qt::WindowMaximizeButtonHint));
        // The opening size depends on the screen's logical DPI; at 106 DPI the designed size is
        // 847 by 656.
        QCOMPARE(m_form->size(), TFormPrincipale::designedSize(m_form->logicalDpiY()));
        QCOMPARE(TFormPrincipale::designedSize(106), QSize(847, 656));
        QCOMPARE(m_form->senderTopMargin()->value(), 50.0);
        QCOMPARE(m_form->senderOrientation()->itemIndex(), 1);
        QCOMPARE(m_form->letterOrientation()->itemIndex(), 0);
    }

    void typingIntoAnEmptySetStartsLetterOne()
    {
        // Typing into an empty set starts letter 1 in Insert state without any press of "Nuova".
        typeInto(m_form->letterEdit(QStringLiteral("Destinatario")), QStringLiteral("Rossi Mario"));
        QCOMPARE(m_form->workingSet()->state(), State::Insert);
        QCOMPARE(recordNumberShown(), 1);
        QTest::mouseClick(m_form->confirmButton(), Qt::LeftButton); // "Conferma"
        QCOMPARE(m_form->workingSet()->recordCount(), 1);
        QCOMPARE(m_form->workingSet()->value(QStringLiteral("Destinatario")).toString(), QStringLiteral("Rossi Mario"));
    }

    void numberingThroughTheButtons()
    {
        auto *nuova = m_form->newLetterButton();
        // Each "Nuova" after typing posts the letter in progress and starts another, so after the
        // loop and "Conferma" there are three letters and the last one shows number 3.
        for (const char *name : {"A", "B", "C"}) {
            QTest::mouseClick(nuova, Qt::LeftButton);
            typeInto(m_form->letterEdit(QStringLiteral("Destinatario")), QLatin1String(name));
        }
        QTest::mouseClick(m_form->confirmButton(), Qt::LeftButton);
        QCOMPARE(recordNumberShown(), 3);
        // Delete the third, answering OK.
        m_prompts->answers = {Answer::Yes};
        QTest::mouseClick(m_form->navigator()->button(ui::RecordNavigator::Delete), Qt::LeftButton);
        // The delete question comes in English, as the test expects it.
        QCOMPARE(m_prompts->asked.last(), QStringLiteral("Delete record?"));
        QCOMPARE(m_form->workingSet()->recordCount(), 2);
        QTest::mouseClick(nuova, Qt::LeftButton);
        // The next new letter is 4, not 3: a deleted letter's number is not handed out again.
        QCOMPARE(recordNumberShown(), 4);
        // "Nuova" twice without typing leaves one new letter.
        QTest::mouseClick(nuova, Qt::LeftButton);
        QCOMPARE(recordNumberShown(), 4);
        QCOMPARE(m_form->workingSet()->recordCount(), 2);
        // Cancel gives the number back.
        QTest::mouseClick(m_form->navigator()->button(ui::RecordNavigator::Cancel), Qt::LeftButton);
        // The cancelled letter was never posted, so the count stays at 2.
        QCOMPARE(m_form->workingSet()->recordCount(), 2);
        QTest::mouseClick(nuova, Qt::LeftButton);
        QCOMPARE(recordNumberShown(), 4);
    }

    void deleteAnsweredCancelOrDismissedKeepsTheLetter()
    {
        QTest::mouseClick(m_form->newLetterButton(), Qt::LeftButton);
        typeInto(m_form->letterEdit(QStringLiteral("Mittente")), QStringLiteral("X"));
        QTest::mouseClick(m_form->confirmButton(), Qt::LeftButton);
        // One answer for each of the two clicks; neither Cancel nor Dismissed deletes the letter.
        m_prompts->answers = {Answer::Cancel, Answer::Dismissed};
        auto *del = m_form->navigator()->button(ui::RecordNavigator::Delete);
        QTest::mouseClick(del, Qt::LeftButton);
        QTest::mouseClick(del, Qt::LeftButton);
        QCOMPARE(m_form->workingSet()->recordCount(), 1);
    }

    void clearConfirmation_data()
    {
        // Answers travel through the test data as int and are cast back to Answer when queued.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("No") << int(Answer::No) << false;
        QTest::newRow("Yes") << int(Answer::Yes) << true;
        // Emptying the set is a loss: a box closed without an answer keeps the letters.
        QTest::newRow("dismissed") << int(Answer::Dismissed) << false;
    }

    void clearConfirmation()
    {
        QFETCH(int, answer);
        QFETCH(bool, cleared);
        // The second letter is left unconfirmed, yet a Yes still leaves the set empty.
        for (int i = 0; i < 2; ++i) {
            QTest::mouseClick(m_form->newLetterButton(), Qt::LeftButton);
            typeInto(m_form->letterEdit(QStringLiteral("Destinatario")), QStringLiteral("N"));
        }
        m_prompts->answers = {Answer(answer)};
        m_form->clearAllLettersAction()->trigger();
        // Compared word for word with the text the window asks.
        QCOMPARE(m_prompts->asked.last(), QStringLiteral("Sei sicuro di azzeare tutte le raccomandate create?"));
        QCOMPARE(m_form->workingSet()->isEmpty(), cleared);
        if (cleared) {
            // After clearing, the number box is blank and numbering starts again at 1.
            QVERIFY(m_form->recordNumber()->text().isEmpty());
            QTest::mouseClick(m_form->newLetterButton(), Qt::LeftButton);
            QCOMPARE(recordNumberShown(), 1);
        }
    }

    void closeConfirmation_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("No") << int(Answer::No) << false;
        QTest::newRow("Yes") << int(Answer::Yes) << true;
        QTest::newRow("dismissed") << int(Answer::Dismissed) << false;
    }

    void closeConfirmation()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        // A typed, unconfirmed name is enough to make the close ask.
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
        // Sixty-one characters are typed into each name box, but only sixty are kept; each refused
        // key beeps, so four boxes give at least four beeps.
        const QString sixty(60, QLatin1Char('a'));
        const QList<QPair<int, ui::BoundLineEdit *>> edits = {{0, m_form->letterEdit(QStringLiteral("Destinatario"))},
                                                              {0, m_form->letterEdit(QStringLiteral("Mittente"))},
                                                              {1, m_form->receiptEdit(QStringLiteral("Destinatario"))},
                                                              {1, m_form->receiptEdit(QStringLiteral("Mittente"))}};
        for (const auto &[tab, e] : edits) {
            // The tab is switched first so that the box is visible and can take the focus.
            m_form->pages()->setCurrentIndex(tab);
            e->setFocus();
            e->selectAll();
            // Delete clears the selected old text, so every box starts empty.
            QTest::keyClick(e, Qt::Key_Delete);
            QTest::keyClicks(e, sixty + QStringLiteral("b"));
            QCOMPARE(e->text(), sixty);
            QVERIFY(m_form->workingSet()->isEditing());
            // flush() hands the box's text to the set and returns true when it is taken.
            QVERIFY(e->flush());
        }
        QVERIFY(m_prompts->beeps >= 4);
        // A 100-character name set by the program stays whole.
        const QString hundred(100, QLatin1Char('Z'));
        // A value set by the program is not held to the typing limit: the 100 characters survive
        // in both tabs' boxes and after confirm().
        m_form->workingSet()->setValue(QStringLiteral("Destinatario"), hundred);
        QCOMPARE(m_form->letterEdit(QStringLiteral("Destinatario"))->text(), hundred);
        QVERIFY(m_form->workingSet()->confirm());
        QCOMPARE(m_form->workingSet()->value(QStringLiteral("Destinatario")).toString(), hundred);
        QCOMPARE(m_form->receiptEdit(QStringLiteral("Destinatario"))->text(), hundred);
    }

    void capitalsAndEscape()
    {
        auto *comune = m_form->letterEdit(QStringLiteral("Des_Comune"));
        typeInto(comune, QStringLiteral("milano"));
        // The Des_Comune box turns typed letters into capitals.
        QCOMPARE(comune->text(), QStringLiteral("MILANO"));
        QTest::keyClick(comune, Qt::Key_Return); // hands the text over and moves on
        QCOMPARE(m_form->workingSet()->value(QStringLiteral("Des_Comune")).toString(), QStringLiteral("MILANO"));
        // Return also moves the focus on, to Des_Provincia.
        QCOMPARE(QApplication::focusWidget(), m_form->letterEdit(QStringLiteral("Des_Provincia")));
        typeInto(comune, QStringLiteral("xx"));
        // Escape throws away the typed "XX" and puts back the value already handed over.
        QTest::keyClick(comune, Qt::Key_Escape);
        QCOMPARE(comune->text(), QStringLiteral("MILANO"));
        // Des_Numero takes capitals on the receipt tab only.
        typeInto(m_form->letterEdit(QStringLiteral("Des_Numero")), QStringLiteral("12b"));
        // The letter-tab Des_Numero keeps lower case; only its receipt-tab twin is said to take
        // capitals, and here it is only shown to exist.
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
        // Boxes for the same field on the two tabs show the same value: Return on the receipt box,
        // and the letter box shows "Bianchi".
        QCOMPARE(m_form->letterEdit(QStringLiteral("Destinatario"))->text(), QStringLiteral("Bianchi"));
        // A check box on one tab and the date edit write the same letter.
        m_form->pages()->setCurrentIndex(1);
        QTest::mouseClick(m_form->receiptCheck(QStringLiteral("Pacco")), Qt::LeftButton);
        QCOMPARE(m_form->workingSet()->value(QStringLiteral("Pacco")).toBool(), true);
        // Eight digits read as ddmmyyyy: "11122026" becomes 11 December 2026.
        typeInto(m_form->shippingDateEdit(), QStringLiteral("11122026"));
        QVERIFY(m_form->workingSet()->confirm());
        QCOMPARE(m_form->workingSet()->value(QStringLiteral("DataSpedizione")).toDate(), QDate(2026, 12, 11));
    }

    void countryFieldsFollowTheKind()
    {
        // Internazionale shows the country boxes and their labels; TNT hides them but keeps the
        // stored value, which shows again when Internazionale is picked once more.
        QTest::mouseClick(m_form->radio(LetterKind::Internazionale), Qt::LeftButton);
        QCOMPARE(m_form->letterKind(), LetterKind::Internazionale);
        auto *country = m_form->letterEdit(QStringLiteral("Des_Nazione"));
        QVERIFY(country->isVisible());
        QVERIFY(m_form->letterEdit(QStringLiteral("Mit_Nazione"))->isVisible());
        QVERIFY(m_form->countryWidget(QStringLiteral("Label_Des_Nazione"))->isVisible());
        // Typed in lower case, stored in capitals, as the check after the kind change shows.
        typeInto(country, QStringLiteral("francia"));
        QVERIFY(m_form->workingSet()->confirm());
        QTest::mouseClick(m_form->radio(LetterKind::TNT), Qt::LeftButton);
        QVERIFY(!country->isVisible());
        QVERIFY(!m_form->countryWidget(QStringLiteral("Label_Mit_Nazione"))->isVisible());
        QCOMPARE(m_form->workingSet()->value(QStringLiteral("Des_Nazione")).toString(), QStringLiteral("FRANCIA"));
        QTest::mouseClick(m_form->radio(LetterKind::Internazionale), Qt::LeftButton);
        QCOMPARE(country->text(), QStringLiteral("FRANCIA"));
    }

    void amountConversionError()
    {
        auto *amount = m_form->letterEdit(QStringLiteral("AssegnoEuro"));
        // The comma is read as the decimal separator, so "12,5" stores 12.5.
        typeInto(amount, QStringLiteral("12,5"));
        QTest::keyClick(amount, Qt::Key_Return);
        QCOMPARE(m_form->workingSet()->value(QStringLiteral("AssegnoEuro")).toDouble(), 12.5);
        // Letters are refused with a beep, and a note under the box says what was left out.
        const int beeps = m_prompts->beeps;
        typeInto(amount, QStringLiteral("x"));
        // Exactly one beep for the one refused character.
        QCOMPARE(m_prompts->beeps, beeps + 1);
        QVERIFY(amount->refusalNote() && amount->refusalNote()->isVisible());
        QVERIFY(amount->refusalNote()->text().startsWith(QStringLiteral("\"x\" non è stato scritto.\n")));
        // A paste the box cannot take is refused whole, and says so.
        QGuiApplication::clipboard()->setText(QStringLiteral("€ 7,50"));
        QTest::keyClick(amount, Qt::Key_V, Qt::ControlModifier);
        // The box keeps its edit form of the stored 12.5, "12,50", with nothing of the paste
        // added.
        QCOMPARE(amount->text(), QStringLiteral("12,50"));
        QVERIFY(amount->refusalNote()->text().startsWith(
            QStringLiteral("Il testo non è stato incollato: contiene \"€\".\n")));
        amount->setFocus();
        amount->selectAll();
        // Every key of "1,2,3" is accepted one by one, but the whole text does not parse.
        QTest::keyClicks(amount, QStringLiteral("1,2,3"));
        QVERIFY(!amount->flush());
        // The error names the field by its label, "Importo Assegno", not by its field name.
        QCOMPARE(m_prompts->errors.last(),
                 QStringLiteral("'1,2,3' is not a valid floating point value for field 'Importo Assegno'"));
        // The bad text is left selected for retyping, and the stored amount stays at 12.5.
        QCOMPARE(amount->selectedText(), QStringLiteral("1,2,3"));
        QCOMPARE(m_form->workingSet()->value(QStringLiteral("AssegnoEuro")).toDouble(), 12.5);
        // The letter cannot be confirmed until the amount is mended.
        QVERIFY(!m_form->workingSet()->confirm());
        // Escape drops the bad text, and confirm() then succeeds.
        QTest::keyClick(amount, Qt::Key_Escape);
        QVERIFY(m_form->workingSet()->confirm());
        // Shown in the currency format when not focused.
        m_form->letterEdit(QStringLiteral("Destinatario"))->setFocus();
        // Out of focus, the amount is shown as currency in the default locale.
        QCOMPARE(amount->text(), QLocale().toCurrencyString(12.5));
    }

    void calendarOffersToday()
    {
        auto *cal = m_form->shippingDateEdit()->letterCalendar();
        // The letter calendar starts its weeks on Sunday, and its today button shows the date as
        // dd/MM/yyyy.
        QCOMPARE(cal->month()->firstDayOfWeek(), Qt::Sunday);
        QCOMPARE(cal->todayButton()->text(),
                 QStringLiteral("Oggi: ") + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        QVERIFY(!m_form->shippingDateEdit()->shownDate().isValid()); // empty set: blank date
    }

    void saveAndLoadThroughTheDialogs()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const char *name : {"Rossi", "Bianchi"}) {
            QTest::mouseClick(m_form->newLetterButton(), Qt::LeftButton);
            typeInto(m_form->letterEdit(QStringLiteral("Destinatario")), QLatin1String(name));
        }
        // The title marks letters not saved yet, then names the file they went to.
        const QString title = QStringLiteral("Programma per la stampa delle Raccomandate");
        // Before any save, the title carries the "(non salvate)" mark.
        QCOMPARE(m_form->windowTitle(), title + QStringLiteral(" (non salvate)"));
        // A name without extension gets ".bck"; the pending letter is confirmed by the save.
        m_prompts->fileNames = {dir.filePath(QStringLiteral("lettere"))};
        QTest::mouseClick(m_form->button(QStringLiteral("TeButton9")), Qt::LeftButton);
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("lettere.bck"))));
        // Two letters after the save show that the pending "Bianchi" was confirmed, not dropped.
        QCOMPARE(m_form->workingSet()->recordCount(), 2);
        // After the save, the title names the file by its name only, without the folder.
        QCOMPARE(m_form->windowTitle(), title + QStringLiteral(" - lettere.bck"));

        // Cancelled dialogs change nothing.
        QTest::mouseClick(m_form->button(QStringLiteral("TeButton10")), Qt::LeftButton);
        QCOMPARE(m_form->workingSet()->recordCount(), 2);

        // The set is emptied first, so the two letters found afterwards can only have come from
        // the load.
        m_prompts->answers = {Answer::Yes};
        m_form->clearAllLettersAction()->trigger();
        QVERIFY(m_form->workingSet()->isEmpty());
        m_prompts->fileNames = {dir.filePath(QStringLiteral("lettere.bck"))};
        QTest::mouseClick(m_form->button(QStringLiteral("TeButton10")), Qt::LeftButton);
        QCOMPARE(m_form->workingSet()->recordCount(), 2);
        // A load shows the first letter, number 1, "Rossi".
        QCOMPARE(recordNumberShown(), 1);
        QCOMPARE(m_form->letterEdit(QStringLiteral("Destinatario"))->text(), QStringLiteral("Rossi"));
        QCOMPARE(m_form->windowTitle(), title + QStringLiteral(" - lettere.bck"));

        // A file that cannot be read: an Italian error naming it, letters unchanged.
        const QString missing = dir.filePath(QStringLiteral("manca.bck"));
        m_prompts->fileNames = {missing};
        QTest::mouseClick(m_form->button(QStringLiteral("TeButton10")), Qt::LeftButton);
        QVERIFY(!m_prompts->errors.isEmpty());
        // The error names the missing file.
        QVERIFY(m_prompts->errors.last().contains(QStringLiteral("manca.bck")));
        QCOMPARE(m_form->workingSet()->recordCount(), 2);

        // Each dialog opens in the folder last used with it, also in a new window.
        m_form.reset();
        m_form = std::make_unique<TFormPrincipale>();
        m_prompts->dialogFolders.clear();
        QTest::mouseClick(m_form->button(QStringLiteral("TeButton9")), Qt::LeftButton);
        QTest::mouseClick(m_form->button(QStringLiteral("TeButton10")), Qt::LeftButton);
        // Save and load each open in dir, where their last files were, even though this window
        // never used them.
        QCOMPARE(m_prompts->dialogFolders, QStringList({dir.path(), dir.path()}));
    }

    void marginsAreClamped()
    {
        auto *m = m_form->letterTopMargin();
        auto *line = m->findChild<QLineEdit *>();
        m->setFocus();
        line->selectAll();
        QTest::keyClicks(line, QStringLiteral("900"));
        QTest::keyClick(line, Qt::Key_Return);
        // 900 is clamped down to the maximum of 500.
        QCOMPARE(m->value(), 500.0);
        line->selectAll();
        QTest::keyClicks(line, QStringLiteral("-250,5"));
        QTest::keyClick(line, Qt::Key_Return);
        // -250,5 is clamped up to the minimum of -200, shown with one decimal as "-200,0".
        QCOMPARE(m->value(), -200.0);
        QCOMPARE(m->text(), QStringLiteral("-200,0"));
    }

    // A confirmed letter is corrected the way a clerk does it: Tab or Shift+Tab into a box
    // (its text is selected) and type over it, select all and Backspace, Home/End, paste, undo.
    void correctionsOfAConfirmedLetter()
    {
        auto *numero = m_form->letterEdit(QStringLiteral("NumRaccomandata"));
        // When the window opens, the focus is already on NumRaccomandata, so the keys can start at
        // once.
        QCOMPARE(QApplication::focusWidget(), numero);
        keys(QStringLiteral("RM1"));
        key(Qt::Key_Tab);
        keys(QStringLiteral("Rossi Mario"));
        key(Qt::Key_Tab);
        keys(QStringLiteral("Via Roma"));
        key(Qt::Key_Tab);
        keys(QStringLiteral("12"));
        key(Qt::Key_Tab);
        keys(QStringLiteral("00184"));
        // Ctrl+Return confirms, leaving the set in Browse state.
        key(Qt::Key_Return, Qt::ControlModifier); // "Conferma"
        QCOMPARE(letters()->state(), State::Browse);
        QCOMPARE(stored("Des_Cap"), QStringLiteral("00184"));

        // Shift+Tab into the postcode selects it; the new one replaces it.
        tabTo(m_form->letterEdit(QStringLiteral("Des_Comune")));
        // Tab forward to Des_Comune, then Shift+Tab one box back to Des_Cap, which arrives with
        // its text selected.
        tabTo(m_form->letterEdit(QStringLiteral("Des_Cap")), true);
        keys(QStringLiteral("00185"));
        QCOMPARE(m_form->letterEdit(QStringLiteral("Des_Cap"))->text(), QStringLiteral("00185"));
        key(Qt::Key_Tab);
        // Tab hands the new postcode to the same letter, so there is still one record.
        QCOMPARE(stored("Des_Cap"), QStringLiteral("00185"));
        QCOMPARE(letters()->recordCount(), 1);

        // Select all, Backspace: the box is empty, not one character shorter.
        QVERIFY(letters()->confirm());
        tabTo(m_form->letterEdit(QStringLiteral("Destinatario")), true);
        key(Qt::Key_A, Qt::ControlModifier);
        // With all selected, Backspace empties the box.
        key(Qt::Key_Backspace);
        QCOMPARE(m_form->letterEdit(QStringLiteral("Destinatario"))->text(), QString());
        keys(QStringLiteral("Bianchi"));

        // Home and End move inside the box; undo takes back the last change.
        QVERIFY(letters()->confirm());
        tabTo(m_form->letterEdit(QStringLiteral("Des_Indirizzo")));
        key(Qt::Key_End);
        keys(QStringLiteral(" 5"));
        key(Qt::Key_Home);
        keys(QStringLiteral("X"));
        QCOMPARE(m_form->letterEdit(QStringLiteral("Des_Indirizzo"))->text(), QStringLiteral("XVia Roma 5"));
        // Ctrl+Z takes back only the "X", leaving the " 5" typed before it.
        key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m_form->letterEdit(QStringLiteral("Des_Indirizzo"))->text(), QStringLiteral("Via Roma 5"));

        // A paste replaces the selection and follows the box's rules (capitals).
        QGuiApplication::clipboard()->setText(QStringLiteral("Milano"));
        tabTo(m_form->letterEdit(QStringLiteral("Des_Comune")));
        // The empty Des_Comune takes the paste, turned into capitals.
        key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m_form->letterEdit(QStringLiteral("Des_Comune"))->text(), QStringLiteral("MILANO"));

        // Saved as corrected.
        QTemporaryDir dir;
        m_prompts->fileNames = {dir.filePath(QStringLiteral("corrette.bck"))};
        // Ctrl+S saves through the dialog, answered with the queued name; the letter being edited
        // is saved as corrected.
        key(Qt::Key_S, Qt::ControlModifier);
        const QList<QStringList> lines = readLines(dir.filePath(QStringLiteral("corrette.bck")));
        // A header plus one letter.
        QCOMPARE(lines.size(), 2);
        const QStringList &header = lines.at(0);
        const QStringList &letter = lines.at(1);
        // Columns are found by their header names, so the check does not depend on column order.
        QCOMPARE(letter.at(header.indexOf(QStringLiteral("Des_Cap"))), QStringLiteral("00185"));
        QCOMPARE(letter.at(header.indexOf(QStringLiteral("Destinatario"))), QStringLiteral("Bianchi"));
        QCOMPARE(letter.at(header.indexOf(QStringLiteral("Des_Indirizzo"))), QStringLiteral("Via Roma 5"));
        QCOMPARE(letter.at(header.indexOf(QStringLiteral("Des_Comune"))), QStringLiteral("MILANO"));
        QVERIFY(m_prompts->errors.isEmpty());
    }

    void typedDates_data()
    {
        QTest::addColumn<QString>("way"); // how the clerk enters the box
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("expected"); // invalid: refused
        // Each row gives how the clerk enters the date box, the text typed, and the date expected;
        // an invalid QDate means the text must be refused.
        QTest::newRow("click, ddmmyyyy") << "click"
                                         << "16122025" << QDate(2025, 12, 16);
        QTest::newRow("Tab, ddmmyyyy") << "tab"
                                       << "16122025" << QDate(2025, 12, 16);
        QTest::newRow("Shift+Tab, dd/mm/yyyy") << "backtab"
                                               << "20/01/2027" << QDate(2027, 1, 20);
        QTest::newRow("Tab, dd/mm/yyyy") << "tab"
                                         << "20/01/2027" << QDate(2027, 1, 20);
        // Six digits take a two-digit year: "161225" becomes 16 December 2025.
        QTest::newRow("Tab, ddmmyy") << "tab"
                                     << "161225" << QDate(2025, 12, 16);
        // Day and month without leading zeros: "1/2/27" becomes 1 February 2027.
        QTest::newRow("click, d/m/yy") << "click"
                                       << "1/2/27" << QDate(2027, 2, 1);
        // 31 February does not exist, so the text is refused.
        QTest::newRow("no such day") << "tab"
                                     << "31022026" << QDate();
        QTest::newRow("too few digits") << "tab"
                                        << "1612" << QDate();
    }

    void typedDates()
    {
        QFETCH(QString, way);
        QFETCH(QString, typed);
        QFETCH(QDate, expected);
        m_form->pages()->setCurrentIndex(1);
        auto *date = m_form->shippingDateEdit();
        auto *numero = m_form->receiptEdit(QStringLiteral("NumRaccomandata"));
        auto *ufficio = m_form->receiptEdit(QStringLiteral("UfficioPostale"));
        if (way == QLatin1String("click")) {
            // Clicks 10 pixels in from the left edge, into the text, away from the calendar
            // button.
            QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(10, date->height() / 2));
        } else if (way == QLatin1String("tab")) {
            numero->setFocus();
            // On the receipt tab, NumRaccomandata comes before the date in Tab order and
            // UfficioPostale after it, so these are the starting points for Tab and Shift+Tab.
            tabTo(date);
        } else {
            ufficio->setFocus();
            tabTo(date, true);
        }
        keys(typed);
        key(Qt::Key_Tab); // one press leaves the box
        if (expected.isValid()) {
            // An accepted date lets that single Tab reach UfficioPostale, the next box.
            QCOMPARE(QApplication::focusWidget(), ufficio);
            QCOMPARE(letters()->value(QStringLiteral("DataSpedizione")).toDate(), expected);
            // The box shows the date back in full as dd/MM/yyyy, whatever form was typed.
            QCOMPARE(date->text(), expected.toString(QStringLiteral("dd/MM/yyyy")));
            QVERIFY(m_prompts->errors.isEmpty());
        } else {
            // Exactly one error, with the typed text; the focus stays in the box with that text
            // selected, and nothing is stored.
            QCOMPARE(m_prompts->errors, QStringList(QStringLiteral("'%1' is not a valid date").arg(typed)));
            QCOMPARE(QApplication::focusWidget(), date);
            QCOMPARE(date->selectedText(), typed);
            QVERIFY(!letters()->value(QStringLiteral("DataSpedizione")).isValid());
            // Escape restores the stored empty date, so the next Tab may leave.
            key(Qt::Key_Escape); // puts back the stored (empty) date
            key(Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), ufficio);
        }
    }

    // Opening and closing the calendar changes nothing; picking a day sets it.
    void calendarChangesOnlyWhenADayIsPicked()
    {
        m_form->pages()->setCurrentIndex(1);
        auto *date = m_form->shippingDateEdit();
        auto *cal = date->letterCalendar();
        // Typing an empty text only puts the focus in the date box.
        typeInto(date, QString());
        // F4 opens the calendar.
        key(Qt::Key_F4);
        QVERIFY(cal->isVisible());
        // The last week has its row: the "Oggi" button sits under the month.
        QVERIFY(cal->todayButton()->geometry().top() >= cal->month()->geometry().bottom());
        QVERIFY(cal->month()->height() >= cal->month()->sizeHint().height());
        // Escape is sent to the month's focused child when there is one, otherwise to the month
        // itself.
        QTest::keyClick(cal->month()->focusWidget() ? cal->month()->focusWidget() : cal->month(), Qt::Key_Escape);
        QVERIFY(!cal->isVisible());
        // Opening and closing the calendar did not start a letter.
        QVERIFY(letters()->isEmpty());

        // "Nuova" then "Salva": the untouched letter is dropped, the file holds no letter.
        QTemporaryDir dir;
        key(Qt::Key_N, Qt::ControlModifier);
        m_prompts->fileNames = {dir.filePath(QStringLiteral("vuoto.bck"))};
        key(Qt::Key_S, Qt::ControlModifier);
        // A single line means the header only.
        QCOMPARE(readLines(dir.filePath(QStringLiteral("vuoto.bck"))).size(), 1);

        // The button in the box opens it too; a day picked with the keys is stored.
        date->setFocus();
        date->calendarAction()->trigger();
        QVERIFY(cal->isVisible());
        // With no date stored, the calendar opens on today.
        QCOMPARE(cal->month()->selectedDate(), QDate::currentDate());
        // Right moves the selection one day on, and Return picks it, giving tomorrow.
        QTest::keyClick(cal->month()->focusWidget() ? cal->month()->focusWidget() : cal->month(), Qt::Key_Right);
        QTest::keyClick(cal->month()->focusWidget() ? cal->month()->focusWidget() : cal->month(), Qt::Key_Return);
        QVERIFY(!cal->isVisible());
        QCOMPARE(letters()->value(QStringLiteral("DataSpedizione")).toDate(), QDate::currentDate().addDays(1));
        // "Oggi" picks today.
        key(Qt::Key_F4);
        QTest::mouseClick(cal->todayButton(), Qt::LeftButton);
        QCOMPARE(letters()->value(QStringLiteral("DataSpedizione")).toDate(), QDate::currentDate());
        // Exactly one letter in all, counting one still being edited.
        QCOMPARE(letters()->recordCount() + (letters()->isEditing() ? 1 : 0), 1);
    }

    // The real message box: Esc and its title-bar close answer nothing, and a question
    // before a loss then keeps the work.
    void dismissedRealBoxKeepsTheLetters_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Esc") << true;
        QTest::newRow("title-bar close") << false;
    }

    void dismissedRealBoxKeepsTheLetters()
    {
        QFETCH(bool, byEscape);
        typeInto(m_form->letterEdit(QStringLiteral("Destinatario")), QStringLiteral("Verdi"));
        QVERIFY(letters()->confirm());
        // From here on the real QMessageBox is shown and answered through whenModalShows.
        m_prompts.reset(); // the real boxes from here on
        QString asked;
        whenModalShows([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            asked = box->text();
            if (byEscape)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->close();
        });
        m_form->clearAllLettersAction()->trigger();
        QCOMPARE(asked, QStringLiteral("Sei sicuro di azzeare tutte le raccomandate create?"));
        // The dismissed question kept the one letter.
        QCOMPARE(letters()->recordCount(), 1);

        // The close question, dismissed: the window stays with its letters.
        whenModalShows(
            [&](QWidget *modal) { byEscape ? QTest::keyClick(modal, Qt::Key_Escape) : (void)modal->close(); });
        m_form->close();
        // The window stays open after the dismissed close question.
        QVERIFY(m_form->isVisible());
        QCOMPARE(letters()->recordCount(), 1);
    }

    // Delete asked through the keyboard route; a dismissed question keeps the letter.
    void keyboardNavigationAndDelete()
    {
        for (const char *name : {"Uno", "Due", "Tre"}) {
            // Ctrl+N starts a letter with the focus on NumRaccomandata, so each name lands there,
            // as the checks on NumRaccomandata below show.
            key(Qt::Key_N, Qt::ControlModifier);
            keys(QLatin1String(name));
        }
        // Ctrl+Return confirms the third letter.
        key(Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(letters()->recordCount(), 3);
        m_form->letterEdit(QStringLiteral("Destinatario"))->setFocus();
        // Ctrl+Home, Ctrl+PageDown, Ctrl+End and Ctrl+PageUp move to the first, next, last and
        // previous letter.
        key(Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(stored("NumRaccomandata"), QStringLiteral("Uno"));
        key(Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(stored("NumRaccomandata"), QStringLiteral("Due"));
        key(Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(stored("NumRaccomandata"), QStringLiteral("Tre"));
        key(Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(stored("NumRaccomandata"), QStringLiteral("Due"));
        // Dismissed answers the first Ctrl+Delete, Yes the second.
        m_prompts->answers = {Answer::Dismissed, Answer::Yes};
        key(Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(m_prompts->asked.last(), QStringLiteral("Delete record?"));
        QCOMPARE(letters()->recordCount(), 3);
        key(Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(letters()->recordCount(), 2);
        // The tooltips name the shortcuts with Italian key names.
        QVERIFY(
            m_form->navigator()->button(ui::RecordNavigator::Next)->toolTip().contains(QStringLiteral("Ctrl+PagGiù")));
        QVERIFY(m_form->confirmButton()->toolTip().contains(QStringLiteral("Ctrl+Invio")));
    }

    // While an amount is edited it is a plain number; the separators come back on leaving.
    void amountIsPlainWhileEdited()
    {
        auto *amount = m_form->letterEdit(QStringLiteral("AssegnoEuro"));
        // The Assegno check box comes just before the amount in Tab order.
        m_form->letterCheck(QStringLiteral("Assegno"))->setFocus();
        tabTo(amount);
        keys(QStringLiteral("1234567,5"));
        key(Qt::Key_Tab);
        // Once left, the amount shows as currency with the point as group separator.
        QCOMPARE(amount->text(), QLocale().toCurrencyString(1234567.5));
        QVERIFY(amount->text().contains(QLatin1Char('.')));
        tabTo(amount, true);
        // Back in, it is plain, with two decimals and no grouping, and all of it is selected, so
        // "20" replaces it.
        QCOMPARE(amount->text(), QStringLiteral("1234567,50"));
        QCOMPARE(amount->selectedText(), QStringLiteral("1234567,50"));
        keys(QStringLiteral("20"));
        key(Qt::Key_Tab, Qt::ShiftModifier);
        // Leaving with Shift+Tab hands the new value over just as Tab does.
        QCOMPARE(letters()->value(QStringLiteral("AssegnoEuro")).toDouble(), 20.0);
    }

    // "Carica" over unsaved letters asks first; nothing is asked when all is saved.
    void loadAndCloseAskOnlyOverUnsavedLetters()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("set.bck"));
        typeInto(m_form->letterEdit(QStringLiteral("Destinatario")), QStringLiteral("Primo"));
        m_prompts->fileNames = {file};
        key(Qt::Key_S, Qt::ControlModifier);
        // Saved, nothing changed: loading and closing ask nothing.
        m_prompts->fileNames = {file};
        // The set matches the file just saved, so the load asks nothing.
        key(Qt::Key_O, Qt::ControlModifier);
        QVERIFY(m_prompts->asked.isEmpty());
        QCOMPARE(letters()->recordCount(), 1);

        // A typed, unconfirmed change is unsaved work: a dismissed question loads nothing.
        m_form->letterEdit(QStringLiteral("Destinatario"))->setFocus();
        key(Qt::Key_A, Qt::ControlModifier);
        keys(QStringLiteral("Secondo"));
        m_prompts->answers = {Answer::Dismissed};
        m_prompts->fileNames = {file};
        key(Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(m_prompts->asked.size(), 1);
        QVERIFY(m_prompts->asked.last().startsWith(QStringLiteral("Sei sicuro di caricare")));
        // The set still holds the typed name: the dismissed question loaded nothing.
        QCOMPARE(stored("Destinatario"), QStringLiteral("Secondo"));
        // Yes loads the file.
        m_prompts->answers = {Answer::Yes};
        m_prompts->fileNames = {file};
        key(Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(stored("Destinatario"), QStringLiteral("Primo"));
        m_form->close();
        // Still two questions: the second load asked again, while the close after it asked
        // nothing, since the set matched the file.
        QCOMPARE(m_prompts->asked.size(), 2);
        QVERIFY(!m_form->isVisible());
        // Both questions throw letters away: asked with No as their default button.
        QCOMPARE(m_prompts->askedAsLoss, m_prompts->asked);
    }

    // A long name shows its beginning in a box that is not being typed in.
    void longNamesShowTheirBeginning()
    {
        // 11 + 40 + 5 = 56 characters, within the 60-character limit, so the whole name is kept.
        const QString name = QStringLiteral("Condominio ") + QString(40, QLatin1Char('x')) + QStringLiteral(" fine");
        typeInto(m_form->letterEdit(QStringLiteral("Destinatario")), name);
        key(Qt::Key_Tab);
        for (auto *e : {m_form->letterEdit(QStringLiteral("Destinatario")),
                        m_form->receiptEdit(QStringLiteral("Destinatario"))}) {
            QCOMPARE(e->text(), name);
            // The cursor at 0 makes the beginning of the name the part shown.
            QCOMPARE(e->cursorPosition(), 0);
        }
    }

    // "Salva" onto a full disk: the system's reason in Italian, the saved file and the
    // letters on screen untouched.
    void saveOntoAFullDiskKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lettere.bck"));
        typeInto(m_form->letterEdit(QStringLiteral("Destinatario")), QStringLiteral("Rossi"));
        m_prompts->fileNames = {path};
        QTest::mouseClick(m_form->button(QStringLiteral("TeButton9")), Qt::LeftButton);
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray before = saved.readAll();
        saved.close();
        QVERIFY(m_prompts->errors.isEmpty());

        QTest::mouseClick(m_form->newLetterButton(), Qt::LeftButton);
        typeInto(m_form->letterEdit(QStringLiteral("Destinatario")), QStringLiteral("Bianchi"));
        {
            // FullDisk is held only around the second save.
            const FullDisk full(dir.path());
            m_prompts->fileNames = {path};
            QTest::mouseClick(m_form->button(QStringLiteral("TeButton9")), Qt::LeftButton);
        }
        // Exactly one error, naming the file with native separators.
        QCOMPARE(m_prompts->errors,
                 QStringList{QStringLiteral("Impossibile scrivere il file \"%1\": il disco è pieno: liberare spazio e "
                                            "riprovare.")
                                 .arg(QDir::toNativeSeparators(path))});
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), before);
        // Only the original file is left in the folder, hidden files included, so the failed save
        // leaves no other file behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("lettere.bck")});
        // Both letters remain on screen after the failed save.
        QCOMPARE(m_form->workingSet()->recordCount(), 2);
    }

    // The save dialog itself: a name typed without an extension gets ".bck" only when
    // no file of exactly that name exists.
    void saveDialogAddsTheExtensionOnlyForNewNames()
    {
        QTemporaryDir dir;
        {
            // An existing file named "lettere", without extension.
            QFile old(dir.filePath(QStringLiteral("lettere")));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("vecchio\r\n");
        }
        // Remembered under the form's and the dialog's names, so the real save dialog starts in
        // dir.
        settings::RememberedFolder::remember(QStringLiteral("TFormPrincipale"), QStringLiteral("TeSaveDialog1"),
                                             dir.filePath(QStringLiteral("lettere")));
        typeInto(m_form->letterEdit(QStringLiteral("Destinatario")), QStringLiteral("Neri"));
        m_prompts.reset();
        for (const QString &typed : {QStringLiteral("lettere"), QStringLiteral("nuove")}) {
            // The handler types the name into the real dialog's file-name box and accepts with
            // Return.
            whenModalShows([typed](QWidget *modal) {
                auto *dialog = qobject_cast<QFileDialog *>(modal);
                QVERIFY(dialog);
                auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                QVERIFY(name);
                name->setFocus();
                QTest::keyClicks(name, typed);
                QTest::keyClick(name, Qt::Key_Return);
            });
            QTest::mouseClick(m_form->button(QStringLiteral("TeButton9")), Qt::LeftButton);
        }
        // "lettere" already existed, so it was replaced (header plus letter) and no "lettere.bck"
        // was made; the new name "nuove" got the extension.
        QCOMPARE(readLines(dir.filePath(QStringLiteral("lettere"))).size(), 2); // replaced
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("lettere.bck"))));
        QCOMPARE(readLines(dir.filePath(QStringLiteral("nuove.bck"))).size(), 2);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("nuove"))));
    }

    // Two letters entered by keyboard alone and saved; the file holds exactly what was typed.
    void wholeLettersByKeyboard()
    {
        QTemporaryDir dir;
        // The keys for one letter: the text for each box, the three ticks, and the receipt-tab
        // values.
        struct Typed {
            QStringList letterTab; // every box of the letter tab, in Tab order
            bool viaAerea, ar, assegno;
            QString amount;
            QString gentile, insured, date, office;
        };
        // The second letter leaves the amount and the insured value empty and ticks AR instead of
        // ViaAerea and Assegno.
        const QList<Typed> typed = {{{"R001", "Rossi Mario", "Via Roma", "12", "00184", "roma", "rm", "Studio Neri",
                                      "Corso Italia", "3b", "20121", "milano", "mi"},
                                     true,
                                     false,
                                     true,
                                     "1250,5",
                                     "Studio Neri",
                                     "99,9",
                                     "16122025",
                                     "Milano Centro"},
                                    {{"R002", "Bianchi Anna", "Piazza Duomo", "1", "50122", "firenze", "fi",
                                      "Studio Neri", "Corso Italia", "3b", "20121", "milano", "mi"},
                                     false,
                                     true,
                                     false,
                                     "",
                                     "Anna",
                                     "",
                                     "2/1/26",
                                     "Milano 4"}};
        QCOMPARE(QApplication::focusWidget(), m_form->letterEdit(QStringLiteral("NumRaccomandata")));
        for (const Typed &t : typed) {
            for (const QString &box : t.letterTab) {
                keys(box);
                key(Qt::Key_Tab);
            }
            // The three check boxes that follow the letter-tab boxes: Space ticks one, and Tab
            // moves on either way.
            for (bool tick : {t.viaAerea, t.ar, t.assegno}) {
                if (tick)
                    key(Qt::Key_Space);
                key(Qt::Key_Tab);
            }
            QCOMPARE(QApplication::focusWidget(), m_form->letterEdit(QStringLiteral("AssegnoEuro")));
            keys(t.amount);
            key(Qt::Key_Tab, Qt::ControlModifier); // to the receipt card
            QCOMPARE(m_form->pages()->currentIndex(), 1);
            tabTo(m_form->receiptEdit(QStringLiteral("GentileSig")));
            keys(t.gentile);
            // The Raccomandata box is ticked on every letter, so its column is expected to read
            // "True".
            tabTo(m_form->receiptCheck(QStringLiteral("Raccomandata")));
            key(Qt::Key_Space);
            tabTo(m_form->receiptEdit(QStringLiteral("AssicurataEuro")));
            keys(t.insured);
            // Two Tabs lead from AssicurataEuro to the date box.
            key(Qt::Key_Tab);
            key(Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), m_form->shippingDateEdit());
            keys(t.date);
            key(Qt::Key_Tab);
            keys(t.office);
            key(Qt::Key_Return, Qt::ControlModifier);
            QCOMPARE(letters()->state(), State::Browse);
            key(Qt::Key_Tab, Qt::ControlModifier); // back to the letter form
            QCOMPARE(m_form->pages()->currentIndex(), 0);
            // Ctrl+N starts the next letter with the focus back on NumRaccomandata.
            key(Qt::Key_N, Qt::ControlModifier);
            QCOMPARE(QApplication::focusWidget(), m_form->letterEdit(QStringLiteral("NumRaccomandata")));
        }
        m_prompts->fileNames = {dir.filePath(QStringLiteral("tastiera"))};
        key(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(m_prompts->errors.isEmpty());
        const QList<QStringList> lines = readLines(dir.filePath(QStringLiteral("tastiera.bck")));
        // A header plus the two letters.
        QCOMPARE(lines.size(), 3);
        const QStringList &header = lines.at(0);
        const QStringList boxes = {"NumRaccomandata", "Destinatario",  "Des_Indirizzo", "Des_Numero",    "Des_Cap",
                                   "Des_Comune",      "Des_Provincia", "Mittente",      "Mit_Indirizzo", "Mit_Numero",
                                   "Mit_Cap",         "Mit_Comune",    "Mit_Provincia"};
        // The boxes that the form turns into capitals; the expected values are upper-cased to
        // match.
        const QStringList capitals = {"Des_Cap", "Des_Comune", "Des_Provincia", "Mit_Numero",
                                      "Mit_Cap", "Mit_Comune", "Mit_Provincia"};
        // A ticked box is saved as "True", an unticked one as an empty field.
        auto flag = [](bool on) { return on ? QStringLiteral("True") : QString(); };
        for (int i = 0; i < typed.size(); ++i) {
            const Typed &t = typed.at(i);
            // Twenty-seven empty columns, each filled by its header position; columns nothing was
            // typed into stay empty.
            QStringList expected(27);
            for (int b = 0; b < boxes.size(); ++b)
                expected[header.indexOf(boxes.at(b))] =
                    capitals.contains(boxes.at(b)) ? t.letterTab.at(b).toUpper() : t.letterTab.at(b);
            expected[header.indexOf(QStringLiteral("ViaAerea"))] = flag(t.viaAerea);
            expected[header.indexOf(QStringLiteral("AR"))] = flag(t.ar);
            expected[header.indexOf(QStringLiteral("Assegno"))] = flag(t.assegno);
            // The check amount is saved with two decimals and without group separators: "1250,5"
            // becomes "1250,50".
            expected[header.indexOf(QStringLiteral("AssegnoEuro"))] = t.amount.isEmpty()
                ? QString()
                : QLocale().toString(QLocale().toDouble(t.amount), 'f', 2).remove(QLocale().groupSeparator());
            expected[header.indexOf(QStringLiteral("Raccomandata"))] = flag(true);
            // The insured amount is also saved with two decimals: "99,9" becomes "99,90".
            expected[header.indexOf(QStringLiteral("AssicurataEuro"))] =
                t.insured.isEmpty() ? QString() : QLocale().toString(QLocale().toDouble(t.insured), 'f', 2);
            expected[header.indexOf(QStringLiteral("GentileSig"))] = t.gentile;
            // The typed date is expanded by the date box's own rule and written in LetterFile's
            // pattern for the locale: "2/1/26" becomes 2 January 2026.
            expected[header.indexOf(QStringLiteral("DataSpedizione"))] =
                QDate::fromString(ui::BoundDateEdit::expandTypedDate(t.date), QStringLiteral("dd/MM/yyyy"))
                    .toString(letters::LetterFile::datePattern(QLocale()));
            expected[header.indexOf(QStringLiteral("UfficioPostale"))] = t.office;
            // Whole lines are compared, so any unexpected text in any column fails the test.
            QCOMPARE(lines.at(i + 1), expected);
        }
    }
};

QTEST_MAIN(TestMainWindow)
#include "MainWindowTest.moc"
