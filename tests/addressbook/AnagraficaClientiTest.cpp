/*
 * Widget tests for the address-book window, with questions and errors going to a FakePrompts
 * object instead of real boxes. Each test writes a book (usually kThree) to a temporary folder,
 * loads it into an AddressBook and opens a TAnagaClienti over it. It then clicks toolbar buttons
 * by object name (SpeedItem7 "Nuovo", 8 "Cancella", 11 "Duplica", 12 "Stampa", 14 "Chiudi",
 * BotConferma, BotAnnulla) and types into the panel's editors. Results are compared in three
 * places: the in-memory table (names()), the file on disk (namesOnFile(), fileBytes()) and the
 * state of the buttons. Tests queue replies in m_prompts->answers before an action and read back
 * m_prompts->asked and m_prompts->errors after it.
 */
#include "AddressBookFixture.h"
#include "common/FakePrompts.h"

#include "addressbook/AddressBook.h"
#include "addressbook/AnagraficaClienti.h"
#include "addressbook/ColumnPanel.h"
#include "addressbook/EntryPanel.h"
#include "report/ui/PreviewWindow.h"
#include "ui/HelpWindow.h"
#include "ui/TableGrid.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSplitter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolButton>

#include <memory>

using namespace velmora;
using addressbook::TAnagaClienti;
using addressbook::AddressBook;
using table::Table;

class AnagraficaClientiTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Must outlive the window, which holds a reference to it; cleanup() deletes the window first.
    std::unique_ptr<AddressBook> m_data;
    // Recreated for every test in init(); a test that resets it gets the real message boxes
    // instead.
    std::unique_ptr<FakePrompts> m_prompts;
    // Becomes null if the window deletes itself on close, which the closing tests accept as
    // closed.
    QPointer<TAnagaClienti> m_window;

    Table &clienti() { return m_data->clienti(); }
    // The file writeBook() creates and the window writes back to.
    QString bookPath() const { return QDir(m_dir->path()).filePath(QStringLiteral("Clienti.d")); }

    void open(const QList<fixture::Person> &people)
    {
        m_dir = std::make_unique<QTemporaryDir>();
        fixture::writeBook(m_dir->path(), people);
        m_data = std::make_unique<AddressBook>(m_dir->path());
        // A false return counts as success.
        QVERIFY(!m_data->DataModuleCreate());
        reopenWindow();
    }
    void reopenWindow()
    {
        // Closes any earlier window and lets that take effect before a new one is built over the
        // same book, so state kept in the book, such as its order, carries over.
        if (m_window)
            m_window->close();
        QTest::qWait(0);
        m_window = new TAnagaClienti(*m_data, m_dir->path());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    // May return null for an unknown name; click() checks that.
    QToolButton *button(const char *name) { return m_window->button(QString::fromLatin1(name)); }
    void click(const char *name)
    {
        QToolButton *b = button(name);
        // Fails the test on a missing or disabled button instead of letting a click silently do
        // nothing.
        QVERIFY(b && b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QWidget *editor(const char *field) { return m_window->panel()->editor(QString::fromLatin1(field)); }
    void typeInto(const char *field, const QString &text)
    {
        QWidget *e = editor(field);
        // Clicking focuses the editor and End moves the cursor after its text, so the typed text
        // is appended to the current value.
        QTest::mouseClick(e, Qt::LeftButton);
        QTest::keyClick(e, Qt::Key_End);
        QTest::keyClicks(e, text);
    }
    void clickListRow(int row)
    {
        ui::TableGrid *list = m_window->list();
        const QRect r = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }
    void clickTitle(int column)
    {
        ui::TableGrid *list = m_window->list();
        // Clicks the middle of the column's title in the header's own viewport, as a user sorting
        // by that column would.
        QTest::mouseClick(list->horizontalHeader()->viewport(), Qt::LeftButton, {}, list->titleRect(column).center());
    }
    QStringList names()
    {
        QStringList out;
        const int f = clienti().fieldIndex(QStringLiteral("Descrizione"));
        // Walks the records in the table's current order, so after a sort the names come out
        // sorted.
        for (int r = 0; r < clienti().recordCount(); ++r)
            out.append(clienti().rowValue(r, f).toString());
        return out;
    }
    QStringList namesOnFile()
    {
        Table t(QStringLiteral("Clienti"), AddressBook::clientiFields());
        // A true return from read() is taken as failure and gives a placeholder that no expected
        // list matches.
        if (table::SqliteTableFile(bookPath()).read(t))
            return {QStringLiteral("<illeggibile>")};
        QStringList out;
        for (int r = 0; r < t.recordCount(); ++r)
            out.append(t.rowValue(r, t.fieldIndex(QStringLiteral("Descrizione"))).toString());
        return out;
    }
    // "on", "off", or "mixed" when Conferma and Annulla disagree.
    QString editingButtons()
    {
        const bool conferma = button("BotConferma")->isEnabled();
        const bool annulla = button("BotAnnulla")->isEnabled();
        // For example Conferma on and Annulla off gives "mixed", while both off gives "off".
        return conferma != annulla ? QStringLiteral("mixed") : conferma ? QStringLiteral("on") : QStringLiteral("off");
    }

    // writeBook gives these Codice 1, 2, 3 in this order. The values are chosen so that each sort
    // differs: by Città ALBA < BUSSETO < PARMA gives Verdi, Bianchi, Rossi. By Telefono "0173 3" <
    // "0521 1" < "0524 2" gives Verdi, Rossi, Bianchi.
    const QList<fixture::Person> kThree = {
        {QStringLiteral("Rossi Mario"), QStringLiteral("PARMA"), QStringLiteral("0521 1"), QStringLiteral("333 3")},
        {QStringLiteral("Bianchi Anna"), QStringLiteral("BUSSETO"), QStringLiteral("0524 2"), QStringLiteral("333 1")},
        {QStringLiteral("Verdi Carlo"), QStringLiteral("ALBA"), QStringLiteral("0173 3"), QStringLiteral("333 2")},
    };

private slots:
    void init()
    {
        // Standard locations point at their test variants, so nothing the window stores there
        // reaches the user's own.
        QStandardPaths::setTestModeEnabled(true);
        m_prompts = std::make_unique<FakePrompts>();
    }
    void cleanup()
    {
        // Reverse order of creation: the window before the book it refers to, the folder once
        // nothing reads it, and the fake prompts last.
        delete m_window.data();
        m_data.reset();
        m_dir.reset();
        m_prompts.reset();
    }

    // A second desk on the same book: what it confirms shows up in the list here within the
    // periodic look, the entry on show included.
    void anotherDesksWorkShowsInTheList()
    {
        open(kThree);
        ui::TableGrid *list = m_window->list();
        // Puts Bianchi Anna (Codice 2) on show, the entry the other desk is about to rename.
        clickListRow(1);
        // A second, independent book over the same folder; it renames Codice 2, adds "Neri Luca"
        // and writes both with writeAndCommit(), where false means success.
        AddressBook other(m_dir->path());
        QVERIFY(!other.DataModuleCreate());
        Table &book = other.clienti();
        const int descrizione = book.fieldIndex(QStringLiteral("Descrizione"));
        QVERIFY(book.locate(QStringLiteral("Codice"), 2));
        book.edit();
        book.setValue(descrizione, QStringLiteral("Bianchi Anna Maria"));
        book.append();
        book.setValue(descrizione, QStringLiteral("Neri Luca"));
        QVERIFY(!other.writeAndCommit());

        // Starts the periodic look at the book with a period of 50; QTRY_COMPARE keeps processing
        // events until the fourth row appears or it times out.
        m_data->watch(50);
        QTRY_COMPARE(list->model()->rowCount(), 4);
        QCOMPARE(names(), (QStringList{"Rossi Mario", "Bianchi Anna Maria", "Verdi Carlo", "Neri Luca"}));
        QStringList shown;
        // Scans every cell of the visible model, not just the table, so the new values must really
        // reach the grid.
        for (int r = 0; r < list->model()->rowCount(); ++r) {
            for (int c = 0; c < list->model()->columnCount(); ++c)
                shown.append(list->model()->index(r, c).data().toString());
        }
        QVERIFY(shown.contains(QStringLiteral("Bianchi Anna Maria")));
        QVERIFY(shown.contains(QStringLiteral("Neri Luca")));
        auto *name = qobject_cast<QLineEdit *>(editor("Descrizione"));
        QVERIFY(name);
        // The panel follows the entry on show to its new name without the window treating the
        // reload as an edit.
        QCOMPARE(name->text(), QStringLiteral("Bianchi Anna Maria"));
        // Nothing of it counts as a change here.
        QCOMPARE(editingButtons(), QStringLiteral("off"));
    }

    void looksAsDesigned()
    {
        open(kThree);
        QCOMPARE(m_window->windowTitle(),
                 QStringLiteral(
                     "Inserisci in questa Anagrafica i mittenti e i destinatari da utilizzare nelle Raccomandate"));
        ui::TableGrid *list = m_window->list();
        QStringList titles;
        for (int c = 0; c < list->model()->columnCount(); ++c)
            titles.append(list->model()->headerData(c, Qt::Horizontal).toString());
        QCOMPARE(titles,
                 QStringList({"Descrizione", "Città", "Indirizzo", "Provincia", "Telefono", "Cellulare", "Contatto"}));
        QStringList captions;
        for (const char *b :
             {"SpeedItem7", "SpeedItem8", "BotConferma", "BotAnnulla", "SpeedItem11", "SpeedItem12", "SpeedItem14"})
            captions.append(button(b)->text());
        QCOMPARE(captions, QStringList({"Nuovo", "Cancella", "Conferma", "Annulla", "&Duplica", "Stampa", "&Chiudi"}));
        QCOMPARE(button("SpeedItem7")->toolTip(), QStringLiteral("Inserisci nuovo mittente"));
        QStringList items;
        for (QAction *a : m_window->importMenu()->actions())
            items.append(a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(items, QStringList({"Importa dati da excel", "-", "Configura colonne Excel"}));
        QVERIFY(!m_window->columnPanel()->isVisible());
        // The contacts section starts open; each click on its heading toggles it, hiding
        // "Telefono" while "Note" stays visible.
        QVERIFY(m_window->panel()->contactsOpen());
        QVERIFY(editor("Telefono")->isVisible());
        QTest::mouseClick(m_window->panel()->contactsHeading(), Qt::LeftButton);
        QVERIFY(!editor("Telefono")->isVisible());
        QVERIFY(editor("Note")->isVisible());
        QTest::mouseClick(m_window->panel()->contactsHeading(), Qt::LeftButton);
        QVERIFY(editor("Telefono")->isVisible());
        QCOMPARE(
            m_window->panel()->caption(QStringLiteral("Categoria"))->toolTip(),
            QStringLiteral("Inserisci un codice personale che ti consenta \ndi filtrare e creare bollettini secondo "
                           "tale categoria"));
        // The splitter cannot make the list narrower than 40 pixels.
        m_window->splitter()->setSizes({0, 2000});
        QVERIFY(m_window->splitter()->sizes().at(0) >= 40);
        // The list shows Attenzione as "Contatto"; the panel's "Contatto" row edits Contatti.
        QCOMPARE(list->gridModel()->columnField(6), clienti().fieldIndex(QStringLiteral("Attenzione")));
        QVERIFY(editor("Contatti"));
        QVERIFY(!editor("Attenzione"));
    }

    // The button-state rule, whoever changes the table's state.
    void buttonsFollowTheState()
    {
        open(kThree);
        QCOMPARE(editingButtons(), QStringLiteral("off"));
        // Typing alone puts the entry in edit state and turns both buttons on.
        typeInto("Descrizione", QStringLiteral("x"));
        QCOMPARE(editingButtons(), QStringLiteral("on"));
        click("BotConferma");
        QCOMPARE(editingButtons(), QStringLiteral("off"));
        typeInto("Indirizzo", QStringLiteral("y"));
        QCOMPARE(editingButtons(), QStringLiteral("on"));
        click("BotAnnulla");
        QCOMPARE(editingButtons(), QStringLiteral("off"));
        // A change made by another window (the lookup) counts as well.
        clienti().edit();
        QCOMPARE(editingButtons(), QStringLiteral("on"));
        clienti().cancel();
        QCOMPARE(editingButtons(), QStringLiteral("off"));
    }

    // An edit stored by moving to another entry is in the list, not in the file: both
    // buttons stay on and the window says so, until "Conferma" writes it or "Annulla" drops it.
    void storedButUnwrittenChangesShow()
    {
        open(kThree);
        QLabel *pending = m_window->pendingChangesLabel();
        QVERIFY(!pending->isVisible());
        // Runs twice. The first round types " 1" and Conferma writes "Rossi Mario 1". The second
        // types " 1" again, giving "Rossi Mario 1 1", and Annulla drops it back to "Rossi Mario
        // 1".
        for (const char *end : {"BotConferma", "BotAnnulla"}) {
            typeInto("Descrizione", QStringLiteral(" 1"));
            // Moving to row 1 stores the edit and leaves edit state, yet both buttons stay on,
            // because the change has not been written.
            clickListRow(1);
            QCOMPARE(clienti().state(), Table::State::Browse);
            QCOMPARE(editingButtons(), QStringLiteral("on"));
            QVERIFY(pending->isVisible());
            QVERIFY(pending->text().startsWith(QStringLiteral("<b>Modifiche non salvate</b>")));
            clickListRow(0);
            click(end);
            QCOMPARE(editingButtons(), QStringLiteral("off"));
            QVERIFY(!pending->isVisible());
        }
        // Written by "Conferma", then a second edit dropped by "Annulla".
        QCOMPARE(namesOnFile(), QStringList({"Rossi Mario 1", "Bianchi Anna", "Verdi Carlo"}));
        QCOMPARE(names(), namesOnFile());
        // A deletion is written at once: nothing pending after it.
        click("SpeedItem8");
        QCOMPARE(editingButtons(), QStringLiteral("off"));
        QVERIFY(!pending->isVisible());
    }

    void typingCodiceFiscaleInCapitalsAndChecked()
    {
        open(kThree);
        // Lower-case input is shown in capitals; at 15 characters the code is still marked as not
        // valid.
        typeInto("CodiceFiscale", QStringLiteral("rssmra80a01h501"));
        auto *edit = qobject_cast<QLineEdit *>(editor("CodiceFiscale"));
        QCOMPARE(edit->text(), QStringLiteral("RSSMRA80A01H501"));
        QVERIFY(m_window->panel()->fiscalCodeMarked()); // 15 characters
        QTest::keyClicks(edit, QStringLiteral("x"));
        QVERIFY(m_window->panel()->fiscalCodeMarked()); // wrong check letter
        QTest::keyClick(edit, Qt::Key_Backspace);
        // With "U" as the sixteenth character the panel accepts the code, clearing both the mark
        // and the tooltip.
        QTest::keyClicks(edit, QStringLiteral("u"));
        QVERIFY(!m_window->panel()->fiscalCodeMarked());
        QVERIFY(edit->toolTip().isEmpty());
        // A wrong code is still stored as typed.
        QTest::keyClick(edit, Qt::Key_Backspace);
        // Back to a rejected check letter; Conferma still stores the sixteen characters as typed
        // and reports no error.
        QTest::keyClicks(edit, QStringLiteral("a"));
        click("BotConferma");
        QCOMPARE(clienti().value(QStringLiteral("CodiceFiscale")).toString(), QStringLiteral("RSSMRA80A01H501A"));
        QVERIFY(m_window->panel()->fiscalCodeMarked());
        QVERIFY(!m_prompts->errors.size());
    }

    void enterMovesToTheNextRow()
    {
        open(kThree);
        typeInto("Numero", QStringLiteral("7"));
        // Return moves the focus from "Numero" to "Descrizione" and then to "Indirizzo", and the 7
        // typed is in the record's value by the end.
        QTest::keyClick(editor("Numero"), Qt::Key_Return);
        QVERIFY(editor("Descrizione")->hasFocus());
        QTest::keyClick(editor("Descrizione"), Qt::Key_Return);
        QVERIFY(editor("Indirizzo")->hasFocus());
        QCOMPARE(clienti().value(QStringLiteral("Numero")).toString(), QStringLiteral("7"));
    }

    // "Importo" is a float shown as 0.###### (no thousands separator, no trailing zeros).
    void importoIsTypedAndShownAsANumber()
    {
        open(kThree);
        typeInto("ImportoEsecutore", QStringLiteral("1234.50"));
        // "1234.50" is stored as 1234.5 and shown back without the trailing zero.
        QTest::keyClick(editor("ImportoEsecutore"), Qt::Key_Return);
        QCOMPARE(clienti().value(QStringLiteral("ImportoEsecutore")).toDouble(), 1234.5);
        QCOMPARE(qobject_cast<QLineEdit *>(editor("ImportoEsecutore"))->text(), QStringLiteral("1234.5"));
    }

    void cancellaOnAnEmptyBookAsksNothing()
    {
        // An empty book: Cancella has no entry to ask about, so no question is recorded and
        // nothing changes.
        open({});
        click("SpeedItem8");
        QVERIFY(m_prompts->asked.isEmpty());
        QCOMPARE(clienti().recordCount(), 0);
    }

    void cancellaIsWrittenAndAnnullaElsewhereDoesNotBringItBack()
    {
        open(kThree);
        // Each queued answer serves one question; the first Cancella is answered No.
        m_prompts->answers = {ui::Prompts::Answer::No};
        click("SpeedItem8");
        QCOMPARE(m_prompts->asked, QStringList({"Sei sicuro di cancella la voce?"}));
        QCOMPARE(clienti().recordCount(), 3);
        // Deleting an entry loses it: a dismissed box keeps it, only Yes deletes.
        m_prompts->answers = {ui::Prompts::Answer::Dismissed};
        click("SpeedItem8");
        QCOMPARE(clienti().recordCount(), 3);
        // Yes deletes the current entry, Rossi Mario, and the deletion is on file at once.
        m_prompts->answers = {ui::Prompts::Answer::Yes};
        click("SpeedItem8");
        QCOMPARE(names(), QStringList({"Bianchi Anna", "Verdi Carlo"}));
        QCOMPARE(namesOnFile(), names());
        // Annulla after a later edit drops only that edit; the deleted entry does not come back.
        typeInto("Descrizione", QStringLiteral(" jr"));
        click("BotAnnulla");
        QCOMPARE(names(), QStringList({"Bianchi Anna", "Verdi Carlo"}));
    }

    // A real message box, closed with its No button.
    void cancellaAnsweredNoInARealBox()
    {
        open(kThree);
        // Without the fake, the window's question appears as a real QMessageBox.
        m_prompts.reset(); // the real boxes
        NextModal<QMessageBox> box([](QMessageBox *b) {
            QCOMPARE(b->text(), QStringLiteral("Sei sicuro di cancella la voce?"));
            for (QAbstractButton *button : b->buttons()) {
                // Picks the No button by its role rather than its caption.
                if (b->buttonRole(button) == QMessageBox::NoRole)
                    button->click();
            }
        });
        click("SpeedItem8");
        QVERIFY(box.seen());
        QCOMPARE(clienti().recordCount(), 3);
    }

    void annullaUndoesEditsStoredByMoving()
    {
        open(kThree);
        const QByteArray before = fixture::fileBytes(bookPath());
        typeInto("Descrizione", QStringLiteral(" 1"));
        // Clicking row 2 moves the panel to Verdi Carlo, so the second edit lands on a different
        // entry.
        clickListRow(2); // stores the edit by moving
        QCOMPARE(clienti().state(), Table::State::Browse);
        QCOMPARE(names().at(0), QStringLiteral("Rossi Mario 1"));
        typeInto("Descrizione", QStringLiteral(" 2"));
        // Annulla undoes both the stored edit on row 0 and the typed edit on row 2; the file stays
        // byte-for-byte as before.
        click("BotAnnulla");
        QCOMPARE(names(), QStringList({"Rossi Mario", "Bianchi Anna", "Verdi Carlo"}));
        QCOMPARE(fixture::fileBytes(bookPath()), before);
    }

    void duplicaThenAnnullaWritesNothing()
    {
        open(kThree);
        const QByteArray before = fixture::fileBytes(bookPath());
        // No answer is queued, yet the test expects the copy to start: an Insert prefilled from
        // Rossi Mario, with the focus in "Descrizione".
        click("SpeedItem11");
        QCOMPARE(m_prompts->asked, QStringList({"Sicuro di duplicare la voce selezionata?"}));
        QCOMPARE(clienti().state(), Table::State::Insert);
        QCOMPARE(clienti().value(QStringLiteral("Descrizione")).toString(), QStringLiteral("Rossi Mario"));
        QVERIFY(editor("Descrizione")->hasFocus());
        // Annulla drops the copy, so there are still three records and the file is unchanged.
        click("BotAnnulla");
        QCOMPARE(clienti().recordCount(), 3);
        QCOMPARE(fixture::fileBytes(bookPath()), before);
    }

    // A write the system refuses: the error names the file, the change stays in the book
    // (not on file) and the restore point does not move, so "Annulla" still undoes it.
    void refusedWriteKeepsTheChange()
    {
        open(kThree);
        QVERIFY(QFile::remove(bookPath()));
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Clienti.d"))); // a folder cannot be replaced by a file
        typeInto("Descrizione", QStringLiteral(" 1"));
        click("BotConferma");
        // Exactly one error, naming the file that could not be written, while the edit remains in
        // the list.
        QCOMPARE(m_prompts->errors.size(), 1);
        QVERIFY(m_prompts->errors.at(0).contains(QStringLiteral("Clienti.d")));
        QCOMPARE(names().at(0), QStringLiteral("Rossi Mario 1"));
        QCOMPARE(clienti().state(), Table::State::Browse);
        click("SpeedItem8"); // the deletion is refused as well
        QCOMPARE(m_prompts->errors.size(), 2);
        // The refused deletion is still applied in memory, leaving two records.
        QCOMPARE(clienti().recordCount(), 2);
        typeInto("Descrizione", QStringLiteral(" 2"));
        // Annulla restores all three original entries, including the deleted one, because the
        // restore point did not move when the writes failed.
        click("BotAnnulla");
        QCOMPARE(names(), QStringList({"Rossi Mario", "Bianchi Anna", "Verdi Carlo"}));
    }

    void nuovoThenAClickInTheListDropsTheEntry()
    {
        open(kThree);
        click("SpeedItem7");
        QCOMPARE(clienti().state(), Table::State::Insert);
        QVERIFY(editor("Numero")->hasFocus());
        // The unsaved new entry already shows as a fourth row in the list.
        QCOMPARE(m_window->list()->model()->rowCount(), 4); // the new entry shows in the list
        // Clicking another row discards the untouched new entry instead of storing it, leaving
        // three records and both buttons off.
        clickListRow(1);
        QCOMPARE(clienti().state(), Table::State::Browse);
        QCOMPARE(clienti().recordCount(), 3);
        QCOMPARE(editingButtons(), QStringLiteral("off"));
    }

    void nuovoThenConfermaWritesAnEmptyEntry()
    {
        open(kThree);
        click("SpeedItem7");
        // Conferma on an untouched new entry keeps it: it gets Codice 4, the next after 3, and
        // goes to file with an empty name.
        click("BotConferma");
        QCOMPARE(clienti().recordCount(), 4);
        QCOMPARE(clienti().value(QStringLiteral("Codice")).toInt(), 4);
        QCOMPARE(namesOnFile(), QStringList({"Rossi Mario", "Bianchi Anna", "Verdi Carlo", ""}));
    }

    void titleClickOrders_data()
    {
        // For each clicked column: the names expected in order, and the title expected to carry
        // the sort marker (-1 when none is marked).
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("marker");
        const QStringList codice = {"Rossi Mario", "Bianchi Anna", "Verdi Carlo"};
        // Descrizione sorts alphabetically: Bianchi, Rossi, Verdi.
        QTest::newRow("Descrizione") << 0 << QStringList({"Bianchi Anna", "Rossi Mario", "Verdi Carlo"}) << 0;
        QTest::newRow("Città") << 1 << QStringList({"Verdi Carlo", "Bianchi Anna", "Rossi Mario"}) << 1;
        QTest::newRow("Telefono") << 4 << QStringList({"Verdi Carlo", "Rossi Mario", "Bianchi Anna"}) << 4;
        // These two order nothing: the list stays in Codice order and no title is marked.
        QTest::newRow("Cellulare") << 5 << codice << -1;
        QTest::newRow("Contatto") << 6 << codice << -1;
    }
    void titleClickOrders()
    {
        QFETCH(int, column);
        QFETCH(QStringList, expected);
        QFETCH(int, marker);
        open(kThree);
        clickTitle(column);
        QCOMPARE(names(), expected);
        QCOMPARE(m_window->list()->sortMarker(), marker);
        // The grid's first row must agree with the table's first record after the sort.
        QCOMPARE(m_window->list()->model()->index(0, 0).data().toString(), expected.at(0));
    }

    void orderIsKeptWhenTheWindowIsReopened()
    {
        open(kThree);
        clickTitle(1);
        clickTitle(5); // orders nothing, keeps Città
        // The order lives in the book, so a new window over the same book restores the "Citta"
        // order, its marker and ALBA on the first row.
        reopenWindow();
        QCOMPARE(clienti().order(), QStringLiteral("Citta"));
        QCOMPARE(m_window->list()->sortMarker(), 1);
        QCOMPARE(m_window->list()->model()->index(0, 1).data().toString(), QStringLiteral("ALBA"));
    }

    void stampaStoresTheEditAndEndsOnTheLastEntry()
    {
        open(kThree);
        // Puts the list template where the window looks for it, inside a "Stampe" folder of the
        // program folder.
        QDir(m_dir->path()).mkdir(QStringLiteral("Stampe"));
        QVERIFY(QFile::copy(QStringLiteral(VELMORA_TEMPLATES_DIR "/Stampe/ElencoClienti.fr3"),
                            QDir(m_dir->path()).filePath(QStringLiteral("Stampe/ElencoClienti.fr3"))));
        const QByteArray before = fixture::fileBytes(bookPath());
        // The edit is typed but neither stored nor confirmed before Stampa is clicked.
        typeInto("Descrizione", QStringLiteral(" 1"));
        int pages = -1;
        // Clicks Stampa and, while the preview is open, reads its page count; whileOpen returns
        // false if no preview appeared.
        QVERIFY(fixture::whileOpen<reportui::PreviewWindow>(
            [&] { click("SpeedItem12"); }, [&](reportui::PreviewWindow *w) { pages = w->pageCount(); }));
        QCOMPARE(pages, 1);
        QCOMPARE(clienti().state(), Table::State::Browse);
        // Printing ends on the last of the three entries (record 2); the edit is stored in the
        // list but not written to file.
        QCOMPARE(clienti().recNo(), 2);
        QCOMPARE(names().at(0), QStringLiteral("Rossi Mario 1"));
        QCOMPARE(fixture::fileBytes(bookPath()), before);
        QVERIFY(m_prompts->errors.isEmpty());
    }

    void stampaWithoutTemplateShowsAnEmptyPreview()
    {
        open(kThree);
        int pages = -1;
        // Without a template the preview still opens, with no pages.
        QVERIFY(fixture::whileOpen<reportui::PreviewWindow>(
            [&] { click("SpeedItem12"); }, [&](reportui::PreviewWindow *w) { pages = w->pageCount(); }));
        QCOMPARE(pages, 0);
    }

    // Closing with nothing changed asks nothing and writes nothing.
    void closingWithoutChangesAsksNothing()
    {
        open(kThree);
        const QByteArray before = fixture::fileBytes(bookPath());
        clickListRow(2);
        clienti().edit(); // an entry opened for editing (as the lookup does), nothing changed
        // "Chiudi" with nothing changed closes without asking, leaves the file as it was and ends
        // the open edit.
        click("SpeedItem14");
        QTest::qWait(0);
        QVERIFY(m_window.isNull() || !m_window->isVisible());
        QVERIFY(m_prompts->asked.isEmpty());
        QCOMPARE(fixture::fileBytes(bookPath()), before);
        QCOMPARE(clienti().state(), Table::State::Browse);
    }

    // What was typed and not yet stored counts: Sì stores and writes it as "Conferma" does.
    void closingWritesTypedTextOnSi()
    {
        open(kThree);
        typeInto("Descrizione", QStringLiteral(" 1"));
        // The typed text has not been stored by moving, yet "Chiudi" still asks about it; the
        // queued Yes stores and writes it.
        m_prompts->answers = {ui::Prompts::Answer::Yes};
        click("SpeedItem14");
        QTest::qWait(0);
        QCOMPARE(m_prompts->asked, QStringList({"Salvare le modifiche all'anagrafica?"}));
        QVERIFY(m_window.isNull() || !m_window->isVisible());
        QCOMPARE(clienti().state(), Table::State::Browse);
        QCOMPARE(namesOnFile(), QStringList({"Rossi Mario 1", "Bianchi Anna", "Verdi Carlo"}));
        QVERIFY(!m_data->hasUnwrittenChanges());
    }

    // Sì with a write the system refuses: the error shows and the window stays with the change.
    void closingWithARefusedWriteStaysOpen()
    {
        open(kThree);
        QVERIFY(QFile::remove(bookPath()));
        // A folder in place of the book file makes the write fail.
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Clienti.d")));
        typeInto("Descrizione", QStringLiteral(" 1"));
        // Stores the edit by moving, so there is an unwritten change for "Chiudi" to ask about.
        clickListRow(1);
        m_prompts->answers = {ui::Prompts::Answer::Yes};
        click("SpeedItem14");
        QTest::qWait(0);
        QCOMPARE(m_prompts->errors.size(), 1);
        // A failed write keeps the window open, with the change still in the list and the pending
        // label showing.
        QVERIFY(!m_window.isNull() && m_window->isVisible());
        QCOMPARE(names().at(0), QStringLiteral("Rossi Mario 1"));
        QVERIFY(m_window->pendingChangesLabel()->isVisible());
    }

    void searchBoxFiltersIgnoringCaseAndAccents()
    {
        open({{QStringLiteral("Caffè Rossi"), QStringLiteral("FORLÌ"), {}, {}},
              {QStringLiteral("Bar Bianchi"), QStringLiteral("PARMA"), {}, {}},
              {QStringLiteral("Forno Verdi"), QStringLiteral("CANTÙ"), {}, {}}});
        clickListRow(2);
        QLineEdit *box = m_window->searchBox();
        QTest::mouseClick(box, Qt::LeftButton);
        // "forli" finds FORLÌ, ignoring both case and accent; the entry on show (Forno Verdi) is
        // filtered out.
        QTest::keyClicks(box, QStringLiteral("forli"));
        QCOMPARE(m_window->list()->model()->rowCount(), 1);
        // The entry on show was filtered out: the panel shows the first one found.
        QCOMPARE(clienti().value(QStringLiteral("Descrizione")).toString(), QStringLiteral("Caffè Rossi"));
        QCOMPARE(m_window->list()->model()->index(0, 0).data().toString(), QStringLiteral("Caffè Rossi"));
        box->selectAll();
        // Typing over the selection replaces the search; "CAFFE" finds "Caffè Rossi".
        QTest::keyClicks(box, QStringLiteral("CAFFE"));
        QCOMPARE(m_window->list()->model()->rowCount(), 1);
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("r"));
        // A lone "r" appears in all three entries.
        QCOMPARE(m_window->list()->model()->rowCount(), 3);
        QTest::keyClicks(box, QStringLiteral("n"));
        QCOMPARE(m_window->list()->model()->rowCount(), 1); // "rn": Forno
        // Clicking a found row makes it the current entry.
        clickListRow(0);
        QCOMPARE(clienti().value(QStringLiteral("Descrizione")).toString(), QStringLiteral("Forno Verdi"));
        // Two backspaces empty the box again, bringing back all three rows.
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(m_window->list()->model()->rowCount(), 3);
    }

    void incrementalSearchInTheFocusedColumn()
    {
        open(kThree);
        // Selects a cell in column 0, so typing on the list searches the Descrizione column.
        clickListRow(0);
        QTest::keyClicks(m_window->list(), QStringLiteral("ve"));
        // "ve" jumps to the first entry whose name starts with those letters.
        QCOMPARE(clienti().value(QStringLiteral("Descrizione")).toString(), QStringLiteral("Verdi Carlo"));
    }

    void helpOpensAtTheAddressBook()
    {
        open(kThree);
        // Puts the help file under the name the window opens it by, in the program folder.
        QFile::copy(QStringLiteral(VELMORA_HELP_FILE), QDir(m_dir->path()).filePath(QStringLiteral("Dorvanto.html")));
        QTest::mouseClick(button("SpeedButton1"), Qt::LeftButton);
        auto *help = m_window->findChild<ui::HelpWindow *>();
        QVERIFY(help);
        // The help window opens at the address-book section: its fragment is checked and its text
        // must include that section's title.
        QCOMPARE(help->browser()->source().fragment(), QStringLiteral("contesto-20"));
        QVERIFY(help->browser()->toPlainText().contains(QStringLiteral("L'anagrafica dei mittenti")));
        help->close();
    }
};

// Generates main(), which creates the application object and runs every private slot with its
// init() and cleanup().
QTEST_MAIN(AnagraficaClientiTest)
#include "AnagraficaClientiTest.moc"
