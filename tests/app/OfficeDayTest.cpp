// The office's day on the main window: the list of the set, the marks on registered numbers,
// the question before printing and numbering by scanner, driven with real keys and clicks.
#include "app/Form_Principale.h"
#include "app/LetterListPanel.h"
#include "app/NumberBoxMarks.h"
#include "app/ScannerCapture.h"
#include "common/FakePrompts.h"
#include "common/ModalBox.h"
#include "report/ui/FakePrintDialogs.h"
#include "settings/SettingsFile.h"
#include "ui/BoundLineEdit.h"
#include "ui/RecordNavigator.h"
#include "ui/TableGrid.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace velmora;
using app::TFormPrincipale;
using Answer = ui::Prompts::Answer;

// Each test slot gets a fresh main window, built in init over a settings file in a temporary
// folder, with fake prompts answering its questions. The helpers reach the window's working set,
// list grid and number box directly, and send keys to whatever widget holds focus.
class TestOfficeDay : public QObject {
    Q_OBJECT

    std::unique_ptr<TFormPrincipale> m_form;
    // Made in init before the form. Tests queue its answers and read back what was asked, the
    // beeps and the information messages. Resetting it lets real message boxes appear instead.
    std::unique_ptr<FakePrompts> m_prompts;
    // Holds the settings file, so state one test saves, such as the list being shown, starts empty
    // in the next test.
    std::unique_ptr<QTemporaryDir> m_settingsDir;

    // The set owned by the form. Helpers read and move it directly rather than through the
    // widgets.
    letters::WorkingSet *letters() const { return m_form->workingSet(); }
    ui::TableGrid *grid() const { return m_form->letterList()->grid(); }
    ui::BoundLineEdit *numberBox() const { return m_form->letterEdit(QStringLiteral("NumRaccomandata")); }
    // Letters added by addLetters carry RecId 1, 2, 3… in order, as the tests rely on: clicking
    // list row 1 gives RecId 2.
    int currentRecId() const { return letters()->value(QStringLiteral("RecId")).toInt(); }
    QString number(int row) const
    {
        // Reads the number by row straight from the set, whatever letter is current and however
        // the list is sorted.
        return letters()->rowValue(row, letters()->fieldIndex(QStringLiteral("NumRaccomandata"))).toString();
    }

    // Letters straight into the set: recipient, city, number.
    void addLetters(const QList<QStringList> &rows)
    {
        // QStringList::value gives an empty string past the end, so a row of two entries leaves
        // the number blank.
        for (const QStringList &r : rows) {
            letters()->newLetter();
            letters()->setValue(QStringLiteral("Destinatario"), r.value(0));
            letters()->setValue(QStringLiteral("Des_Comune"), r.value(1));
            letters()->setValue(QStringLiteral("NumRaccomandata"), r.value(2));
            // A failed confirm ends only this helper, but the failure is still recorded against
            // the running test.
            QVERIFY(letters()->confirm());
        }
        // Every test starts with the first letter current.
        letters()->first();
    }
    // The recipients shown by the list, top to bottom.
    QStringList shownRecipients() const
    {
        QStringList out;
        // Column 2 holds the recipient; it is the column sorted as Destinatario in
        // sortingAndSearch.
        for (int r = 0; r < grid()->model()->rowCount(); ++r)
            out << grid()->model()->index(r, 2).data().toString();
        return out;
    }
    void clickRow(int row)
    {
        // Clicks the centre of the recipient cell, in the viewport's coordinates, so the click
        // selects that row.
        const QRect cell = grid()->visualRect(grid()->model()->index(row, 2));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
    }
    void clickTitle(int column)
    {
        // The click goes to the header's viewport, at the centre of the rectangle the grid gives
        // for that column title.
        QTest::mouseClick(grid()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          grid()->titleRect(column).center());
    }
    // Keys into the focused widget; with a delay, each key waits that long first (a person typing).
    static void typeKeys(const QString &text, int delayMs = 0)
    {
        // Focus is looked up again for each key, so if focus moves partway through, the remaining
        // keys go to the new widget.
        for (QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1(), Qt::NoModifier, delayMs);
    }
    static void enter(int delayMs = 0)
    {
        // What Enter does depends on the pace of the keys before it: after a fast burst it numbers
        // the letter, after slow typing it moves to the next box.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::NoModifier, delayMs);
    }

private slots:
    void init()
    {
        m_settingsDir = std::make_unique<QTemporaryDir>();
        // The settings file is chosen before the form is built, so the form reads and writes it
        // from construction on.
        settings::SettingsFile::useFile(m_settingsDir->filePath(QStringLiteral("velmora.conf")));
        m_prompts = std::make_unique<FakePrompts>();
        m_form = std::make_unique<TFormPrincipale>();
        m_form->show();
        // Waiting for exposure makes sure clicks and keys reach a mapped window.
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // Activation gives the window a focus widget, which typeKeys and enter need.
        m_form->activateWindow();
    }

    void cleanup()
    {
        // The form goes first, while the prompts and the settings file it may use still exist.
        // Settings are pointed away before the folder is removed.
        m_form.reset();
        m_prompts.reset();
        settings::SettingsFile::useFile(QString());
        m_settingsDir.reset();
    }

    void listFollowsTheNavigatorAndTheFormFollowsTheList()
    {
        addLetters({{QStringLiteral("ROSSI"), QStringLiteral("ROMA")},
                    {QStringLiteral("BIANCHI"), QStringLiteral("MILANO")},
                    {QStringLiteral("VERDI"), QStringLiteral("TORINO")}});
        QCOMPARE(m_form->letterCount()->text(), QStringLiteral("3 raccomandate"));
        // With empty settings the list starts hidden.
        QVERIFY(m_form->letterList()->isHidden());
        const int narrow = m_form->width();
        QTest::mouseClick(m_form->letterListButton(), Qt::LeftButton);
        QVERIFY(m_form->letterList()->isVisible());
        QVERIFY(m_form->width() > narrow); // the window widens: the forms keep their room

        // Last moves the list's selection to row 2, the third letter.
        QTest::mouseClick(m_form->navigator()->button(ui::RecordNavigator::Last), Qt::LeftButton);
        QCOMPARE(grid()->currentIndex().row(), 2);
        // Clicking row 1 makes BIANCHI current: RecId 2, record number "2".
        clickRow(1);
        QCOMPARE(currentRecId(), 2);
        QCOMPARE(m_form->letterEdit(QStringLiteral("Destinatario"))->text(), QStringLiteral("BIANCHI"));
        QCOMPARE(m_form->recordNumber()->text(), QStringLiteral("2"));

        // A letter typed on the form shows in the list and the count.
        QTest::mouseClick(m_form->newLetterButton(), Qt::LeftButton);
        m_form->letterEdit(QStringLiteral("Destinatario"))->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("NERI"));
        QTest::mouseClick(m_form->confirmButton(), Qt::LeftButton);
        QCOMPARE(m_form->letterCount()->text(), QStringLiteral("4 raccomandate"));
        QCOMPARE(shownRecipients().last(), QStringLiteral("NERI"));
        // The new letter, fourth in the set, is the row selected.
        QCOMPARE(grid()->currentIndex().row(), 3);

        // Hiding is remembered at the next opening.
        QTest::mouseClick(m_form->letterListButton(), Qt::LeftButton);
        QVERIFY(m_form->letterList()->isHidden());
        // Hiding gives back exactly the width the window had before.
        QCOMPARE(m_form->width(), narrow);
        // Shown again before closing, so the state saved is "visible".
        QTest::mouseClick(m_form->letterListButton(), Qt::LeftButton);
        // A Yes is queued for any question that closing with letters in the set raises.
        m_prompts->answers = {Answer::Yes};
        m_form->close();
        // The new window reads the same settings file.
        m_form = std::make_unique<TFormPrincipale>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QVERIFY(m_form->letterList()->isVisible());
    }

    // Ctrl+E shows and hides the list from wherever the clerk is typing: a form's box, the
    // list's own search box, the list itself.
    void ctrlEShowsAndHidesTheList()
    {
        addLetters({{QStringLiteral("ROSSI"), QStringLiteral("ROMA")}});
        const int narrow = m_form->width();
        // Ctrl+E goes to the focused widget, not to the window, as a clerk's key would.
        auto ctrlE = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::ControlModifier); };

        numberBox()->setFocus();
        ctrlE();
        QVERIFY(m_form->letterList()->isVisible());
        QVERIFY(m_form->letterListButton()->isChecked());
        QVERIFY(m_form->width() > narrow);
        QCOMPARE(numberBox()->text(), QString()); // the key is not typed into the box
        ctrlE();
        QVERIFY(m_form->letterList()->isHidden());
        QVERIFY(!m_form->letterListButton()->isChecked());
        QCOMPARE(m_form->width(), narrow);

        m_form->letterEdit(QStringLiteral("Destinatario"))->setFocus();
        ctrlE();
        QVERIFY(m_form->letterList()->isVisible());
        for (QWidget *inList :
             {static_cast<QWidget *>(m_form->letterList()->searchBox()), static_cast<QWidget *>(grid())}) {
            inList->setFocus();
            QCOMPARE(QApplication::focusWidget(), inList);
            ctrlE();
            QVERIFY(m_form->letterList()->isHidden());
            // The keys still reach the window once the list, which held them, has gone.
            QVERIFY(QApplication::focusWidget());
            ctrlE();
            QVERIFY(m_form->letterList()->isVisible());
        }
        // Ctrl+E was never typed into the search box as a letter.
        QCOMPARE(m_form->letterList()->searchBox()->text(), QString());
    }

    void sortingAndSearch()
    {
        // The fourth number has letters and a GB suffix; the accented "Àlberti" tests
        // accent-insensitive order.
        addLetters({{QStringLiteral("Rossi Mario"), QStringLiteral("ROMA"), QStringLiteral("200000000001")},
                    {QStringLiteral("bianchi anna"), QStringLiteral("MILANO"), QStringLiteral("200000000002")},
                    {QStringLiteral("Verdi Luca"), QStringLiteral("ROVIGO"), QStringLiteral("200000000003")},
                    {QStringLiteral("Àlberti Ugo"), QStringLiteral("ROMA"), QStringLiteral("RA473124829GB")}});
        m_form->showLetterList(true);

        clickTitle(2); // Destinatario: case and accents do not split the order
        QCOMPARE(shownRecipients(),
                 (QStringList{QStringLiteral("Àlberti Ugo"), QStringLiteral("bianchi anna"),
                              QStringLiteral("Rossi Mario"), QStringLiteral("Verdi Luca")}));
        clickTitle(2); // again: the other way round
        QCOMPARE(shownRecipients().first(), QStringLiteral("Verdi Luca"));
        // The set's order puts Rossi first again.
        clickTitle(0); // N°: the set's own order
        QCOMPARE(shownRecipients().first(), QStringLiteral("Rossi Mario"));

        QLineEdit *search = m_form->letterList()->searchBox();
        search->setFocus();
        // "ro" matches Rossi by name, Verdi through ROVIGO and Àlberti through ROMA. Bianchi, in
        // MILANO, drops out, and the rest keep the set's order.
        QTest::keyClicks(search, QStringLiteral("ro"));
        QCOMPARE(
            shownRecipients(),
            (QStringList{QStringLiteral("Rossi Mario"), QStringLiteral("Verdi Luca"), QStringLiteral("Àlberti Ugo")}));
        // The box now reads "roma ugo". Rossi Mario has ROMA but no "ugo", so only Àlberti Ugo
        // remains.
        QTest::keyClicks(search, QStringLiteral("ma ugo")); // every word must appear
        QCOMPARE(shownRecipients(), QStringList{QStringLiteral("Àlberti Ugo")});
        // The count shows the rows shown out of all letters in the set.
        QCOMPARE(m_form->letterList()->shownCount()->text(), QStringLiteral("1 di 4"));
        clickRow(0);
        // Row 0 of the filtered list is the fourth letter, RecId 4.
        QCOMPARE(currentRecId(), 4);
        search->selectAll();
        // Typing over the selection replaces "roma ugo" with "gb", found only in RA473124829GB.
        QTest::keyClicks(search, QStringLiteral("gb")); // the registered number is searched too
        QCOMPARE(shownRecipients(), QStringList{QStringLiteral("Àlberti Ugo")});
        QTest::keyClick(search, Qt::Key_A, Qt::ControlModifier);
        // An empty search shows all four again.
        QTest::keyClick(search, Qt::Key_Backspace);
        QCOMPARE(shownRecipients().size(), 4);
    }

    void numbersMarkedAndAskedBeforePrinting()
    {
        addLetters({{QStringLiteral("ROSSI"), QStringLiteral("ROMA"), QStringLiteral("200000000001")},
                    {QStringLiteral("BIANCHI"), QStringLiteral("MILANO"), QString()}});
        // The last letter, BIANCHI, has no number yet.
        letters()->last();
        ui::BoundLineEdit *box = numberBox();
        // The same field on the receipt tab. It serves as the unmarked colour here and as the
        // second place a duplicate is marked.
        ui::BoundLineEdit *receiptBox = m_form->receiptEdit(QStringLiteral("NumRaccomandata"));
        box->setFocus();
        typeKeys(QStringLiteral("RA473124828GB")); // wrong check digit: kept, but marked
        QVERIFY(app::NumberBoxMarks::hintOf(box).startsWith(QStringLiteral("Cifra di controllo errata")));
        QCOMPARE(box->toolTip(), app::NumberBoxMarks::hintOf(box));
        // The receipt box carries no mark yet, so a different background means the number box is
        // coloured.
        QVERIFY(box->palette().color(QPalette::Base) != receiptBox->palette().color(QPalette::Base));
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClick(box, Qt::Key_Backspace);
        // Three backspaces remove "8GB"; "9GB" makes RA473124829GB, which has a correct check
        // digit, so the mark clears.
        typeKeys(QStringLiteral("9GB"));
        QVERIFY(app::NumberBoxMarks::hintOf(box).isEmpty());

        // The first letter's number, typed again: a duplicate, on both tabs.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        typeKeys(QStringLiteral("200000000001"));
        // Enter stores the number in letter 2 (row 1); the set then holds the same number twice.
        enter();
        QCOMPARE(number(1), QStringLiteral("200000000001"));
        QCOMPARE(app::NumberBoxMarks::hintOf(box), QStringLiteral("Numero già usato dalla raccomandata n° 1"));
        QCOMPARE(app::NumberBoxMarks::hintOf(receiptBox), app::NumberBoxMarks::hintOf(box));
        // Each letter's mark names the other letter: n° 1 on letter 2, n° 2 on letter 1.
        letters()->first();
        QCOMPARE(app::NumberBoxMarks::hintOf(box), QStringLiteral("Numero già usato dalla raccomandata n° 2"));

        // "Stampa" lists them and prints only on Yes.
        FakePrintDialogs dialogs;
        // FakePrintDialogs counts the print dialogs opened in asked; a print needs the templates
        // folder.
        m_form->setTemplateFolder(QStringLiteral(VELMORA_TEST_DATA "/../../data/templates"));
        // On No the question is asked once, starting with the count of marked letters and listing
        // each as "n° N: number", and nothing is printed.
        m_prompts->answers = {Answer::No};
        QTest::mouseClick(m_form->button(QStringLiteral("TeButton3")), Qt::LeftButton);
        QCOMPARE(m_prompts->asked.size(), 1);
        QVERIFY(m_prompts->asked.first().startsWith(QStringLiteral("2 raccomandate hanno il numero segnalato:")));
        QVERIFY(m_prompts->asked.first().contains(QStringLiteral("n° 2: 200000000001")));
        QCOMPARE(dialogs.asked, 0);
        // Closing the question without answering also prints nothing.
        m_prompts->answers = {Answer::Dismissed};
        QTest::mouseClick(m_form->button(QStringLiteral("TeButton3")), Qt::LeftButton);
        QCOMPARE(dialogs.asked, 0);
        m_prompts->answers = {Answer::Yes};
        QTest::mouseClick(m_form->button(QStringLiteral("TeButton3")), Qt::LeftButton);
        QCOMPARE(dialogs.asked, 1);
    }

    // The same question in a real message box: "No" (clicked) and Esc do not print, "Sì" does.
    void realBoxBeforePrintingMarkedNumbers()
    {
        // Both letters share one number, so both are marked.
        addLetters({{QStringLiteral("ROSSI"), QStringLiteral("ROMA"), QStringLiteral("200000000001")},
                    {QStringLiteral("BIANCHI"), QStringLiteral("MILANO"), QStringLiteral("200000000001")}});
        FakePrintDialogs dialogs;
        m_form->setTemplateFolder(QStringLiteral(VELMORA_TEST_DATA "/../../data/templates"));
        m_prompts.reset(); // the real boxes from here on
        struct Step {
            // Button texts carry their mnemonic, hence "&No" and "&Sì".
            const char *press; // the button's text, or nothing for Esc
            int printed;
        };
        // One print-dialog counter lives across all three rounds, so the expected totals are
        // cumulative: 0 after No, 0 after Esc, 1 after Sì.
        for (const Step &step : {Step{"&No", 0}, Step{nullptr, 0}, Step{"&Sì", 1}}) {
            QString asked;
            bool closed = false;
            whenModalShows([&](QWidget *modal) {
                auto *box = qobject_cast<QMessageBox *>(modal);
                // A failed QVERIFY here leaves only the callback; closed then stays false.
                QVERIFY(box);
                asked = box->text();
                if (!step.press) {
                    QTest::keyClick(box, Qt::Key_Escape);
                    closed = true;
                    return;
                }
                // If no button text matches, nothing is clicked and closed stays false.
                for (QAbstractButton *b : box->buttons()) {
                    // fromUtf8 because "Sì" is not plain ASCII.
                    if (b->text() == QString::fromUtf8(step.press)) {
                        QTest::mouseClick(b, Qt::LeftButton);
                        closed = true;
                    }
                }
            });
            QTest::mouseClick(m_form->button(QStringLiteral("TeButton3")), Qt::LeftButton);
            QVERIFY(closed);
            QVERIFY(asked.startsWith(QStringLiteral("2 raccomandate hanno il numero segnalato:")));
            QCOMPARE(dialogs.asked, step.printed);
        }
    }

    void scannerBurstNumbersTheNextLetterButTypingDoesNot()
    {
        // B already has a number, which the numbering run later has to skip.
        addLetters({{QStringLiteral("A"), QString(), QString()},
                    {QStringLiteral("B"), QString(), QStringLiteral("200000000009")},
                    {QStringLiteral("C"), QString(), QString()},
                    {QStringLiteral("D"), QString(), QString()}});
        numberBox()->setFocus();
        QTest::keyClicks(numberBox(), QStringLiteral("12")); // a stray start by hand, then a pause
        // A pause of twice the largest gap allowed within a scan, so "12" cannot join the burst
        // that follows.
        QTest::qWait(2 * app::ScannerCapture::kMaxGapMs);
        // Without delay the keys come faster than the gap limit and count as a scan.
        typeKeys(QStringLiteral("200000000001"));
        enter();
        // The scan numbers A, moves to B (RecId 2) and keeps focus on the number box for the next
        // scan.
        QCOMPARE(number(0), QStringLiteral("200000000001")); // taken whole, without the "12"
        QCOMPARE(currentRecId(), 2);
        QCOMPARE(QApplication::focusWidget(), numberBox());

        // The same digits at a person's pace: Enter only moves to the next box, as always.
        QTest::keyClick(numberBox(), Qt::Key_A, Qt::ControlModifier);
        // 90 ms between keys is read as a person typing: the number goes to B, which stays
        // current, and Enter moves to Destinatario.
        typeKeys(QStringLiteral("200000000002"), 90);
        enter(90);
        QCOMPARE(letters()->value(QStringLiteral("NumRaccomandata")).toString(), QStringLiteral("200000000002"));
        QCOMPARE(currentRecId(), 2);
        QCOMPARE(QApplication::focusWidget(), m_form->letterEdit(QStringLiteral("Destinatario")));

        // "Assegna numeri" starts at the first letter without a number and skips the numbered ones.
        letters()->moveTo(1);
        QTest::mouseClick(m_form->assignNumbersButton(), Qt::LeftButton);
        QVERIFY(m_form->isAssigningNumbers());
        QCOMPARE(currentRecId(), 3);
        typeKeys(QStringLiteral("RA473124829GB"));
        enter();
        // The scan numbers C and moves on to D, RecId 4.
        QCOMPARE(number(2), QStringLiteral("RA473124829GB"));
        QCOMPARE(currentRecId(), 4);
        // A scan of a form already numbered stays on the letter and says so.
        typeKeys(QStringLiteral("200000000001"));
        enter();
        QCOMPARE(currentRecId(), 4);
        QCOMPARE(m_prompts->beeps, 1);
        QVERIFY(m_form->statusBar()->currentMessage().contains(QStringLiteral("già usato")));
        // Ctrl+A selects the rejected number so the next scan replaces it.
        QTest::keyClick(numberBox(), Qt::Key_A, Qt::ControlModifier);
        typeKeys(QStringLiteral("200000000004"));
        enter();
        QCOMPARE(number(3), QStringLiteral("200000000004"));
        // Once D is numbered no letter lacks a number, so numbering ends with a single information
        // message.
        QVERIFY(!m_form->isAssigningNumbers());
        QCOMPARE(m_prompts->informations, QStringList{QStringLiteral("Tutte le raccomandate hanno un numero.")});
    }
};

// QTEST_MAIN creates the application and runs each private slot between init and cleanup.
QTEST_MAIN(TestOfficeDay)
#include "OfficeDayTest.moc"
