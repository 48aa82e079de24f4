/*
 * Drives the batch window over a four-entry client book held in memory, the way a clerk would:
 * typing in filter boxes, clicking ticks, column titles and buttons. Each test calls open(), which
 * builds a fresh book, letters working set and window. init points the settings at a file in a new
 * temporary folder and creates FakePrompts, whose informations and errors lists the tests read
 * back. Results are checked through the grid's model (names in column 2, ticks in column 0) and
 * through the working-set rows that Button3 writes.
 */
#include "batch/BatchFixture.h"
#include "common/FakePrompts.h"
#include "common/ModalBox.h"

#include "addressbook/AnagraficaClienti.h"
#include "batch/FilterHeader.h"
#include "batch/Form_CreaAutomatico.h"
#include "batch/SelectionGrid.h"
#include "batch/SelectionGridModel.h"
#include "batch/ShippingDateEdit.h"
#include "letters/WorkingSet.h"
#include "table/SqliteTableFile.h"
#include "ui/TableGrid.h"

#include "settings/SettingsFile.h"
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace velmora;
using batch::TFormCreaAutomatico;
using batchfixture::person;

// The batch window driven as a clerk does: typing in the filter row, clicking ticks,
// buttons and titles.
class FormCreaAutomaticoTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakePrompts> m_prompts;
    // Rebuilt by every open(), so each test starts from the same four entries.
    std::unique_ptr<table::Table> m_book;
    std::unique_ptr<letters::WorkingSet> m_letters;
    // Built on the book and working set, so cleanup destroys it before either of them.
    std::unique_ptr<TFormCreaAutomatico> m_window;

    // Rossi (PARMA), Verdi (ROMA, stored tick), Gialli (Parma), Neri (MILANO, amount 40)
    void open()
    {
        // fillBook numbers Codice 1 to 4 in the order the entries are listed here, so the grid
        // starts in that order.
        m_book = std::make_unique<table::Table>(QStringLiteral("Clienti"), addressbook::AddressBook::clientiFields());
        // Neri is the only entry with a stored ImportoEsecutore; its 40 reappears later as a
        // letter's AssegnoEuro.
        auto neri = person(QStringLiteral("Neri"), QStringLiteral("MILANO"));
        neri.insert(QStringLiteral("ImportoEsecutore"), 40.0);
        // Verdi is stored ticked. fillBook also sets the last auto-increment to 4, opens the book
        // and moves it to the first row.
        batchfixture::fillBook(*m_book,
                               {person(QStringLiteral("Rossi"), QStringLiteral("PARMA")),
                                person(QStringLiteral("Verdi"), QStringLiteral("ROMA"), true),
                                person(QStringLiteral("Gialli"), QStringLiteral("Parma")), neri});
        m_letters = std::make_unique<letters::WorkingSet>();
        // Its row count is what the tests read after Button3, for example zero when nothing is
        // ticked.
        m_letters->open();
        m_window = std::make_unique<TFormCreaAutomatico>(*m_book, *m_letters);
        m_window->show();
        // Waiting for exposure and activation makes sure the mouse and key events sent below reach
        // the window.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }
    batch::SelectionGrid *grid() const { return m_window->grid(); }
    // Reads the name column (2) row by row as the model shows it, so it reflects both the filter
    // and the sort.
    QStringList shownNames() const
    {
        QStringList out;
        for (int r = 0; r < grid()->model()->rowCount(); ++r)
            out.append(grid()->model()->index(r, 2).data().toString());
        return out;
    }
    void clickCell(int row, int column)
    {
        const QRect cell = grid()->visualRect(grid()->model()->index(row, column));
        // An invalid rect means the row is not shown, for example when rowOf returns -1 for a name
        // that is filtered out.
        QVERIFY(cell.isValid());
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Gives the position in the shown order, or -1 if the name is hidden. After the name sort,
    // Rossi is at 2.
    int rowOf(const QString &name) const { return int(shownNames().indexOf(name)); }
    void click(const QString &button) { QTest::mouseClick(m_window->button(button), Qt::LeftButton); }
    // Lists the Destinatario of every letter in the order the working set stores them, which is
    // the order Button3 created them.
    QStringList recipients() const
    {
        QStringList out;
        for (int r = 0; r < m_letters->recordCount(); ++r)
            out.append(m_letters->rowValue(r, m_letters->fieldIndex(QStringLiteral("Destinatario"))).toString());
        return out;
    }
    QVariant letter(int row, const char *field) const
    {
        return m_letters->rowValue(row, m_letters->fieldIndex(QLatin1String(field)));
    }

    // init replaces this for each test, which deletes the previous folder. cleanup has already
    // pointed the settings away with useFile(QString()).
    std::unique_ptr<QTemporaryDir> m_settingsDir;

private slots:
    // Test mode moves the standard locations to test folders, so the user's own files are not
    // touched.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        // Each test keeps what the window remembers in a file of its own.
        m_settingsDir = std::make_unique<QTemporaryDir>();
        settings::SettingsFile::useFile(m_settingsDir->filePath(QStringLiteral("velmora.conf")));
        m_prompts = std::make_unique<FakePrompts>();
    }
    void cleanup()
    {
        // The settings file is detached first, then the window is destroyed before the letters and
        // book it was built on.
        settings::SettingsFile::useFile(QString());
        m_window.reset();
        m_letters.reset();
        m_book.reset();
        m_prompts.reset();
    }

    // Checks the freshly opened window: title, tool-window flag, hidden progress bar, rows in book
    // order, Verdi's stored tick, today's shipping date, and the four senders.
    void opensAtItsDesignWithTheCopyBuilt()
    {
        open();
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Creazione automatico bollettini"));
        QVERIFY(m_window->windowFlags() & Qt::Tool);
        QVERIFY(m_window->progressBar()->isHidden());
        QCOMPARE(shownNames(), (QStringList{"Rossi", "Verdi", "Gialli", "Neri"}));
        QCOMPARE(grid()->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(grid()->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(grid()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Codice"));
        QCOMPARE(m_window->shippingDate()->date(), QDate::currentDate());
        QCOMPARE(m_window->button(QStringLiteral("Button1"))->toolTip(),
                 QStringLiteral("Seleziona tutti gli esecutori filtrati"));
        QCOMPARE(m_window->senderList()->model()->rowCount(), 4);
        // Read-only columns take no typing; the tick, the amount and the category do.
        QVERIFY(!(grid()->model()->index(0, 2).flags() & Qt::ItemIsEditable));
        QVERIFY(grid()->model()->index(0, 3).flags() & Qt::ItemIsEditable);
        QVERIFY(grid()->model()->index(0, 7).flags() & Qt::ItemIsEditable);
        QVERIFY(grid()->model()->index(0, 0).flags() & Qt::ItemIsUserCheckable);
    }

    void filterThenSelectAllTicksOnlyTheShownRows()
    {
        open();
        // Box 5 filters the city column. The lower-case "parma" matches both PARMA and Parma, as
        // the shown names prove.
        QLineEdit *city = grid()->filterHeader()->filterBox(5);
        QTest::keyClicks(city, QStringLiteral("parma"));
        QCOMPARE(shownNames(), (QStringList{"Rossi", "Gialli"}));
        // A filter typed in the header row is mirrored into the box under the grid as a LIKE
        // expression with % on both sides, and it turns the filter switch on.
        QCOMPARE(m_window->filterBox()->text(), QStringLiteral("[Citta] LIKE '%parma%'"));
        QVERIFY(m_window->filterSwitch()->isChecked());
        click(QStringLiteral("Button1"));
        QCOMPARE(grid()->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(grid()->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

        // Letters are made only for ticked rows that pass the filter, and the count is reported in
        // a single information message.
        click(QStringLiteral("Button3"));
        // Verdi keeps its tick but is hidden by the filter: no letter.
        QCOMPARE(m_prompts->informations, QStringList{QStringLiteral("Sono stati creati n° 2 raccomandate")});
        QCOMPARE(recipients(), (QStringList{"Rossi", "Gialli"}));
        QVERIFY(!m_window->isVisible());

        // Clearing the filter shows every row again with the ticks as they were.
        m_window->show();
        // This button empties the filter but leaves the copy's ticks alone, so Rossi and Gialli
        // remain ticked.
        QTest::mouseClick(m_window->findChild<QPushButton *>(QStringLiteral("cancellaFiltro")), Qt::LeftButton);
        QCOMPARE(shownNames().size(), 4);
        QVERIFY(!m_window->filterSwitch()->isChecked());
        QCOMPARE(grid()->model()->index(3, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        // Box 0 filters the tick column. "no" leaves only Neri, the one row not ticked by now.
        QTest::keyClicks(grid()->filterHeader()->filterBox(0), QStringLiteral("no"));
        QCOMPARE(shownNames(), QStringList{"Neri"});
        click(QStringLiteral("Button2")); // "Deseleziona (tutti)" on the unticked shown row changes nothing
        QCOMPARE(grid()->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    }

    void aTypedExpressionInTheFilterBoxFiltersAndABadOneIsRefused()
    {
        open();
        // Every province is null. "%r%" matches PARMA, ROMA and Parma but not MILANO, and the <>
        // test drops Gialli whatever its case, leaving Rossi and Verdi.
        QTest::keyClicks(m_window->filterBox(),
                         QStringLiteral("provincia is null and citta like '%r%' and descrizione <> 'gialli'"));
        QTest::keyClick(m_window->filterBox(), Qt::Key_Return);
        QCOMPARE(shownNames(), (QStringList{"Rossi", "Verdi"}));
        m_window->filterBox()->selectAll();
        // selectAll makes the new text replace the old expression. The incomplete "citta like" is
        // refused with an error, and the filter falls back to showing everything.
        QTest::keyClicks(m_window->filterBox(), QStringLiteral("citta like"));
        QTest::keyClick(m_window->filterBox(), Qt::Key_Return);
        QCOMPARE(m_prompts->errors.size(), 1);
        QVERIFY(m_prompts->errors.first().startsWith(QStringLiteral("Filtro non valido")));
        QCOMPARE(shownNames().size(), 4);
        QVERIFY(!m_window->filterSwitch()->isChecked());
    }

    void ticksAmountSortAndSenderMakeLettersInTheCopysOrder()
    {
        open();
        // Order the grid by name: Gialli, Neri, Rossi, Verdi.
        QHeaderView *header = grid()->horizontalHeader();
        // Clicking the title of section 2, the name column, sorts ascending.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(2) + 10, 5));
        QCOMPARE(shownNames(), (QStringList{"Gialli", "Neri", "Rossi", "Verdi"}));
        clickCell(rowOf(QStringLiteral("Rossi")), 0);
        clickCell(rowOf(QStringLiteral("Neri")), 0);
        clickCell(rowOf(QStringLiteral("Verdi")), 0); // untick the stored tick
        // An amount typed in the grid changes only the copy.
        clickCell(rowOf(QStringLiteral("Rossi")), 3);
        // The first key starts an editor in the current cell and goes into it; the second 9 is
        // typed into that editor, making "99".
        QTest::keyClicks(grid(), QStringLiteral("9"));
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(qobject_cast<QLineEdit *>(editor));
        QTest::keyClicks(editor, QStringLiteral("9"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::qWait(0); // the editor hands its text over once its key is done
        QCOMPARE(grid()->model()->index(rowOf(QStringLiteral("Rossi")), 3).data().toString(), QStringLiteral("99"));
        QCOMPARE(grid()->currentIndex().column(), 4); // Enter moved on

        // The sender: Gialli, picked in the sender list.
        ui::TableGrid *senders = m_window->senderList();
        // Row 2 of the sender list is Gialli, as in the book's order. Picking it moves the book's
        // current record there, as the next line checks.
        QTest::mouseClick(senders->viewport(), Qt::LeftButton, {},
                          senders->visualRect(senders->model()->index(2, 0)).center());
        QCOMPARE(m_book->value(QStringLiteral("Descrizione")).toString(), QStringLiteral("Gialli"));

        // Clicking at x = 8 hits the check box itself rather than its label.
        QTest::mouseClick(
            m_window->check(QStringLiteral("CheckImportoEsecutori")), Qt::LeftButton, {},
            QPoint(8, m_window->check(QStringLiteral("CheckImportoEsecutori"))->height() / 2)); // on the box
        QTest::mouseClick(m_window->check(QStringLiteral("CheckAR")), Qt::LeftButton, {},
                          QPoint(8, m_window->check(QStringLiteral("CheckAR"))->height() / 2)); // on the box
        m_window->shippingDate()->selectAll();
        // "1/2/27" is read as day, month and two-digit year, which gives 1 February 2027 below.
        QTest::keyClicks(m_window->shippingDate(), QStringLiteral("1/2/27"));
        QTest::keyClicks(m_window->postOffice(), QStringLiteral("Parma 3"));
        click(QStringLiteral("Button3"));

        QCOMPARE(m_prompts->informations, QStringList{QStringLiteral("Sono stati creati n° 2 raccomandate")});
        QCOMPARE(recipients(), (QStringList{"Rossi", "Neri"})); // the copy's order, not the grid's
        QCOMPARE(letter(0, "AssegnoEuro"), QVariant(0.0)); // stored amount, not the 99 typed
        QCOMPARE(letter(1, "AssegnoEuro").toDouble(), 40.0);
        QCOMPARE(letter(0, "Mittente").toString(), QStringLiteral("Gialli"));
        QCOMPARE(letter(1, "AR").toBool(), true);
        QCOMPARE(letter(1, "DataSpedizione").toDate(), QDate(2027, 2, 1));
        QCOMPARE(letter(1, "UfficioPostale").toString(), QStringLiteral("Parma 3"));
        // After the run, the book's current row is Neri, the last recipient in the copy's order,
        // and the working set is back at its first row.
        QCOMPARE(m_book->value(QStringLiteral("Descrizione")).toString(), QStringLiteral("Neri"));
        QCOMPARE(m_letters->recNo(), 0);
        // The post office is kept for the next window, restored when it is shown.
        TFormCreaAutomatico next(*m_book, *m_letters);
        next.show();
        QCOMPARE(next.postOffice()->text(), QStringLiteral("Parma 3"));
        next.close();
    }

    void aDateThatIsNoDateIsRefused()
    {
        open();
        m_window->shippingDate()->selectAll();
        // 31 February does not exist, so Return raises one error and the date stays at today.
        QTest::keyClicks(m_window->shippingDate(), QStringLiteral("31/02/2026"));
        QTest::keyClick(m_window->shippingDate(), Qt::Key_Return);
        QCOMPARE(m_prompts->errors.size(), 1);
        QCOMPARE(m_window->shippingDate()->date(), QDate::currentDate());
    }

    void columnsDropDownHidesAColumn()
    {
        open();
        QToolButton *columns = grid()->columnsButton();
        bool seen = false;
        // The drop-down is up while the click is being handled, so a timer works on it from
        // inside. If no popup is active yet, seen stays false and QTRY_VERIFY fails.
        QTimer::singleShot(50, this, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            seen = true;
            QListWidget *list = grid()->columnList();
            // There is one entry per grid column. Row 8 is the last one, so Space on it hides
            // column 8 only.
            QCOMPARE(list->count(), 9);
            QVERIFY(list->height() < list->sizeHintForRow(0) * 5); // four in sight
            list->setFocus();
            list->setCurrentRow(8);
            QTest::keyClick(list, Qt::Key_Space); // "Codice Fiscale" off
            menu->close();
        });
        QTest::mouseClick(columns, Qt::LeftButton);
        QTRY_VERIFY(seen);
        QVERIFY(grid()->isColumnHidden(8));
        QVERIFY(!grid()->isColumnHidden(7));
    }

    // Nothing ticked: the count message in a real box, closed with its OK button.
    void nothingTickedShowsZeroInARealBox()
    {
        open();
        clickCell(1, 0); // Verdi's stored tick off
        // Without FakePrompts the count message comes up as a real QMessageBox, which NextModal
        // catches and closes.
        m_prompts.reset();
        QString shown;
        NextModal<QMessageBox> count([&](QMessageBox *box) {
            shown = box->text();
            // Clicks OK if the box has one, otherwise accepts it, so the click on Button3 can
            // return.
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->accept();
        });
        click(QStringLiteral("Button3"));
        QCOMPARE(shown, QStringLiteral("Sono stati creati n° 0 raccomandate"));
        QCOMPARE(m_letters->recordCount(), 0);
        QVERIFY(!m_window->isVisible());
    }

    // Closing the address-book window closes the current batch window's copy; the next
    // activation copies the book again, from its stored ticks.
    void closingTheAddressBookClosesTheCopy()
    {
        QTemporaryDir dir;
        {
            // Two entries are written to Clienti.d in a temporary folder, Rossi stored ticked. A
            // false return from writeAll counts as success here, as does one from DataModuleCreate
            // below.
            table::Table file(QStringLiteral("Clienti"), addressbook::AddressBook::clientiFields());
            batchfixture::fillBook(file, {person(QStringLiteral("Rossi"), {}, true), person(QStringLiteral("Verdi"))});
            QVERIFY(!table::SqliteTableFile(QDir(dir.path()).filePath(QStringLiteral("Clienti.d"))).writeAll(file));
        }
        addressbook::AddressBook data(dir.path());
        QVERIFY(!data.DataModuleCreate());
        letters::WorkingSet working;
        working.open();
        TFormCreaAutomatico window(data.clienti(), working);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Ticks Verdi in the window's copy only; the stored book is left unchanged.
        clickCellOf(window, 1, 0);
        QCOMPARE(window.gridModel()->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        window.hide();

        auto *book = new addressbook::TAnagaClienti(data, dir.path());
        book->show();
        QVERIFY(QTest::qWaitForWindowExposed(book));
        // SpeedItem14 is the address-book button this test uses to close it. Afterwards the batch
        // window's copy must be closed.
        QTest::mouseClick(book->button(QStringLiteral("SpeedItem14")), Qt::LeftButton);
        QVERIFY(!window.selectionCopy().isOpen());

        // Showing the window again reopens the copy from the book, so the click on Verdi is gone
        // and Rossi's stored tick is back.
        window.show();
        QVERIFY(window.selectionCopy().isOpen());
        QCOMPARE(window.gridModel()->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(window.gridModel()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    }

private:
    // Same as clickCell, but for a window that is not held in m_window.
    static void clickCellOf(TFormCreaAutomatico &w, int row, int column)
    {
        const QRect cell = w.grid()->visualRect(w.grid()->model()->index(row, column));
        QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, cell.center());
    }
};

// Creates the application and runs every private slot as a test, calling init before each one and
// cleanup after it.
QTEST_MAIN(FormCreaAutomaticoTest)
#include "FormCreaAutomaticoTest.moc"
