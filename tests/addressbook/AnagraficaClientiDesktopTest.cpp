/*
 * Drives the address-book window with real keyboard events and real message boxes. Each test
 * builds a temporary folder holding a 302-entry book, loads it into an AddressBook, and shows and
 * activates a TAnagaClienti over it. It then presses Esc or clicks, and checks the in-memory list,
 * the file on disk and whether the window closed. open() must run first in every test, because
 * every helper dereferences m_window and m_data. m_nextBox lets a test answer the next message
 * box; cleanup() drops it first, before the window and book are destroyed.
 */
#include "AddressBookFixture.h"
#include "common/RealKeys.h"

#include "addressbook/AddressBook.h"
#include "addressbook/AnagraficaClienti.h"
#include "addressbook/EntryPanel.h"
#include "ui/TableGrid.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

using namespace velmora;
using addressbook::TAnagaClienti;
using addressbook::AddressBook;
using table::Table;

// The address-book window on a real desktop, with the real message boxes: what Esc does,
// and the question asked when it closes with changes not yet written.
class AnagraficaClientiDesktopTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Owns the loaded book; the window is built over a reference to it, so it must outlive the
    // window, which is why cleanup() deletes the window first.
    std::unique_ptr<AddressBook> m_data;
    // A QPointer so that a window deleted on close reads as null instead of dangling;
    // windowClosed() relies on that.
    QPointer<TAnagaClienti> m_window;
    std::unique_ptr<NextModal<QMessageBox>> m_nextBox; // the next message box over the window, per test

    Table &clienti() { return m_data->clienti(); }
    // The same file name writeBook() writes, so nameOnFile() reads exactly what the window saves.
    QString bookPath() const { return QDir(m_dir->path()).filePath(QStringLiteral("Clienti.d")); }

    void open()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QList<fixture::Person> people = {{QStringLiteral("Rossi Mario"), QStringLiteral("PARMA"), {}, {}},
                                         {QStringLiteral("Bianchi Anna"), QStringLiteral("BUSSETO"), {}, {}}};
        // Pads the book with 300 more entries; arg(i, 3, 10, '0') zero-pads, so i = 7 gives
        // "Cliente 007", and the list holds 2 + 300 = 302 rows, the count the Esc tests expect.
        for (int i = 0; i < 300; ++i)
            people.append(
                {QStringLiteral("Cliente %1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("ALBA"), {}, {}});
        fixture::writeBook(m_dir->path(), people);
        m_data = std::make_unique<AddressBook>(m_dir->path());
        // A false return counts as success here.
        QVERIFY(!m_data->DataModuleCreate());
        m_window = new TAnagaClienti(*m_data, m_dir->path());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // Real key presses go to the active window, so the test waits until it really is active
        // before any pressEsc().
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }
    QWidget *editor(const char *field) { return m_window->panel()->editor(QString::fromLatin1(field)); }
    // The click focuses the editor and End puts the cursor after the existing text, so text is
    // appended: "Rossi Mario" plus " 1" gives "Rossi Mario 1".
    void typeInto(const char *field, const QString &text)
    {
        QWidget *e = editor(field);
        QTest::mouseClick(e, Qt::LeftButton);
        QTest::keyClick(e, Qt::Key_End);
        QTest::keyClicks(e, text);
    }
    void clickListRow(int row)
    {
        ui::TableGrid *list = m_window->list();
        // Clicks the centre of the row's first cell, in viewport coordinates as visualRect() gives
        // them.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 0)).center());
    }
    // An edit stored by moving to another entry: in the list, not in the file.
    void storeAnEditByMoving()
    {
        // The panel starts on entry 0, so the edit lands on "Rossi Mario"; clicking row 1 stores
        // it in the list while the file stays as written.
        typeInto("Descrizione", QStringLiteral(" 1"));
        clickListRow(1);
        QCOMPARE(clienti().state(), Table::State::Browse);
        QCOMPARE(name(0), QStringLiteral("Rossi Mario 1"));
        QVERIFY(m_window->pendingChangesLabel()->isVisible());
    }
    QString name(int row)
    {
        return clienti().rowValue(row, clienti().fieldIndex(QStringLiteral("Descrizione"))).toString();
    }
    // Reads the file into a fresh table; a true return from read() is taken as failure and yields
    // a placeholder that no expected name matches.
    QString nameOnFile(int row)
    {
        Table t(QStringLiteral("Clienti"), AddressBook::clientiFields());
        if (table::SqliteTableFile(bookPath()).read(t))
            return QStringLiteral("<illeggibile>");
        return t.rowValue(row, t.fieldIndex(QStringLiteral("Descrizione"))).toString();
    }
    bool windowClosed()
    {
        // Lets queued events run, so a close the window defers has taken effect before the check.
        QTest::qWait(0);
        return m_window.isNull() || !m_window->isVisible();
    }
    // Acts on the next message box as soon as it shows.
    void whenBoxShows(const std::function<void(QMessageBox *)> &act)
    {
        // Replacing the pointer drops any hook set earlier in the same test.
        m_nextBox = std::make_unique<NextModal<QMessageBox>>(act);
    }
    // Esc as the keyboard sends it, to whatever has the focus.
    static void pressEsc() { QVERIFY(realkeys::press({QStringLiteral("Escape")})); }

private slots:
    // Redirects standard locations to their test variants, so nothing the window stores there
    // touches the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup()
    {
        m_nextBox.reset();
        delete m_window.data();
        m_data.reset();
        m_dir.reset();
    }

    // The real three-way box, reached by each way of closing and ended by each of its answers.
    void closingWithUnwrittenChangesAsks_data()
    {
        // Columns: the way of closing, the box answer (a button caption, or "Esc" or "title bar"),
        // whether the window closes, and the first name expected in the list and on file. For
        // example "Chiudi, Sì" writes the edit so both read "Rossi Mario 1", while "Esc, No" drops
        // it so both read "Rossi Mario".
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("inList");
        QTest::addColumn<QString>("onFile");
        QTest::newRow("Chiudi, Sì") << "Chiudi"
                                    << "&Sì" << true << "Rossi Mario 1"
                                    << "Rossi Mario 1";
        QTest::newRow("Esc, No") << "Esc"
                                 << "&No" << true << "Rossi Mario"
                                 << "Rossi Mario";
        QTest::newRow("close box, Annulla") << "close box"
                                            << "Annulla" << false << "Rossi Mario 1"
                                            << "Rossi Mario";
        QTest::newRow("Chiudi, box dismissed with Esc") << "Chiudi"
                                                        << "Esc" << false << "Rossi Mario 1"
                                                        << "Rossi Mario";
        QTest::newRow("Esc, box closed from its title bar") << "Esc"
                                                            << "title bar" << false << "Rossi Mario 1"
                                                            << "Rossi Mario";
    }
    void closingWithUnwrittenChangesAsks()
    {
        QFETCH(QString, how);
        QFETCH(QString, answer);
        QFETCH(bool, closes);
        QFETCH(QString, inList);
        QFETCH(QString, onFile);
        open();
        storeAnEditByMoving();
        // Focus goes to the list, so the Esc of the "Esc" rows starts from the list, not from an
        // editor.
        m_window->list()->setFocus();

        QString asked;
        QStringList buttons;
        // Records the question and every caption and clicks the button whose caption equals the
        // answer; "Esc" and "title bar" match no caption, so those rows dismiss the box by key or
        // by close() instead.
        whenBoxShows([&](QMessageBox *box) {
            asked = box->text();
            for (QAbstractButton *b : box->buttons()) {
                buttons.append(b->text());
                if (b->text() == answer)
                    QTest::mouseClick(b, Qt::LeftButton);
            }
            if (answer == QLatin1String("Esc"))
                QTest::keyClick(box, Qt::Key_Escape);
            else if (answer == QLatin1String("title bar"))
                box->close();
        });
        // "Chiudi" is the SpeedItem14 button; "close box" closes the window directly, as its title
        // bar would.
        if (how == QLatin1String("Chiudi"))
            QTest::mouseClick(m_window->button(QStringLiteral("SpeedItem14")), Qt::LeftButton);
        else if (how == QLatin1String("Esc"))
            pressEsc();
        else
            m_window->close();

        QCOMPARE(asked, QStringLiteral("Salvare le modifiche all'anagrafica?"));
        // Sorted so that the comparison does not depend on the order the box lists its buttons in.
        buttons.sort();
        QCOMPARE(buttons, QStringList({"&No", "&Sì", "Annulla"}));
        QCOMPARE(windowClosed(), closes);
        QCOMPARE(name(0), inList);
        QCOMPARE(nameOnFile(0), onFile);
        // The change stays unwritten exactly when the window stays open, and the pending label
        // must then still show.
        QCOMPARE(m_data->hasUnwrittenChanges(), !closes);
        if (!closes)
            QVERIFY(m_window->pendingChangesLabel()->isVisible());
    }

    // Esc in the search box clears the search and keeps the window; the next Esc closes it,
    // with nothing to ask.
    void escInTheSearchBoxClearsIt()
    {
        open();
        QLineEdit *search = m_window->searchBox();
        search->setFocus();
        // Types into the focused search box with real keys; only "Bianchi Anna" matches, despite
        // the difference in case.
        QVERIFY(realkeys::type(QStringLiteral("bianchi")));
        QCOMPARE(m_window->list()->model()->rowCount(), 1);
        pressEsc();
        QVERIFY(!windowClosed());
        QVERIFY(search->text().isEmpty());
        // Clearing the search brings back all 302 rows.
        QCOMPARE(m_window->list()->model()->rowCount(), 302);
        pressEsc();
        QVERIFY(windowClosed());
    }

    // Esc goes through the panel-exit rule as "&Chiudi" does: an untouched new entry is
    // dropped, and there is nothing to ask.
    void escDropsAnUntouchedNewEntry()
    {
        open();
        const QByteArray before = fixture::fileBytes(bookPath());
        // SpeedItem7 starts a new entry in Insert state with the focus in "Numero", so the next
        // Esc goes to that editor.
        QTest::mouseClick(m_window->button(QStringLiteral("SpeedItem7")), Qt::LeftButton);
        QCOMPARE(clienti().state(), Table::State::Insert);
        QVERIFY(editor("Numero")->hasFocus());
        bool boxShown = false;
        // Only records whether any box appeared, and closes it so the test cannot block on it.
        whenBoxShows([&](QMessageBox *box) {
            boxShown = true;
            box->close();
        });
        pressEsc();
        QVERIFY(windowClosed());
        QVERIFY(!boxShown);
        QCOMPARE(clienti().state(), Table::State::Browse);
        // Still 302 records, and the file is byte-for-byte as before, so the blank entry was
        // neither kept nor written.
        QCOMPARE(clienti().recordCount(), 302);
        QCOMPARE(fixture::fileBytes(bookPath()), before);
    }
};

// Generates main(), which creates the application object these widget tests need and runs every
// private slot.
QTEST_MAIN(AnagraficaClientiDesktopTest)
#include "AnagraficaClientiDesktopTest.moc"
